// ArrayRead.cc -- batched fractional reads of a float array.
#include "arrays/ArrayRead.h"
#include "vectors/KelClones.h"

namespace {

const int batch = 64;

// The rule over one batch of gathered corners; cloned for AVX2, which changes the width of the
// vector operations but not one of them (no contraction into FMA: -ffp-contract=off).
KEL_AVX2_CLONES void fourPointBatch(
    int n, const float* __restrict a00, const float* __restrict a10, const float* __restrict a01,
    const float* __restrict a11, const float* __restrict fx, const float* __restrict fy, float* __restrict out)
{
    for (int s = 0; s < n; ++s) out[s] = fourPointFloat(a00[s], a10[s], a01[s], a11[s], fx[s], fy[s]);
}

// Where each read of a batch falls: its cell (ix, iy), the fractions (fx, fy) and a code, 0 far
// outside (no int holds the position, NaN included: corners zero, fx = fy = 0, as in get), 1 all
// four corners inside, 2 anywhere else.  A far position is replaced by 0 before its conversion,
// so every conversion is defined.  The loop vectorizes once the compiler may ignore floating-point
// traps (the flags of a NaN compare or conversion); no value here depends on that.
KEL_AVX2_CLONES KEL_NO_TRAPPING_MATH void locate(
    int n, const float* __restrict x, const float* __restrict y, int rLo, int rHi, int cLo, int cHi,
    int* __restrict ix, int* __restrict iy, float* __restrict fx, float* __restrict fy, int* __restrict code)
{
    for (int s = 0; s < n; ++s) {
        const float xs = x[s], ys = y[s];
        // Bitwise tests, not branches, so the loop has none.
        const int near = int(xs > -2.0e9f) & int(xs < 2.0e9f) & int(ys > -2.0e9f) & int(ys < 2.0e9f);
        const float xn = near ? xs : 0.0f, yn = near ? ys : 0.0f;
        const int i = int(xn) - int(xn < 0.0f);
        const int j = int(yn) - int(yn < 0.0f);
        ix[s] = i;
        iy[s] = j;
        fx[s] = xn - float(i);
        fy[s] = yn - float(j);
        const int inside = int(i >= rLo) & int(i < rHi) & int(j >= cLo) & int(j < cHi);
        code[s] = near * (2 - inside);
    }
}

}   // namespace

void fourPointReads(const Array<float>& a, int n, const float* x, const float* y, float* out)
{
    float a00[batch], a10[batch], a01[batch], a11[batch], fx[batch], fy[batch];
    int ix[batch], iy[batch], code[batch];
    const float* const* r = a.arrayData();
    // Without a row table no corner exists: every read is an edge read, zero through get.
    const int rLo = a.rowLow(), rHi = r ? a.rowHigh() : a.rowLow() - 1, cLo = a.colLow(), cHi = a.colHigh();
    for (int s0 = 0; s0 < n; s0 += batch) {
        const int m = n - s0 < batch ? n - s0 : batch;
        locate(m, x + s0, y + s0, rLo, rHi, cLo, cHi, ix, iy, fx, fy, code);
        for (int t = 0; t < m; ++t) {
            const int i = ix[t], j = iy[t];
            if (code[t] == 1) {
                const float* r0 = r[i];
                const float* r1 = r[i + 1];
                a00[t] = r0[j];
                a10[t] = r1[j];
                a01[t] = r0[j + 1];
                a11[t] = r1[j + 1];
            } else if (code[t] == 0) {
                a00[t] = a10[t] = a01[t] = a11[t] = 0.0f;
            } else {
                a00[t] = a.get(i, j);
                a10[t] = a.get(i + 1, j);
                a01[t] = a.get(i, j + 1);
                a11[t] = a.get(i + 1, j + 1);
            }
        }
        fourPointBatch(m, a00, a10, a01, a11, fx, fy, out + s0);
    }
}
