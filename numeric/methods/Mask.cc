// Mask.cc -- MaskArray: region codes, masked zeroing, sums, extraction and neighbour filling.
#include "methods/Mask.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <new>

namespace {

const double kTwoPi = 6.283185307179586;
const double kPi = 3.141592653589793;

// Truncation toward zero that stays defined for values an int cannot hold.
int truncInt(double v)
{
    // Only a value that is not a number fails v == v; it truncates to 0.
    if (!(v == v)) return 0;
    // Values beyond int's range clamp to its ends, where int(v) would be undefined.
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return int(v);
}

short codeOf(unsigned char v) { return v; }
// A char holds at most 127, so only the negative side needs clamping.
short codeOf(char v) { return v < 0 ? 0 : v; }
short codeOf(short v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
short codeOf(int v) { return short(v < 0 ? 0 : v > 255 ? 255 : v); }
short codeOf(float v)
{
    // Not a number fails the comparison and joins the negatives at 0. Other values truncate, so
    // 3.9 gives code 3.
    if (!(v >= 0.0f)) return 0;   // negative or not a number
    return v <= 255.0f ? short(v) : 255;
}

template <class S>
void convertInto(MaskArray& m, const Array<S>& a)
{
    // Equal four bounds and row tables on both sides are required; anything else leaves the mask
    // untouched without a report.
    if (!m.similar(a) || !m.hasRowTable() || !a.hasRowTable()) return;
    short* d = m.vectorData() + m.lbound();
    const S* s = a.vectorData() + a.lbound();
    const long n = long(m.ubound()) - m.lbound() + 1;
    // Storage order is used, so element k of the source codes element k of the mask.
    for (long k = 0; k < n; ++k) d[k] = codeOf(s[k]);
}

template <class T>
void applyCodes(const MaskArray& m, Array<T>& a, short v, bool blocksPair)
{
    const T zero = kelZero<T>();
    // Congruent blocks pair flat by storage position, so no row table or index range is consulted.
    if (blocksPair) {
        const short* c = m.vectorData() + m.lbound();
        T* p = a.vectorData() + a.lbound();
        const long n = long(m.ubound()) - m.lbound() + 1;
        for (long k = 0; k < n; ++k)
            if (c[k] != v) p[k] = zero;
        return;
    }
    if (!a.hasRowTable()) return;
    // Positions are a's own; outside the mask the code is 0.
    T** pa = a.arrayData();
    const short* const* pm = m.arrayData();
    const bool any = m.hasRowTable();
    // mLo..mHi is the column overlap, the only columns where a mask code can be read for a's rows.
    const int mLo = std::max(a.colLow(), m.colLow()), mHi = std::min(a.colHigh(), m.colHigh());
    // Per row: the columns outside the mask (code 0), then those inside it.
    for (int i = a.rowLow(); i <= a.rowHigh(); ++i) {
        T* row = pa[i];
        const bool inRows = any && m.rowLow() <= i && i <= m.rowHigh();
        // For a row the mask lacks, inLo is past a's last column, so the first loop below covers
        // the whole row and the second is empty.
        const int inLo = inRows ? mLo : a.colHigh() + 1, inHi = inRows ? mHi : a.colHigh();
        // Code 0 is the value outside the mask, so v 0 keeps those positions and any other v
        // zeroes them.
        if (v != 0) {
            for (int j = a.colLow(); j <= a.colHigh() && j < inLo; ++j) row[j] = zero;
            for (int j = std::max(inHi + 1, a.colLow()); j <= a.colHigh(); ++j) row[j] = zero;
        }
        if (!inRows) continue;
        const short* code = pm[i];
        // Within the overlap each element is compared with its own code.
        for (int j = mLo; j <= mHi; ++j)
            if (code[j] != v) row[j] = zero;
    }
}

// One neighbour-averaging pass over the mask's positions.  get/put read and write a (0 and
// skipped outside it); code reads the mask.
template <class Get, class Put, class Code>
void interpolatePass(int rLo, int rHi, int cLo, int cHi, Get get, Put put, Code code)
{
    const double third = 0.3333333333333333;
    // Passes update a in place, so an element computed later in the same pass already sees the new
    // values of earlier neighbours.
    for (int r = rLo + 1; r <= rHi - 1; ++r)
        for (int c = cLo + 1; c <= cHi - 1; ++c)
            if (code(r, c)) put(r, c, float(0.25 * double(get(r - 1, c) + get(r + 1, c) + get(r, c - 1) + get(r, c + 1))));
    // The side columns lack one horizontal neighbour and average the three that remain.
    for (int r = rLo + 1; r <= rHi - 1; ++r) {
        if (code(r, cLo)) put(r, cLo, float(double(get(r - 1, cLo) + get(r + 1, cLo) + get(r, cLo + 1)) * third));
        if (code(r, cHi)) put(r, cHi, float(double(get(r - 1, cHi) + get(r + 1, cHi) + get(r, cHi - 1)) * third));
    }
    for (int c = cLo + 1; c <= cHi - 1; ++c) {
        if (code(rLo, c)) put(rLo, c, float(double(get(rLo, c - 1) + get(rLo, c + 1) + get(rLo + 1, c)) * third));
        if (code(rHi, c)) put(rHi, c, float(double(get(rHi, c - 1) + get(rHi, c + 1) + get(rHi - 1, c)) * third));
    }
    // The corners average their two neighbours.
    if (code(rLo, cLo)) put(rLo, cLo, float(double(get(rLo + 1, cLo) + get(rLo, cLo + 1)) * 0.5));
    if (code(rHi, cLo)) put(rHi, cLo, float(double(get(rHi - 1, cLo) + get(rHi, cLo + 1)) * 0.5));
    if (code(rLo, cHi)) put(rLo, cHi, float(double(get(rLo + 1, cHi) + get(rLo, cHi - 1)) * 0.5));
    if (code(rHi, cHi)) put(rHi, cHi, float(double(get(rHi - 1, cHi) + get(rHi, cHi - 1)) * 0.5));
}

}   // namespace

MaskArray::MaskArray(int rLo, int rHi, int cLo, int cHi) : Array<short>(rLo, rHi, cLo, cHi) {}

MaskArray::MaskArray(const char* file, unsigned header, int rLo, int rHi, int cLo, int cHi)
    : Array<short>(file, header, rLo, rHi, cLo, cHi)
{
}

MaskArray::~MaskArray() {}

MaskArray& MaskArray::operator=(const Array<unsigned char>& a) { convertInto(*this, a); return *this; }
MaskArray& MaskArray::operator=(const Array<char>& a) { convertInto(*this, a); return *this; }
MaskArray& MaskArray::operator=(const Array<short>& a) { convertInto(*this, a); return *this; }
MaskArray& MaskArray::operator=(const Array<int>& a) { convertInto(*this, a); return *this; }
MaskArray& MaskArray::operator=(const Array<float>& a) { convertInto(*this, a); return *this; }

MaskArray& MaskArray::operator=(const MaskArray& m)
{
    // Masks of different bounds leave this one unchanged.
    if (congruent(m)) Array<short>::operator=(m);
    return *this;
}

MaskArray& MaskArray::operator=(short v)
{
    Array<short>::operator=(v);
    return *this;
}

int MaskArray::area(short v) const
{
    // A mask without a row table has no elements and counts 0 for every code.
    if (!rows) return 0;
    const short* c = typedData + from;
    const long n = long(to) - from + 1;
    int count = 0;
    for (long k = 0; k < n; ++k)
        if (c[k] == v) ++count;
    return count;
}

MaskArray& MaskArray::set_oblong(float x, float y, float w, float h, short v)
{
    if (err || !rows) return *this;
    // A start beyond the last row or column codes nothing, as does a mask in error.
    if (x > rowHi || y > colHi) return *this;
    // A start below the lower bound clamps to it. For x 2.7 and w 3, rows 2..5 are coded, since
    // 5.7 truncates to 5.
    int r0 = x < rowLo ? rowLo : truncInt(x);
    int c0 = y < colLo ? colLo : truncInt(y);
    const float xe = x + w, ye = y + h;
    int r1 = xe > rowHi ? rowHi : truncInt(xe);
    int c1 = ye > colHi ? colHi : truncInt(ye);
    // Only a coordinate that is not a number could leave the mask here.
    r0 = std::max(r0, int(rowLo));
    c0 = std::max(c0, int(colLo));
    r1 = std::min(r1, int(rowHi));
    c1 = std::min(c1, int(colHi));
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) rows[r][c] = v;
    return *this;
}

MaskArray& MaskArray::set_circular(float xr, float xc, float rIn, float rOut, short v)
{
    if (!rows) return *this;
    const float in2 = rIn * rIn, out2 = rOut * rOut;
    for (int r = rowLo; r <= rowHi; ++r) {
        const float dr = float(r) - xr;
        short* row = rows[r];
        for (int c = colLo; c <= colHi; ++c) {
            const float dc = float(c) - xc;
            const float d2 = dr * dr + dc * dc;
            // The inner radius is included and the outer excluded, so rIn 0 with rOut 1 codes only
            // the element at the centre.
            if (in2 <= d2 && d2 < out2) row[c] = v;
        }
    }
    return *this;
}

MaskArray& MaskArray::set_annular_segment(float xr, float xc, float rIn, float rOut, float a0, float a1, short v)
{
    if (!rows) return *this;
    // One turn either way brings a0 into [0, 2 pi). For a0 -0.5 and a1 0.5 this gives 5.78 and
    // 6.78, a segment that wraps.
    if (a0 >= kTwoPi) {
        a0 = float(a0 - kTwoPi);
        a1 = float(a1 - kTwoPi);
    }
    if (a0 < 0.0f) {
        a0 = float(a0 + kTwoPi);
        a1 = float(a1 + kTwoPi);
    }
    const float in2 = rIn * rIn, out2 = rOut * rOut;
    const bool wraps = a1 > kTwoPi;
    for (int r = rowLo; r <= rowHi; ++r) {
        const float dr = float(r) - xr;
        short* row = rows[r];
        for (int c = colLo; c <= colHi; ++c) {
            const float dc = float(c) - xc;
            const float d2 = dr * dr + dc * dc;
            if (!(in2 <= d2 && d2 < out2)) continue;
            // Adding pi moves atan2's range to [0, 2 pi].
            const double theta = dr == 0.0f && dc == 0.0f ? 0.0 : std::atan2(double(dc), double(dr)) + kPi;
            // The wrap case catches angles past 0. Continuing the example, theta 0.3 gives 6.58,
            // which is below 6.78, so it is coded.
            if ((a0 <= theta && theta < a1) || (wraps && theta < a0 && theta + kTwoPi < a1)) row[c] = v;
        }
    }
    return *this;
}

int MaskArray::write(const char* name) const
{
    if (err) return err;
    char file[1024];
    // The name carries the extents: name "m" with 10 rows and 20 columns gives "m_m_10_20.d".
    const int n = std::snprintf(file, sizeof file, "%s_m_%d_%d.d", name, rowHi - rowLo + 1, colHi - colLo + 1);
    if (n < 0 || n >= int(sizeof file)) return 1;   // a cut name would write the wrong file
    return VecBase::write(file);
}

Array<float>& MaskArray::apply(Array<float>& a, short v) const
{
    // Congruence as vectors chooses the flat storage-order path over the per-position path.
    applyCodes(*this, a, v, VecBase::congruent(a));
    return a;
}

Array<Cmplx<float>>& MaskArray::apply(Array<Cmplx<float>>& a, short v) const
{
    applyCodes(*this, a, v, VecBase::congruent(a));
    return a;
}

MaskArray& MaskArray::apply(MaskArray& m, short v) const
{
    // Here congruence compares the two masks' bounds, not their vector blocks.
    applyCodes(*this, m, v, congruent(static_cast<const Array<short>&>(m)) != 0);
    return m;
}

Vector<float>* MaskArray::extract_to_vector(Array<float>& a, short v) const
{
    // The elements are counted first so that the vector is sized exactly: n entries, 1..n.
    const int n = area(v);
    if (n < 1) return nullptr;
    Vector<float>* out = new (std::nothrow) Vector<float>(1, n);
    if (!out) return nullptr;
    float* p = out->vectorData();
    if (!p) return out;   // its storage failed: the vector reports its own error
    int k = 1;
    for (int r = rowLo; r <= rowHi; ++r) {
        const short* row = rows[r];
        for (int c = colLo; c <= colHi; ++c)
            if (row[c] == v) p[k++] = a.get(r, c);
    }
    return out;
}

namespace {

// term(element) summed in float over the elements of code v, flat over the congruent blocks.
template <class Term>
float maskedSum(const short* c, const float* p, long n, short v, Term term)
{
    float s = 0.0f;
    for (long k = 0; k < n; ++k)
        if (c[k] == v) s += term(p[k]);
    return s;
}

}   // namespace

float MaskArray::sum(const Array<float>& a, short v) const
{
    // kelExit stops the process, so the flat pairing below always runs on congruent blocks.
    if (!VecBase::congruent(a)) kelExit("MaskArray::sum arrays must have smae size\n");
    return maskedSum(typedData + from, a.vectorData() + a.lbound(), long(to) - from + 1, v,
                     [](float x) { return x; });
}

float MaskArray::sumsq(const Array<float>& a, short v) const
{
    if (!VecBase::congruent(a)) kelExit("MaskArray::sum arrays must have smae size\n");
    return maskedSum(typedData + from, a.vectorData() + a.lbound(), long(to) - from + 1, v,
                     [](float x) { return x * x; });
}

Vector<float>& MaskArray::sum_to_vector(Vector<float>& out, const Array<float>& a) const
{
    if (!VecBase::congruent(a)) kelExit("MaskArray::sum_to_vec arrays must have smae size\n");
    float* po = out.vectorData();
    if (!po) return out;
    const short* c = typedData + from;
    const float* p = a.vectorData() + a.lbound();
    const long n = long(to) - from + 1;
    for (long k = 0; k < n; ++k)
        if (out.bounds_check(c[k])) po[c[k]] += p[k];
    return out;
}

Array<float>& MaskArray::interpolate(Array<float>& a, int niter) const
{
    // Both an error state in a and one in the mask end the process.
    if (err || a.state() != 0) kelExit("MaskArray::apply arrays must have smae size\n");
    if (!rows || !a.hasRowTable()) return a;
    const short* const* m = rows;
    auto code = [m](int r, int c) { return m[r][c] != 0; };
    // With two rows and columns or more every neighbour is a mask position: when a covers the
    // mask, read and write it directly.
    const bool direct = rowHi > rowLo && colHi > colLo && a.rowLow() <= rowLo && rowHi <= a.rowHigh() &&
                        a.colLow() <= colLo && colHi <= a.colHigh();
    float** pa = a.arrayData();
    // The comparison <= makes niter + 1 passes; a negative niter makes none.
    for (int pass = 0; pass <= niter; ++pass) {
        if (direct)
            interpolatePass(
                rowLo, rowHi, colLo, colHi, [pa](int r, int c) { return pa[r][c]; },
                [pa](int r, int c, float x) { pa[r][c] = x; }, code);
        else
            interpolatePass(
                rowLo, rowHi, colLo, colHi, [&a](int r, int c) { return a.get(r, c); },
                [&a](int r, int c, float x) { a.set(r, c, x); }, code);
    }
    return a;
}

Array<float>& assign(Array<float>& d, const MaskArray& s, int whole)
{
    // The cast selects the Array<short> overload; passing s unchanged would call this same
    // function again.
    return assign(d, static_cast<const Array<short>&>(s), whole);
}

Array<short>& assign(Array<short>& d, const MaskArray& s, int whole)
{
    return assign(d, static_cast<const Array<short>&>(s), whole);
}

Array<Cmplx<float>>& assign(Array<Cmplx<float>>& d, const MaskArray& s, CmplxPart part, int whole)
{
    return assign(d, static_cast<const Array<short>&>(s), part, whole);
}
