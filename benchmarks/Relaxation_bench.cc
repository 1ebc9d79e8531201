// Relaxation_bench.cc -- the relaxation solver to convergence beside the spectral curvature solver
// on the same grid, sides 65 and 129 (-N/2..N/2): Poisson::sor_with_fixed_values_bc (zero on the
// ring one inside the edges, tolerance 1e-7 per point, omega 1.8), sor_with_directional_grad_bc
// (error ratio 1e-4, omega 1.8) and PoissonVq::solve with 3 passes on a disc of signal inside an
// outer ring.  The sources are the smooth sine product (cosine product, which has zero mean, for
// the directional solver) that the tests solve.  The solvers print traces and write files: each
// run goes on in a temporary directory with stdout sent to a file there; the sweeps counter is
// the number of sweeps to convergence.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "arrays/ArrayT.h"
#include "methods/Mask.h"
#include "methods/Poisson.h"
#include "methods/PoissonCurv.h"

namespace {

// Working directory and stdout of one benchmark run, restored at its end; stdout goes to a file
// there, which lastRun() empties before running f once and returns what f printed.
class Quiet {
public:
    Quiet()
    {
        char tmpl[] = "/tmp/kel_bench.XXXXXX";
        if (mkdtemp(tmpl)) dir_ = tmpl;
        char buf[4096];
        if (getcwd(buf, sizeof buf)) old_ = buf;
        if (!dir_.empty() && chdir(dir_.c_str()) != 0) dir_.clear();
        std::cout.flush();
        saved_ = dup(STDOUT_FILENO);
        const int out = open("trace.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        close(out);
    }
    template <class F> std::string lastRun(F f)
    {
        std::cout.flush();
        if (ftruncate(STDOUT_FILENO, 0) != 0 || lseek(STDOUT_FILENO, 0, SEEK_SET) != 0) return "";
        f();
        std::cout.flush();
        std::ifstream in("trace.txt");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ~Quiet()
    {
        std::cout.flush();
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        if (chdir(old_.c_str()) != 0) std::perror("chdir");
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }

private:
    std::string dir_, old_;
    int saved_ = -1;
};

float source(int r, int c, int lo, int n)
{
    const double k = M_PI / (n - 3);
    return float(-0.5 * k * k * std::sin(k * (r - lo - 1)) * std::sin(k * (c - lo - 1)));
}

// Zero mean and zero normal derivative at the replicated edges: what the directional solver can
// converge on.
float neumannSource(int r, int c, int lo, int n)
{
    const double k = M_PI / (n - 2);
    return float(-2 * k * k * std::cos(k * (r - lo - 0.5)) * std::cos(k * (c - lo - 0.5)));
}

void fill(Array<float>& a, int lo, int n, float (*f)(int, int, int, int) = source)
{
    for (int r = a.rowLow(); r <= a.rowHigh(); ++r)
        for (int c = a.colLow(); c <= a.colHigh(); ++c) a.set(r, c, f(r, c, lo, n));
}

void BM_SorFixedValues(benchmark::State& state)
{
    const int n = int(state.range(0)), lo = -(n / 2), hi = lo + n - 1;
    Quiet quiet;
    Poisson p(lo, hi, lo, hi);
    p.set_debug(0);
    MaskArray ring(lo, hi, lo, hi);
    ring.set_oblong(float(lo + 1), float(lo + 1), float(n - 3), float(n - 3), 1);
    ring.set_oblong(float(lo + 2), float(lo + 2), float(n - 5), float(n - 5), 0);
    Array<float> curv(lo, hi, lo, hi), g(lo, hi, lo, hi);
    fill(curv, lo, n);
    p.set_boundary_to_radial_gradient(0, 0, ring, g);
    p.set_curvature(curv);
    auto solve = [&p, n] { p.sor_with_fixed_values_bc(1e-7f * float(n * n), 1000000, 1.8f); };
    for (auto _ : state) {
        solve();
        benchmark::ClobberMemory();
    }
    // The final trace line: "Poisson::sor_with_fixed_values_bc <iter> <err> <change>".
    const std::string out = quiet.lastRun(solve);
    const size_t at = out.rfind("_bc ");
    state.counters["sweeps"] = at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 4);
}
BENCHMARK(BM_SorFixedValues)->Arg(65)->Arg(129)->Unit(benchmark::kMillisecond);

void BM_SorDirectionalGradient(benchmark::State& state)
{
    const int n = int(state.range(0)), lo = -(n / 2), hi = lo + n - 1;
    Quiet quiet;
    Poisson p(lo, hi, lo, hi);
    p.set_debug(0);
    p.omega = 1.8f;
    Array<float> curv(lo, hi, lo, hi);
    fill(curv, lo, n, neumannSource);
    p.set_curvature(curv);
    auto solve = [&p] { p.sor_with_directional_grad_bc(1e-4f, 1000000); };
    for (auto _ : state) {
        solve();
        benchmark::ClobberMemory();
    }
    const std::string out = quiet.lastRun(solve);   // one trace line per sweep
    state.counters["sweeps"] = double(std::count(out.begin(), out.end(), '\n'));
}
BENCHMARK(BM_SorDirectionalGradient)->Arg(65)->Arg(129)->Unit(benchmark::kMillisecond);

void BM_PoissonVqSameGrid(benchmark::State& state)
{
    const int n = int(state.range(0)), lo = -(n / 2), hi = lo + n - 1;
    const float R = float(n) / 4;
    const int half = int(1.3f * R) + 2;
    MaskArray mask(-half, half, -half, half);
    mask.set_circular(0, 0, 0, 1.1f * R, 2);
    mask.set_circular(0, 0, 1.1f * R, 1.3f * R, 1);
    PoissonVq solver(lo, hi, mask);
    solver.iterations = 3;
    Array<float> curv(-half, half, -half, half);
    fill(curv, lo, n);
    solver.setCurvature(curv);
    for (auto _ : state) {
        solver.solve();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PoissonVqSameGrid)->Arg(65)->Arg(129)->Unit(benchmark::kMillisecond);

}  // namespace
