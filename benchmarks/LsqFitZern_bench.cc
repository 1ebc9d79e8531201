// LsqFitZern_bench.cc -- the sensor's fitter: construction (design matrix and its decomposition)
// and one fit, over the full pupil disc (annulus 0..R) with 25 terms.
#include <benchmark/benchmark.h>

#include "arrays/ArrayT.h"
#include "methods/LsqFitZern.h"
#include "methods/Zernike.h"
#include "vectors/VectorT.h"

namespace {

void BM_LsqFitZernConstruct(benchmark::State& state)
{
    const float R = float(state.range(0));
    Zernike basis(25);
    for (auto _ : state) {
        LsqFitZern fit(&basis, 0.0f, R, 25);
        benchmark::DoNotOptimize(fit.status);
    }
}
BENCHMARK(BM_LsqFitZernConstruct)->Arg(50)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_LsqFitZernGetFit(benchmark::State& state)
{
    const int R = int(state.range(0));
    Zernike basis(25);
    LsqFitZern fit(&basis, 0.0f, float(R), 25);
    Array<float> wave(-R - 2, R + 2, -R - 2, R + 2);
    Vector<float> wt(1, 25), out(1, 25);
    for (int j = 1; j <= 25; j++) wt[j] = 0.01f * j;
    basis.add(wave, 0, 0, 0.0f, float(R), wt, 1, 25);
    for (auto _ : state) {
        benchmark::DoNotOptimize(fit.getFit(wave, 0, 0, &out));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LsqFitZernGetFit)->Arg(50)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
