// NMatT_instantate.cc -- bodies of NMat and its free templates (see NMatT.h).  Ends with the
// instantiations.
#include "NMatT.h"

#include <iostream>

#include "methods/svd.h"   // the kernels are resolved in the host process, not linked

// The block from alloc_mem is value-initialised with new T[...](), so every element of a new
// matrix starts at zero.
template <class T, int N> NMat<T, N>::NMat() { alloc_mem(); }

template <class T, int N> NMat<T, N>::NMat(T v)
{
    alloc_mem();
    // Only the diagonal is written and the rest stays zero from alloc_mem, so NMat(2) is twice the
    // identity.
    for (int i = 1; i <= N; i++) rows[i][i] = v;
}

template <class T, int N> NMat<T, N>::NMat(const NMat& o)
{
    alloc_mem();
    // The copy gets a block of its own and receives o's values one element at a time, so the two
    // matrices never share storage.
    assign(*this, o);
}

template <class T, int N> NMat<T, N>::~NMat()
{
    // rows[1] is the start of the element block, because rows[i] is block + (i - 1) N, so deleting
    // it frees the whole block.
    if (!rows) return;
    delete[] rows[1];
    delete[] rows;
}

template <class T, int N> void NMat<T, N>::alloc_mem()
{
    // A second call frees the previous block and row table before allocating new ones, which
    // leaves every element at zero again.
    if (rows) {
        delete[] rows[1];
        delete[] rows;
    }
    rows = new T*[N + 1];
    // One spare element in front, so that rows[i][1] is block[(i - 1) N + 1] without forming a
    // pointer before the block.
    T* block = new T[N * N + 1]();
    // Row 0 is never used because indices run from 1.
    rows[0] = nullptr;
    // For N = 3, rows[2] is block + 3, so rows[2][1] is block[4] and rows[3][3] is block[9], the
    // last of the 10 elements.
    for (int i = 1; i <= N; i++) rows[i] = block + (i - 1) * N;
}

// This passes *this both as the result and as the left operand, which works because dot finishes
// every product before it writes to r.
template <class T, int N> NMat<T, N>& NMat<T, N>::operator*=(NMat& b) { return dot(*this, *this, b); }

template <class T, int N> NMat<T, N>& NMat<T, N>::operator*=(T v)
{
    for (int i = 1; i <= N; i++)
        for (int j = 1; j <= N; j++) rows[i][j] *= v;
    return *this;
}

template <class T, int N> NMat<T, N>& NMat<T, N>::operator=(const NMat& o) { return assign(*this, o); }

template <class T, int N> NMat<T, N>& NMat<T, N>::operator=(T v) { return assign(*this, v); }

// The value v goes on the diagonal and every other element becomes 0, so assigning 0 clears the
// matrix.
template <class T, int N> NMat<T, N>& assign(NMat<T, N>& r, T v)
{
    for (int i = 1; i <= N; i++)
        for (int j = 1; j <= N; j++) r.set(i, j, i == j ? v : T(0));
    return r;
}

template <class T, int N> NMat<T, N>& assign(NMat<T, N>& r, const NMat<T, N>& a)
{
    for (int i = 1; i <= N; i++)
        for (int j = 1; j <= N; j++) r.set(i, j, a.qget(i, j));
    return r;
}

template <class T, int N> NMat<T, N>& dot(NMat<T, N>& r, NMat<T, N>& a, NMat<T, N>& b)
{
    // Products are collected here and copied into r only at the end, so r may be a or b. Writing
    // straight into r = a would overwrite row i of a while later columns still read it.
    T t[N + 1][N + 1];
    for (int i = 1; i <= N; i++)
        for (int j = 1; j <= N; j++) {
            T sum = T(0);
            for (int k = 1; k <= N; k++) sum += a.qget(i, k) * b.qget(k, j);
            t[i][j] = sum;
        }
    for (int i = 1; i <= N; i++)
        for (int j = 1; j <= N; j++) r.set(i, j, t[i][j]);
    return r;
}

template <class T, int N> NVec<T, N>& dot(NVec<T, N>& r, NVec<T, N>& v, const NMat<T, N>& M)
{
    NVec<T, N> t;
    for (int j = 1; j <= N; j++) {
        T sum = T(0);
        // This is a row vector times M: t[j] is the sum over i of v[i] M[i][j]. The temporary t
        // lets r be v.
        for (int i = 1; i <= N; i++) sum += v.qget(i) * M.qget(i, j);
        t[j] = sum;
    }
    return r = t;
}

template <class T, int N> NVec<T, N>& dot(NVec<T, N>& r, const NMat<T, N>& M, NVec<T, N>& v)
{
    NVec<T, N> t;
    for (int i = 1; i <= N; i++) {
        T sum = T(0);
        // This is a column vector: t[i] is the sum over j of M[i][j] v[j].
        for (int j = 1; j <= N; j++) sum += M.qget(i, j) * v.qget(j);
        t[i] = sum;
    }
    return r = t;
}

template <class T, int N> NMat<T, N>& invert(NMat<T, N>& r, NMat<T, N>& a)
{
    // Only U's storage goes to the decomposition, so a itself is never passed to it.
    NMat<T, N> U(a), V;
    NVec<T, N> w, iw;
    svdcmp_temp(U.dataAddress(), N, N, w.dataAddress(), V.dataAddress());
    GetPsuedoInverse_temp(U.dataAddress(), w.dataAddress(), V.dataAddress(), N, N, iw.dataAddress(),
                          r.dataAddress(), T(1e-5));
    return r;
}

template <class T, int N> std::ostream& operator<<(std::ostream& s, const NMat<T, N>& M)
{
    s << "{ ";
    for (int i = 1; i <= N; i++) {
        // Rows are separated by ",\n ". The 2 × 2 identity prints as "{ { 1,0 },\n { 0,1 } }\n".
        if (i > 1) s << ",\n ";
        s << "{ ";
        for (int j = 1; j <= N; j++) {
            if (j > 1) s << ",";
            s << double(M.qget(i, j));
        }
        s << " }";
    }
    return s << " }\n";
}

#define MATRIX_NMAT(T, N)                                                                  \
    template class NMat<T, N>;                                                             \
    template NMat<T, N>& assign<T, N>(NMat<T, N>&, T);                                     \
    template NMat<T, N>& assign<T, N>(NMat<T, N>&, const NMat<T, N>&);                     \
    template NMat<T, N>& dot<T, N>(NMat<T, N>&, NMat<T, N>&, NMat<T, N>&);                 \
    template NVec<T, N>& dot<T, N>(NVec<T, N>&, NVec<T, N>&, const NMat<T, N>&);           \
    template NVec<T, N>& dot<T, N>(NVec<T, N>&, const NMat<T, N>&, NVec<T, N>&);           \
    template NMat<T, N>& invert<T, N>(NMat<T, N>&, NMat<T, N>&);                           \
    template std::ostream& operator<< <T, N>(std::ostream&, const NMat<T, N>&);
// Only these two sizes are instantiated, so any other NMat<T, N> has no bodies to link against.
MATRIX_NMAT(double, 3)
MATRIX_NMAT(float, 4)
