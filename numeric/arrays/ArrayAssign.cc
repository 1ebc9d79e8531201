// ArrayAssign.cc -- conversions between arrays: element types, block copies, complex parts and
// resampling.
#include "arrays/ArrayAssign.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <type_traits>

namespace {

template <class D, class S> D convert(const S& v)
{
    // Only floating sources going into short use kelFromDouble. Every other pair is a plain
    // conversion.
    if constexpr (std::is_same<D, short>::value && std::is_floating_point<S>::value)
        return kelFromDouble<short>(double(v));   // truncated, then the low 16 bits
    else
        return D(v);
}

// Calls put(i, j, value) for every (i, j) of rows r0..r1, columns c0..c1 in row-major order,
// value being s(i, j) where s has that element and zero elsewhere.
template <class S, class Put>
void walkSource(const Array<S>& s, int r0, int r1, int c0, int c1, Put put)
{
    // Positions outside s's rows or columns receive zero. With s's columns at 1..3 and c0..c1 =
    // 0..4, column 0 and column 4 get zero and columns 1..3 are copied.
    const S zero = kelZero<S>();
    S* const* ps = s.arrayData();
    const bool any = s.hasRowTable();
    const int sLo = std::max(c0, s.colLow()), sHi = std::min(c1, s.colHigh());
    for (int i = r0; i <= r1; ++i) {
        // When s has no row table, or row i lies outside it, row is null and the whole row is
        // filled with zero by the last loop.
        const S* row = any && s.rowLow() <= i && i <= s.rowHigh() ? ps[i] : nullptr;
        int j = c0;
        if (row) {
            for (; j <= c1 && j < sLo; ++j) put(i, j, zero);
            for (; j <= sHi; ++j) put(i, j, row[j]);
        }
        for (; j <= c1; ++j) put(i, j, zero);
    }
}

// The range written: d's bounds when whole is set, else the common rectangle of s and d.
// Returns false when there is nothing to do (d has no elements, or the rectangle is empty, in
// which case intersection() has printed its line).
template <class D, class S>
bool range(const Array<D>& d, const Array<S>& s, int whole, int& r0, int& r1, int& c0, int& c1, bool& empty)
{
    empty = false;
    // A destination with no row table gets nothing written.
    if (!d.hasRowTable()) return false;
    if (whole) {
        r0 = d.rowLow();
        r1 = d.rowHigh();
        c0 = d.colLow();
        c1 = d.colHigh();
        return true;
    }
    if (!s.hasRowTable()) return false;
    // A nonzero result from intersection means the rectangles do not meet.
    if (intersection(s, d, &r0, &r1, &c0, &c1)) {
        empty = true;
        return false;
    }
    return true;
}

template <class D, class S>
Array<D>& convertArray(Array<D>& d, const Array<S>& s, int whole)
{
    int r0, r1, c0, c1;
    bool empty;
    if (!range(d, s, whole, r0, r1, c0, c1, empty)) {
        // convertArray adds this line of its own, while setPart and the complex-to-float assign
        // return without a word.
        if (empty) std::cout << "Array Assign: No intersection\n";
        return d;
    }
    D** pd = d.arrayData();
    // With whole set, d's entire extent is written, and positions that s lacks become zero.
    walkSource(s, r0, r1, c0, c1, [pd](int i, int j, const S& v) { pd[i][j] = convert<D>(v); });
    return d;
}

[[noreturn]] void badPart(const char* what, int part)
{
    char msg[128];
    // snprintf cuts the message to fit the 128-byte buffer.
    std::snprintf(msg, sizeof msg, "%s%d\n", what, part);
    kelAbort(msg);
}

template <class S>
Array<Cmplx<float>>& setPart(Array<Cmplx<float>>& d, const Array<S>& s, CmplxPart part, int whole)
{
    int r0, r1, c0, c1;
    bool empty;
    if (!range(d, s, whole, r0, r1, c0, c1, empty)) return d;
    // The part is checked only after range, so a bad part with nothing to write returns without
    // aborting.
    if (part < CmplxAmplitude || part > CmplxImag)
        badPart("Array<Cmplx<?> > assign:: unanble to handle complex part enum ", int(part));
    Cmplx<float>** pd = d.arrayData();
    walkSource(s, r0, r1, c0, c1, [pd, part](int i, int j, const S& v) {
        const float x = float(v);
        Cmplx<float>& z = pd[i][j];
        switch (part) {
        case CmplxAmplitude: {
            // The factor x over the current amplitude scales both parts, which keeps the phase and
            // makes the amplitude x.
            const float f = x / float(kelToDouble(z));   // a zero element has no phase: NaN parts
            z = Cmplx<float>{z.re * f, z.im * f};
            break;
        }
        case CmplxPhase: {
            const double m = kelToDouble(z);
            // The current amplitude m is kept and the angle is set to x radians.
            z = Cmplx<float>{float(m * std::cos(double(x))), float(m * std::sin(double(x)))};
            break;
        }
        // The real case sets the imaginary part to 0 instead of keeping it, and the imaginary case
        // likewise zeroes the real part.
        case CmplxReal: z = Cmplx<float>{x, 0.0f}; break;
        default: z = Cmplx<float>{0.0f, x}; break;
        }
    });
    return d;
}

}   // namespace

// This copies an nrows × ncols block from s at (sr, sc) to d at (dr, dc). Destination positions
// outside d are skipped, and counts of 0 or below write nothing.
template <class S>
static Array<float>& blockCopy(Array<float>& d, int dr, int dc, int nrows, int ncols, const Array<S>& s, int sr, int sc)
{
    if (!d.hasRowTable()) return d;
    float** pd = d.arrayData();
    for (int i = 0; i < nrows; ++i) {
        const int ti = dr + i;
        if (ti < d.rowLow() || ti > d.rowHigh()) continue;
        for (int j = 0; j < ncols; ++j) {
            const int tj = dc + j;
            if (tj < d.colLow() || tj > d.colHigh()) continue;
            pd[ti][tj] = float(s.get(sr + i, sc + j));
        }
    }
    return d;
}

Array<float>& assign(Array<float>& d, int dr, int dc, int nrows, int ncols, const Array<char>& s, int sr, int sc)
{
    return blockCopy(d, dr, dc, nrows, ncols, s, sr, sc);
}

Array<float>& assign(Array<float>& d, int dr, int dc, int nrows, int ncols, const Array<short>& s, int sr, int sc)
{
    return blockCopy(d, dr, dc, nrows, ncols, s, sr, sc);
}

Array<float>& assign(Array<float>& d, const Array<char>& s, int whole) { return convertArray(d, s, whole); }
Array<float>& assign(Array<float>& d, const Array<unsigned char>& s, int whole) { return convertArray(d, s, whole); }
Array<float>& assign(Array<float>& d, const Array<short>& s, int whole) { return convertArray(d, s, whole); }
Array<float>& assign(Array<float>& d, const Array<int>& s, int whole) { return convertArray(d, s, whole); }
Array<short>& assign(Array<short>& d, const Array<unsigned char>& s, int whole) { return convertArray(d, s, whole); }
Array<short>& assign(Array<short>& d, const Array<char>& s, int whole) { return convertArray(d, s, whole); }
// From float to short this goes through kelFromDouble via convert.
Array<short>& assign(Array<short>& d, const Array<float>& s, int whole) { return convertArray(d, s, whole); }
Array<short>& assign(Array<short>& d, const Array<short>& s, int whole) { return convertArray(d, s, whole); }

Array<float>& assign(Array<float>& d, const Array<Cmplx<float>>& s, CmplxPart part, int whole)
{
    int r0, r1, c0, c1;
    bool empty;
    if (!range(d, s, whole, r0, r1, c0, c1, empty)) return d;
    // Unlike setPart, this also accepts CmplxPower.
    if (part < CmplxAmplitude || part > CmplxPower)
        badPart("Array<?> assign:: unanble to handle complex part enum ", int(part));
    float** pd = d.arrayData();
    walkSource(s, r0, r1, c0, c1, [pd, part](int i, int j, const Cmplx<float>& z) {
        float v;
        switch (part) {
        case CmplxAmplitude: v = float(kelToDouble(z)); break;
        // atan2 gives radians in -π..π.
        case CmplxPhase: v = float(std::atan2(double(z.im), double(z.re))); break;
        case CmplxReal: v = z.re; break;
        case CmplxImag: v = z.im; break;
        // This is the power: z = (3, 4) gives 25.
        default: v = z.re * z.re + z.im * z.im; break;
        }
        pd[i][j] = v;
    });
    return d;
}

Array<Cmplx<float>>& assign(Array<Cmplx<float>>& d, const Array<short>& s, CmplxPart part, int whole)
{
    return setPart(d, s, part, whole);
}

Array<Cmplx<float>>& assign(Array<Cmplx<float>>& d, const Array<float>& s, CmplxPart part, int whole)
{
    return setPart(d, s, part, whole);
}

Array<float>& assign(Array<float>& d, int r0, int c0, int r1, int c1, const Array<float>& s, int sr0, int sc0,
                     int sr1, int sc1)
{
    // The sizes are computed in long long so that a span such as INT_MIN..INT_MAX does not
    // overflow.
    const long long R = (long long)r1 - r0 + 1, C = (long long)c1 - c0 + 1;
    const long long SR = (long long)sr1 - sr0 + 1, SC = (long long)sc1 - sc0 + 1;
    if (R <= 0 || C <= 0 || SR <= 0 || SC <= 0 || !d.hasRowTable()) return d;
    // Destination positions outside d are skipped: walk only the part of the rectangle in d.
    const int i0 = std::max(r0, d.rowLow()), i1 = std::min(r1, d.rowHigh());
    const int j0 = std::max(c0, d.colLow()), j1 = std::min(c1, d.colHigh());
    float** pd = d.arrayData();
    // When there are more destination rows than source rows, s.get is sampled at fractional
    // positions. With R = 4 and SR = 2, fr = 0.5 and the rows map to sr0, sr0 + 0.5, sr0 + 1 and
    // sr0 + 1.5. Columns use fc in either direction.
    if (R > SR) {
        const float fr = float(SR) / float(R), fc = float(SC) / float(C);
        for (int i = i0; i <= i1; ++i) {
            const float x = float(i - r0) * fr + float(sr0);
            for (int j = j0; j <= j1; ++j) pd[i][j] = s.get(x, float(j - c0) * fc + float(sc0));
        }
        return d;
    }
    // Shrinking needs whole ratios. SR = 6 with R = 3 gives br = 2, but SR = 7 with R = 3 writes
    // nothing.
    if (SR % R != 0 || SC % C != 0) return d;
    const int br = int(SR / R), bc = int(SC / C);
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) {
            const int si = sr0 + (i - r0) * br, sj = sc0 + (j - c0) * bc;
            // Each destination element gets the sum of its br × bc source elements, not their
            // mean, accumulated in double.
            double sum = 0.0;
            for (int a = 0; a < br; ++a)
                for (int b = 0; b < bc; ++b) sum += double(s.get(si + a, sj + b));
            pd[i][j] = float(sum);
        }
    return d;
}
