// svd_reference.h -- the decomposition as first written, column by column: the reference that
// svdcmp_temp must match bit for bit.  Kept apart from the library on purpose; do not "fix" it.
#pragma once
#include <cmath>
#include <cstdlib>
#include <tcl.h>

namespace svd_reference {

// Limit on QR sweeps per singular value. When it runs out, the loop goes on to the next k without
// setting any flag.
const int kMaxSweeps = 48;

// Computes sqrt(a² + b²) by dividing by the larger magnitude first, so squaring cannot overflow.
// For a = 3, b = 4 this gives 4·sqrt(1 + 0.5625) = 5. Two zeros give 0 instead of 0/0.
inline double pythag(double a, double b)
{
    double absa = std::fabs(a), absb = std::fabs(b);
    if (absa > absb) return absa * std::sqrt(1.0 + (absb / absa) * (absb / absa));
    return absb == 0.0 ? 0.0 : absb * std::sqrt(1.0 + (absa / absb) * (absa / absb));
}

// Returns the magnitude of a with the sign of b, where b = 0 counts as positive.
inline double sign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

template <class T> inline bool negligible(T x, T anorm)
{
    // True when adding |x| to anorm and rounding back to T leaves anorm unchanged. Float and
    // double are each judged in their own precision.
    return T(std::fabs(double(x)) + double(anorm)) == anorm;
}

// Overwrites the 1-based m×n array a (m >= n) with U, so that A = U·diag(w)·Vᵀ. w receives the n
// singular values, non-negative but unsorted, and v the n×n matrix V. All indices run from 1.
template <class T>
void svdcmpReference(T** a, int m, int n, T* w, T** v)
{
    // Holds the superdiagonal of the bidiagonal form. calloc zeroes it, and rv1[1] is first set
    // from scale·g, which are both 0 on the first pass.
    T* rv1 = static_cast<T*>(std::calloc(size_t(n) + 2, sizeof(T)));

    int l = 1;
    T g = 0, scale = 0, anorm = 0;
    // Householder reduction to bidiagonal form.
    for (int i = 1; i <= n; i++) {
        l = i + 1;
        rv1[i] = scale * g;
        g = scale = 0;
        T s = 0;
        // Column reflector. It scales column i at and below the diagonal by its 1-norm, builds the
        // Householder vector in place and applies it to columns l..n. g, the new diagonal entry,
        // takes the sign opposite to f, so f - g does not cancel.
        if (i <= m) {
            double sa = 0.0;
            for (int k = i; k <= m; k++) sa += std::fabs(double(a[k][i]));
            scale = T(sa);
            if (scale != T(0)) {
                for (int k = i; k <= m; k++) {
                    a[k][i] /= scale;
                    s += a[k][i] * a[k][i];
                }
                T f = a[i][i];
                g = T(-sign(std::sqrt(double(s)), double(f)));
                T h = f * g - s;
                a[i][i] = f - g;
                // Because g² = s, h = f·g − s equals −|v|²/2. Adding (v·a_j / h)·v to column j
                // therefore applies the reflection I − 2vvᵀ/|v|².
                for (int j = l; j <= n; j++) {
                    T sj = 0;
                    for (int k = i; k <= m; k++) sj += a[k][i] * a[k][j];
                    T fj = sj / h;
                    for (int k = i; k <= m; k++) a[k][j] += fj * a[k][i];
                }
                // Undoes the scaling, so the stored vector is at true size when U is accumulated
                // later.
                for (int k = i; k <= m; k++) a[k][i] *= scale;
            }
        }
        w[i] = scale * g;
        g = s = scale = 0;
        // Row reflector, built the same way along row i right of the diagonal. It zeroes
        // a[i][l+1..n] and keeps v/h in rv1[l..n] while rows l..m are updated.
        if (i <= m && i != n) {
            T* ai = a[i];
            double sa = 0.0;
            for (int k = l; k <= n; k++) sa += std::fabs(double(ai[k]));
            scale = T(sa);
            if (scale != T(0)) {
                for (int k = l; k <= n; k++) {
                    ai[k] /= scale;
                    s += ai[k] * ai[k];
                }
                T f = ai[l];
                g = T(-sign(std::sqrt(double(s)), double(f)));
                T h = f * g - s;
                ai[l] = f - g;
                for (int k = l; k <= n; k++) rv1[k] = ai[k] / h;
                for (int j = l; j <= m; j++) {
                    T* aj = a[j];
                    T sj = 0;
                    for (int k = l; k <= n; k++) sj += aj[k] * ai[k];
                    for (int k = l; k <= n; k++) aj[k] += sj * rv1[k];
                }
                for (int k = l; k <= n; k++) ai[k] *= scale;
            }
        }
        // anorm is the largest |diagonal| + |superdiagonal| found. negligible() measures entries
        // against it in the QR phase.
        T wr = T(std::fabs(double(w[i])) + std::fabs(double(rv1[i])));
        if (wr > anorm) anorm = wr;
    }

    // Accumulation of the right-hand transformations.
    for (int i = n; i >= 1; i--) {
        // Builds V from the stored row reflectors, last first. Between iterations, g and l carry
        // the previous row's superdiagonal and first column.
        if (i < n) {
            if (g != T(0)) {
                // Divided in two steps to avoid a possible underflow.
                for (int j = l; j <= n; j++) v[j][i] = (a[i][j] / a[i][l]) / g;
                for (int j = l; j <= n; j++) {
                    T s = 0;
                    for (int k = l; k <= n; k++) s += a[i][k] * v[k][j];
                    for (int k = l; k <= n; k++) v[k][j] += s * v[k][i];
                }
            }
            for (int j = l; j <= n; j++) v[i][j] = v[j][i] = 0;
        }
        v[i][i] = 1;
        g = rv1[i];
        l = i;
    }

    Tcl_DoOneEvent(-1);

    // Accumulation of the left-hand transformations (m >= n).
    for (int i = n; i >= 1; i--) {
        // Builds U over a from the column reflectors, last first. If w[i] is zero no reflector was
        // formed, and the ++ below turns column i into e_i.
        l = i + 1;
        g = w[i];
        for (int j = l; j <= n; j++) a[i][j] = 0;
        if (g != T(0)) {
            g = T(1.0 / double(g));
            for (int j = l; j <= n; j++) {
                T s = 0;
                for (int k = l; k <= m; k++) s += a[k][i] * a[k][j];
                T f = (s / a[i][i]) * g;
                for (int k = i; k <= m; k++) a[k][j] += f * a[k][i];
            }
            for (int j = i; j <= m; j++) a[j][i] *= g;
        } else {
            for (int j = i; j <= m; j++) a[j][i] = 0;
        }
        ++a[i][i];
    }

    // Diagonalisation of the bidiagonal form by implicit-shift QR sweeps.
    for (int k = n; k >= 1; k--) {
        // Keeps sweeping until block k splits at l == k. With NaN or infinite data no split comes,
        // and kMaxSweeps keeps the loop finite.
        for (int sweep = 1; sweep <= kMaxSweeps; sweep++) {
            Tcl_DoOneEvent(-1);
            bool cancel = true;
            int nm = 0;
            // Looks for the largest l with a negligible rv1[l], which splits off the block l..k.
            // If w[l-1] is negligible instead, cancel stays set.
            for (l = k; l >= 1; l--) {
                nm = l - 1;
                // rv1[1] is always 0, so l = 1 always splits; testing it by index keeps a matrix
                // holding NaN from reaching w[0] and column 0.
                if (l == 1 || negligible(rv1[l], anorm)) {
                    cancel = false;
                    break;
                }
                if (negligible(w[nm], anorm)) break;
            }
            if (cancel) {
                // With w[nm] negligible, rotations between columns nm and i of U fold rv1[i] into
                // w[i], and stop once the value carried along is negligible.
                T c = 0, s = 1;
                for (int i = l; i <= k; i++) {
                    T f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if (negligible(f, anorm)) break;
                    g = w[i];
                    double hd = pythag(double(f), double(g));
                    w[i] = T(hd);
                    T h = T(1.0 / double(T(hd)));
                    c = g * h;
                    s = -f * h;
                    for (int j = 1; j <= m; j++) {
                        T* aj = a[j];
                        T y = aj[nm], z = aj[i];
                        aj[nm] = y * c + z * s;
                        aj[i] = z * c - y * s;
                    }
                }
            }
            T z = w[k];
            // Converged. A negative value is made positive by also flipping column k of V, so the
            // product stays equal to A.
            if (l == k) {
                if (z < T(0)) {
                    w[k] = -z;
                    for (int j = 1; j <= n; j++) v[j][k] = -v[j][k];
                }
                break;
            }
            // The shift comes from the bottom 2×2 of the block, and f starts the implicit QR step.
            T x = w[l];
            nm = k - 1;
            T y = w[nm];
            g = rv1[nm];
            T h = rv1[k];
            T f = ((y - z) * (y + z) + (g - h) * (g + h)) / (T(2) * h * y);
            g = T(pythag(double(f), 1.0));
            f = T(((x - z) * (x + z) + h * ((y / (f + T(sign(double(g), double(f))))) - h)) / x);
            T c = 1, s = 1;
            // Chases the bulge down the block. Each step applies one rotation to the columns of V
            // and one to the columns of U.
            for (int j = l; j <= nm; j++) {
                int i = j + 1;
                g = rv1[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = T(pythag(double(f), double(h)));
                rv1[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (int jj = 1; jj <= n; jj++) {
                    T* vj = v[jj];
                    T vx = vj[j], vz = vj[i];
                    vj[j] = vx * c + vz * s;
                    vj[i] = vz * c - vx * s;
                }
                z = T(pythag(double(f), double(h)));
                w[j] = z;
                // When z is zero, c and s keep the values of the previous rotation.
                if (z != T(0)) {
                    z = T(1.0 / double(z));
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int jj = 1; jj <= m; jj++) {
                    T* aj = a[jj];
                    T ay = aj[j], az = aj[i];
                    aj[j] = ay * c + az * s;
                    aj[i] = az * c - ay * s;
                }
            }
            // The chase leaves its last values in f and x, which become the new rv1[k] and w[k].
            rv1[l] = 0;
            rv1[k] = f;
            w[k] = x;
        }
    }
    std::free(rv1);
}

}  // namespace svd_reference
