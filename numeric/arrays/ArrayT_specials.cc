// ArrayT_specials.cc -- the members of Array<T> that exist for float and Cmplx<float> only: the
// two-dimensional transforms of square arrays, built from the four libfft operations (symbols of
// the host process).  Rows are transformed where they lie; columns go through one scratch vector
// per call, pair columns a block at a time.
#include "arrays/ArrayT.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "fft/fft.h"

namespace {

[[noreturn]] void refuse(const char* msg)
{
    std::cout << msg;
    std::cout.flush();
    std::exit(-1);
}

const char* const floatRefusal = "Sorry Can only FT square arrays\n";
const char* const complexRefusal = "FFT only implemented for square arrays!\n";

// Column j of the N x N block (row length N) into s[0..N-1] and back.
inline void gatherColumn(const float* a, int n, int j, float* s)
{
    for (int m = 0; m < n; ++m) s[m] = a[long(m) * n + j];
}

inline void scatterColumn(float* a, int n, int j, const float* s)
{
    for (int m = 0; m < n; ++m) a[long(m) * n + j] = s[m];
}

// Pair columns are transformed in blocks of this many: a block's gather and scatter use every
// float of the cache lines they touch, where one pair at a time would use 8 bytes of each.
const int pairBlock = 16;

// Column pairs k + 2b, k + 2b + 1 (b = 0..nb-1) as nb vectors of N complex values, one after the
// other (row m of pair b to s[2(bN + m)], s[2(bN + m) + 1]), and back.  A pair moves as one 8-byte
// word, its bits unchanged.
inline void movePair(float* to, const float* from) { std::memcpy(to, from, 2 * sizeof(float)); }

inline void gatherPairs(const float* a, int n, int k, int nb, float* s)
{
    const float* p = a + k;
    for (int m = 0; m < n; ++m, p += n)
        for (int b = 0; b < nb; ++b) movePair(s + 2 * (long(b) * n + m), p + 2 * b);
}

inline void scatterPairs(float* a, int n, int k, int nb, const float* s)
{
    float* p = a + k;
    for (int m = 0; m < n; ++m, p += n)
        for (int b = 0; b < nb; ++b) movePair(p + 2 * b, s + 2 * (long(b) * n + m));
}

Cmplx<float>* asComplex(float* s) { return reinterpret_cast<Cmplx<float>*>(s); }

// Every pair column 1..N-2 of the block through s, forward or inverse.
void pairColumns(float* a, int n, float* s, void (*transform)(Cmplx<float>*, int, int))
{
    const int pairs = (n - 1) / 2;
    for (int first = 0; first < pairs; first += pairBlock) {
        const int nb = std::min(pairBlock, pairs - first), k = 1 + 2 * first;
        gatherPairs(a, n, k, nb, s);
        transform(asComplex(s), n, nb);
        scatterPairs(a, n, k, nb, s);
    }
}

}   // namespace

template <>
void Array<float>::fft_forward()
{
    const int n = rowHi - rowLo + 1;
    if (colHi - colLo + 1 != n) refuse(floatRefusal);
    if (!rows) return;
    // Its constructor reports a failed allocation.
    Vector<float> scratch(0, 2 * pairBlock * n - 1);
    if (scratch.get_err()) return;
    float* s = scratch.vectorData();
    float* a = rows[rowLo] + colLo;        // the gap-free block, row length n

    r1dfft_many(a, n, n);
    pairColumns(a, n, s, fft_many);
    gatherColumn(a, n, 0, s);
    r1dfft(s, n);
    scatterColumn(a, n, 0, s);
    if (n % 2 == 0) {
        gatherColumn(a, n, n - 1, s);
        r1dfft(s, n);
        scatterColumn(a, n, n - 1, s);
    }
}

template <>
void Array<float>::fft_inverse()
{
    const int n = rowHi - rowLo + 1;
    if (colHi - colLo + 1 != n) refuse(floatRefusal);
    if (!rows) return;
    Vector<float> scratch(0, 2 * pairBlock * n - 1);
    if (scratch.get_err()) return;
    float* s = scratch.vectorData();
    float* a = rows[rowLo] + colLo;

    if (n % 2 == 0) {
        gatherColumn(a, n, n - 1, s);
        ri1dfft(s, n);
        scatterColumn(a, n, n - 1, s);
    }
    gatherColumn(a, n, 0, s);
    ri1dfft(s, n);
    scatterColumn(a, n, 0, s);
    pairColumns(a, n, s, ifft_many);
    ri1dfft_many(a, n, n);
}

namespace {

// Every column of the N x N complex block through the scratch s, forward or inverse.
void complexColumns(Cmplx<float>* a, int n, Cmplx<float>* s, void (*transform)(Cmplx<float>*, int))
{
    for (int j = 0; j < n; ++j) {
        const Cmplx<float>* p = a + j;
        for (int m = 0; m < n; ++m, p += n) s[m] = *p;
        transform(s, n);
        Cmplx<float>* q = a + j;
        for (int m = 0; m < n; ++m, q += n) *q = s[m];
    }
}

}   // namespace

template <>
void Array<Cmplx<float>>::fft_forward()
{
    const int n = rowHi - rowLo + 1;
    if (colHi - colLo + 1 != n) refuse(complexRefusal);
    if (!rows) return;
    Vector<Cmplx<float>> scratch(0, n - 1);
    if (scratch.get_err()) return;
    Cmplx<float>* a = rows[rowLo] + colLo;
    for (int i = 0; i < n; ++i) fft(a + long(i) * n, n);
    complexColumns(a, n, scratch.vectorData(), fft);
}

template <>
void Array<Cmplx<float>>::fft_inverse()
{
    const int n = rowHi - rowLo + 1;
    if (colHi - colLo + 1 != n) refuse(complexRefusal);
    if (!rows) return;
    Vector<Cmplx<float>> scratch(0, n - 1);
    if (scratch.get_err()) return;
    Cmplx<float>* a = rows[rowLo] + colLo;
    complexColumns(a, n, scratch.vectorData(), ifft);
    for (int i = 0; i < n; ++i) ifft(a + long(i) * n, n);
}
