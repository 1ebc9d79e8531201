// svd_test.cc -- decomposition, back-substitution, ordering and pseudo-inverse, on 1-based row
// tables and through the container wrappers.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <random>
#include <unistd.h>
#include <vector>

#include "arrays/ArrayT.h"
#include "methods/svd.h"
#include "support/tcl_events_support.h"
#include "svd_reference.h"
#include "vectors/VectorT.h"

namespace {

// An m x n matrix as a 1-based row table over its own storage: p()[i][j], i = 1..m, j = 1..n.
template <class T> struct Table {
    // Rows and columns of the matrix. Indices 1..m and 1..n are valid; index 0 in either direction
    // exists only so that 1-based indexing lands inside the storage.
    int m, n;
    // One contiguous block of (m + 1) * (n + 1) elements, with row 0 and column 0 included; a 3 x
    // 2 table holds 4 * 3 = 12 elements. The bit-for-bit test compares this whole block, padding
    // and all.
    std::vector<T> store;
    // Holds m + 1 row pointers, one per row including row 0, each aimed into store.
    std::vector<T*> rows;
    // Every element, padding included, starts at fill; the pseudo-inverse test uses a fill of -7
    // to catch writes outside the expected rectangle.
    Table(int m_, int n_, T fill = T(0)) : m(m_), n(n_), store(size_t(m_ + 1) * (n_ + 1), fill), rows(m_ + 1)
    {
        point();
    }
    // Copies the elements, then rebuilds rows against the new store. Copying the pointer vector
    // instead would leave the copy's rows aimed at the source's storage, so writes through one
    // table would change the other.
    Table(const Table& o) : m(o.m), n(o.n), store(o.store), rows(o.m + 1) { point(); }
    // Deleted because member-wise assignment would copy the source's row pointers and alias its
    // storage.
    Table& operator=(const Table&) = delete;
    // Row i starts i * (n + 1) elements into store; with n = 2, row 2 starts at offset 6 and at(2,
    // 1) is store[7]. It has to run again whenever store is reallocated.
    void point()
    {
        for (int i = 0; i <= m; i++) rows[i] = store.data() + size_t(i) * (n + 1);
    }
    // Gives the 1-based row table form the kernels take, as T**, indexed p()[i][j].
    T** p() { return rows.data(); }
    T& at(int i, int j) { return rows[i][j]; }
};

// Builds a table of entries drawn uniformly from [-1, 1) by a generator seeded with seed, so every
// run and both element types see the same matrix. Row 0 and column 0 stay zero.
template <class T> Table<T> randomTable(int m, int n, unsigned seed)
{
    std::mt19937 gen(seed);
    // Draws in double and converts, so the float and double runs with one seed get the same values
    // up to float rounding.
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Table<T> a(m, n);
    for (int i = 1; i <= m; i++)
        for (int j = 1; j <= n; j++) a.at(i, j) = T(u(gen));
    return a;
}

// Checks A = U diag(w) V^T, U^T U = I, V^T V = V V^T = I and w >= 0.
template <class T> void expectDecomposition(Table<T>& a, Table<T>& u, std::vector<T>& w, Table<T>& v, double tol)
{
    int m = a.m, n = a.n;
    // Singular values are read from w[1..n]; w[0] is never examined.
    for (int j = 1; j <= n; j++) EXPECT_GE(w[j], T(0)) << "w[" << j << "]";
    // Tracks the largest absolute entry of A - U diag(w) V^T over all m * n positions.
    double worst = 0;
    for (int i = 1; i <= m; i++)
        for (int j = 1; j <= n; j++) {
            double s = 0;
            // Forms entry (i, j) of U diag(w) V^T, reading V^T(k, j) as v(j, k). The sum runs in
            // double so the check's own rounding stays below the float tolerance.
            for (int k = 1; k <= n; k++) s += double(u.at(i, k)) * w[k] * v.at(j, k);
            worst = std::max(worst, std::fabs(s - a.at(i, j)));
        }
    EXPECT_LT(worst, tol) << "A - U W V^T";
    worst = 0;
    // Each (p, q) pair checks one entry of U^T U, V^T V and V V^T against the identity together. U
    // is m x n, so only U^T U must be the identity, while the square V is checked both ways.
    for (int p = 1; p <= n; p++)
        for (int q = 1; q <= n; q++) {
            double uu = 0, vv = 0, vvt = 0;
            for (int i = 1; i <= m; i++) uu += double(u.at(i, p)) * u.at(i, q);
            for (int i = 1; i <= n; i++) vv += double(v.at(i, p)) * v.at(i, q);
            for (int i = 1; i <= n; i++) vvt += double(v.at(p, i)) * v.at(q, i);
            double id = p == q ? 1.0 : 0.0;
            worst = std::max({worst, std::fabs(uu - id), std::fabs(vv - id), std::fabs(vvt - id)});
        }
    EXPECT_LT(worst, tol) << "orthogonality of U and V";
}

// Empty fixture; the typed suite reruns every kernel test below for float and for double.
template <class T> class SvdKernel : public testing::Test {};
using SvdTypes = testing::Types<float, double>;
TYPED_TEST_SUITE(SvdKernel, SvdTypes);

TYPED_TEST(SvdKernel, DecomposesTallRandomMatrices)
{
    using T = TypeParam;
    // The accepted error for the residual and orthogonality checks: loose for float, tight for
    // double.
    const double tol = std::is_same<T, float>::value ? 2e-5 : 1e-12;
    // Every shape has m >= n, the only form the kernel accepts (see the wide-matrix death test),
    // ranging from 1 x 1 up to 200 x 25.
    const int shapes[][2] = {{1, 1}, {3, 2}, {4, 4}, {7, 4}, {30, 6}, {200, 25}};
    // Incremented per shape, so each shape gets its own random matrix.
    unsigned seed = 1;
    for (auto& s : shapes) {
        SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1]);
        Table<T> a = randomTable<T>(s[0], s[1], seed++);
        // svdcmp_temp overwrites its input with U, so it works on a copy while a keeps A for the
        // residual check.
        Table<T> u(a), v(s[1], s[1]);
        // Has n + 1 slots because w is 1-based like the tables.
        std::vector<T> w(s[1] + 1);
        svdcmp_temp(u.p(), s[0], s[1], w.data(), v.p());
        expectDecomposition(a, u, w, v, tol);
    }
}

TYPED_TEST(SvdKernel, RankDeficientMatrixHasZeroSingularValue)
{
    using T = TypeParam;
    Table<T> a(4, 3);   // column 3 = column 1 + column 2
    // Rows of the first two columns. Because the third is built from them, the matrix has rank 2
    // and one singular value must vanish.
    const double vals[4][2] = {{1, 2}, {0, 1}, {3, -1}, {2, 2}};
    for (int i = 1; i <= 4; i++) {
        a.at(i, 1) = T(vals[i - 1][0]);
        a.at(i, 2) = T(vals[i - 1][1]);
        a.at(i, 3) = a.at(i, 1) + a.at(i, 2);
    }
    Table<T> u(a), v(3, 3);
    std::vector<T> w(4);
    svdcmp_temp(u.p(), 4, 3, w.data(), v.p());
    // Sorting into descending order moves the zero singular value to w[3], wherever the kernel
    // left it.
    arrange_in_eigen_order_temp(u.p(), w.data(), v.p(), 4, 3);
    // The second largest value must stay clearly nonzero, so exactly one value collapses.
    EXPECT_GT(w[2], T(0.1));
    const double tol = std::is_same<T, float>::value ? 1e-5 : 1e-13;
    EXPECT_LT(std::fabs(double(w[3])), tol);
}

TYPED_TEST(SvdKernel, BackSubstitutionSolvesAndSkipsZeroValues)
{
    using T = TypeParam;
    const double tol = std::is_same<T, float>::value ? 1e-5 : 1e-12;
    // A square system: x = A^-1 b.
    Table<T> a = randomTable<T>(5, 5, 42), u(a), v(5, 5);
    std::vector<T> w(6), b(6), x(6);
    // Index 0 is padding; the solution sought is x = (1, -2, 0.5, 3, -1).
    const T want[6] = {0, 1, -2, 0.5, 3, -1};
    for (int i = 1; i <= 5; i++) {
        double s = 0;
        // Forms b = A want in double before rounding to T, so the exact solution of A x = b lies
        // close to want.
        for (int j = 1; j <= 5; j++) s += double(a.at(i, j)) * want[j];
        b[i] = T(s);
    }
    svdcmp_temp(u.p(), 5, 5, w.data(), v.p());
    // Solves through the decomposition left in u, w and v, writing x[1..5].
    svbksb_temp(u.p(), w.data(), v.p(), 5, 5, b.data(), x.data());
    // Twenty times the base tolerance allows for the random matrix's conditioning magnifying
    // rounding in the solve.
    for (int j = 1; j <= 5; j++) EXPECT_NEAR(x[j], want[j], 20 * tol) << "x[" << j << "]";

    // diag(2, 5) with w[2] zeroed: only the first direction is solved.
    Table<T> d(2, 2), dv(2, 2);
    d.at(1, 1) = 2;
    d.at(2, 2) = 5;
    // db holds b = (4, 10); dx starts at -9 so that any component the solve fails to write shows
    // up.
    std::vector<T> dw(3), db = {0, 4, 10}, dx = {0, -9, -9};
    svdcmp_temp(d.p(), 2, 2, dw.data(), dv.p());
    // The kernel leaves a diagonal matrix's values in column order, 2 then 5, so w[2] belongs to
    // the second direction.
    ASSERT_NEAR(dw[1], 2, tol);
    ASSERT_NEAR(dw[2], 5, tol);
    // A zero singular value is skipped, not divided by: x[2] must come out exactly 0 rather than
    // 10 / 5 = 2, while x[1] is 4 / 2 = 2.
    dw[2] = 0;
    svbksb_temp(d.p(), dw.data(), dv.p(), 2, 2, db.data(), dx.data());
    EXPECT_NEAR(dx[1], 2, tol);
    EXPECT_EQ(dx[2], T(0));
}

TYPED_TEST(SvdKernel, DiagonalMatrixKeepsAlgorithmOrderUntilArranged)
{
    using T = TypeParam;
    // The input is diag(1, 3), with the smaller value first.
    Table<T> u(2, 2), v(2, 2);
    u.at(1, 1) = 1;
    u.at(2, 2) = 3;
    std::vector<T> w(3);
    svdcmp_temp(u.p(), 2, 2, w.data(), v.p());
    // Exact equality: the kernel returns a diagonal input's values unchanged and unsorted.
    EXPECT_EQ(w[1], T(1));
    EXPECT_EQ(w[2], T(3));
    // Snapshots of U and V taken before sorting, to check that columns are swapped and not
    // recomputed.
    Table<T> u0(u), v0(v);
    // Puts w in descending order and moves each column of U and of V along with its value.
    arrange_in_eigen_order_temp(u.p(), w.data(), v.p(), 2, 2);
    EXPECT_EQ(w[1], T(3));
    EXPECT_EQ(w[2], T(1));
    for (int i = 1; i <= 2; i++) {   // columns exchanged, values moved unchanged
        EXPECT_EQ(u.at(i, 1), u0.rows[i][2]);
        EXPECT_EQ(u.at(i, 2), u0.rows[i][1]);
        EXPECT_EQ(v.at(i, 1), v0.rows[i][2]);
        EXPECT_EQ(v.at(i, 2), v0.rows[i][1]);
    }
}

TYPED_TEST(SvdKernel, ArrangeSortsDescendingAndKeepsTies)
{
    using T = TypeParam;
    const int n = 5;
    Table<T> u(2, n), v(n, n);
    // w[0] is padding; the values to sort are 2, 7, 2, 9, 1.
    std::vector<T> w = {0, 2, 7, 2, 9, 1};
    // Column j of U holds j and 10j, and entry (i, j) of V holds 100i + j, so each cell's origin
    // can be read back after sorting.
    for (int j = 1; j <= n; j++) {   // column j tagged with j
        u.at(1, j) = T(j);
        u.at(2, j) = T(10 * j);
        for (int i = 1; i <= n; i++) v.at(i, j) = T(100 * i + j);
    }
    arrange_in_eigen_order_temp(u.p(), w.data(), v.p(), 2, n);
    const T wantW[] = {9, 7, 2, 2, 1};
    // 9 came from column 4 and 7 from column 2. The two 2s came from columns 1 and 3, and the 1
    // from column 5.
    const int wantCol[] = {4, 2, 1, 3, 5};   // the two 2s keep their order
    for (int j = 1; j <= n; j++) {
        EXPECT_EQ(w[j], wantW[j - 1]);
        EXPECT_EQ(u.at(1, j), T(wantCol[j - 1]));
        EXPECT_EQ(u.at(2, j), T(10 * wantCol[j - 1]));
        for (int i = 1; i <= n; i++) EXPECT_EQ(v.at(i, j), T(100 * i + wantCol[j - 1]));
    }
}

TYPED_TEST(SvdKernel, PseudoInverseCutsSmallValuesAndStaysInItsRectangle)
{
    using T = TypeParam;
    // u 3 x 2, v 2 x 2, inv 2 x 3 inside a larger table full of sentinels.
    Table<T> u(3, 2), v(2, 2), inv(4, 5, T(-7));
    const T uv[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    for (int i = 1; i <= 3; i++)
        for (int j = 1; j <= 2; j++) u.at(i, j) = uv[i - 1][j - 1];
    v.at(1, 1) = 1;
    v.at(1, 2) = 2;
    v.at(2, 1) = 3;
    v.at(2, 2) = 4;
    // w[1] = 10 is kept and w[2] = 1e-6 falls below the cut-off passed below. iw has a slot 0 and
    // a fourth slot, both -7, to catch writes outside iw[1..2].
    std::vector<T> w = {0, 10, T(1e-6)}, iw = {-7, -7, -7, -7};
    // The sizes come as n = 2 (columns of u) and then m = 3 (rows of u), with a cut-off of 1e-5.
    GetPsuedoInverse_temp(u.p(), w.data(), v.p(), 2, 3, iw.data(), inv.p(), T(1e-5));
    // The kept value is inverted to 1 / 10, and the cut one becomes exactly zero.
    EXPECT_EQ(iw[1], T(0.1));
    EXPECT_EQ(iw[2], T(0));
    EXPECT_EQ(iw[0], T(-7));
    EXPECT_EQ(iw[3], T(-7));
    for (int i = 0; i <= 4; i++)
        for (int k = 0; k <= 5; k++) {
            if (i >= 1 && i <= 2 && k >= 1 && k <= 3) {   // V diag(iw) U^T
                // inv = V diag(iw) U^T, and with iw[2] = 0 only the first term survives. For
                // example, inv(2, 3) = v(2,1) * 0.1 * u(3,1) = 3 * 0.1 * 5 = 1.5.
                EXPECT_NEAR(inv.at(i, k), v.at(i, 1) * T(0.1) * u.at(k, 1), 1e-6) << i << "," << k;
            } else {
                EXPECT_EQ(inv.at(i, k), T(-7)) << "touched " << i << "," << k;
            }
        }

    // With every singular value zero, all are cut, so iw and the whole 2 x 3 result must be zero
    // and no division by zero occurs.
    std::vector<T> zero = {0, 0, 0};
    GetPsuedoInverse_temp(u.p(), zero.data(), v.p(), 2, 3, iw.data(), inv.p(), T(1e-5));
    EXPECT_EQ(iw[1], T(0));
    EXPECT_EQ(iw[2], T(0));
    for (int i = 1; i <= 2; i++)
        for (int k = 1; k <= 3; k++) EXPECT_EQ(inv.at(i, k), T(0));
}

TYPED_TEST(SvdKernel, PseudoInverseOfDecompositionInvertsTallMatrix)
{
    using T = TypeParam;
    const double tol = std::is_same<T, float>::value ? 1e-4 : 1e-11;
    const int m = 9, n = 4;
    Table<T> a = randomTable<T>(m, n, 7), u(a), v(n, n), inv(n, m);
    std::vector<T> w(n + 1), iw(n + 1);
    svdcmp_temp(u.p(), m, n, w.data(), v.p());
    // For a tall full-rank A the pseudo-inverse is a left inverse: inv (n x m) times A (m x n)
    // must give the n x n identity. The kernel takes n before m.
    GetPsuedoInverse_temp(u.p(), w.data(), v.p(), n, m, iw.data(), inv.p(), T(1e-5));
    for (int p = 1; p <= n; p++)
        for (int q = 1; q <= n; q++) {   // inv A = I
            double s = 0;
            for (int k = 1; k <= m; k++) s += double(inv.at(p, k)) * a.at(k, q);
            EXPECT_NEAR(s, p == q ? 1.0 : 0.0, tol) << p << "," << q;
        }
}

TYPED_TEST(SvdKernel, HandsOneEventAfterVAndOnePerSweep)
{
    using T = TypeParam;
    // Already diagonal: every value converges in its first sweep.
    Table<T> d(3, 3), dv(3, 3);
    d.at(1, 1) = 4;
    d.at(2, 2) = 5;
    d.at(3, 3) = 6;
    std::vector<T> w(4);
    {
        // Counts the events serviced while it is in scope, so the count covers only the call
        // below.
        TclEventCounter events;
        svdcmp_temp(d.p(), 3, 3, w.data(), dv.p());
        // One event after V is accumulated plus one per sweep. A diagonal input needs a single
        // sweep for each of its 3 values, giving 4.
        EXPECT_EQ(events.serviced(), 1 + 3);
    }
    // A general matrix needs more sweeps, never fewer than one per value.
    Table<T> a = randomTable<T>(12, 5, 3), v(5, 5);
    std::vector<T> w5(6);
    TclEventCounter events;
    svdcmp_temp(a.p(), 12, 5, w5.data(), v.p());
    // A general 12 x 5 matrix must need more than the 5 sweeps a diagonal input would, yet stay
    // under the 48-sweep cap for every one of its 5 values.
    EXPECT_GT(events.serviced(), 1 + 5);
    EXPECT_LT(events.serviced(), 1 + 5 * 48);
}

TYPED_TEST(SvdKernel, StopsSilentlyAfter48Sweeps)
{
    using T = TypeParam;
    // NaN never passes a split test: each value below the first runs all 48 sweeps; the first
    // always splits at once.
    const int m = 5, n = 4;
    // Every entry is NaN, padding included.
    Table<T> a(m, n, std::numeric_limits<T>::quiet_NaN()), v(n, n);
    std::vector<T> w(n + 1);
    TclEventCounter events;
    // Both streams are captured so the test can require that hitting the sweep cap prints nothing.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    svdcmp_temp(a.p(), m, n, w.data(), v.p());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // For n = 4: 1 event after V, 48 sweeps for each of values 4, 3 and 2, and 1 for value 1,
    // giving 1 + 144 + 1 = 146.
    EXPECT_EQ(events.serviced(), 1 + 48 * (n - 1) + 1);
}

// The row-wise kernel must give the column-by-column kernel's U, w and V bit for bit.
template <class T> bool sameBits(const T* a, const T* b, size_t count)
{
    // Compares object representations, so +0 and -0 count as different, and two NaNs count as
    // equal only when their bits agree.
    return std::memcmp(a, b, count * sizeof(T)) == 0;
}

// shape 0 random, 1 a repeated column (rank deficient), 2 a zero column and a zero row, 3 the
// fitter's kind of design (polynomials x^p y^q over the pixels of a disc of radius 9; m ignored),
// 4 columns scaled from 1e-6 to 1e6.
template <class T> Table<T> bitCase(int m, int n, unsigned seed, int shape)
{
    // Shape 3 takes its row count from the pixels and never reads m.
    if (shape == 3) {
        std::vector<std::pair<float, float>> px;
        // Takes the lattice points (r, s) inside or on the circle of radius 9, scaled by 1/9 into
        // [-1, 1].
        for (int r = -9; r <= 9; r++)
            for (int s = -9; s <= 9; s++)
                if (r * r + s * s <= 81) px.push_back({r / 9.0f, s / 9.0f});
        Table<T> d(int(px.size()), n);
        for (int i = 1; i <= d.m; i++) {
            int j = 1;
            // Columns follow the monomials by total degree, and within a degree by falling power
            // of x: 1, x, y, x^2, xy, y^2, and so on. Degrees 0 to 5 fill 21 columns, so n = 25
            // ends with x^6, x^5y, x^4y^2, x^3y^3.
            for (int deg = 0; deg < 7 && j <= n; deg++)
                for (int p = deg; p >= 0 && j <= n; p--)
                    d.at(i, j++) = T(std::pow(px[i - 1].first, p) * std::pow(px[i - 1].second, deg - p));
        }
        return d;
    }
    Table<T> a = randomTable<T>(m, n, seed);
    for (int i = 1; i <= m; i++)
        for (int j = 1; j <= n; j++) {
            // Column 4 repeats column 2, which needs n >= 4.
            if (shape == 1 && j == 4) a.at(i, j) = a.at(i, 2);
            // Column 3 and row 7 are cleared, which needs n >= 3 and m >= 7.
            if (shape == 2 && (j == 3 || i == 7)) a.at(i, j) = 0;
            // Column j is scaled by 10^(3 * (j % 5) - 6): j = 4 gets 1e6, j = 5 gets 1e-6 and j =
            // 7 gets 1.
            if (shape == 4) a.at(i, j) *= T(std::pow(10.0, (j % 5) * 3 - 6));
        }
    return a;
}

TYPED_TEST(SvdKernel, MatchesTheColumnByColumnKernelBitForBit)
{
    using T = TypeParam;
    // A labelled input: its size, its seed and one of the bitCase shapes.
    struct Case { const char* what; int m, n; unsigned seed; int shape; };
    const Case cases[] = {{"1 x 1", 1, 1, 1, 0},         {"3 x 2", 3, 2, 2, 0},
                          {"square 25", 25, 25, 3, 0},   {"tall 300 x 25", 300, 25, 4, 0},
                          {"tall 1000 x 7", 1000, 7, 5, 0}, {"odd 37 x 17 (partial block)", 37, 17, 6, 0},
                          {"rank deficient", 60, 6, 7, 1},  {"zero column and row", 40, 5, 8, 2},
                          {"disc design", 0, 25, 9, 3},   {"spread scales", 90, 12, 10, 4},
                          // Column sums in registers take up to 32 lanes; wider rows keep them in memory.
                          {"tall 500 x 33", 500, 33, 11, 0}, {"tall 200 x 40", 200, 40, 12, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table<T> a = bitCase<T>(c.m, c.n, c.seed, c.shape);
        // Read from the built table because the disc case passes m = 0 and takes its row count
        // from the pixels.
        const int m = a.m;
        // ra is the reference kernel's own copy of the same input, since both kernels overwrite
        // their input with U.
        Table<T> ra(a), v(c.n, c.n), rv(c.n, c.n);
        std::vector<T> w(c.n + 1), rw(c.n + 1);
        svdcmp_temp(a.p(), m, c.n, w.data(), v.p());
        svd_reference::svdcmpReference(ra.p(), m, c.n, rw.data(), rv.p());
        // The whole store is compared, padding row and column included.
        EXPECT_TRUE(sameBits(a.store.data(), ra.store.data(), a.store.size())) << "U";
        // w is compared from index 1, since w[0] is not part of the result.
        EXPECT_TRUE(sameBits(w.data() + 1, rw.data() + 1, c.n)) << "w";
        EXPECT_TRUE(sameBits(v.store.data(), rv.store.data(), v.store.size())) << "V";
    }
}

// U^T b sums its columns in registers, a window of whole vectors at the end of each row and
// one at its start: it must give the straightforward loop's bits for every width, including
// those too narrow for a vector and those whose first columns sum in memory.
TYPED_TEST(SvdKernel, BackSubstitutionMatchesTheStraightforwardLoopBitForBit)
{
    using T = TypeParam;
    // Widths run from 1 up to 50, crossing the register and window boundaries named above.
    for (int n : {1, 3, 4, 7, 8, 9, 17, 25, 33, 40, 50}) {
        SCOPED_TRACE(testing::Message() << n << " columns");
        // Always tall, with 3n + 5 rows.
        const int m = 3 * n + 5;
        Table<T> u = randomTable<T>(m, n, unsigned(100 + n)), v = randomTable<T>(n, n, unsigned(200 + n));
        std::vector<T> w(size_t(n) + 1), b(size_t(m) + 1), x(size_t(n) + 1), want(size_t(n) + 1);
        std::mt19937 gen{unsigned(n)};
        std::uniform_real_distribution<double> r(-2.0, 2.0);
        // w[2] is zero so that the skipped-value branch is part of the compared result; n = 1 has
        // no w[2].
        for (int j = 1; j <= n; j++) w[size_t(j)] = j == 2 ? T(0) : T(r(gen));
        for (int i = 1; i <= m; i++) b[size_t(i)] = T(r(gen));
        // The reference runs in T with rows as the outer loop, fixing the order of the additions
        // into each tmp[j] that the kernel's bits must match.
        std::vector<T> tmp(size_t(n) + 1, T(0));
        for (int i = 1; i <= m; i++)
            for (int j = 1; j <= n; j++) tmp[size_t(j)] += u.at(i, j) * b[size_t(i)];
        // Components with a zero singular value are set to 0 instead of being divided.
        for (int j = 1; j <= n; j++) tmp[size_t(j)] = w[size_t(j)] != T(0) ? tmp[size_t(j)] / w[size_t(j)] : T(0);
        for (int j = 1; j <= n; j++) {
            T s = 0;
            // x = V tmp, with each entry summed over jj in ascending order.
            for (int jj = 1; jj <= n; jj++) s += v.at(j, jj) * tmp[size_t(jj)];
            want[size_t(j)] = s;
        }
        svbksb_temp(u.p(), w.data(), v.p(), m, n, b.data(), x.data());
        EXPECT_TRUE(sameBits(x.data() + 1, want.data() + 1, size_t(n)));
    }
}

// ---- Wrappers ----

template <class T> void fillRandom(Array<T>& a, unsigned seed)
{
    // Walks the container's own bounds, so it fills any index range, not only 1-based ones.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int i = a.rowLow(); i <= a.rowHigh(); i++)
        for (int j = a.colLow(); j <= a.colHigh(); j++) a.set(i, j, T(u(gen)));
}

TYPED_TEST(SvdKernel, WrappersWorkOnContainers)
{
    using T = TypeParam;
    const double tol = std::is_same<T, float>::value ? 1e-5 : 1e-12;
    const int m = 8, n = 3;
    Array<T> a(1, m, 1, n), v(1, n, 1, n);
    fillRandom(a, 11);
    // svd overwrites a with U, so the original A is kept in a0 for building b.
    Array<T> a0(a);
    Vector<T> w(1, n), b(1, m), x(1, n), iw(1, n);
    // Each wrapper returns its first array argument, except GetPsuedoInverse, which returns the
    // inverse.
    EXPECT_EQ(&svd(a, w, v), &a);
    // After arranging, w is descending.
    EXPECT_EQ(&arrange_in_eigen_order(a, w, v), &a);
    EXPECT_GE(w[1], w[2]);
    EXPECT_GE(w[2], w[3]);
    // b = A (1, 2, 3): the least-squares solution is exact.
    for (int i = 1; i <= m; i++) b[i] = a0.get(i, 1) + 2 * a0.get(i, 2) + 3 * a0.get(i, 3);
    EXPECT_EQ(&svbacksub(a, w, v, b, x), &a);
    for (int j = 1; j <= n; j++) EXPECT_NEAR(x[j], T(j), 10 * tol);
    Array<T> inv(1, n, 1, m);
    // The wrapper takes m before n, the reverse of the kernel's order in the earlier tests.
    EXPECT_EQ(&GetPsuedoInverse(a, w, v, m, n, iw, inv, T(1e-5)), &inv);
    for (int j = 1; j <= n; j++) {
        double s = 0;
        for (int k = 1; k <= m; k++) s += double(inv.get(j, k)) * b[k];
        EXPECT_NEAR(s, double(j), 10 * tol);
    }
    // w and iw may start below 1 and reach past n.
    Vector<T> w0(0, n + 2), iw0(-1, n);
    for (int j = 1; j <= n; j++) w0[j] = w[j];
    Array<T> inv2(1, n, 1, m);
    // The result must equal the first pseudo-inverse exactly, so the extra elements of w0 and iw0
    // have no effect.
    GetPsuedoInverse(a, w0, v, m, n, iw0, inv2, T(1e-5));
    for (int i = 1; i <= n; i++)
        for (int k = 1; k <= m; k++) EXPECT_EQ(inv2.get(i, k), inv.get(i, k));
}

TEST(SvdDeathTest, KernelRefusesWideMatrix)
{
    // A 2 x 3 matrix has fewer rows than columns.
    Table<double> a(2, 3), v(3, 3);
    std::vector<double> w(4);
    // The kernel exits with status 255 instead of decomposing, printing only the padding message.
    EXPECT_EXIT(svdcmp_temp(a.p(), 2, 3, w.data(), v.p()), testing::ExitedWithCode(255),
                "^svd: Expected array A to be padded with zero rows\n$");
    // Entries sit only at (1,1) = 1 and (3,2) = 2, so the singular values are 1 and 2 in whichever
    // order, and their product is exactly 2.
    Table<double> ok(3, 2), okv(2, 2);
    ok.at(1, 1) = 1;
    ok.at(3, 2) = 2;
    svdcmp_temp(ok.p(), 3, 2, w.data(), okv.p());   // 3 x 2 is fine
    EXPECT_EQ(w[1] * w[2], 2.0);
}

TEST(SvdDeathTest, WrappersCheckBounds)
{
    // Static: exit() runs their destructors, so a leak checker sees no lost blocks.
    static Array<float> a(1, 4, 1, 2), v(1, 2, 1, 2), v0(0, 1, 0, 1), inv(1, 2, 1, 4), badInv(1, 2, 1, 3);
    static Vector<float> w(1, 2), wShort(1, 1), b(1, 4), x(1, 2), x0(0, 2), iw(1, 2);
    // wShort has one element where n = 2 needs two.
    EXPECT_EXIT(svd(a, wShort, v), testing::ExitedWithCode(255), "^svdcmp incompatably sized arrays\n$");
    // v0 has the right 2 x 2 size but bounds starting at 0, and that alone is refused.
    EXPECT_EXIT(svd(a, w, v0), testing::ExitedWithCode(255), "^svdcmp incompatably sized arrays\n$");
    EXPECT_EXIT(arrange_in_eigen_order(a, wShort, v), testing::ExitedWithCode(255),
                "^arrange_in_eigen_order incompatably sized arrays\n$");
    // The bound lines go to stdout; they are sent to stderr here so the death test sees them.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            svbacksub(a, w, v, b, x0);
        },
        testing::KilledBySignal(SIGABRT), "^svbksb incompatably sized arrays\n1 4 1 2\n1 2\n1 2 1 2\n1 4\n0 2\n$");
    // Every line of the message is matched: a, then w with iw, then v, then the inverse, whose
    // columns 1..3 fall short of the 4 that m = 4 needs.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            GetPsuedoInverse(a, w, v, 4, 2, iw, badInv, 1e-5f);
        },
        testing::KilledBySignal(SIGABRT),
        "^GetPsuedoInverse incompatably sized arrays\na 1 4 1 2\nw 1 2 iw 1 2\nv 1 2 1 2\ninverse 1 2 1 3\n$");
    // Only the first line is matched, with no anchors, so the bound lines after it go unchecked.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            GetPsuedoInverse(a, wShort, v, 4, 2, iw, inv, 1e-5f);
        },
        testing::KilledBySignal(SIGABRT), "GetPsuedoInverse incompatably sized arrays\n");
}

TEST(SvdDeathTest, IntAndCharAreRefused)
{
    // Static for the same reason as in the bounds test above.
    static Array<int> ai(1, 2, 1, 2), vi(1, 2, 1, 2);
    static Vector<int> wi(1, 2), bi(1, 2), xi(1, 2);
    static Array<char> ac(1, 2, 1, 2), vc(1, 2, 1, 2);
    static Vector<char> wc(1, 2), bc(1, 2), xc(1, 2);
    // Each wrapper refuses the non-floating element types with exit status 255, and svd and
    // svbacksub share one message.
    EXPECT_EXIT(svd(ai, wi, vi), testing::ExitedWithCode(255), "^Svd for type i is not implemented\n$");
    EXPECT_EXIT(svd(ac, wc, vc), testing::ExitedWithCode(255), "^Svd for type c is not implemented\n$");
    EXPECT_EXIT(svbacksub(ai, wi, vi, bi, xi), testing::ExitedWithCode(255), "^Svd for type i is not implemented\n$");
    EXPECT_EXIT(svbacksub(ac, wc, vc, bc, xc), testing::ExitedWithCode(255), "^Svd for type c is not implemented\n$");
    EXPECT_EXIT(arrange_in_eigen_order(ai, wi, vi), testing::ExitedWithCode(255),
                "^arrange_in eigen_order for type i is not implemented\n$");
    EXPECT_EXIT(arrange_in_eigen_order(ac, wc, vc), testing::ExitedWithCode(255),
                "^arrange_in eigen_order for type c is not implemented\n$");
}

}  // namespace
