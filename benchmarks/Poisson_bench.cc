// Poisson_bench.cc -- the curvature solver and the 2-D transform it rests on, at the sensor's
// grid sides 250 (R = 50) and 320 (R = 64): one Array<float> forward + inverse transform pair,
// FFTW's own 2-D real transform pair of the same size for comparison (planned once, outside the
// loop, out of place so the input never changes), and one PoissonVq::solve with the sensor's 3
// passes on the sensor's mask.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fftw3.h>

#include "arrays/ArrayT.h"
#include "methods/Mask.h"
#include "methods/PoissonCurv.h"

namespace {

float sample(int i, int j) { return float(std::sin(0.07 * i + 0.13 * j) + 0.3 * std::cos(0.011 * i * j)); }

void BM_ArrayFftPair(benchmark::State& state)
{
    const int n = int(state.range(0)), lo = -(n / 2), hi = lo + n - 1;
    Array<float> a(lo, hi, lo, hi);
    for (int i = lo; i <= hi; ++i)
        for (int j = lo; j <= hi; ++j) a.set(i, j, sample(i, j));
    a.fft_forward();   // plans made outside the timing
    a.fft_inverse();
    for (auto _ : state) {
        a.fft_forward();
        a.fft_inverse();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ArrayFftPair)->Arg(250)->Arg(320)->Unit(benchmark::kMicrosecond);

void BM_FftwR2cC2rPair(benchmark::State& state)
{
    const int n = int(state.range(0));
    float* in = fftwf_alloc_real(size_t(n) * n);
    float* back = fftwf_alloc_real(size_t(n) * n);
    fftwf_complex* spectrum = fftwf_alloc_complex(size_t(n) * (n / 2 + 1));
    fftwf_plan fwd = fftwf_plan_dft_r2c_2d(n, n, in, spectrum, FFTW_MEASURE);
    fftwf_plan inv = fftwf_plan_dft_c2r_2d(n, n, spectrum, back, FFTW_MEASURE);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) in[size_t(i) * n + j] = sample(i, j);
    for (auto _ : state) {
        fftwf_execute(fwd);
        fftwf_execute(inv);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(fwd);
    fftwf_destroy_plan(inv);
    fftwf_free(in);
    fftwf_free(back);
    fftwf_free(spectrum);
}
BENCHMARK(BM_FftwR2cC2rPair)->Arg(250)->Arg(320)->Unit(benchmark::kMicrosecond);

// The sensor's geometry for pupil radius R: grid -side/2.., signal disc (code 2) to 1.1 R, outer
// ring (code 1) to 1.3 R, on a mask -half..half, half = int(1.3 R) + 2.
void BM_PoissonVqSolve(benchmark::State& state)
{
    const int R = int(state.range(0));
    const int side = R == 50 ? 250 : 320, lo = -(side / 2), hi = lo + side - 1;
    const int half = int(1.3f * float(R)) + 2;
    MaskArray mask(-half, half, -half, half);
    mask.set_circular(0, 0, 0, 1.1f * float(R), 2);
    mask.set_circular(0, 0, 1.1f * float(R), 1.3f * float(R), 1);
    PoissonVq solver(lo, hi, mask);
    solver.iterations = 3;
    Array<float> curv(-half, half, -half, half);
    for (int i = -half; i <= half; ++i)
        for (int j = -half; j <= half; ++j) curv.set(i, j, 0.01f * sample(i, j));
    solver.setCurvature(curv);
    solver.solve();
    for (auto _ : state) {
        solver.solve();
        benchmark::ClobberMemory();
    }
    state.counters["side"] = side;
}
BENCHMARK(BM_PoissonVqSolve)->Arg(50)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
