// svd_bench.cc -- the decomposition kernel on tall float matrices of 25 columns, the shape of the
// fitter's design (one row per pupil pixel): 2 000, 5 000, 20 000 and 200 000 rows (R about 25, 40,
// 80, 250).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "methods/svd.h"

namespace {

void BM_SvdcmpTall(benchmark::State& state)
{
    const int m = int(state.range(0)), n = 25;
    std::vector<float> store(size_t(m) * n), work(store.size()), vstore(size_t(n) * n);
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (float& x : store) x = u(gen);
    std::vector<float*> rows(size_t(m) + 1), vrows(size_t(n) + 1);
    for (int i = 1; i <= m; i++) rows[size_t(i)] = work.data() + size_t(i - 1) * n - 1;
    for (int i = 1; i <= n; i++) vrows[size_t(i)] = vstore.data() + size_t(i - 1) * n - 1;
    std::vector<float> w(size_t(n) + 1);
    for (auto _ : state) {
        state.PauseTiming();
        work = store;
        state.ResumeTiming();
        svdcmp_temp(rows.data(), m, n, w.data(), vrows.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * m);
}
BENCHMARK(BM_SvdcmpTall)->Arg(2000)->Arg(5000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
