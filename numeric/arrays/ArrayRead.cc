// ArrayRead.cc -- batched fractional reads of a float array.
#include "arrays/ArrayRead.h"

#include <cstring>
#include "vectors/KelClones.h"

namespace {

const int batch = 64;

// The rule over one batch of gathered corners, each read's pair of row neighbours side by side:
// top[2s], top[2s + 1] = a00, a01 and bottom[2s], bottom[2s + 1] = a10, a11.  Cloned for AVX2,
// which changes the width of the vector operations but not one of them (no contraction into
// FMA: -ffp-contract=off).
KEL_AVX2_CLONES void fourPointBatch(
    int n, const float* __restrict top, const float* __restrict bottom, const float* __restrict fx,
    const float* __restrict fy, float* __restrict out)
{
    for (int s = 0; s < n; ++s)
        out[s] = fourPointFloat(top[2 * s], bottom[2 * s], top[2 * s + 1], bottom[2 * s + 1], fx[s], fy[s]);
}

// Where each read of a batch falls: its cell (ix, iy), the fractions (fx, fy) and a code, 0 far
// outside (no int holds the position, NaN included: corners zero, fx = fy = 0, as in get), 1 all
// four corners inside, 2 anywhere else.  A far position is replaced by 0 before its conversion,
// so every conversion is defined.  Returns how many have code 1.  The loop vectorizes once the
// compiler may ignore floating-point traps (the flags of a NaN compare or conversion); no value
// here depends on that.
KEL_AVX2_CLONES KEL_NO_TRAPPING_MATH int locate(
    int n, const float* __restrict x, const float* __restrict y, int rLo, int rHi, int cLo, int cHi,
    int* __restrict ix, int* __restrict iy, float* __restrict fx, float* __restrict fy, int* __restrict code)
{
    int inner = 0;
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
        inner += near & inside;
    }
    return inner;
}

// The corners of one batch's m reads of a, located by locate against a's bounds, into the pairs
// of fourPointBatch: inside, each pair of row neighbours in one load.  When all m are inside
// (inner == m, the common case) the codes need no look.
void gatherCorners(const Array<float>& a, int m, int inner, const int* ix, const int* iy, const int* code,
                   float* top, float* bottom)
{
    const float* const* r = a.arrayData();
    if (inner == m) {
        for (int t = 0; t < m; ++t) {
            std::memcpy(top + 2 * t, r[ix[t]] + iy[t], 2 * sizeof(float));
            std::memcpy(bottom + 2 * t, r[ix[t] + 1] + iy[t], 2 * sizeof(float));
        }
        return;
    }
    for (int t = 0; t < m; ++t) {
        const int i = ix[t], j = iy[t];
        if (code[t] == 1) {
            std::memcpy(top + 2 * t, r[i] + j, 2 * sizeof(float));
            std::memcpy(bottom + 2 * t, r[i + 1] + j, 2 * sizeof(float));
        } else if (code[t] == 0) {
            top[2 * t] = top[2 * t + 1] = bottom[2 * t] = bottom[2 * t + 1] = 0.0f;
        } else {
            top[2 * t] = a.get(i, j);
            top[2 * t + 1] = a.get(i, j + 1);
            bottom[2 * t] = a.get(i + 1, j);
            bottom[2 * t + 1] = a.get(i + 1, j + 1);
        }
    }
}

// The bounds locate tests against: without a row table no corner exists, so every read is an
// edge read, zero through get.
struct ReadBounds {
    int rLo, rHi, cLo, cHi;
    explicit ReadBounds(const Array<float>& a)
        : rLo(a.rowLow()), rHi(a.arrayData() ? a.rowHigh() : a.rowLow() - 1), cLo(a.colLow()), cHi(a.colHigh())
    {
    }
    bool operator==(const ReadBounds& o) const { return rLo == o.rLo && rHi == o.rHi && cLo == o.cLo && cHi == o.cHi; }
};

}   // namespace

void fourPointReads(const Array<float>& a, int n, const float* x, const float* y, float* out)
{
    const Array<float>* one = &a;
    fourPointReads(1, &one, n, x, y, &out);
}

void fourPointReads(int na, const Array<float>* const* a, int n, const float* x, const float* y, float* const* out)
{
    float top[2 * batch], bottom[2 * batch], fx[batch], fy[batch];
    int ix[batch], iy[batch], code[batch];
    for (int s0 = 0; s0 < n; s0 += batch) {
        const int m = n - s0 < batch ? n - s0 : batch;
        int inner = 0;
        for (int k = 0; k < na; ++k) {
            const ReadBounds b(*a[k]);
            if (k == 0 || !(b == ReadBounds(*a[k - 1])))
                inner = locate(m, x + s0, y + s0, b.rLo, b.rHi, b.cLo, b.cHi, ix, iy, fx, fy, code);
            gatherCorners(*a[k], m, inner, ix, iy, code, top, bottom);
            fourPointBatch(m, top, bottom, fx, fy, out[k] + s0);
        }
    }
}
