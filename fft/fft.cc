// fft.cc -- libfft over FFTW3 single precision (fftwf).
//
// Each transform size has one cache entry holding its plans and two aligned buffers.  The plans
// are out-of-place between those buffers and are made with FFTW_ESTIMATE: a measured plan runs
// the array pair up to a third faster, but costs half a second of planning on the first solve
// at the sensor's sizes and may differ from run to run in the last bit of a result.  A call
// executes its plan on the caller's array through the new-array interface when that array has
// the alignment the plan was made for, and otherwise goes through the entry's buffer.  The
// forward transforms leave FFTW's layout in a buffer and reorder it into the caller's array; the
// inverses reorder (and scale by 1/n) into a buffer and transform back into the caller's array,
// so every call makes one pass of reordering and at most one extra copy.
#include "fft/fft.h"

#include <cstring>
#include <fftw3.h>

namespace {

enum Kind { Real, Complex };

struct PlanEntry {
    Kind kind;
    int n;
    unsigned long lastUse;
    fftwf_plan forward;   // made on first use of each direction
    fftwf_plan inverse;
    // Real:    time = n floats, freq = n/2 + 1 complex (FFTW's r2c output).
    // Complex: time and freq = n complex each.
    float* time;
    fftwf_complex* freq;
};

// Few sizes are in use at a time (a vector length, an array side); beyond this many, the least
// recently used entry is dropped and remade when needed again.
const int cacheSize = 16;
PlanEntry cache[cacheSize];
int cacheUsed = 0;
unsigned long useClock = 0;

void dropEntry(PlanEntry& e)
{
    if (e.forward) fftwf_destroy_plan(e.forward);
    if (e.inverse) fftwf_destroy_plan(e.inverse);
    fftwf_free(e.time);
    fftwf_free(e.freq);
    e = PlanEntry{};
}

// The entry for (kind, n) with its buffers, or null when they cannot be allocated.
PlanEntry* entryFor(Kind kind, int n)
{
    ++useClock;
    PlanEntry* oldest = cache;
    for (int i = 0; i < cacheUsed; ++i) {
        if (cache[i].kind == kind && cache[i].n == n) {
            cache[i].lastUse = useClock;
            return &cache[i];
        }
        if (cache[i].lastUse < oldest->lastUse) oldest = &cache[i];
    }
    PlanEntry* e;
    if (cacheUsed < cacheSize) {
        e = &cache[cacheUsed++];
    } else {
        e = oldest;
        dropEntry(*e);
    }
    e->kind = kind;
    e->n = n;
    e->lastUse = useClock;
    if (kind == Real) {
        e->time = fftwf_alloc_real(size_t(n));
        e->freq = fftwf_alloc_complex(size_t(n / 2 + 1));
    } else {
        e->time = reinterpret_cast<float*>(fftwf_alloc_complex(size_t(n)));
        e->freq = fftwf_alloc_complex(size_t(n));
    }
    if (!e->time || !e->freq) {
        dropEntry(*e);   // leaves an entry with n == 0, which no call matches
        return nullptr;
    }
    return e;
}

fftwf_complex* timeAsComplex(PlanEntry* e) { return reinterpret_cast<fftwf_complex*>(e->time); }

// The caller's array can stand in for a buffer the plans were made on.
bool aligned(void* a, void* buffer)
{
    return fftwf_alignment_of(static_cast<float*>(a)) == fftwf_alignment_of(static_cast<float*>(buffer));
}

// Between FFTW's r2c output f[0..n/2] and the packed real layout of fft.h:
// p[0] = Re f[0]; p[2k-1], p[2k] = Re, Im f[k] for 1 <= k <= (n-1)/2; p[n-1] = Re f[n/2], n even.
void packSpectrum(const fftwf_complex* f, float* p, int n)
{
    p[0] = f[0][0];
    // Re, Im of f[1..pairs] lie in a row: one copy.
    const int pairs = (n - 1) / 2;
    if (pairs > 0) std::memcpy(p + 1, &f[1][0], sizeof(float) * 2 * size_t(pairs));
    if (n % 2 == 0 && n > 1) p[n - 1] = f[n / 2][0];
}

void unpackSpectrum(const float* __restrict p, fftwf_complex* __restrict f, int n, float scale)
{
    f[0][0] = p[0] * scale;
    f[0][1] = 0.0f;
    const int pairs = (n - 1) / 2;
    float* t = &f[1][0];
    for (int k = 0; k < 2 * pairs; ++k) t[k] = p[1 + k] * scale;
    if (n % 2 == 0 && n > 1) {
        f[n / 2][0] = p[n - 1] * scale;
        f[n / 2][1] = 0.0f;
    }
}

// t[k] = x[k] * scale, both parts, k = 0..count-1.
void scaleInto(const fftwf_complex* __restrict x, fftwf_complex* __restrict t, int count, float scale)
{
    for (int k = 0; k < count; ++k) {
        t[k][0] = x[k][0] * scale;
        t[k][1] = x[k][1] * scale;
    }
}

}  // namespace

void r1dfft_many(float* a, int n, int count)
{
    if (n < 1 || count < 1) return;
    PlanEntry* e = entryFor(Real, n);
    if (!e) return;
    if (!e->forward) e->forward = fftwf_plan_dft_r2c_1d(n, e->time, e->freq, FFTW_ESTIMATE);
    if (!e->forward) return;
    for (int i = 0; i < count; ++i, a += n) {
        if (aligned(a, e->time)) {
            fftwf_execute_dft_r2c(e->forward, a, e->freq);
        } else {
            std::memcpy(e->time, a, sizeof(float) * size_t(n));
            fftwf_execute(e->forward);
        }
        packSpectrum(e->freq, a, n);
    }
}

void ri1dfft_many(float* a, int n, int count)
{
    if (n < 1 || count < 1) return;
    PlanEntry* e = entryFor(Real, n);
    if (!e) return;
    if (!e->inverse) e->inverse = fftwf_plan_dft_c2r_1d(n, e->freq, e->time, FFTW_ESTIMATE);
    if (!e->inverse) return;
    const float scale = 1.0f / float(n);
    for (int i = 0; i < count; ++i, a += n) {
        unpackSpectrum(a, e->freq, n, scale);
        if (aligned(a, e->time)) {
            fftwf_execute_dft_c2r(e->inverse, e->freq, a);
        } else {
            fftwf_execute(e->inverse);
            std::memcpy(a, e->time, sizeof(float) * size_t(n));
        }
    }
}

// Centred order: position m holds frequency m - h, h = n/2 rounded down, i.e. FFTW's bin
// (m - h) mod n.  A rotation by h, which is right for odd n as well as even.
void fft_many(Cmplx<float>* a, int n, int count)
{
    if (n < 1 || count < 1) return;
    PlanEntry* e = entryFor(Complex, n);
    if (!e) return;
    fftwf_complex* in = timeAsComplex(e);
    if (!e->forward) e->forward = fftwf_plan_dft_1d(n, in, e->freq, FFTW_FORWARD, FFTW_ESTIMATE);
    if (!e->forward) return;
    const int h = n / 2;
    fftwf_complex* x = reinterpret_cast<fftwf_complex*>(a);
    for (int i = 0; i < count; ++i, x += n) {
        if (aligned(x, in)) {
            fftwf_execute_dft(e->forward, x, e->freq);
        } else {
            std::memcpy(in, x, sizeof(fftwf_complex) * size_t(n));
            fftwf_execute(e->forward);
        }
        std::memcpy(x, e->freq + (n - h), sizeof(fftwf_complex) * size_t(h));
        std::memcpy(x + h, e->freq, sizeof(fftwf_complex) * size_t(n - h));
    }
}

void ifft_many(Cmplx<float>* a, int n, int count)
{
    if (n < 1 || count < 1) return;
    PlanEntry* e = entryFor(Complex, n);
    if (!e) return;
    fftwf_complex* out = timeAsComplex(e);
    if (!e->inverse) e->inverse = fftwf_plan_dft_1d(n, e->freq, out, FFTW_BACKWARD, FFTW_ESTIMATE);
    if (!e->inverse) return;
    const int h = n / 2;
    const float scale = 1.0f / float(n);
    fftwf_complex* x = reinterpret_cast<fftwf_complex*>(a);
    for (int i = 0; i < count; ++i, x += n) {
        // Bin (m - h) mod n from position m, scaled: positions h.. to bins 0.., then 0..h-1 to the top.
        scaleInto(x + h, e->freq, n - h, scale);
        scaleInto(x, e->freq + (n - h), h, scale);
        if (aligned(x, out)) {
            fftwf_execute_dft(e->inverse, e->freq, x);
        } else {
            fftwf_execute(e->inverse);
            std::memcpy(x, out, sizeof(fftwf_complex) * size_t(n));
        }
    }
}

void r1dfft(float* a, int n) { r1dfft_many(a, n, 1); }
void ri1dfft(float* a, int n) { ri1dfft_many(a, n, 1); }
void fft(Cmplx<float>* a, int n) { fft_many(a, n, 1); }
void ifft(Cmplx<float>* a, int n) { ifft_many(a, n, 1); }
