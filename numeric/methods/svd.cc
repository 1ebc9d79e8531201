// svd.cc -- Golub-Reinsch singular value decomposition and its companions (see svd.h).
#include "methods/svd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "arrays/ArrayT.h"
#include "methods/EventHandOff.h"
#include "vectors/KelClones.h"
#include "vectors/VecBase.h"
#include "vectors/VectorT.h"

namespace {

const int kMaxSweeps = 48;

// sqrt(a^2 + b^2) without overflow, in double.
double pythag(double a, double b)
{
    double absa = std::fabs(a), absb = std::fabs(b);
    if (absa > absb) return absa * std::sqrt(1.0 + (absb / absa) * (absb / absa));
    return absb == 0.0 ? 0.0 : absb * std::sqrt(1.0 + (absa / absb) * (absa / absb));
}

inline double sign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// The split test: x is negligible beside anorm.  The sum is formed in double and rounded to T
// before the comparison, so the float instance compares in float.
template <class T> inline bool negligible(T x, T anorm)
{
    return T(std::fabs(double(x)) + double(anorm)) == anorm;
}

}  // namespace

// The decomposition in named steps.  Every pass over the m rows of a visits them in storage
// order, a row at a time: sums that the straightforward kernel forms column by column are formed
// for all columns at once, one accumulator per column, each still adding its terms in the order
// k = i..m, and the rotations of the diagonalisation, which never feed back into w or rv1, are
// recorded and applied to U in one pass at the end.  Each element of a, w and v thus sees the same
// IEEE operations in the same order as in the column-by-column kernel.

namespace {

// The helpers of the cloned row passes are inlined into each clone, so that the AVX2 clone runs
// them as AVX2 code.
#define KEL_INLINE __attribute__((always_inline)) inline

// A plane rotation of columns p and q: (y, z) -> (y c + z s, z c - y s).
template <class T> struct Rotation {
    int p, q;
    T c, s;
};

// Rows are rotated in blocks of this many, held column by column so that each rotation runs
// over a fixed-length contiguous stretch.
const int kRotationBlock = 16;

template <class T> KEL_INLINE void rotateBlock(T* __restrict y, T* __restrict z, T c, T s)
{
    for (int b = 0; b < kRotationBlock; b++) {
        T yb = y[b], zb = z[b];
        y[b] = yb * c + zb * s;
        z[b] = zb * c - yb * s;
    }
}

// Applies the rotations, in their order, to every row 1..m of the n columns of a.
template <class T> KEL_AVX2_CLONES void applyRotations(T** a, int m, int n, const std::vector<Rotation<T>>& rot)
{
    if (rot.empty()) return;
    std::vector<T> block(size_t(n + 1) * kRotationBlock, T(0));   // block[j * B + b] = row b, column j
    T* col = block.data();
    for (int r0 = 1; r0 <= m; r0 += kRotationBlock) {
        const int nb = std::min(kRotationBlock, m - r0 + 1);
        for (int b = 0; b < nb; b++) {
            const T* ar = a[r0 + b];
            for (int j = 1; j <= n; j++) col[j * kRotationBlock + b] = ar[j];
        }
        // Rows past m, in the last block, hold leftovers that are rotated and never written back.
        for (const Rotation<T>& r : rot) rotateBlock(col + r.p * kRotationBlock, col + r.q * kRotationBlock, r.c, r.s);
        for (int b = 0; b < nb; b++) {
            T* ar = a[r0 + b];
            for (int j = 1; j <= n; j++) ar[j] = col[j * kRotationBlock + b];
        }
    }
}

// sum[j] += f * row[j], j = from..to; sum is work space, never a row of the matrix.
template <class T> KEL_INLINE void addScaledRow(T* __restrict sum, const T* __restrict row, T f, int from, int to)
{
    for (int j = from; j <= to; j++) sum[j] += f * row[j];
}

// Per-column sums of a row pass, sum[j] += f_k * a[k][j] for the rows k in their order, held in
// Q vectors of 32 bytes instead of in memory: a sum kept in memory is stored and reloaded for
// every row, and that round trip, not the arithmetic, bounds such a pass.  Each lane still adds
// its own column's terms one at a time in row order.  The lanes cover the columns
// to - Q L + 1..to (L lanes per vector), which must lie in the row (start >= 1); the lanes below
// the wanted columns add values nobody reads.
template <class T> struct Lanes;
template <> struct Lanes<float> {
    typedef float V __attribute__((vector_size(32)));
};
template <> struct Lanes<double> {
    typedef double V __attribute__((vector_size(32)));
};

template <class T, int Q> struct ColumnSums {
    typedef typename Lanes<T>::V V;
    static const int L = int(sizeof(V) / sizeof(T));
    V acc[Q];
    int start;

    explicit ColumnSums(int to) : start(to - Q * L + 1)
    {
#pragma GCC unroll 4
        for (int q = 0; q < Q; q++) acc[q] = V{};   // +0 in every lane
    }
    KEL_INLINE void add(const T* row, T f)
    {
#pragma GCC unroll 4   // unrolled, the accumulators stay in registers
        for (int q = 0; q < Q; q++) {
            V x;
            std::memcpy(&x, row + start + q * L, sizeof x);
            acc[q] += f * x;
        }
    }
    // The same with the operands of each product the other way round: sum[j] += row[j] * f.
    KEL_INLINE void addTimes(const T* row, T f)
    {
#pragma GCC unroll 4
        for (int q = 0; q < Q; q++) {
            V x;
            std::memcpy(&x, row + start + q * L, sizeof x);
            acc[q] += x * f;
        }
    }
    // sum[j] for j = from..to (the lanes below from are dropped).
    void store(T* sum, int from) const
    {
        T lanes[Q * L];
        std::memcpy(lanes, acc, sizeof lanes);
        for (int j = std::max(from, start); j < start + Q * L; j++) sum[j] = lanes[j - start];
    }
};

// Asks for columns from..to of the row a pass reaches kAhead rows later: the passes wait on
// memory more than they compute, and asking early measured 5-10 % faster on tall matrices.
const int kAhead = 8;
template <class T> KEL_INLINE void prefetchRow(const T* row, int from, int to)
{
    __builtin_prefetch(row + from, 1);
    __builtin_prefetch(row + to, 1);
}

// The number of vectors whose lanes cover the columns from..to within a row, or 0 when that
// takes more than four or reaches below column 1: the sums then stay in memory.
template <class T> int sumVectors(int from, int to)
{
    const int L = ColumnSums<T, 1>::L;
    const int q = (to - from + L) / L;
    return q <= 4 && q * L <= to ? q : 0;
}

// A row's columns to - Q L + 1..to as Q vectors (start >= 1, as for ColumnSums), for updates of
// the columns from..to: a lane below from is written back with the very bits it held.  Its
// helpers are always inlined, so no vector crosses a call: the ABI note GCC gives for 32-byte
// vectors in a baseline build does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <class T> struct LaneBits;
template <> struct LaneBits<float> {
    typedef int VI __attribute__((vector_size(32)));
};
template <> struct LaneBits<double> {
    typedef long long VI __attribute__((vector_size(32)));
};

template <class T, int Q> struct RowWindow {
    typedef typename Lanes<T>::V V;
    typedef typename LaneBits<T>::VI VI;
    static const int L = int(sizeof(V) / sizeof(T));
    int start;
    VI keep[Q];   // all ones in the lanes of columns from..to

    RowWindow(int from, int to) : start(to - Q * L + 1)
    {
        for (int q = 0; q < Q; q++)
            for (int c = 0; c < L; c++) keep[q][c] = start + q * L + c >= from ? -1 : 0;
    }
    KEL_INLINE V load(const T* p, int q) const
    {
        V x;
        std::memcpy(&x, p + start + q * L, sizeof x);
        return x;
    }
    KEL_INLINE void put(T* row, int q, V y, V x) const
    {
        const V r = (V)(((VI)y & keep[q]) | ((VI)x & ~keep[q]));
        std::memcpy(row + start + q * L, &r, sizeof r);
    }
    // row[j] += f[j] * s (columnUpdate's order of operands).
    KEL_INLINE void addTableTimes(T* row, const T* f, T s) const
    {
#pragma GCC unroll 4
        for (int q = 0; q < Q; q++) {
            const V x = load(row, q);
            put(row, q, x + load(f, q) * s, x);
        }
    }
    // row[j] += s * f[j] (rowUpdate's order of operands).
    KEL_INLINE void addTimesTable(T* row, T s, const T* f) const
    {
#pragma GCC unroll 4
        for (int q = 0; q < Q; q++) {
            const V x = load(row, q);
            put(row, q, x + s * load(f, q), x);
        }
    }
    // p[c] = row[start + c] * x[start + c], c = 0..Q L - 1.
    KEL_INLINE void products(T* p, const T* row, const T* x) const
    {
#pragma GCC unroll 4
        for (int q = 0; q < Q; q++) {
            const V y = load(row, q) * load(x, q);
            std::memcpy(p + q * L, &y, sizeof y);
        }
    }
};

// Divides col[i..m] by scale (the absolute sum of column i, not 0) and returns the sum of their
// squares, in row order.
template <class T> T divideColumn(T* col, int i, int m, T scale)
{
    T s = 0;
    for (int k = i; k <= m; k++) {
        col[k] /= scale;
        s += col[k] * col[k];
    }
    return s;
}

// mult[j] = sum over k = i..m of f[k] a[k][j], j = l..to, in row order.
template <class T, int Q> KEL_INLINE void columnProductsIn(T** a, int i, int m, int l, int to, const T* f, T* mult)
{
    ColumnSums<T, Q> s(to);
    for (int k = i; k <= m; k++) {
        if (k + kAhead <= m) prefetchRow(a[k + kAhead], l, to);
        s.add(a[k], f[k]);
    }
    s.store(mult, l);
}

template <class T> KEL_AVX2_CLONES void columnProducts(T** a, int i, int m, int l, int to, const T* f, T* mult)
{
    switch (sumVectors<T>(l, to)) {
    case 1: return columnProductsIn<T, 1>(a, i, m, l, to, f, mult);
    case 2: return columnProductsIn<T, 2>(a, i, m, l, to, f, mult);
    case 3: return columnProductsIn<T, 3>(a, i, m, l, to, f, mult);
    case 4: return columnProductsIn<T, 4>(a, i, m, l, to, f, mult);
    default:
        for (int j = l; j <= to; j++) mult[j] = 0;
        for (int k = i; k <= m; k++) addScaledRow(mult, a[k], f[k], l, to);
    }
}

// The column reflection of step i.  col[i..m] holds column i (a itself is not read there):
// divides it by scale (its absolute sum, not 0), sets g, puts f - g into a[i][i] and col[i], and
// leaves in mult[i+1..n] the multiplier of column i in the update of each later column.
template <class T> void columnReflection(T** a, int m, int n, int i, T scale, T& g, T* mult, T* col)
{
    const int l = i + 1;
    T s = divideColumn(col, i, m, scale);
    T f = col[i];
    g = T(-sign(std::sqrt(double(s)), double(f)));
    T h = f * g - s;
    a[i][i] = col[i] = f - g;
    if (l > n) return;
    columnProducts(a, i, m, l, n, col, mult);
    for (int j = l; j <= n; j++) mult[j] = mult[j] / h;
}

// The column reflection applied to row k (columns i+1..n), aki the row's element in column i,
// which becomes aki * scale.
template <class T>
KEL_INLINE void columnUpdate(T* __restrict ak, T aki, int i, int n, const T* __restrict mult, T scale)
{
    for (int j = i + 1; j <= n; j++) ak[j] += mult[j] * aki;
    ak[i] = aki * scale;
}

// The row reflection of step i, from row i alone once its column update is done: divides
// ai[i+1..n] by their absolute sum, which it returns (0: no reflection), sets g and leaves the
// reflection's vector in rv1[i+1..n].
template <class T> T rowReflection(T* ai, int i, int n, T& g, T* rv1)
{
    const int l = i + 1;
    double sa = 0.0;
    for (int k = l; k <= n; k++) sa += std::fabs(double(ai[k]));
    const T scale = T(sa);
    if (scale == T(0)) return scale;
    T s = 0;
    for (int k = l; k <= n; k++) {
        ai[k] /= scale;
        s += ai[k] * ai[k];
    }
    T f = ai[l];
    g = T(-sign(std::sqrt(double(s)), double(f)));
    T h = f * g - s;
    ai[l] = f - g;
    for (int k = l; k <= n; k++) rv1[k] = ai[k] / h;
    return scale;
}

// The row reflection applied to row j (columns i+1..n).
template <class T> KEL_INLINE void rowUpdate(T* aj, const T* ai, int l, int n, const T* rv1)
{
    T sj = 0;
    for (int k = l; k <= n; k++) sj += aj[k] * ai[k];
    for (int k = l; k <= n; k++) aj[k] += sj * rv1[k];
}

// rowUpdate on four rows at once: four independent sums in flight instead of one chain.
template <class T> KEL_INLINE void rowUpdate4(T* a0, T* a1, T* a2, T* a3, const T* ai, int l, int n, const T* rv1)
{
    T s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (int k = l; k <= n; k++) {
        const T x = ai[k];
        s0 += a0[k] * x;
        s1 += a1[k] * x;
        s2 += a2[k] * x;
        s3 += a3[k] * x;
    }
    for (int k = l; k <= n; k++) {
        const T f = rv1[k];
        a0[k] += s0 * f;
        a1[k] += s1 * f;
        a2[k] += s2 * f;
        a3[k] += s3 * f;
    }
}

// The pass of step i over rows l..m: applies the column reflection (when colScale != 0; column i
// read from col) and the row reflection (when scale != 0) to each row, copies column l into
// col[l..m] for the next step and returns the sum of its absolute values (0 when i = n).  With Q
// > 0 rows go eight at a time through a RowWindow: the products of a row reflection's sum made
// as vectors, the eight sums then added up side by side, each in column order.
template <class T, int Q>
KEL_INLINE double reflectRowsIn(T** a, int m, int n, int i, const T* mult, T colScale, const T* ai, T scale,
                                const T* rv1, T* col)
{
    const int l = i + 1;
    double next = 0.0;
    int k = l;
    if constexpr (Q > 0) {
        const RowWindow<T, Q> win(l, n);
        const int first = l - win.start;
        for (; k + 7 <= m; k += 8) {
            T* r[8];
            for (int b = 0; b < 8; b++) r[b] = a[k + b];
            if (k + 7 + kAhead <= m)
                for (int b = 0; b < 8; b++) prefetchRow(a[k + b + kAhead], i, n);
            if (colScale != T(0))
                for (int b = 0; b < 8; b++) {
                    const T aki = col[k + b];
                    win.addTableTimes(r[b], mult, aki);
                    r[b][i] = aki * colScale;
                }
            if (scale != T(0)) {
                T p[8][Q * RowWindow<T, Q>::L];
                for (int b = 0; b < 8; b++) win.products(p[b], r[b], ai);
                T sj[8] = {0, 0, 0, 0, 0, 0, 0, 0};
                for (int c = first; c < Q * RowWindow<T, Q>::L; c++)
#pragma GCC unroll 8
                    for (int b = 0; b < 8; b++) sj[b] += p[b][c];
                for (int b = 0; b < 8; b++) win.addTimesTable(r[b], sj[b], rv1);
            }
            if (i < n)
                for (int b = 0; b < 8; b++) {
                    col[k + b] = r[b][l];
                    next += std::fabs(double(r[b][l]));
                }
        }
    }
    for (; k + 3 <= m; k += 4) {   // rows are independent here: four at a time
        T* r[4] = {a[k], a[k + 1], a[k + 2], a[k + 3]};
        if (k + 3 + kAhead <= m)
            for (int b = 0; b < 4; b++) prefetchRow(a[k + b + kAhead], i, n);
        if (colScale != T(0))
            for (int b = 0; b < 4; b++) columnUpdate(r[b], col[k + b], i, n, mult, colScale);
        if (scale != T(0)) rowUpdate4(r[0], r[1], r[2], r[3], ai, l, n, rv1);
        if (i < n)
            for (int b = 0; b < 4; b++) {
                col[k + b] = r[b][l];
                next += std::fabs(double(r[b][l]));
            }
    }
    for (; k <= m; k++) {
        T* ak = a[k];
        if (colScale != T(0)) columnUpdate(ak, col[k], i, n, mult, colScale);
        if (scale != T(0)) rowUpdate(ak, ai, l, n, rv1);
        if (i < n) {
            col[k] = ak[l];
            next += std::fabs(double(ak[l]));
        }
    }
    return next;
}

template <class T>
KEL_AVX2_CLONES double reflectRows(T** a, int m, int n, int i, const T* mult, T colScale, const T* ai, T scale,
                                   const T* rv1, T* col)
{
    switch (i < n ? sumVectors<T>(i + 1, n) : 0) {
    case 1: return reflectRowsIn<T, 1>(a, m, n, i, mult, colScale, ai, scale, rv1, col);
    case 2: return reflectRowsIn<T, 2>(a, m, n, i, mult, colScale, ai, scale, rv1, col);
    case 3: return reflectRowsIn<T, 3>(a, m, n, i, mult, colScale, ai, scale, rv1, col);
    case 4: return reflectRowsIn<T, 4>(a, m, n, i, mult, colScale, ai, scale, rv1, col);
    default: return reflectRowsIn<T, 0>(a, m, n, i, mult, colScale, ai, scale, rv1, col);
    }
}

// Reduction to bidiagonal form: w the diagonal, rv1 the superdiagonal; returns anorm, the
// largest |w[i]| + |rv1[i]|, the scale of the split tests.  Step i makes two passes over the
// rows: the column sums, and one that applies both reflections to each row, adds up the absolute
// values of column i+1 for the next step and copies that column into col, where the next step
// divides it without walking the matrix.
template <class T> T bidiagonalise(T** a, int m, int n, T* w, T* rv1, T* mult, T* col)
{
    T g = 0, scale = 0, anorm = 0;
    double next = 0.0;   // sum of |a[k][i]|, k = i..m, for the coming step i
    if (n >= 1)
        for (int k = 1; k <= m; k++) {
            col[k] = a[k][1];
            next += std::fabs(double(col[k]));
        }
    for (int i = 1; i <= n; i++) {
        const int l = i + 1;
        rv1[i] = scale * g;
        g = 0;
        const T colScale = T(next);
        if (colScale != T(0)) columnReflection(a, m, n, i, colScale, g, mult, col);
        w[i] = colScale * g;
        g = 0;
        T* ai = a[i];
        if (colScale != T(0)) columnUpdate(ai, ai[i], i, n, mult, colScale);
        scale = i != n ? rowReflection(ai, i, n, g, rv1) : T(0);
        next = reflectRows(a, m, n, i, mult, colScale, ai, scale, rv1, col);
        if (scale != T(0))
            for (int k = l; k <= n; k++) ai[k] *= scale;
        T wr = T(std::fabs(double(w[i])) + std::fabs(double(rv1[i])));
        if (wr > anorm) anorm = wr;
    }
    return anorm;
}

// V from the row reflections kept in a and rv1.
template <class T> void accumulateRight(T** a, int n, T** v, const T* rv1, T* sum)
{
    T g = 0;
    int l = n + 1;
    for (int i = n; i >= 1; i--) {
        if (i < n) {
            if (g != T(0)) {
                // Divided in two steps to avoid a possible underflow.
                for (int j = l; j <= n; j++) v[j][i] = (a[i][j] / a[i][l]) / g;
                for (int j = l; j <= n; j++) sum[j] = 0;
                for (int k = l; k <= n; k++) {
                    const T aik = a[i][k];
                    const T* vk = v[k];
                    for (int j = l; j <= n; j++) sum[j] += aik * vk[j];
                }
                for (int k = l; k <= n; k++) {
                    T* vk = v[k];
                    const T vki = vk[i];
                    for (int j = l; j <= n; j++) vk[j] += sum[j] * vki;
                }
            }
            for (int j = l; j <= n; j++) v[i][j] = v[j][i] = 0;
        }
        v[i][i] = 1;
        g = rv1[i];
        l = i;
    }
}

// One row of step i of accumulateLeft: the reflection (multipliers sum, scale g) or the zeroing
// of column i, and the 1 on the diagonal.
template <class T> KEL_INLINE void leftRow(T* ak, int k, int i, int n, bool reflect, const T* sum, T g)
{
    if (reflect) columnUpdate(ak, ak[i], i, n, sum, g);
    else ak[i] = 0;
    if (k == i) ++ak[i];
}

template <class T, int Q>
KEL_INLINE void leftRowsIn(T** a, int m, int n, int i, bool reflect, const T* sum, T g, T* next)
{
    ColumnSums<T, Q> s(n);
    const RowWindow<T, Q> win(i + 1, n);   // the same lanes, less column i
    for (int k = i; k <= m; k++) {
        T* ak = a[k];
        if (k + kAhead <= m) prefetchRow(a[k + kAhead], i - 1, n);
        if (reflect) {   // leftRow, the column update through the window
            const T aki = ak[i];
            win.addTableTimes(ak, sum, aki);
            ak[i] = aki * g;
        } else {
            ak[i] = 0;
        }
        if (k == i) ++ak[i];
        s.add(ak, ak[i - 1]);
    }
    s.store(next, i);
}

// The pass of step i over rows i..m; for i > 1 it also forms next[j] (j = i..n), the sums over
// those rows of a[k][i-1] a[k][j] that step i-1 needs.
template <class T>
KEL_AVX2_CLONES void leftRows(T** a, int m, int n, int i, bool reflect, const T* sum, T g, T* next)
{
    switch (i > 1 ? sumVectors<T>(i, n) : -1) {
    case 1: return leftRowsIn<T, 1>(a, m, n, i, reflect, sum, g, next);
    case 2: return leftRowsIn<T, 2>(a, m, n, i, reflect, sum, g, next);
    case 3: return leftRowsIn<T, 3>(a, m, n, i, reflect, sum, g, next);
    case 4: return leftRowsIn<T, 4>(a, m, n, i, reflect, sum, g, next);
    default:
        for (int j = i; j <= n; j++) next[j] = 0;
        for (int k = i; k <= m; k++) {
            T* ak = a[k];
            leftRow(ak, k, i, n, reflect, sum, g);
            if (i > 1) addScaledRow(next, ak, ak[i - 1], i, n);
        }
    }
}

#pragma GCC diagnostic pop

// U, in place of a, from the column reflections kept there (m >= n).  Step i needs the sums
// over rows i+1..m of a[k][i] a[k][j] as step i+1 left them: the pass of step i+1 forms them as
// it finishes each row, so each step is a single pass.  sum holds the sums of the current step,
// next collects those of the following one.
template <class T> void accumulateLeft(T** a, int m, int n, const T* w, T* sum, T* next)
{
    for (int j = 1; j <= n + 1; j++) sum[j] = 0;
    for (int i = n; i >= 1; i--) {
        const int l = i + 1;
        T g = w[i];
        for (int j = l; j <= n; j++) a[i][j] = 0;
        const bool reflect = g != T(0);
        if (reflect) {
            g = T(1.0 / double(g));
            const T aii = a[i][i];
            for (int j = l; j <= n; j++) sum[j] = (sum[j] / aii) * g;
        }
        leftRows(a, m, n, i, reflect, sum, g, next);
        std::swap(sum, next);
    }
}

// Diagonalisation of the bidiagonal form (w, rv1) by implicit-shift QR sweeps, at most 48 per
// value; V is rotated as it goes, the rotations of U are appended to rot.
template <class T>
void diagonalise(int n, T* w, T* rv1, T** v, T anorm, std::vector<Rotation<T>>& rot)
{
    for (int k = n; k >= 1; k--) {
        for (int sweep = 1; sweep <= kMaxSweeps; sweep++) {
            handOffEvent();
            bool cancel = true;
            int l, nm = 0;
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
            T g = 0;
            if (cancel) {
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
                    rot.push_back({nm, i, c, s});
                }
            }
            T z = w[k];
            if (l == k) {
                if (z < T(0)) {
                    w[k] = -z;
                    for (int j = 1; j <= n; j++) v[j][k] = -v[j][k];
                }
                break;
            }
            T x = w[l];
            nm = k - 1;
            T y = w[nm];
            g = rv1[nm];
            T h = rv1[k];
            T f = ((y - z) * (y + z) + (g - h) * (g + h)) / (T(2) * h * y);
            g = T(pythag(double(f), 1.0));
            f = T(((x - z) * (x + z) + h * ((y / (f + T(sign(double(g), double(f))))) - h)) / x);
            T c = 1, s = 1;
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
                if (z != T(0)) {
                    z = T(1.0 / double(z));
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                rot.push_back({j, i, c, s});
            }
            rv1[l] = 0;
            rv1[k] = f;
            w[k] = x;
        }
    }
}

// tmp[j] += u[i][j] b[i], j = 1..n, over the rows i = 1..m in their order (svbksb's U^T b).  The
// columns n - Q L + 1..n, Q as many whole vectors as a row holds (at most four), sum in
// registers; so do columns 1..L when the columns before the others fit there (they overlap,
// and the overlapping lanes form the same sums), else those columns sum in memory.
template <class T, int Q> KEL_INLINE void transposedProductIn(T** u, int m, int n, const T* b, T* tmp)
{
    ColumnSums<T, Q> s(n);
    ColumnSums<T, 1> front(ColumnSums<T, 1>::L);
    const bool inFront = s.start - 1 <= front.L;
    for (int i = 1; i <= m; i++) {
        const T* ui = u[i];
        const T bi = b[i];
        if (inFront) front.addTimes(ui, bi);
        else
            for (int j = 1; j < s.start; j++) tmp[j] += ui[j] * bi;
        s.addTimes(ui, bi);
    }
    if (inFront) front.store(tmp, 1);
    s.store(tmp, s.start);
}

template <class T> KEL_AVX2_CLONES void transposedProduct(T** u, int m, int n, const T* b, T* tmp)
{
    switch (std::min(4, n / ColumnSums<T, 1>::L)) {
    case 1: return transposedProductIn<T, 1>(u, m, n, b, tmp);
    case 2: return transposedProductIn<T, 2>(u, m, n, b, tmp);
    case 3: return transposedProductIn<T, 3>(u, m, n, b, tmp);
    case 4: return transposedProductIn<T, 4>(u, m, n, b, tmp);
    default:
        for (int i = 1; i <= m; i++) {
            const T* ui = u[i];
            T bi = b[i];
            for (int j = 1; j <= n; j++) tmp[j] += ui[j] * bi;
        }
    }
}

}  // namespace

template <class T>
void svdcmp_temp(T** a, int m, int n, T* w, T** v)
{
    if (m < n) kelExit("svd: Expected array A to be padded with zero rows\n");
    // rv1[1..n]; sum and next, per-column accumulators of the row-wise passes; col.
    T* rv1 = static_cast<T*>(std::calloc(3 * (size_t(n) + 2) + size_t(m) + 1, sizeof(T)));
    if (!rv1) kelAbort("svd: unable to allocate work vector\n");
    T* sum = rv1 + (size_t(n) + 2);
    T* next = sum + (size_t(n) + 2);
    T* col = next + (size_t(n) + 2);   // col[1..m]: the column being reduced

    const T anorm = bidiagonalise(a, m, n, w, rv1, sum, col);
    accumulateRight(a, n, v, rv1, sum);
    handOffEvent();
    accumulateLeft(a, m, n, w, sum, next);
    std::vector<Rotation<T>> rot;
    diagonalise(n, w, rv1, v, anorm, rot);
    applyRotations(a, m, n, rot);
    std::free(rv1);
}

template <class T>
void svbksb_temp(T** u, T* w, T** v, int m, int n, T* b, T* x)
{
    T* tmp = static_cast<T*>(std::calloc(size_t(n) + 1, sizeof(T)));
    if (!tmp) kelAbort("svbksb: unable to allocate work vector\n");
    // tmp[j] = sum over i of u[i][j] b[i], each sum in the order i = 1..m; the rows are walked
    // once so that U is read in storage order.
    transposedProduct(u, m, n, b, tmp);
    for (int j = 1; j <= n; j++) tmp[j] = w[j] != T(0) ? tmp[j] / w[j] : T(0);
    for (int j = 1; j <= n; j++) {
        const T* vj = v[j];
        T s = 0;
        for (int jj = 1; jj <= n; jj++) s += vj[jj] * tmp[jj];
        x[j] = s;
    }
    std::free(tmp);
}

template <class T>
void arrange_in_eigen_order_temp(T** u, T* w, T** v, int m, int n)
{
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        for (int i = 1; i < n; i++) {
            if (w[i] >= w[i + 1]) continue;
            T t = w[i];
            w[i] = w[i + 1];
            w[i + 1] = t;
            for (int k = 1; k <= m; k++) {
                t = u[k][i];
                u[k][i] = u[k][i + 1];
                u[k][i + 1] = t;
            }
            for (int k = 1; k <= n; k++) {
                t = v[k][i];
                v[k][i] = v[k][i + 1];
                v[k][i + 1] = t;
            }
            exchanged = true;
        }
    }
}

template <class T>
void GetPsuedoInverse_temp(T** u, const T* w, T** v, int n, int m, T* iw, T** inv, T tol)
{
    T wmax = w[1];
    for (int j = 2; j <= n; j++)
        if (w[j] > wmax) wmax = w[j];
    for (int j = 1; j <= n; j++) {
        T q = w[j] / wmax;   // NaN when every value is 0: nothing passes
        iw[j] = q >= tol ? T(1.0 / double(w[j])) : T(0);
    }
    for (int i = 1; i <= n; i++) {
        const T* vi = v[i];
        T* out = inv[i];
        for (int k = 1; k <= m; k++) {
            const T* uk = u[k];
            T s = 0;
            for (int j = 1; j <= n; j++) s += vi[j] * iw[j] * uk[j];
            out[k] = s;
        }
    }
}

#define KEL_SVD_KERNELS(T)                                                              \
    template void svdcmp_temp<T>(T**, int, int, T*, T**);                               \
    template void svbksb_temp<T>(T**, T*, T**, int, int, T*, T*);                       \
    template void arrange_in_eigen_order_temp<T>(T**, T*, T**, int, int);               \
    template void GetPsuedoInverse_temp<T>(T**, const T*, T**, int, int, T*, T**, T);
KEL_SVD_KERNELS(float)
KEL_SVD_KERNELS(double)

// ---- Wrappers on containers ----

namespace {

template <class T> struct Bounds {
    int r0, r1, c0, c1;
    T** rows;
};

template <class T> Bounds<T> boundsOf(Array<T>& a)
{
    Bounds<T> b;
    a.sneak(&b.r0, &b.r1, &b.c0, &b.c1, &b.rows);
    return b;
}

template <class T> bool isMatrix(const Bounds<T>& b, int m, int n)
{
    return b.r0 == 1 && b.r1 == m && b.c0 == 1 && b.c1 == n;
}

template <class T> bool isVector(const Vector<T>& v, int n) { return v.lbound() == 1 && v.ubound() == n; }

template <class T> Array<T>& svdOn(Array<T>& a, Vector<T>& w, Array<T>& v)
{
    Bounds<T> ba = boundsOf(a), bv = boundsOf(v);
    int m = ba.r1, n = ba.c1;
    if (!(isMatrix(ba, m, n) && isVector(w, n) && isMatrix(bv, n, n)))
        kelExit("svdcmp incompatably sized arrays\n");
    svdcmp_temp(ba.rows, m, n, w.vectorData(), bv.rows);
    return a;
}

template <class T>
Array<T>& svbacksubOn(Array<T>& u, Vector<T>& w, Array<T>& v, Vector<T>& b, Vector<T>& x)
{
    Bounds<T> bu = boundsOf(u), bv = boundsOf(v);
    int m = bu.r1, n = bu.c1;
    if (!(isMatrix(bu, m, n) && isVector(w, n) && isMatrix(bv, n, n) && isVector(b, m) && isVector(x, n))) {
        std::fputs("svbksb incompatably sized arrays\n", stderr);
        std::fflush(stderr);
        std::printf("%d %d %d %d\n", bu.r0, bu.r1, bu.c0, bu.c1);
        std::printf("%d %d\n", w.lbound(), w.ubound());
        std::printf("%d %d %d %d\n", bv.r0, bv.r1, bv.c0, bv.c1);
        std::printf("%d %d\n", b.lbound(), b.ubound());
        std::printf("%d %d\n", x.lbound(), x.ubound());
        std::fflush(stdout);
        std::abort();
    }
    svbksb_temp(bu.rows, w.vectorData(), bv.rows, m, n, b.vectorData(), x.vectorData());
    return u;
}

template <class T> Array<T>& arrangeOn(Array<T>& u, Vector<T>& w, Array<T>& v)
{
    Bounds<T> bu = boundsOf(u), bv = boundsOf(v);
    int m = bu.r1, n = bu.c1;
    if (!(isMatrix(bu, m, n) && isVector(w, n) && isMatrix(bv, n, n)))
        kelExit("arrange_in_eigen_order incompatably sized arrays\n");
    arrange_in_eigen_order_temp(bu.rows, w.vectorData(), bv.rows, m, n);
    return u;
}

template <class T>
Array<T>& pseudoInverseOn(Array<T>& u, const Vector<T>& w, Array<T>& v, int m, int n, Vector<T>& iw,
                          Array<T>& inv, T tol)
{
    Bounds<T> bu = boundsOf(u), bv = boundsOf(v), bi = boundsOf(inv);
    bool wFits = w.lbound() <= 1 && w.ubound() >= n;
    bool iwFits = iw.lbound() <= 1 && iw.ubound() >= n;
    if (!(isMatrix(bu, m, n) && isMatrix(bv, n, n) && isMatrix(bi, n, m) && wFits && iwFits)) {
        std::fputs("GetPsuedoInverse incompatably sized arrays\n", stderr);
        std::fflush(stderr);
        std::printf("a %d %d %d %d\n", bu.r0, bu.r1, bu.c0, bu.c1);
        std::printf("w %d %d iw %d %d\n", w.lbound(), w.ubound(), iw.lbound(), iw.ubound());
        std::printf("v %d %d %d %d\n", bv.r0, bv.r1, bv.c0, bv.c1);
        std::printf("inverse %d %d %d %d\n", bi.r0, bi.r1, bi.c0, bi.c1);
        std::fflush(stdout);
        std::abort();
    }
    GetPsuedoInverse_temp(bu.rows, w.vectorData(), bv.rows, n, m, iw.vectorData(), bi.rows, tol);
    return inv;
}

[[noreturn]] void notImplemented(const char* what, const char* type)
{
    std::fprintf(stderr, "%s%s is not implemented\n", what, type);
    std::fflush(stderr);
    std::exit(-1);
}

}  // namespace

Array<float>& svd(Array<float>& a, Vector<float>& w, Array<float>& v) { return svdOn(a, w, v); }
Array<double>& svd(Array<double>& a, Vector<double>& w, Array<double>& v) { return svdOn(a, w, v); }
Array<int>& svd(Array<int>&, Vector<int>&, Array<int>&) { notImplemented("Svd for type ", "i"); }
Array<char>& svd(Array<char>&, Vector<char>&, Array<char>&) { notImplemented("Svd for type ", "c"); }

Array<float>& svbacksub(Array<float>& u, Vector<float>& w, Array<float>& v, Vector<float>& b, Vector<float>& x)
{
    return svbacksubOn(u, w, v, b, x);
}
Array<double>& svbacksub(Array<double>& u, Vector<double>& w, Array<double>& v, Vector<double>& b,
                         Vector<double>& x)
{
    return svbacksubOn(u, w, v, b, x);
}
Array<int>& svbacksub(Array<int>&, Vector<int>&, Array<int>&, Vector<int>&, Vector<int>&)
{
    notImplemented("Svd for type ", "i");
}
Array<char>& svbacksub(Array<char>&, Vector<char>&, Array<char>&, Vector<char>&, Vector<char>&)
{
    notImplemented("Svd for type ", "c");
}

Array<float>& arrange_in_eigen_order(Array<float>& u, Vector<float>& w, Array<float>& v) { return arrangeOn(u, w, v); }
Array<double>& arrange_in_eigen_order(Array<double>& u, Vector<double>& w, Array<double>& v)
{
    return arrangeOn(u, w, v);
}
Array<int>& arrange_in_eigen_order(Array<int>&, Vector<int>&, Array<int>&)
{
    notImplemented("arrange_in eigen_order for type ", "i");
}
Array<char>& arrange_in_eigen_order(Array<char>&, Vector<char>&, Array<char>&)
{
    notImplemented("arrange_in eigen_order for type ", "c");
}

Array<float>& GetPsuedoInverse(Array<float>& u, const Vector<float>& w, Array<float>& v, int m, int n,
                               Vector<float>& iw, Array<float>& inv, float tol)
{
    return pseudoInverseOn(u, w, v, m, n, iw, inv, tol);
}
Array<double>& GetPsuedoInverse(Array<double>& u, const Vector<double>& w, Array<double>& v, int m, int n,
                                Vector<double>& iw, Array<double>& inv, double tol)
{
    return pseudoInverseOn(u, w, v, m, n, iw, inv, tol);
}
