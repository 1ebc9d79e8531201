// ArrayT_specials.cc -- the members of Array<T> that exist for float and Cmplx<float> only: the
// two-dimensional transforms of square arrays, built from the four libfft operations (symbols of
// the host process).  Rows are transformed where they lie; columns go through one scratch vector
// per call.
#include "arrays/ArrayT.h"

#include <cstdlib>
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

// Columns j and j + 1 interleaved as N complex values (row m to s[2m], s[2m + 1]) and back.
inline void gatherPair(const float* a, int n, int j, float* s)
{
    const float* p = a + j;
    for (int m = 0; m < n; ++m, p += n) {
        s[2 * m] = p[0];
        s[2 * m + 1] = p[1];
    }
}

inline void scatterPair(float* a, int n, int j, const float* s)
{
    float* p = a + j;
    for (int m = 0; m < n; ++m, p += n) {
        p[0] = s[2 * m];
        p[1] = s[2 * m + 1];
    }
}

Cmplx<float>* asComplex(float* s) { return reinterpret_cast<Cmplx<float>*>(s); }

}   // namespace

template <>
void Array<float>::fft_forward()
{
    const int n = rowHi - rowLo + 1;
    if (colHi - colLo + 1 != n) refuse(floatRefusal);
    if (!rows) return;
    Vector<float> scratch(0, 2 * n - 1);   // its constructor reports a failed allocation
    if (scratch.get_err()) return;
    float* s = scratch.vectorData();
    float* a = rows[rowLo] + colLo;        // the gap-free block, row length n

    for (int i = 0; i < n; ++i) r1dfft(a + long(i) * n, n);
    for (int k = 1; k < n - 1; k += 2) {
        gatherPair(a, n, k, s);
        fft(asComplex(s), n);
        scatterPair(a, n, k, s);
    }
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
    Vector<float> scratch(0, 2 * n - 1);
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
    for (int k = 1; k < n - 1; k += 2) {
        gatherPair(a, n, k, s);
        ifft(asComplex(s), n);
        scatterPair(a, n, k, s);
    }
    for (int i = 0; i < n; ++i) ri1dfft(a + long(i) * n, n);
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
