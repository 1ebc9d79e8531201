// NMatT.h -- NMat<T, N>: square N x N matrix indexed from 1, element (i, j) = row i, column j.
//
// The matrix owns a row table (rows[1..N]) over one row-major block, allocated by alloc_mem in
// every constructor and freed by the destructor; copies and assignments copy the values, never
// the storage.  get out of range gives 0 and set out of range does nothing, silently; qget tests
// nothing.
//
// Free templates give their result in r and return it; products are formed in a temporary first,
// so r may be an operand.  Vectors multiply as rows (v . M) or columns (M . v); sums run from 0
// in index order in T.  invert(r, a) is the pseudo-inverse V diag(iw) U^T through the singular
// value decomposition of libkel++ (svdcmp_temp and GetPsuedoInverse_temp, resolved in the host
// process), with iw[j] = 1/w[j] where w[j] / max(w) >= 1e-5 and 0 otherwise: a singular matrix
// gives its pseudo-inverse, the zero matrix gives 0; a is not changed.  The decomposition hands
// one pending event at a time to Tcl (Tcl_DoOneEvent(-1), never waits) while it runs, so the
// host links Tcl; it need not start Tcl first (libkel++ brings Tcl up for each thread on that
// thread's first hand-off, methods/EventHandOff.h), and the result is the same either way.
// operator<< writes "{ { 1,0,0 },\n { 0,1,0 },\n { 0,0,1 } }\n" for the 3 x 3 identity.
//
// Instances: NMat<double, 3>, NMat<float, 4>.
#pragma once
#include <iosfwd>

#include "Vector_general.h"

template <class T, int N>
class NMat {
public:
    NMat();      // zero
    NMat(T v);   // v on the diagonal
    NMat(const NMat& o);
    ~NMat();

    void alloc_mem();   // a fresh zero block; storage held before is freed
    T get(int i, int j) const { return inRange(i, j) ? rows[i][j] : T(0); }
    T qget(int i, int j) const { return rows[i][j]; }
    void set(int i, int j, T v)
    {
        if (inRange(i, j)) rows[i][j] = v;
    }
    T** dataAddress() const { return rows; }   // rows[i][j], from 1

    NMat& operator*=(NMat& b);   // this = this . b
    NMat& operator*=(T v);
    NMat& operator=(const NMat& o);
    NMat& operator=(T v);   // v times the identity

protected:
    static bool inRange(int i, int j) { return 1 <= i && i <= N && 1 <= j && j <= N; }
    T** rows = nullptr;
};

template <class T, int N> NMat<T, N>& assign(NMat<T, N>& r, T v);
template <class T, int N> NMat<T, N>& assign(NMat<T, N>& r, const NMat<T, N>& a);
template <class T, int N> NMat<T, N>& dot(NMat<T, N>& r, NMat<T, N>& a, NMat<T, N>& b);   // a . b
template <class T, int N> NVec<T, N>& dot(NVec<T, N>& r, NVec<T, N>& v, const NMat<T, N>& M);   // v . M
template <class T, int N> NVec<T, N>& dot(NVec<T, N>& r, const NMat<T, N>& M, NVec<T, N>& v);   // M . v
template <class T, int N> NMat<T, N>& invert(NMat<T, N>& r, NMat<T, N>& a);
template <class T, int N> std::ostream& operator<<(std::ostream& s, const NMat<T, N>& M);
