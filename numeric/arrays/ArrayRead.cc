// ArrayRead.cc -- batched fractional reads of a float array.
#include "arrays/ArrayRead.h"

namespace {

const int batch = 64;

// The rule over one batch of gathered corners; cloned for AVX2, which changes the width of the
// vector operations but not one of them (no contraction into FMA: -ffp-contract=off).
__attribute__((target_clones("avx2", "default"))) void fourPointBatch(int n, const float* __restrict a00,
                                                                       const float* __restrict a10,
                                                                       const float* __restrict a01,
                                                                       const float* __restrict a11,
                                                                       const float* __restrict fx,
                                                                       const float* __restrict fy,
                                                                       float* __restrict out)
{
    for (int s = 0; s < n; ++s) out[s] = fourPointFloat(a00[s], a10[s], a01[s], a11[s], fx[s], fy[s]);
}

}   // namespace

void fourPointReads(const Array<float>& a, int n, const float* x, const float* y, float* out)
{
    float a00[batch], a10[batch], a01[batch], a11[batch], fx[batch], fy[batch];
    const float* const* r = a.arrayData();
    const int rLo = a.rowLow(), rHi = a.rowHigh(), cLo = a.colLow(), cHi = a.colHigh();
    for (int s0 = 0; s0 < n; s0 += batch) {
        const int m = n - s0 < batch ? n - s0 : batch;
        for (int t = 0; t < m; ++t) {
            const float xs = x[s0 + t], ys = y[s0 + t];
            if (!(xs > -2.0e9f && xs < 2.0e9f && ys > -2.0e9f && ys < 2.0e9f)) {
                // Far outside, NaN included: four zero corners at fx = fy = 0, as in get.
                a00[t] = a10[t] = a01[t] = a11[t] = fx[t] = fy[t] = 0.0f;
                continue;
            }
            const int ix = int(xs) - (xs < 0.0f ? 1 : 0);
            const int iy = int(ys) - (ys < 0.0f ? 1 : 0);
            if (r && ix >= rLo && ix < rHi && iy >= cLo && iy < cHi) {
                const float* r0 = r[ix];
                const float* r1 = r[ix + 1];
                a00[t] = r0[iy];
                a10[t] = r1[iy];
                a01[t] = r0[iy + 1];
                a11[t] = r1[iy + 1];
            } else {
                a00[t] = a.get(ix, iy);
                a10[t] = a.get(ix + 1, iy);
                a01[t] = a.get(ix, iy + 1);
                a11[t] = a.get(ix + 1, iy + 1);
            }
            fx[t] = xs - float(ix);
            fy[t] = ys - float(iy);
        }
        fourPointBatch(m, a00, a10, a01, a11, fx, fy, out + s0);
    }
}
