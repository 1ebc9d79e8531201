// Poisson_test.cc -- Poisson, the relaxation solver: defaults and the congruence rule of the
// setters; the radial vectors and the interior mask (rebuilt on every call); get_curvature; the
// spectral inverse mode by mode on centred and uncentred, even and odd grids; convergence of both
// boundary treatments to closed-form solutions; the iteration counts, traces and dumps; the
// corners; solvers too small to relax; the ends of fft_with_no_bc on unfitting arrays.  Every test runs in a fresh working directory: the solvers write files there.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "arrays/ArrayT.h"
#include "methods/Mask.h"
#include "methods/Poisson.h"
#include "support/tmpdir_support.h"

namespace {

using PoissonTest = InTempDirTest;   // the solvers write into the working directory

// The iteration count and the error of the last trace line of the fixed-value solver.
struct FixedTrace {
    int iter = -1;
    float err = NAN, change = NAN;
    int lines = 0;   // trace lines, the final one included
};
FixedTrace lastFixedLine(const std::string& out)
{
    FixedTrace t;
    std::istringstream in(out);
    std::string line;
    const std::string head = "Poisson::sor_with_fixed_values_bc ";
    while (std::getline(in, line))
        if (line.compare(0, head.size(), head) == 0) {
            std::istringstream(line.substr(head.size())) >> t.iter >> t.err >> t.change;
            ++t.lines;
        }
    return t;
}

// Largest |a - want| over a's elements at least `inset` away from its edges; want[r - lo][c - lo]
// pairs with a(r, c).
double maxAbsDiff(const Array<float>& a, const std::vector<std::vector<double>>& want, int lo, int inset = 0)
{
    double worst = 0;
    for (int r = a.rowLow() + inset; r <= a.rowHigh() - inset; ++r)
        for (int c = a.colLow() + inset; c <= a.colHigh() - inset; ++c)
            worst = std::max(worst, std::fabs(double(a.get(r, c)) - want[r - lo][c - lo]));
    return worst;
}

// A closed-form solution u on 0..n-1 x 0..n-1 and its source, scale * u, as the solver's array.
struct Problem {
    std::vector<std::vector<double>> want;
    Array<float> src;
};
template <class U> Problem problem(int n, double scale, U u)
{
    Problem p{std::vector<std::vector<double>>(n, std::vector<double>(n)), Array<float>(0, n - 1, 0, n - 1)};
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            p.want[r][c] = u(r, c);
            p.src.set(r, c, float(scale * p.want[r][c]));
        }
    return p;
}

TEST_F(PoissonTest, NewSolverAndTheCongruenceRule)
{
    Poisson p(0, 63, 0, 63);
    EXPECT_FLOAT_EQ(p.omega, 1.7f);
    EXPECT_EQ(p.remove_mean, 1);
    EXPECT_EQ(p.q_debug(), 1);
    for (const ArrayGeneric* a : {static_cast<const ArrayGeneric*>(&p), static_cast<const ArrayGeneric*>(&p.mask1),
                                  static_cast<const ArrayGeneric*>(&p.radial_row),
                                  static_cast<const ArrayGeneric*>(&p.curvature)})
        EXPECT_TRUE(a->similar(p));

    Array<float> other(1, 64, 0, 63);
    other = 5.0f;
    p.set_curvature(other);
    EXPECT_EQ(p.curvature.get(5, 5), 0.0f);
    EXPECT_EQ(size("pcurv_f_64_64.d"), -1) << "other bounds: nothing written";

    Array<float> c(0, 63, 0, 63);
    c.set(3, 4, 2.5f);
    p.set_curvature(c);
    EXPECT_EQ(p.curvature.get(3, 4), 2.5f);
    EXPECT_EQ(size("pcurv_f_64_64.d"), 64L * 64 * 4);

    MaskArray wrong(0, 62, 0, 63);
    wrong = short(1);
    p.set_boundary_to_radial_gradient(30, 30, wrong, c);
    EXPECT_EQ(p.mask1.area(0), 64 * 64);
    EXPECT_EQ(p.radial_row.get(0, 0), 0.0f);

    p.set(2, 2, 1.0f);
    p.reset_all();
    EXPECT_EQ(p.get(2, 2), 0.0f);
    EXPECT_EQ(p.curvature.get(3, 4), 0.0f);
}

TEST_F(PoissonTest, RadialVectorsAndInteriorMask)
{
    Poisson p(-5, 5, -5, 5);
    MaskArray disc(-5, 5, -5, 5);
    disc.set_circular(0, 0, 0, 3.5f, 1);
    Array<float> g(-5, 5, -5, 5);
    p.radial_row.set(0, 0, 7.0f);   // the centre keeps what it had
    p.set_boundary_to_radial_gradient(0.0f, 0.0f, disc, g);
    EXPECT_EQ(p.radial_row.get(0, 0), 7.0f);
    EXPECT_EQ(p.radial_col.get(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(p.radial_row.get(3, 0), 1.0f);
    EXPECT_FLOAT_EQ(p.radial_col.get(-2, -2), -float(std::sqrt(0.5)));
    EXPECT_FLOAT_EQ(p.radial_row.get(1, 2), float(1 / std::sqrt(5.0)));
    EXPECT_EQ(p.radial_row.get(4, 0), 0.0f) << "outside the mask";
    // Interior: the disc's points with four neighbours in the disc.
    EXPECT_EQ(p.mask2.get(0, 0), 1);
    EXPECT_EQ(p.mask2.get(2, 1), 1);
    EXPECT_EQ(p.mask2.get(2, 2), 0) << "(3, 2) lies outside";
    EXPECT_EQ(p.mask2.area(1), disc.area(1) - 16);

    // A smaller boundary replaces the interior of the earlier one.
    MaskArray small(-5, 5, -5, 5);
    small.set_circular(2, 2, 0, 1.5f, 1);
    p.set_boundary_to_radial_gradient(2.0f, 2.0f, small, g);
    EXPECT_EQ(p.mask2.area(1), 1);
    EXPECT_EQ(p.mask2.get(2, 2), 1);
    EXPECT_EQ(p.mask2.get(0, 0), 0) << "interior of the old boundary cleared";
}

TEST_F(PoissonTest, GetCurvatureIsTheQuarterScaledOperator)
{
    Array<float> u(0, 4, 0, 4);
    for (int r = 0; r <= 4; ++r)
        for (int c = 0; c <= 4; ++c) u.set(r, c, float(r * r + 3 * c * c));   // operator 8 / 4
    Array<float> out(0, 4, 0, 4);
    out = 9.0f;
    get_curvature(out, u);
    for (int r = 0; r <= 4; ++r)
        for (int c = 0; c <= 4; ++c) {
            const bool edge = r == 0 || r == 4 || c == 0 || c == 4;
            EXPECT_EQ(out.get(r, c), edge ? 0.0f : 2.0f) << r << "," << c;
        }
    // u is read as 0 outside its bounds.
    Array<float> one(1, 1, 1, 1);
    one.set(1, 1, 1.0f);
    Array<float> wide(0, 2, 0, 2);
    get_curvature(wide, one);
    EXPECT_EQ(wide.get(1, 1), -1.0f);
}

// One periodic Fourier mode: fft_with_no_bc divides it by its own squared frequency (times
// s = -(N-1)^2 / pi^2), on centred and uncentred bounds, odd and even sides, the highest row and
// column frequencies included.
TEST_F(PoissonTest, SpectralInverseModeByMode)
{
    struct Grid { int lo, hi; };
    const Grid grids[] = {{-8, 8}, {-8, 7}, {0, 15}, {0, 16}, {1, 16}, {-3, 12}};
    Poisson solver(0, 2, 0, 2);
    for (const Grid& gr : grids) {
        const int n = gr.hi - gr.lo + 1;
        const double s = double(float(-(n - 1.0) * (n - 1.0) / (M_PI * M_PI)));
        std::vector<std::pair<int, int>> modes = {{1, 0}, {0, 1}, {2, 3}, {-3, 2}, {4, -1}};
        if (n % 2 == 0) modes.insert(modes.end(), {{n / 2, 0}, {0, n / 2}, {n / 2, n / 2}, {3, n / 2}, {n / 2, 2}});
        for (auto [a, b] : modes) {
            SCOPED_TRACE("bounds " + std::to_string(gr.lo) + ".." + std::to_string(gr.hi) + " mode " +
                         std::to_string(a) + "," + std::to_string(b));
            Array<float> x(gr.lo, gr.hi, gr.lo, gr.hi);
            std::vector<std::vector<double>> want(n, std::vector<double>(n));
            // The quarter-scaled operator of cos(phase) is lambda cos(phase).
            const double lambda = 0.25 * (2 * std::cos(2 * M_PI * a / n) + 2 * std::cos(2 * M_PI * b / n) - 4);
            auto fold = [n](int k) { k = ((k % n) + n) % n; return k > n / 2 ? n - k : k; };
            const double k2 = double(fold(a) * fold(a) + fold(b) * fold(b));
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c) {
                    const double u = std::cos(2 * M_PI * (double(a) * r + double(b) * c) / n);
                    x.set(gr.lo + r, gr.lo + c, float(lambda * u));
                    want[r][c] = lambda * u * s / k2;
                }
            solver.fft_with_no_bc(x);
            double peak = 0;
            for (auto& row : want)
                for (double v : row) peak = std::max(peak, std::fabs(v));
            EXPECT_LT(maxAbsDiff(x, want, gr.lo), 2e-5 * peak);
        }
    }
}

TEST_F(PoissonTest, SpectralInverseOfTheZeroFrequencyIsZero)
{
    Poisson solver(0, 2, 0, 2);
    Array<float> x(-4, 3, -4, 3);
    x = 2.0f;
    solver.fft_with_no_bc(x);
    for (int r = -4; r <= 3; ++r)
        for (int c = -4; c <= 3; ++c) EXPECT_NEAR(x.get(r, c), 0.0f, 1e-6f);
}

// u = sin(pi (r-1)/L) sin(pi (c-1)/L), held at 0 on the ring one inside the edges (L intervals
// between its sides), source the continuous quarter operator -(pi/L)^2 u / 2.  The five-point
// operator is second order: the discrete solution is off by about (pi/L)^2 / 12 relative.
TEST_F(PoissonTest, FixedValuesConvergeToTheSineProduct)
{
    for (int n : {33, 65}) {
        SCOPED_TRACE(n);
        const int hi = n - 1, L = n - 3;
        Poisson p(0, hi, 0, hi);
        p.set_debug(0);
        MaskArray ring(0, hi, 0, hi);
        ring.set_oblong(1, 1, float(L), float(L), 1);
        ring.set_oblong(2, 2, float(L - 2), float(L - 2), 0);
        Array<float> g(0, hi, 0, hi);
        p.set_boundary_to_radial_gradient(float(hi) / 2, float(hi) / 2, ring, g);
        const double k = M_PI / L;
        const Problem sines =
            problem(n, -0.5 * k * k, [k](int r, int c) { return std::sin(k * (r - 1)) * std::sin(k * (c - 1)); });
        p.set_curvature(sines.src);
        testing::internal::CaptureStdout();
        p.sor_with_fixed_values_bc(1e-7f * float(n * n), 20000, 1.8f);
        const FixedTrace t = lastFixedLine(testing::internal::GetCapturedStdout());
        EXPECT_LT(t.iter, 20000) << "converged";
        EXPECT_LT(maxAbsDiff(p, sines.want, 0, 1), k * k / 4) << "iterations " << t.iter;
        EXPECT_EQ(p.get(1, 7), 0.0f) << "held on the mask";
    }
}

// u = cos(pi (r - 1/2)/L) cos(pi (c - 1/2)/L) on 0..N-1, L = N-2: replicated edges are its zero
// normal derivative half-way between the edge and the first inner point, and its mean is zero.
// Source: the continuous unscaled operator -2 (pi/L)^2 u.
TEST_F(PoissonTest, DirectionalGradientConvergesToTheCosineProduct)
{
    for (int n : {33, 65}) {
        SCOPED_TRACE(n);
        const int hi = n - 1, L = n - 2;
        Poisson p(0, hi, 0, hi);
        p.set_debug(0);
        p.omega = 1.8f;
        const double k = M_PI / L;
        const Problem cosines =
            problem(n, -2 * k * k, [k](int r, int c) { return std::cos(k * (r - 0.5)) * std::cos(k * (c - 0.5)); });
        p.set_curvature(cosines.src);
        testing::internal::CaptureStdout();
        p.sor_with_directional_grad_bc(1e-4f, 20000);
        const std::string out = testing::internal::GetCapturedStdout();
        const size_t lines = size_t(std::count(out.begin(), out.end(), '\n'));
        EXPECT_LT(lines, 20000u) << "converged";
        EXPECT_LT(maxAbsDiff(p, cosines.want, 0, 1), k * k / 4) << "iterations " << lines;
    }
}

TEST_F(PoissonTest, FixedValueIterationCounts)
{
    Poisson p(0, 16, 0, 16);
    p.set_debug(0);
    Array<float> src(0, 16, 0, 16);
    src.set(8, 8, 1.0f);
    p.set_curvature(src);

    struct Case { const char* what; float tol; int maxIter; float omega; int iter; };
    const Case cases[] = {
        {"maxIter ends it whatever err is", 1e-30f, 50, 1.7f, 50},
        {"tolerance met at once: still 100", 1e30f, 1000, 1.7f, 100},
        {"no iteration", 1.0f, 0, 1.7f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        p.sor_with_fixed_values_bc(c.tol, c.maxIter, c.omega);
        const std::string out = testing::internal::GetCapturedStdout();
        const FixedTrace t = lastFixedLine(out);
        EXPECT_EQ(t.iter, c.iter);
        EXPECT_EQ(t.lines, 1) << "debug clear: only the final line";
        EXPECT_EQ(out.rfind("Relax to error ", 0), 0u) << out;
        EXPECT_FLOAT_EQ(p.omega, c.omega);
    }
    testing::internal::CaptureStdout();
    p.sor_with_fixed_values_bc(2.5f, 0, 1.7f);
    const FixedTrace none = lastFixedLine(testing::internal::GetCapturedStdout());
    EXPECT_EQ(none.err, 5.0f) << "err starts at 2 tol";
    EXPECT_EQ(none.change, 1.0f);

    // Over-relaxation beats Gauss-Seidel (omega 1): fewer iterations to the same tolerance, and
    // a smaller error after the same number of iterations.
    Poisson big(0, 32, 0, 32);
    big.set_debug(0);
    Array<float> point(0, 32, 0, 32);
    point.set(16, 16, 1.0f);
    big.set_curvature(point);
    auto run = [&big](float tol, int maxIter, float omega) {
        testing::internal::CaptureStdout();
        big.sor_with_fixed_values_bc(tol, maxIter, omega);
        return lastFixedLine(testing::internal::GetCapturedStdout());
    };
    const FixedTrace gs = run(1e-4f, 100000, 1.0f), sor = run(1e-4f, 100000, 1.8f);
    EXPECT_LT(gs.err, 1e-4f);
    EXPECT_LT(sor.err, 1e-4f);
    EXPECT_GT(gs.iter, sor.iter);
    EXPECT_GT(sor.iter, 100);
    EXPECT_GT(run(0, 120, 1.0f).err, 10 * run(0, 120, 1.8f).err);
}

// The start is the spectral solution on a grid four times as large, taken over the solver's
// rectangle; the sweeps and edge steps never write the corners.
TEST_F(PoissonTest, CornersKeepTheSpectralStart)
{
    Poisson p(-4, 4, -4, 4);
    p.set_debug(0);
    Array<float> src(-4, 4, -4, 4);
    src.set(1, -2, 1.0f);
    src.set(-1, 3, -0.5f);
    p.set_curvature(src);
    testing::internal::CaptureStdout();
    p.sor_with_fixed_values_bc(1e-30f, 7, 1.7f);
    testing::internal::GetCapturedStdout();
    Array<float> start(-16, 19, -16, 19);
    start = src;
    p.fft_with_no_bc(start);
    for (auto [r, c] : {std::pair{-4, -4}, {-4, 4}, {4, -4}, {4, 4}}) EXPECT_EQ(p.get(r, c), start.get(r, c));
    EXPECT_NE(p.get(0, 0), start.get(0, 0));
}

TEST_F(PoissonTest, FixedValueDebugTracesAndDumps)
{
    Poisson p(-8, 8, -8, 8);
    Array<float> src(-8, 8, -8, 8);
    src.set(0, 0, 1.0f);
    testing::internal::CaptureStdout();
    p.set_curvature(src);
    p.sor_with_fixed_values_bc(1e-30f, 70, 1.7f);
    const FixedTrace t = lastFixedLine(testing::internal::GetCapturedStdout());
    EXPECT_EQ(t.lines, 3) << "iterations 32, 64 and the final line";
    EXPECT_EQ(t.iter, 70);
    EXPECT_EQ(size("icurv1_f_17_17.d"), 17L * 17 * 4);
    EXPECT_EQ(size("sol_f_17_17.d"), 17L * 17 * 4);
    EXPECT_EQ(size("mask1_m_17_17.d"), 17L * 17 * 2);
}

TEST_F(PoissonTest, DirectionalIterationsAndDumps)
{
    Poisson p(0, 8, 0, 8);
    Array<float> src(0, 8, 0, 8);
    src.set(3, 3, 1.0f);
    src.set(5, 5, -1.0f);
    testing::internal::CaptureStdout();
    p.set_curvature(src);
    p.sor_with_directional_grad_bc(1.0f, 100);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Poisson::sor_with_directional_grad_bc"), std::string::npos) << "tol >= 1: none";
    EXPECT_EQ(p.get(3, 3), 0.0f);
    EXPECT_EQ(size("curv_f_9_9.d"), 81L * 4);
    EXPECT_EQ(size("bc1_f_9_9.d"), 81L * 4);
    EXPECT_EQ(size("mask2_m_9_9.d"), 81L * 2);

    testing::internal::CaptureStdout();
    p.sor_with_directional_grad_bc(1e-30f, 3);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Poisson::sor_with_directional_grad_bc 1 1\n", 0), 0u) << out;
    EXPECT_NE(out.find("Poisson::sor_with_directional_grad_bc 3 "), std::string::npos);
    EXPECT_EQ(out.find("Poisson::sor_with_directional_grad_bc 4 "), std::string::npos);

    // remove_mean: the solution sums to about zero; without it the corners keep 0.
    double sum = 0;
    for (int r = 0; r <= 8; ++r)
        for (int c = 0; c <= 8; ++c) sum += p.get(r, c);
    EXPECT_NE(p.get(0, 0), 0.0f) << "corners hold the subtracted means";
    p.remove_mean = 0;
    testing::internal::CaptureStdout();
    p.sor_with_directional_grad_bc(1e-30f, 3);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(p.get(0, 0), 0.0f);
    EXPECT_EQ(p.get(8, 8), 0.0f);
}

TEST_F(PoissonTest, SolversTooSmallToRelaxRefuse)
{
    for (auto [rows, cols] : {std::pair{1, 1}, {2, 5}, {5, 2}}) {
        SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(cols));
        Poisson p(0, rows - 1, 0, cols - 1);
        p.set_debug(0);
        p.set(0, 0, 3.0f);
        testing::internal::CaptureStderr();
        p.sor_with_fixed_values_bc(1e-3f, 10, 1.5f);
        p.sor_with_directional_grad_bc(1e-3f, 10);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Poisson: relaxation needs at least 3 rows and 3 columns\n"), std::string::npos);
        EXPECT_EQ(p.get(0, 0), 0.0f);
    }
}

}  // namespace

namespace {

// fft_with_no_bc indexes columns with the row bounds: other column bounds end the process in the
// aborting access; a non-square array is refused by the transform (stdout message, exit -1).
TEST(PoissonDeathTest, SpectralInverseNeedsEqualRowAndColumnBounds)
{
    testing::internal::CaptureStdout();
    Poisson p(0, 2, 0, 2);
    testing::internal::GetCapturedStdout();
    Array<float> shifted(0, 7, 1, 8);
    EXPECT_EXIT(p.fft_with_no_bc(shifted), testing::KilledBySignal(SIGABRT), "ArrayT::q(get|set) range violation");
    Array<float> wide(0, 7, 0, 9);
    EXPECT_EXIT({ dup2(STDERR_FILENO, STDOUT_FILENO); p.fft_with_no_bc(wide); }, testing::ExitedWithCode(255),
                "Sorry Can only FT square arrays");
}

}  // namespace
