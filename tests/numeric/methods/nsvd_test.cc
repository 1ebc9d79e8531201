// nsvd_test.cc -- SVD<T>: the small worked cases (1 x 1, a 3 x 2 diagonal, zero), tall random
// matrices in float and double (reconstruction, orthonormal U and V, agreement with the svd()
// kernels), least squares against the normal equations and the cut-off on a rank-deficient
// system, the progress lines and the three dumps, and the refusals: m < n, an empty A, NaN and
// infinite entries (bounded sweeps, failure code).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "arrays/ArrayT.h"
#include "methods/nsvd.h"
#include "methods/svd.h"
#include "support/tmpdir_support.h"
#include "vectors/VectorT.h"

namespace {

// Every test runs in a fresh working directory: construction writes three files there.
class SvdTest : public InTempDirTest {
protected:
    void SetUp() override
    {
        InTempDirTest::SetUp();
        testing::internal::CaptureStdout();   // the progress lines
    }
    void TearDown() override
    {
        // Failure reports went to the captured stream too: replay them.
        const std::string out = testing::internal::GetCapturedStdout();
        if (HasFailure()) std::cout << out;
        InTempDirTest::TearDown();
    }
};

template <class T> Array<T> matrix(int m, int n, const std::vector<double>& rowMajor)
{
    Array<T> a(1, m, 1, n);
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) a.set(i, j, T(rowMajor[size_t((i - 1) * n + j - 1)]));
    return a;
}

template <class T> Array<T> randomMatrix(int m, int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Array<T> a(1, m, 1, n);
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) a.set(i, j, T(u(gen)));
    return a;
}

TEST_F(SvdTest, OneByOne)
{
    for (double a : {2.5, -2.5}) {
        SCOPED_TRACE(a);
        SVD<double> s(matrix<double>(1, 1, {a}));
        EXPECT_EQ(s.sig[1], 2.5);
        EXPECT_EQ(s.U.get(1, 1), -1.0);
        EXPECT_EQ(s.V.get(1, 1), a > 0 ? -1.0 : 1.0);
        EXPECT_EQ(s.info_code, 0);
    }
}

TEST_F(SvdTest, DiagonalThreeByTwo)
{
    SVD<float> s(matrix<float>(3, 2, {3, 0, 0, -4, 0, 0}));
    EXPECT_EQ(s.sig[1], 3.0f) << "unsorted";
    EXPECT_EQ(s.sig[2], 4.0f);
    EXPECT_EQ(s.sig_max, 4.0f);
    const float u[3][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, v[2][2] = {{-1, 0}, {0, 1}};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(s.q_U().get(i, j), u[i - 1][j - 1]) << i << "," << j;
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j) EXPECT_EQ(s.q_V().get(i, j), v[i - 1][j - 1]) << i << "," << j;
    EXPECT_EQ(s.q_cond_number(), double(4.0f / 3.0f)) << "quotient in float";
    const MinMax<float> mm = s;
    EXPECT_EQ(mm.min, 3.0f);
    EXPECT_EQ(mm.max, 4.0f);
    EXPECT_EQ(size("Svd.id_f_3_3.d"), 9L * 4);
    EXPECT_EQ(size("Svd.bd_f_3_3.d"), 9L * 4);
    EXPECT_EQ(size("Svd.done_f_3_3.d"), 9L * 4);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Initialising SVD\nFinished initialising SVD\n");
    testing::internal::CaptureStdout();
}

TEST_F(SvdTest, ZeroMatrixIsNotUsable)
{
    SVD<double> s(matrix<double>(3, 2, {0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s.info_code, 2);
    Vector<double> b(1, 3), x(1, 2);
    x = 7.0;
    EXPECT_EQ(s.inverse_multiply(b, x, 1e-6), 2);
    EXPECT_EQ(x[1], 7.0) << "x unchanged";
    EXPECT_EQ(s.q_cond_number(), HUGE_VAL);
}

// Singular values 4 and 1; tol 0.5 keeps only the first (1/4 <= 0.5).
TEST_F(SvdTest, InverseMultiplyCutOff)
{
    SVD<double> s(matrix<double>(2, 2, {4, 0, 0, 1}));
    Vector<double> b(1, 2), x(0, 3);
    b[1] = 8;
    b[2] = 3;
    x = -1.0;
    ASSERT_EQ(s.inverse_multiply(b, x, 0.5), 0);
    EXPECT_DOUBLE_EQ(x[1], 2.0);
    EXPECT_DOUBLE_EQ(x[2], 0.0);
    EXPECT_EQ(x[0], -1.0) << "outside 1..n: untouched";
    EXPECT_EQ(x[3], -1.0);
    ASSERT_EQ(s.inverse_multiply(b, x, 0.1), 0);
    EXPECT_DOUBLE_EQ(x[2], 3.0);
}

template <class T> struct Precision;
template <> struct Precision<float> { static constexpr double eps = 1.1920928955078125e-07; };
// The split tolerance is anorm * 2^-23 for double too, so reconstruction is held to that.
template <> struct Precision<double> { static constexpr double eps = 1.1920928955078125e-07; };

template <class T> class SvdTyped : public SvdTest {};
using SvdTypes = testing::Types<float, double>;
TYPED_TEST_SUITE(SvdTyped, SvdTypes);

// U diag(sig) V^T = A; U's first n columns and V orthonormal; the singular values are those of
// the svd() kernel.
TYPED_TEST(SvdTyped, TallRandomMatrices)
{
    using T = TypeParam;
    const double orthoTol = std::is_same<T, float>::value ? 2e-6 : 1e-14;
    for (auto [m, n] : {std::pair{6, 4}, {20, 7}, {9, 9}, {40, 12}}) {
        SCOPED_TRACE(std::to_string(m) + " x " + std::to_string(n));
        const Array<T> a = randomMatrix<T>(m, n, unsigned(m * 100 + n));
        SVD<T> s(a);
        ASSERT_EQ(s.info_code, 0);
        double anorm = 0, worst = 0, orthoU = 0, orthoV = 0;
        for (int i = 1; i <= n; ++i) anorm = std::max(anorm, double(s.sig[i]));
        for (int i = 1; i <= m; ++i)
            for (int j = 1; j <= n; ++j) {
                double sum = 0;
                for (int k = 1; k <= n; ++k) sum += double(s.U.get(i, k)) * s.sig[k] * s.V.get(j, k);
                worst = std::max(worst, std::fabs(sum - a.get(i, j)));
            }
        EXPECT_LT(worst, 10 * n * Precision<T>::eps * anorm);
        for (int p = 1; p <= m; ++p)
            for (int q = 1; q <= m; ++q) {
                double du = 0;
                for (int i = 1; i <= m; ++i) du += double(s.U.get(i, p)) * s.U.get(i, q);
                orthoU = std::max(orthoU, std::fabs(du - (p == q)));
            }
        for (int p = 1; p <= n; ++p)
            for (int q = 1; q <= n; ++q) {
                double dv = 0;
                for (int i = 1; i <= n; ++i) dv += double(s.V.get(i, p)) * s.V.get(i, q);
                orthoV = std::max(orthoV, std::fabs(dv - (p == q)));
            }
        EXPECT_LT(orthoU, m * orthoTol);
        EXPECT_LT(orthoV, n * orthoTol);
        for (int i = 1; i <= n; ++i) EXPECT_GE(s.sig[i], T(0));

        Array<T> ua(a);
        Vector<T> w(1, n);
        Array<T> v(1, n, 1, n);
        svd(ua, w, v);
        std::vector<double> mine, kernel;
        for (int i = 1; i <= n; ++i) {
            mine.push_back(s.sig[i]);
            kernel.push_back(w[i]);
        }
        std::sort(mine.begin(), mine.end());
        std::sort(kernel.begin(), kernel.end());
        for (int i = 0; i < n; ++i) EXPECT_NEAR(mine[i], kernel[i], 10 * n * Precision<T>::eps * anorm) << i;
        const MinMax<T> mm = s;
        EXPECT_EQ(double(mm.min), mine.front());
        EXPECT_EQ(double(mm.max), mine.back());
        EXPECT_EQ(double(s.sig_max), mine.back());
    }
}

// A well-conditioned overdetermined system: x solves the normal equations A^T A x = A^T b.
TYPED_TEST(SvdTyped, LeastSquaresMatchesTheNormalEquations)
{
    using T = TypeParam;
    const int m = 15, n = 4;
    Array<T> a = randomMatrix<T>(m, n, 7);
    for (int i = 1; i <= n; ++i) a.set(i, i, a.get(i, i) + T(3));   // well conditioned
    Vector<T> b(1, m), x(1, n);
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int i = 1; i <= m; ++i) b[i] = T(u(gen));
    SVD<T> s(a);
    ASSERT_EQ(s.inverse_multiply(b, x, T(1e-5)), 0);
    // Residual of the normal equations, relative to |A^T b|.
    double worst = 0, scale = 0;
    for (int j = 1; j <= n; ++j) {
        double atb = 0, atax = 0;
        for (int i = 1; i <= m; ++i) {
            double ax = 0;
            for (int k = 1; k <= n; ++k) ax += double(a.get(i, k)) * x[k];
            atb += double(a.get(i, j)) * b[i];
            atax += double(a.get(i, j)) * ax;
        }
        worst = std::max(worst, std::fabs(atax - atb));
        scale = std::max(scale, std::fabs(atb));
    }
    EXPECT_LT(worst, 100 * Precision<T>::eps * scale);
    EXPECT_LT(s.q_cond_number(), 10.0);
}

// Column 3 = column 1 + column 2: one singular value is (nearly) zero; above the cut-off it is
// dropped and x is the minimum-norm solution, orthogonal to the null vector (1, 1, -1).
TYPED_TEST(SvdTyped, CutOffDropsTheNullDirection)
{
    using T = TypeParam;
    const int m = 6, n = 3;
    Array<T> a = randomMatrix<T>(m, n, 3);
    for (int i = 1; i <= m; ++i) a.set(i, 3, a.get(i, 1) + a.get(i, 2));
    SVD<T> s(a);
    ASSERT_EQ(s.info_code, 0);
    const MinMax<T> mm = s;
    EXPECT_LT(double(mm.min), 1e-5 * double(mm.max));
    // b in the range of A: b = A (1, 2, 0).
    Vector<T> b(1, m), x(1, n);
    for (int i = 1; i <= m; ++i) b[i] = a.get(i, 1) + T(2) * a.get(i, 2);
    ASSERT_EQ(s.inverse_multiply(b, x, T(1e-4)), 0);
    EXPECT_NEAR(double(x[1]) + x[2] - x[3], 0.0, 1e-4) << "no null component";
    // (1, 2, 0) minus its projection on (1, 1, -1)
    EXPECT_NEAR(x[1], 0.0, 1e-3);
    EXPECT_NEAR(x[2], 1.0, 1e-3);
    EXPECT_NEAR(x[3], 1.0, 1e-3);
}

TEST_F(SvdTest, WideMatrixIsRefusedBeforeReadingIt)
{
    // 2 x 4: the decomposition would read rows 3 and 4 of A.
    Array<float> a(1, 2, 1, 4);
    a = 1.0f;
    testing::internal::CaptureStderr();
    SVD<float> s(a);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Matrix A should have at least as many rows as it has columns");
    EXPECT_EQ(s.info_code, 1);
    EXPECT_EQ(s.m, 2);
    EXPECT_EQ(s.n, 4);
    EXPECT_EQ(s.sig[4], 0.0f);
    EXPECT_EQ(s.V.get(3, 3), 1.0f);
    EXPECT_EQ(s.U.get(2, 2), 1.0f);
    Vector<float> b(1, 2), x(1, 4);
    EXPECT_EQ(s.inverse_multiply(b, x, 1e-5f), 1);
    EXPECT_EQ(size("Svd.id_f_2_2.d"), -1) << "nothing written";

    Array<double> empty(-2, 0, -2, 0);
    testing::internal::CaptureStderr();
    SVD<double> e(empty);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SVD: matrix A is empty\n");
    EXPECT_EQ(e.info_code, 1);
}

// A NaN or infinite entry never lets the iteration converge: it stops after the sweep limit and
// reports failure instead of hanging or claiming success.
TEST_F(SvdTest, NonFiniteEntriesEndWithTheFailureCode)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        Array<double> a = randomMatrix<double>(5, 3, 5);
        a.set(2, 2, bad);
        SVD<double> s(a);
        EXPECT_EQ(s.info_code, 2);
        Vector<double> b(1, 5), x(1, 3);
        EXPECT_EQ(s.inverse_multiply(b, x, 1e-6), 2);
        Array<float> f = randomMatrix<float>(4, 4, 9);
        f.set(4, 1, float(bad));
        EXPECT_EQ(SVD<float>(f).info_code, 2);
    }
}

TEST_F(SvdTest, PiecesRefuseArgumentsOutsideTheirLimits)
{
    SVD<double> s(matrix<double>(3, 2, {1, 2, 3, 4, 5, 6}));
    const Array<double> u = s.U, v = s.V;
    Vector<double> shortE(1, 1);
    Array<double> wrong(1, 2, 1, 2);
    EXPECT_EQ(s.left_hausholder(wrong, 1), 0.0);
    EXPECT_EQ(s.right_hausholder(wrong, 1), 0.0);
    EXPECT_EQ(s.get_submatrix_to_work_on(shortE, 2, 1e-6), 1);
    Vector<double> e(1, 2);
    s.rip_through(e, 2, 1, 1e-6);   // column l-1 = 0 does not exist
    EXPECT_EQ(s.bidiagonalize(shortE, wrong), 0.0);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(s.U.get(i, j), u.get(i, j));
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j) EXPECT_EQ(s.V.get(i, j), v.get(i, j));

    Array<double> r(1, 2, 1, 2);
    r.set(1, 1, 1);
    r.set(2, 1, 2);
    s.rotate(r, 2, 1, 0.6, 0.8);   // rows 1 and 2
    EXPECT_DOUBLE_EQ(r.get(1, 1), 0.6 * 1 + 0.8 * 2);
    EXPECT_DOUBLE_EQ(r.get(2, 1), 0.6 * 2 - 0.8 * 1);
}

TEST(SvdDeathTest, ShortRightHandSideAborts)
{
    InTempDir in;   // for the three files construction writes
    testing::internal::CaptureStdout();
    SVD<double> s(matrix<double>(3, 2, {1, 0, 0, 1, 0, 0}));
    testing::internal::GetCapturedStdout();
    Vector<double> b(1, 2), x(1, 2);
    EXPECT_EXIT(s.inverse_multiply(b, x, 1e-6), testing::KilledBySignal(SIGABRT), "VectorT::qget range error");
}

}  // namespace
