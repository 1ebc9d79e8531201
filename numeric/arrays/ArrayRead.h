// ArrayRead.h -- the fractional read of Array<float>::get(x, y) as inline code, for loops that
// read an image many times per pixel (the sensor's mappings).  fourPointRead gives exactly what
// get(x, y) gives, bit for bit: where all four corners lie inside the array it reads them straight
// from the row table, with the operations of get; anywhere else (an edge, outside, a position no
// int can hold, an array without a row table) it calls get itself.  fourPointReads does n such
// reads in batches: corners gathered first, then the rule over the whole batch in a loop the
// compiler vectorizes (AVX2 where the processor has it), with the same operations per read.
#pragma once
#include "arrays/ArrayT.h"

// The smoothed four-point rule on float corners:
// 0.25 * [(a00 + a01)(1 - fx) + (a10 + a11) fx + (a01 + a11) fy + (a00 + a10)(1 - fy)], pair sums
// and the fx, fy products in single precision, the (1 - f) products and the total in double.
inline float fourPointFloat(float a00, float a10, float a01, float a11, float fx, float fy)
{
    const float s0 = a00 + a01, s1 = a10 + a11, s2 = a01 + a11, s3 = a00 + a10;
    double t = double(s0) * (1.0 - fx);
    t += double(s1 * fx);
    t += double(s2 * fy);
    t += double(s3) * (1.0 - fy);
    return float(0.25 * t);
}

inline float fourPointRead(const Array<float>& a, float x, float y)
{
    if (x > -2.0e9f && x < 2.0e9f && y > -2.0e9f && y < 2.0e9f) {
        const int ix = int(x) - (x < 0.0f ? 1 : 0);
        const int iy = int(y) - (y < 0.0f ? 1 : 0);
        const float* const* r = a.arrayData();
        if (r && ix >= a.rowLow() && ix < a.rowHigh() && iy >= a.colLow() && iy < a.colHigh()) {
            const float* r0 = r[ix];
            const float* r1 = r[ix + 1];
            return fourPointFloat(r0[iy], r1[iy], r0[iy + 1], r1[iy + 1], x - float(ix), y - float(iy));
        }
    }
    return a.get(x, y);
}

// out[s] = a.get(x[s], y[s]) for s = 0 .. n-1, bit for bit; out may not overlap x or y.
void fourPointReads(const Array<float>& a, int n, const float* x, const float* y, float* out);
// out[k][s] = a[k]->get(x[s], y[s]) for na arrays read at the same n positions, bit for bit; each
// run of arrays of equal bounds locates the positions once for all of them.  No out[k] may
// overlap x, y or another.
void fourPointReads(int na, const Array<float>* const* a, int n, const float* x, const float* y, float* const* out);
