// nsvd.h -- SVD<T>, float and double: a one-shot singular value decomposition object.  Built from
// an m x n array A (m >= n, bounds starting at 1; m and n are A's upper bounds) it computes
// A = U diag(sig) V^T by Householder bidiagonalisation and implicitly shifted QR sweeps
// (Golub-Reinsch, each Householder vector scaled by the sum of its absolute values), keeps U
// (m x m; columns 1..n pair with sig), V (n x n) and sig (1..n, non-negative, NOT sorted), and
// solves least-squares systems through the pseudo-inverse with a relative cut-off.  The split
// tolerance is anorm * 2^-23 for both types, so double results are exact to about that level.
// This is not the svd() of svd.h, whose kernels order their work differently.
//
// Construction prints "Initialising SVD\n" and "Finished initialising SVD\n" on stdout and writes
// U three times into the working directory, as raw files "Svd.id_<f|d>_<m>_<m>.d" (identity),
// "Svd.bd_..." (after bidiagonalisation) and "Svd.done_..." (final).  A is read through the
// aborting access: rows or columns of A below 1 that are needed end the process with
// "ArrayT::qget range violation\n".  Nothing here hands events to Tcl.
//
// info_code: 0 usable;
//   1 refused: m < n prints "Matrix A should have at least as many rows as it has columns" (no
//     line end) on stderr; an A without rows or columns (upper bound below 1) prints "SVD: matrix
//     A is empty\n".  A is not read: U and V are identities, sig is 0 (members of at least 1 x 1).
//   2 no usable decomposition: the largest singular value is not positive (an all-zero A), some
//     value is not finite (NaN or infinite entries), or a value has not converged within 48 QR
//     sweeps (the iteration stops there and goes on with the next value).
// inverse_multiply refuses (returns info_code, x unchanged) unless info_code is 0.
#pragma once
#include "arrays/ArrayT.h"
#include "vectors/VectorT.h"

template <class T> struct MinMax {
    T min;
    T max;
};

template <class T>
class SVD {
public:
    explicit SVD(const Array<T>& A);

    // The phases and their pieces.  e is the superdiagonal (e[i] couples columns i-1 and i), and
    // must cover 1..n; a must have bounds 1..m x 1..n; i, k, l within 1..n.  Arguments outside
    // these limits make the call do nothing (returning 0, or 1 for get_submatrix_to_work_on).
    double bidiagonalize(Vector<T>& e, const Array<T>& A);   // returns anorm
    void diagonalize(Vector<T>& e, double tol);               // at most 48 sweeps per value
    double left_hausholder(Array<T>& a, int i);               // column i, accumulated into U
    double right_hausholder(Array<T>& a, int i);              // row i, accumulated into V
    int get_submatrix_to_work_on(Vector<T>& e, int k, double tol);
    void rip_through(Vector<T>& e, int k, int l, double tol); // needs 2 <= l: column l-1 of U
    // Rows j and i of a: a(j,k) = c p + s q, a(i,k) = c q - s p, for k = 1..a's upper row bound,
    // through the aborting access.
    void rotate(Array<T>& a, int i, int j, double c, double s);

    // x[j] = sum_k V(j,k) w_k with w_k = (U^T b)_k / sig[k] where sig[k] / sig_max > tol, else 0;
    // x[j] is written only where x has it.  b must cover 1..m (aborting access).  Returns 0, or
    // info_code when that is not 0 (nothing computed).
    int inverse_multiply(Vector<T>& b, Vector<T>& x, T tol);

    operator MinMax<T>() const;      // smallest and largest entries of sig
    // max / min of sig; +infinity when the smallest is 0 or info_code is not 0.
    double q_cond_number() const;
    const Array<T>& q_U() const { return U; }
    const Array<T>& q_V() const { return V; }
    const Vector<T>& q_sig() const { return sig; }
    void info() const {}

    int m;
    int n;
    Array<T> U;
    Array<T> V;
    Vector<T> sig;
    T sig_max;
    int info_code;

private:
    bool fits(const Vector<T>& e) const { return e.lbound() <= 1 && e.ubound() >= n; }
    int converged;   // 0 once a value has run out of sweeps
};
