// nsvd.cc -- SVD<T>, the class form of the singular value decomposition (see nsvd.h).
#include "methods/nsvd.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

namespace {

// Counted from 0 in diagonalize, and the convergence test comes first, so at most 48 sweeps run
// before a value is given up.
const int kMaxSweeps = 48;   // per singular value, as in the svd() kernels

// Columns p and q of the 1-based table a, rows 1..rows: (y, z) -> (y c + z s, -y s + z c).
template <class T> void rotateColumns(T** a, int rows, int p, int q, T c, T s)
{
    for (int j = 1; j <= rows; ++j) {
        const T y = a[j][p], z = a[j][q];
        a[j][p] = y * c + z * s;
        a[j][q] = -y * s + z * c;
    }
}

// Sum of |x[k]| over the given entries, each addition in double, the running sum kept in T.
template <class T, class At> T absSum(int lo, int hi, At at)
{
    T scale = 0;
    for (int k = lo; k <= hi; ++k) scale = T(double(scale) + std::fabs(double(at(k))));
    return scale;
}

}  // namespace

template <class T>
SVD<T>::SVD(const Array<T>& A)
    : m(A.rowHigh()),
      n(A.colHigh()),
      U(1, std::max(m, 1), 1, std::max(m, 1)),
      V(1, std::max(n, 1), 1, std::max(n, 1)),
      sig(1, std::max(n, 1)),
      sig_max(0),
      info_code(0),
      converged(1)
{
    std::cout << "Initialising SVD\n";
    // Both start as identities because every reflection and rotation is multiplied into them from
    // the right. A refused object keeps them so.
    U.identityMatrix();
    V.identityMatrix();
    if (m < 1 || n < 1 || m < n) {
        // Refused before A is read: the decomposition would need rows of A beyond m.
        std::cerr << (m < 1 || n < 1 ? "SVD: matrix A is empty\n"
                                     : "Matrix A should have at least as many rows as it has columns");
        info_code = 1;
        return;
    }
    // The superdiagonal; e[1] stays 0, since coupling starts at column 2.
    Vector<T> e(1, n);
    U.write("Svd.id");
    const double anorm = bidiagonalize(e, A);
    const double tol = anorm * 1.1920928955078125e-07;   // 2^-23, for float and double alike
    U.write("Svd.bd");
    diagonalize(e, tol);

    // The test is written with ! so that a NaN sig[i] replaces sig_max. It then fails the > 0 test
    // and sets info_code to 2.
    sig_max = sig.qget(1);
    bool finite = true;
    for (int i = 1; i <= n; ++i) {
        if (!(sig_max >= sig[i])) sig_max = sig[i];
        if (!std::isfinite(double(sig[i]))) finite = false;
    }
    if (!(sig_max > 0) || !finite || !converged) info_code = 2;
    U.write("Svd.done");
    std::cout << "Finished initialising SVD\n";
}

template <class T>
double SVD<T>::left_hausholder(Array<T>& arr, int i)
{
    if (arr.rowLow() != 1 || arr.rowHigh() != m || arr.colLow() != 1 || arr.colHigh() != n || i < 1 || i > n ||
        !arr.hasRowTable())
        return 0.0;
    T** a = arr.arrayData();
    T** u = U.arrayData();
    // A zero column needs no reflection: sig[i] becomes 0 and U is unchanged.
    const T scale = absSum<T>(i, m, [a, i](int k) { return a[k][i]; });
    if (scale == T(0)) return 0.0;
    std::vector<T> v(size_t(m) + 1);
    double s = 0.0;
    for (int k = i; k <= m; ++k) {
        v[k] = a[k][i] / scale;
        s += double(v[k]) * double(v[k]);
    }
    double g = std::sqrt(s);
    // g takes the sign opposite to a[i][i], so v[i] - g adds magnitudes. For column (3, 4): scale
    // 7, s = 25/49, g = -5/7, h = 40/49, v[i] = 8/7, and the result is -5. Any negative sign is
    // removed in diagonalize.
    if (a[i][i] > 0) g = -g;
    // h is half of v^T v after v[i] is shifted, so I - v v^T / h is an exact reflection.
    const double h = s - double(v[i]) * g;
    v[i] = T(double(v[i]) - g);
    // A' = H A' on the later columns, U = U H: H = I - v v^T / h.
    for (int j = i + 1; j <= n; ++j) {
        T dot = 0;
        for (int k = i; k <= m; ++k) dot += v[k] * a[k][j];
        const T f = T(double(dot) / h);
        for (int k = i; k <= m; ++k) a[k][j] -= v[k] * f;
    }
    // Every row of U is updated, but only in columns i..m, where v is non-zero.
    for (int j = 1; j <= m; ++j) {
        T* uj = u[j];
        T dot = 0;
        for (int k = i; k <= m; ++k) dot += v[k] * uj[k];
        const T f = T(double(dot) / h);
        for (int k = i; k <= m; ++k) uj[k] -= v[k] * f;
    }
    return g * double(scale);
}

template <class T>
double SVD<T>::right_hausholder(Array<T>& arr, int i)
{
    if (arr.rowLow() != 1 || arr.rowHigh() != m || arr.colLow() != 1 || arr.colHigh() != n || i < 1 || i >= n ||
        !arr.hasRowTable())
        return 0.0;
    T** a = arr.arrayData();
    T** vm = V.arrayData();
    T* ai = a[i];
    const T scale = absSum<T>(i + 1, n, [ai](int k) { return ai[k]; });
    if (scale == T(0)) return 0.0;
    std::vector<T> v(size_t(n) + 1);
    double s = 0.0;
    for (int k = i + 1; k <= n; ++k) {
        v[k] = ai[k] / scale;
        s += double(v[k]) * double(v[k]);
    }
    double g = std::sqrt(s);
    if (ai[i + 1] > 0) g = -g;
    const double h = s - double(v[i + 1]) * g;
    v[i + 1] = T(double(v[i + 1]) - g);
    // A' = A' H on the later rows, V = V H.
    auto reflect = [&v, h, i, this](T* row) {
        T dot = 0;
        for (int k = i + 1; k <= n; ++k) dot += row[k] * v[k];
        const T f = T(double(dot) / h);
        for (int k = i + 1; k <= n; ++k) row[k] -= v[k] * f;
    };
    // Row i is left as it is: its reduced entry is the returned value, which becomes e[i+1].
    for (int j = i + 1; j <= m; ++j) reflect(a[j]);
    for (int j = 1; j <= n; ++j) reflect(vm[j]);
    return g * double(scale);
}

template <class T>
double SVD<T>::bidiagonalize(Vector<T>& e, const Array<T>& A)
{
    if (!fits(e) || m < n || n < 1) return 0.0;
    Array<T> a(1, m, 1, n);   // A is left as it is
    for (int r = 1; r <= m; ++r)
        for (int c = 1; c <= n; ++c) a.qset(r, c, A.qget(r, c));
    e[1] = 0;
    T anorm = 0;
    for (int i = 1; i <= n; ++i) {
        // The left reflection must come first, since the right one reads row i as the left one
        // left it.
        sig[i] = T(left_hausholder(a, i));
        if (i < n) e[i + 1] = T(right_hausholder(a, i));
        // anorm is the largest |sig[i]| + |e[i]|, the scale of the split tolerance.
        const T here = T(std::fabs(sig[i]) + std::fabs(e[i]));
        if (here > anorm) anorm = here;
    }
    return double(anorm);
}

template <class T>
void SVD<T>::rip_through(Vector<T>& e, int k, int l, double tol)
{
    if (l < 2 || l > k || k > n || !fits(e)) return;
    // Starting with c = 0 and s = 1 makes the first f equal e[l] and sets e[l] to 0. Each later
    // rotation pushes the remainder one column down, mixing column l-1 of U into column i.
    T c = 0, s = 1;
    for (int i = l; i <= k; ++i) {
        const T f = s * e[i];
        e[i] = c * e[i];
        // Stops once the pushed remainder is negligible.
        if (std::fabs(double(f)) <= tol) break;
        const T g = sig[i];
        const T h = T(std::hypot(double(g), -double(f)));
        sig[i] = h;
        c = g / h;
        s = -f / h;
        rotateColumns(U.arrayData(), m, l - 1, i, c, s);
    }
}

template <class T>
int SVD<T>::get_submatrix_to_work_on(Vector<T>& e, int k, double tol)
{
    if (k <= 1 || k > n || !fits(e)) return 1;
    // Scans upward from k. A negligible e[l] splits the block l..k off. A negligible sig[l-1]
    // first needs e[l] cancelled. Both tests compare absolute values with tol.
    for (int l = k; l >= 2; --l) {
        if (std::fabs(double(e[l])) <= tol) return l;
        if (std::fabs(double(sig[l - 1])) <= tol) {
            rip_through(e, k, l, tol);
            return l;
        }
    }
    // No split found: the block reaches row 1, where e[1] is 0.
    return 1;
}

template <class T>
void SVD<T>::diagonalize(Vector<T>& e, double tol)
{
    if (!fits(e)) return;
    T** u = U.arrayData();
    T** vm = V.arrayData();
    for (int k = n; k >= 1; --k) {
        for (int sweep = 0;; ++sweep) {
            const int l = get_submatrix_to_work_on(e, k, tol);
            // The value at k has converged once e[k] is negligible; a negative or NaN sig[k] is
            // negated together with column k of V.
            if (std::fabs(double(e[k])) <= tol) {
                if (!(sig[k] >= 0)) {
                    sig[k] = -sig[k];
                    for (int j = 1; j <= n; ++j) vm[j][k] = -vm[j][k];
                }
                break;
            }
            // A NaN or infinite entry never converges: give up on this value after the limit.
            if (sweep == kMaxSweeps || k < 2) {
                converged = 0;
                break;
            }
            // One implicitly shifted QR sweep over l..k, the shift from the bottom 2 x 2 minor.
            T x = sig[l], y = sig[k - 1], z = sig[k], g = e[k - 1], h = e[k];
            T f = T(double((y - z) * (y + z) + (g - h) * (g + h)) / double(T(2) * h * y));
            g = T(std::sqrt(double(f) * double(f) + 1.0));
            // The sign chosen for g matches that of f, so f ± g adds magnitudes.
            f = T(double((x - z) * (x + z) + h * (y / (f >= 0 ? f + g : f - g) - h)) / double(x));
            T c = 1, s = 1;
            // Chases the bulge down the block: each step rotates columns i-1 and i of V, then the
            // same columns of U.
            for (int i = l + 1; i <= k; ++i) {
                g = e[i];
                y = sig[i];
                h = s * g;
                g = c * g;
                z = T(std::hypot(double(f), double(h)));
                e[i - 1] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = -x * s + g * c;
                h = y * s;
                y = y * c;
                rotateColumns(vm, n, i - 1, i, c, s);
                z = T(std::hypot(double(f), double(h)));
                sig[i - 1] = z;
                // A zero z keeps the previous c and s.
                if (z != 0) {
                    c = f / z;
                    s = h / z;
                }
                f = c * g + s * y;
                x = -s * g + c * y;
                rotateColumns(u, m, i - 1, i, c, s);
            }
            e[l] = 0;
            e[k] = f;
            sig[k] = x;
        }
    }
}

template <class T>
void SVD<T>::rotate(Array<T>& a, int i, int j, double c, double s)
{
    for (int k = 1; k <= a.rowHigh(); ++k) {
        const double p = double(a.qget(j, k)), q = double(a.qget(i, k));
        a.qset(j, k, T(c * p + s * q));
        a.qset(i, k, T(c * q - s * p));
    }
}

template <class T>
int SVD<T>::inverse_multiply(Vector<T>& b, Vector<T>& x, T tol)
{
    if (info_code != 0) return info_code;
    std::vector<T> w(size_t(n) + 1, T(0));
    for (int j = 1; j <= n; ++j) {
        // The cut-off is relative, and a NaN ratio is dropped too. With sig = (10, 0.001) and tol
        // = 1e-3, 1e-4 is not above tol, so the second term is dropped.
        if (!(sig[j] / sig_max > tol)) continue;   // at or below the cut-off: dropped
        T sum = 0;
        // Only columns 1..n of U are used, those paired with sig.
        for (int i = 1; i <= m; ++i) sum += U.qget(i, j) * b.qget(i);
        w[j] = sum / sig[j];
    }
    for (int j = 1; j <= n; ++j) {
        T sum = 0;
        for (int k = 1; k <= n; ++k) sum += V.qget(j, k) * w[k];
        x.set(j, sum);
    }
    return 0;
}

template <class T>
SVD<T>::operator MinMax<T>() const
{
    MinMax<T> mm;
    // sig is not sorted, so every entry is scanned. Starting from sig[1] as both bounds makes the
    // else-if enough.
    mm.min = mm.max = sig.get(1);
    for (int i = 2; i <= sig.ubound(); ++i) {
        if (sig[i] > mm.max)
            mm.max = sig[i];
        else if (sig[i] < mm.min)
            mm.min = sig[i];
    }
    return mm;
}

template <class T>
double SVD<T>::q_cond_number() const
{
    // Uses the MinMax conversion above.
    const MinMax<T> mm = *this;
    if (info_code != 0 || mm.min == T(0)) return HUGE_VAL;   // singular: unbounded
    return double(mm.max / mm.min);
}

// These two instances are the only ones this file provides.
template class SVD<float>;
template class SVD<double>;
