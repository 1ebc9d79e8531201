// PoissonCurv_test.cc -- PoissonVq: the spectral multiplier in the packed layout (even and odd
// sides), the plain spectral solution against a direct 2-D DFT, the multiplier inverting the
// five-point operator under the library's normalisation, the tangential gradient, the source
// rebuild seen through the debug dumps, the refinement on a constant curvature disc, and the
// abort for a mask larger than the grid.
#include <gtest/gtest.h>

#include <unistd.h>
#include <climits>
#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "arrays/ArrayT.h"
#include "methods/Mask.h"
#include "methods/PoissonCurv.h"
#include "support/naive_dft.h"
#include "support/tmpdir_support.h"

namespace {

using cd = std::complex<double>;

// The sensor's masks: signal disc (code 2) to 1.1 R, outer ring (code 1) 1.1 R .. 1.3 R, over
// -half..half with half = int(1.3 R) + 2.
MaskArray sensorMask(int R)
{
    const int half = int(1.3f * float(R)) + 2;
    MaskArray m(-half, half, -half, half);
    m.set_circular(0, 0, 0, 1.1f * float(R), 2);
    m.set_circular(0, 0, 1.1f * float(R), 1.3f * float(R), 1);
    return m;
}

float scaleFor(int n) { return float(double(-(n * n)) * 0.025330295910584444); }

TEST(PoissonVq, ConstructorDefaults)
{
    MaskArray m(-3, 3, -3, 3);
    PoissonVq p(-4, 3, m);
    EXPECT_EQ(p.iterations, 5);
    EXPECT_EQ(p.debug, 0);
    EXPECT_EQ(p.curvature.rowLow(), -3);
    EXPECT_EQ(p.curvature.colHigh(), 3);
    for (const Array<float>* a : {&p.grad_row, &p.grad_col, &p.work, &p.result, &p.u_squared}) {
        EXPECT_EQ(a->rowLow(), -4);
        EXPECT_EQ(a->rowHigh(), 3);
        EXPECT_EQ(a->colLow(), -4);
        EXPECT_EQ(a->colHigh(), 3);
    }
}

TEST(PoissonVq, MultiplierScale)
{
    EXPECT_NEAR(scaleFor(64), -103.75289, 1e-5);
    MaskArray m64(-32, 31, -32, 31);
    PoissonVq p64(-32, 31, m64);
    EXPECT_NEAR(p64.u_squared.get(-31, -32), -103.75289, 1e-5) << "first column, frequency 1: s / 1";
    MaskArray m8(-4, 3, -4, 3);
    PoissonVq p8(-4, 3, m8);
    EXPECT_NEAR(p8.u_squared.get(-3, -4), -1.6211389, 1e-7);
}

TEST(PoissonVq, MultiplierEvenSide)
{
    MaskArray m(-4, 3, -4, 3);
    PoissonVq p(-4, 3, m);
    const float s = scaleFor(8);
    struct Case { int i, j, sumsq; };
    const Case cases[] = {{-4, -4, 0},  {3, -4, 16}, {-4, 3, 9},  {-3, -4, 1},  {-2, -4, 1},
                          {-1, -4, 4},  {0, -4, 4},  {1, -4, 9},  {2, -4, 9},   {3, 3, 25},
                          {0, -3, 1},   {0, -2, 1},  {-4, -3, 17}, {-4, -2, 17}, {2, -1, 8},
                          {-3, 0, 13},  {1, 2, 10},  {-3, 3, 10}, {-2, 3, 10},  {1, 3, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "u_squared[" << c.i << "][" << c.j << "]");
        EXPECT_EQ(p.u_squared.get(c.i, c.j), c.sumsq ? s / float(c.sumsq) : 0.0f);
    }
}

// lo = -hi: the last column is a pair column (kc = 3); nothing of the even-side step.
TEST(PoissonVq, MultiplierOddSide)
{
    MaskArray m(-3, 3, -3, 3);
    PoissonVq p(-3, 3, m);
    const float s = scaleFor(7);
    EXPECT_EQ(p.u_squared.get(-3, -3), 0.0f);
    for (int r = -3; r <= 3; ++r) {
        SCOPED_TRACE(testing::Message() << "row " << r);
        EXPECT_EQ(p.u_squared.get(r, 2), s / float(r * r + 9));
        EXPECT_EQ(p.u_squared.get(r, 3), s / float(r * r + 9));
        EXPECT_EQ(p.u_squared.get(r, -2), s / float(r * r + 1));
    }
    for (int i = -2; i <= 3; ++i) {
        const int kr = (i + 3 + 1) / 2;
        EXPECT_EQ(p.u_squared.get(i, -3), s / float(kr * kr)) << "first column, row " << i;
    }
}

// On a 2 x 2 grid from -1 the last column's squared frequency hi^2 is 0: that entry stays 0 like
// the zero frequency instead of becoming an infinity that turns the solution into NaN.
TEST(PoissonVq, TinyGridHasNoInfiniteMultiplier)
{
    MaskArray m(-1, 0, -1, 0);
    m = short(2);
    PoissonVq p(-1, 0, m);
    EXPECT_EQ(p.u_squared.get(-1, 0), 0.0f);
    EXPECT_EQ(p.u_squared.get(0, -1), scaleFor(2));   // (hi + 1)^2 = 1
    p.iterations = 0;
    Array<float> curv(-1, 0, -1, 0);
    curv.set(-1, -1, 1.0f);
    p.setCurvature(curv);
    p.solve();
    for (int r = -1; r <= 0; ++r)
        for (int c = -1; c <= 0; ++c) EXPECT_TRUE(std::isfinite(p.result.get(r, c))) << r << ", " << c;
}

// The plain spectral solution by its definition: DFT of the curvature inside code 2, times
// s / (ku^2 + kv^2) (the even side's Nyquist column with hi^2 for kv^2), inverse DFT / N^2.
std::vector<std::vector<double>> directSolution(const Array<float>& curv, const MaskArray& m, int lo, int hi)
{
    const int n = hi - lo + 1;
    std::vector<std::vector<cd>> x(static_cast<size_t>(n), std::vector<cd>(static_cast<size_t>(n)));
    for (int r = lo; r <= hi; ++r)
        for (int c = lo; c <= hi; ++c)
            if (m.get(r, c) == 2) x[size_t(r - lo)][size_t(c - lo)] = curv.get(r, c);
    auto X = naiveDft2(x, -1);
    const double s = scaleFor(n);
    for (int u = 0; u < n; ++u)
        for (int v = 0; v < n; ++v) {
            const int ku = std::min(u, n - u), kv = std::min(v, n - v);
            const int colSq = (n % 2 == 0 && kv == n / 2) ? hi * hi : kv * kv;
            X[size_t(u)][size_t(v)] *= (ku == 0 && kv == 0) ? 0.0 : s / double(ku * ku + colSq);
        }
    auto w = naiveDft2(X, +1);
    std::vector<std::vector<double>> out(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n)));
    for (int u = 0; u < n; ++u)
        for (int v = 0; v < n; ++v) out[size_t(u)][size_t(v)] = w[size_t(u)][size_t(v)].real() / double(n * n);
    return out;
}

TEST(PoissonVq, NoPassesGiveThePlainSpectralSolution)
{
    for (int n : {8, 7, 12}) {
        SCOPED_TRACE(testing::Message() << "N = " << n);
        const int lo = -(n / 2), hi = lo + n - 1;
        MaskArray m(lo + 1, hi - 1, lo + 1, hi - 1);
        m.set_circular(0, 0, 0, 2.5f, 2);
        m.set_circular(0, 0, 2.5f, 3.2f, 1);
        PoissonVq p(lo, hi, m);
        p.iterations = 0;
        Array<float> curv(lo + 1, hi - 1, lo + 1, hi - 1);
        for (int r = lo + 1; r <= hi - 1; ++r)
            for (int c = lo + 1; c <= hi - 1; ++c) curv.set(r, c, float(1.0 + 0.3 * r - 0.2 * c * c + 0.05 * r * c));
        p.setCurvature(curv);
        p.solve();
        auto want = directSolution(curv, m, lo, hi);
        double sum = 0.0;
        for (int r = lo; r <= hi; ++r)
            for (int c = lo; c <= hi; ++c) {
                EXPECT_NEAR(p.result.get(r, c), want[size_t(r - lo)][size_t(c - lo)], 2e-5)
                    << "element (" << r << ", " << c << ")";
                sum += p.result.get(r, c);
            }
        EXPECT_NEAR(sum, 0.0, 1e-4) << "zero mean";
    }
}

// A single Fourier mode comes back scaled by -N^2 / (4 pi^2 k^2) -- only with an inverse that
// divides by N -- and its five-point operator reproduces the curvature up to the operator's
// discretisation (4 sin^2(pi k / N) for (2 pi k / N)^2, here 0.6 %).
TEST(PoissonVq, MultiplierInvertsTheFivePointOperator)
{
    const int n = 64, lo = -32, hi = 31;
    MaskArray m(lo, hi, lo, hi);
    m = short(2);
    PoissonVq p(lo, hi, m);
    p.iterations = 0;
    Array<float> curv(lo, hi, lo, hi);
    const double w = 2.0 * M_PI / n;
    for (int r = lo; r <= hi; ++r)
        for (int c = lo; c <= hi; ++c) curv.set(r, c, float(std::cos(w * (3 * r + 2 * c) + 0.4)));
    p.setCurvature(curv);
    p.solve();
    const double scale = -double(n * n) / (4.0 * M_PI * M_PI * 13.0);
    double worst = 0.0;
    for (int r = lo; r <= hi; ++r)
        for (int c = lo; c <= hi; ++c)
            worst = std::max(worst, std::abs(p.result.get(r, c) - scale * curv.get(r, c)));
    EXPECT_LT(worst, 1e-4 * std::abs(scale));

    // The operator's own eigenvalue for the mode, -4 sin^2(pi k / N) summed over both directions.
    const double sin3 = std::sin(3 * M_PI / n), sin2 = std::sin(2 * M_PI / n);
    const double ratio = -4.0 * (sin3 * sin3 + sin2 * sin2) * scale;
    EXPECT_NEAR(ratio, 1.0, 0.01);
    Array<float> lap(p.result);
    lap.laplacian(0);
    worst = 0.0;
    for (int r = lo + 1; r <= hi - 1; ++r)
        for (int c = lo + 1; c <= hi - 1; ++c)
            worst = std::max(worst, std::abs(lap.get(r, c) - ratio * curv.get(r, c)));
    EXPECT_LT(worst, 2e-4);
}

// Tangential part of the forward-difference gradient, (-t c / rho, t r / rho) with t = gc r / rho -
// gr c / rho, at elements of positive code except the centre.
TEST(PoissonVq, SetGradsTakesTheTangentialGradient)
{
    MaskArray m(-5, 5, -5, 5);
    m.set_circular(0, 0, 0, 5.5f, 2);
    m.set(4, -4, 0);   // uncoded: keeps its old value
    m.set(-5, 0, 3);
    m.set(1, 4, -1);   // negative: not positive
    PoissonVq p(-6, 5, m);
    p.grad_row.set(4, -4, 7.0f);
    for (int r = -6; r <= 5; ++r)
        for (int c = -6; c <= 5; ++c) p.work.set(r, c, float(c));   // gc = 1, gr = 0
    p.set_grads();
    EXPECT_FLOAT_EQ(p.grad_row.get(3, 4), -0.48f);   // rho 5: t = 0.6
    EXPECT_FLOAT_EQ(p.grad_col.get(3, 4), 0.36f);
    EXPECT_FLOAT_EQ(p.grad_row.get(-5, 0), 0.0f);     // t = -1 at (-5, 0): -t * 0
    EXPECT_FLOAT_EQ(p.grad_col.get(-5, 0), 1.0f);
    EXPECT_EQ(p.grad_row.get(0, 0), 0.0f) << "centre skipped";
    EXPECT_EQ(p.grad_col.get(0, 0), 0.0f);
    EXPECT_EQ(p.grad_row.get(4, -4), 7.0f) << "uncoded element keeps its value";
    EXPECT_EQ(p.grad_col.get(1, 4), 0.0f) << "negative code skipped";

    for (int r = -6; r <= 5; ++r)
        for (int c = -6; c <= 5; ++c) p.work.set(r, c, float(2 * r));   // gr = 2, gc = 0
    p.set_grads();
    const float rho = float(std::sqrt(2.0));
    const float t = -2.0f * (-1.0f / rho);   // at (1, -1)
    EXPECT_FLOAT_EQ(p.grad_row.get(1, -1), -t * (-1.0f / rho));
    EXPECT_FLOAT_EQ(p.grad_col.get(1, -1), t * (1.0f / rho));
}

// Elements of positive code on the grid's last row and column have no forward difference: they
// are skipped instead of reading beyond the arrays.
TEST(PoissonVq, SetGradsStaysInsideTheGrid)
{
    MaskArray m(-3, 3, -3, 3);
    m = short(1);
    PoissonVq p(-3, 3, m);
    for (int r = -3; r <= 3; ++r)
        for (int c = -3; c <= 3; ++c) p.work.set(r, c, float(c));
    p.set_grads();
    EXPECT_EQ(p.grad_col.get(3, 0), 0.0f);
    EXPECT_EQ(p.grad_col.get(0, 3), 0.0f);
    EXPECT_NE(p.grad_col.get(2, 1), 0.0f);
}

// The radial unit vectors are made once; every pass must still give what computing them at each
// element gives, bit for bit, over the sensor's grid with a rough estimate.
TEST(PoissonVq, SetGradsEqualsThePerElementFormulaBitForBit)
{
    const int R = 50;
    MaskArray m = sensorMask(R);
    m.set_circular(0, 0, 0, 0.3f * float(R), 4);   // an obscuration's codes
    m.set(0, 0, 2);
    const int lo = m.rowLow() - 3, hi = m.rowHigh() + 4;
    PoissonVq p(lo, hi, m);
    unsigned seed = 12345;
    for (int r = lo; r <= hi; ++r)
        for (int c = lo; c <= hi; ++c) {
            seed = seed * 1103515245u + 12345u;
            p.work.set(r, c, float(int(seed >> 8) % 20001 - 10000) * 1.37e-3f);
        }
    p.set_grads();
    Array<float> wantRow(lo, hi, lo, hi), wantCol(lo, hi, lo, hi);
    for (int r = m.rowLow(); r <= m.rowHigh(); ++r)
        for (int c = m.colLow(); c <= m.colHigh(); ++c) {
            if (m.get(r, c) <= 0 || (r == 0 && c == 0)) continue;
            const float rho = float(std::sqrt(double(r * r + c * c)));
            const float gCol = p.work.get(r, c + 1) - p.work.get(r, c);
            const float gRow = p.work.get(r + 1, c) - p.work.get(r, c);
            const float rr = float(r) / rho, cr = float(c) / rho;
            const float t = gCol * rr - gRow * cr;
            wantRow.set(r, c, -t * cr);
            wantCol.set(r, c, t * rr);
        }
    for (int r = lo; r <= hi; ++r)
        for (int c = lo; c <= hi; ++c) {
            const float gr = p.grad_row.get(r, c), gc = p.grad_col.get(r, c);
            const float wr = wantRow.get(r, c), wc = wantCol.get(r, c);
            ASSERT_EQ(std::memcmp(&gr, &wr, sizeof gr), 0) << "grad_row at " << r << ", " << c;
            ASSERT_EQ(std::memcmp(&gc, &wc, sizeof gc), 0) << "grad_col at " << r << ", " << c;
        }
}

std::vector<float> readFloats(const std::string& file, size_t n)
{
    const std::string bytes = readFile(file);
    std::vector<float> v(n, NAN);
    if (bytes.size() == n * sizeof(float)) std::memcpy(v.data(), bytes.data(), bytes.size());
    return v;
}

// One pass with debug: the dumps name every step, and the rebuilt source is, per code, the
// curvature (2), the divergence of the tangential gradient (1), or the operator (0, 5); the last
// two rows and columns of the mask are not rebuilt.
TEST(PoissonVq, DebugDumpsShowTheSourceRebuild)
{
    InTempDir dir;
    const int lo = -4, hi = 3, n = 8;
    MaskArray m(-4, 3, -4, 3);
    m.set_circular(0, 0, 0, 1.5f, 2);
    m.set(-2, -1, 1);   // neighbours above and left uncoded
    m.set(0, -2, 1);
    m.set(-1, -2, 1);   // above (0, -2): a true backward difference there
    m.set(1, 1, 5);
    m.set(2, 0, 2);     // last-but-one row: never rebuilt
    PoissonVq p(lo, hi, m);
    p.iterations = 1;
    p.debug = 1;
    Array<float> curv(-4, 3, -4, 3);
    for (int r = -4; r <= 3; ++r)
        for (int c = -4; c <= 3; ++c) curv.set(r, c, float(1 + r + 0.5 * c));
    testing::internal::CaptureStdout();
    p.setCurvature(curv);
    p.solve();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Iteration 1\n");

    const size_t count = size_t(n * n);
    for (const char* name : {"pcurv_f_8_8.d", "PoissonVq:laplft-iter0_f_8_8.d", "PoissonVq:lapl-iter0_f_8_8.d",
                             "PoissonVq:result-iter0_f_8_8.d", "PoissonVq:result-iter1_f_8_8.d",
                             "PoissonVq:lapl-iter1_f_8_8.d", "PoissonVq:modCurv-iter1_f_8_8.d"})
        EXPECT_EQ(fileSize(dir.file(name)), long(count * sizeof(float))) << name;

    auto lapl = readFloats(dir.file("PoissonVq:lapl-iter1_f_8_8.d"), count);
    auto mod = readFloats(dir.file("PoissonVq:modCurv-iter1_f_8_8.d"), count);
    auto at = [&](const std::vector<float>& v, int r, int c) { return v[size_t((r - lo) * n + (c - lo))]; };
    auto gr = [&](int r, int c) { return p.grad_row.get(r, c); };
    auto gc = [&](int r, int c) { return p.grad_col.get(r, c); };

    EXPECT_EQ(at(mod, 0, 0), curv.get(0, 0));
    EXPECT_EQ(at(mod, 1, 0), curv.get(1, 0));
    EXPECT_EQ(at(mod, -2, -1), gr(-2, -1) + gc(-2, -1)) << "code 1, uncoded above and left";
    EXPECT_NE(gr(-2, -1) + gc(-2, -1), 0.0f);
    EXPECT_EQ(at(mod, 0, -2), ((gr(0, -2) - gr(-1, -2)) + gc(0, -2)) - gc(0, -3));
    EXPECT_EQ(at(mod, 1, 1), at(lapl, 1, 1)) << "code 5 keeps the operator";
    EXPECT_EQ(at(mod, -3, 1), at(lapl, -3, 1)) << "code 0 keeps the operator";
    EXPECT_EQ(at(mod, 2, 0), at(lapl, 2, 0)) << "row hi - 1 of the mask is not rebuilt";
    EXPECT_NE(at(lapl, 2, 0), curv.get(2, 0));

    // The first dump of the result is the solution without passes.
    PoissonVq plain(lo, hi, m);
    plain.iterations = 0;
    plain.setCurvature(curv);
    plain.solve();
    auto first = readFloats(dir.file("PoissonVq:result-iter0_f_8_8.d"), count);
    for (int r = lo; r <= hi; ++r)
        for (int c = lo; c <= hi; ++c) EXPECT_EQ(at(first, r, c), plain.result.get(r, c)) << r << ", " << c;
}

TEST(PoissonVq, NoDumpsWithoutDebug)
{
    InTempDir dir;
    MaskArray m(-4, 3, -4, 3);
    m.set_circular(0, 0, 0, 2.5f, 2);
    PoissonVq p(-4, 3, m);
    Array<float> curv(-4, 3, -4, 3);
    curv = 1.0f;
    testing::internal::CaptureStdout();
    p.setCurvature(curv);
    p.solve();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(fileSize(dir.file("pcurv_f_8_8.d")), -1);
    EXPECT_EQ(fileSize(dir.file("PoissonVq:result-iter0_f_8_8.d")), -1);
}

// Constant curvature K on the signal disc: inside it the solution is the paraboloid K rho^2 / 4
// up to piston.  A least-squares fit a rho^2 + b over the disc: the plain solution (no passes)
// is about 15 % low, since the zero-mean periodic solution sees the disc's source spread over
// the grid; after the sensor's three passes a lies within 0.5 % of K / 4, the RMS residual
// below 1 % and the largest (at the disc's stepped edge) below 2.5 % of the paraboloid's range.
TEST(PoissonVq, ConstantCurvatureDiscSolvesToAParaboloid)
{
    struct Fit { double a, rms, worst; };
    auto solveDisc = [](int R, int n, int passes) {
        const int lo = -n / 2, hi = lo + n - 1;
        MaskArray m = sensorMask(R);
        PoissonVq p(lo, hi, m);
        p.iterations = passes;
        Array<float> curv(m.rowLow(), m.rowHigh(), m.colLow(), m.colHigh());
        curv = 0.8f;
        p.setCurvature(curv);
        p.solve();
        double s0 = 0, s1 = 0, s2 = 0, sw = 0, swq = 0;
        for (int r = m.rowLow(); r <= m.rowHigh(); ++r)
            for (int c = m.colLow(); c <= m.colHigh(); ++c)
                if (m.get(r, c) == 2) {
                    const double q = r * r + c * c, w = p.result.get(r, c);
                    s0 += 1; s1 += q; s2 += q * q; sw += w; swq += w * q;
                }
        const double a = (s0 * swq - s1 * sw) / (s0 * s2 - s1 * s1), b = (sw - a * s1) / s0;
        double worst = 0.0, sq = 0.0;
        for (int r = m.rowLow(); r <= m.rowHigh(); ++r)
            for (int c = m.colLow(); c <= m.colHigh(); ++c)
                if (m.get(r, c) == 2) {
                    const double d = std::abs(p.result.get(r, c) - (a * (r * r + c * c) + b));
                    worst = std::max(worst, d);
                    sq += d * d;
                }
        return Fit{a, std::sqrt(sq / s0), worst};
    };
    const double quarterK = 0.2;
    for (int R : {12, 20}) {
        SCOPED_TRACE(testing::Message() << "R = " << R);
        const int n = R == 12 ? 60 : 100;   // the sensor's grid sides
        const double range = quarterK * (1.1 * R) * (1.1 * R);
        const Fit plain = solveDisc(R, n, 0);
        EXPECT_LT(plain.a, 0.9 * quarterK) << "passes have something to correct";
        const Fit fit = solveDisc(R, n, 3);
        EXPECT_NEAR(fit.a, quarterK, 0.005 * quarterK);
        EXPECT_LT(fit.rms, 0.01 * range);
        EXPECT_LT(fit.worst, 0.025 * range);
    }
}

// A solver may be reused: a second solve with a new signal depends on that signal only.
TEST(PoissonVq, RepeatedSolvesAreIndependent)
{
    MaskArray m = sensorMask(12);
    PoissonVq a(-30, 29, m), b(-30, 29, m);
    a.iterations = b.iterations = 3;
    Array<float> c1(m.rowLow(), m.rowHigh(), m.colLow(), m.colHigh()), c2(c1);
    for (int r = m.rowLow(); r <= m.rowHigh(); ++r)
        for (int c = m.colLow(); c <= m.colHigh(); ++c) {
            c1.set(r, c, float(0.1 * r));
            c2.set(r, c, float(0.05 * c - 0.01 * r * c));
        }
    a.setCurvature(c1);
    a.solve();
    a.setCurvature(c2);
    a.solve();
    b.setCurvature(c2);
    b.solve();
    for (int r = -30; r <= 29; ++r)
        for (int c = -30; c <= 29; ++c) ASSERT_EQ(a.result.get(r, c), b.result.get(r, c)) << r << ", " << c;
}

TEST(PoissonVqDeathTest, MaskLargerThanTheGridAborts)
{
    MaskArray m(-5, 5, -5, 5);
    m.set_circular(0, 0, 0, 3.0f, 2);
    Array<float> curv(-5, 5, -5, 5);
    curv = 1.0f;
    {
        PoissonVq p(-4, 3, m);   // without passes the size test never runs
        p.iterations = 0;
        p.setCurvature(curv);
        p.solve();
    }
    EXPECT_EXIT(
        {
            PoissonVq p(-4, 3, m);
            p.iterations = 1;
            p.setCurvature(curv);
            p.solve();
        },
        testing::KilledBySignal(SIGABRT), "^PoissonVq: mask must be no larger than working array\n$");
}

}   // namespace
