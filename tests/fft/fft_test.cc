// fft_test.cc -- libfft against a naive DFT: the packed real layout, the centred complex order,
// the shared sign, round trips, the plan cache under interleaved sizes; each call against FFTW's
// own estimated plan around the layout, and the batched calls against the single ones, bit for
// bit.  Every check runs on an aligned array (FFTW executes on it directly) and on one a float
// off alignment (the copy path).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <fftw3.h>
#include <random>
#include <vector>

#include "fft/fft.h"
#include "support/naive_dft.h"
#include "vectors/KelMath.h"

namespace {

using cd = std::complex<double>;

// n floats at a 64-byte boundary plus `offset` floats.
struct Floats {
    std::vector<float> store;
    float* p;
    Floats(int n, int offset) : store(size_t(n) + 32)
    {
        uintptr_t at = (reinterpret_cast<uintptr_t>(store.data()) + 63) & ~uintptr_t(63);
        p = reinterpret_cast<float*>(at) + offset;
    }
};

std::vector<float> randomFloats(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> x(static_cast<size_t>(n));
    for (float& v : x) v = u(gen);
    return x;
}

// Float rounding of an FFT grows with n and the size of the data; layout faults give errors of
// the order of the spectrum itself.
double tolerance(int n) { return 2e-6 * n + 1e-6; }

const int sizes[] = {1, 2, 3, 7, 8, 9, 15, 250, 320};
const int offsets[] = {0, 1};

TEST(R1dfft, PacksTheSpectrumLikeTheDefinition)
{
    for (int n : sizes)
        for (int off : offsets) {
            SCOPED_TRACE(testing::Message() << "n = " << n << ", offset " << off);
            std::vector<float> x = randomFloats(n, unsigned(n));
            std::vector<cd> X = naiveDft(x);
            Floats a(n, off);
            std::copy(x.begin(), x.end(), a.p);
            r1dfft(a.p, n);
            const double tol = tolerance(n);
            EXPECT_NEAR(a.p[0], X[0].real(), tol) << "F(0)";
            for (int k = 1; k <= (n - 1) / 2; ++k) {
                EXPECT_NEAR(a.p[2 * k - 1], X[k].real(), tol) << "Re F(" << k << ")";
                EXPECT_NEAR(a.p[2 * k], X[k].imag(), tol) << "Im F(" << k << ")";
            }
            if (n % 2 == 0) {
                EXPECT_NEAR(a.p[n - 1], X[n / 2].real(), tol) << "F(n/2)";
            }
        }
}

TEST(R1dfft, SmallSizesByHand)
{
    float one[1] = {3.0f};
    r1dfft(one, 1);
    EXPECT_FLOAT_EQ(one[0], 3.0f);
    float two[2] = {3.0f, 5.0f};
    r1dfft(two, 2);
    EXPECT_FLOAT_EQ(two[0], 8.0f);
    EXPECT_FLOAT_EQ(two[1], -2.0f);
    float four[4] = {1.0f, 2.0f, 3.0f, 4.0f};   // F = 10, -2+2i, -2, -2-2i
    r1dfft(four, 4);
    const float want[4] = {10.0f, -2.0f, 2.0f, -2.0f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(four[i], want[i], 1e-6) << "position " << i;
}

TEST(Fft, CentresTheSpectrumLikeTheDefinition)
{
    for (int n : sizes)
        for (int off : offsets) {
            SCOPED_TRACE(testing::Message() << "n = " << n << ", offset " << off);
            std::vector<float> re = randomFloats(n, unsigned(n) + 100), im = randomFloats(n, unsigned(n) + 200);
            std::vector<cd> x(static_cast<size_t>(n));
            for (int j = 0; j < n; ++j) x[size_t(j)] = cd(re[size_t(j)], im[size_t(j)]);
            std::vector<cd> X = naiveDft(x, -1);
            Floats a(2 * n, 2 * off);   // whole (re, im) pairs, the first one off alignment
            Cmplx<float>* c = reinterpret_cast<Cmplx<float>*>(a.p);
            for (int j = 0; j < n; ++j) c[j] = Cmplx<float>{re[size_t(j)], im[size_t(j)]};
            fft(c, n);
            const double tol = tolerance(n);
            for (int m = 0; m < n; ++m) {
                const cd& want = X[size_t(((m - n / 2) % n + n) % n)];
                EXPECT_NEAR(c[m].re, want.real(), tol) << "position " << m;
                EXPECT_NEAR(c[m].im, want.imag(), tol) << "position " << m;
            }
        }
}

// A pure tone exp(2 pi i f j / n) transforms to n at frequency f and 0 elsewhere, so it must
// land at position f + n/2: frequencies -4..3 for n = 8, -3..3 for n = 7.
TEST(Fft, ToneLandsAtItsCentredPosition)
{
    for (int n : {7, 8})
        for (int f = -(n / 2); f < n - n / 2; ++f) {
            SCOPED_TRACE(testing::Message() << "n = " << n << ", frequency " << f);
            std::vector<Cmplx<float>> c(static_cast<size_t>(n));
            for (int j = 0; j < n; ++j) {
                cd t = std::polar(1.0, 2.0 * std::acos(-1.0) * f * j / n);
                c[size_t(j)] = Cmplx<float>{float(t.real()), float(t.imag())};
            }
            fft(c.data(), n);
            for (int m = 0; m < n; ++m) {
                EXPECT_NEAR(c[size_t(m)].re, m == f + n / 2 ? n : 0.0, 1e-5) << "position " << m;
                EXPECT_NEAR(c[size_t(m)].im, 0.0, 1e-5) << "position " << m;
            }
        }
}

// Rows by r1dfft and columns by fft make a two-dimensional DFT only if both use one sign.
TEST(Fft, SharesTheSignOfR1dfft)
{
    for (int n : {7, 8}) {
        SCOPED_TRACE(testing::Message() << "n = " << n);
        std::vector<float> x = randomFloats(n, 7);
        std::vector<float> r = x;
        r1dfft(r.data(), n);
        std::vector<Cmplx<float>> c(static_cast<size_t>(n));
        for (int j = 0; j < n; ++j) c[size_t(j)] = Cmplx<float>{x[size_t(j)], 0.0f};
        fft(c.data(), n);
        const int h = n / 2;   // frequency k sits at position k + h
        EXPECT_NEAR(r[0], c[size_t(h)].re, 1e-5);
        for (int k = 1; k <= (n - 1) / 2; ++k) {
            EXPECT_NEAR(r[size_t(2 * k - 1)], c[size_t(k + h)].re, 1e-5) << "k = " << k;
            EXPECT_NEAR(r[size_t(2 * k)], c[size_t(k + h)].im, 1e-5) << "k = " << k;
        }
    }
}

TEST(FftRoundTrip, ForwardThenInverseIsTheIdentity)
{
    for (int n : sizes)
        for (int off : offsets) {
            SCOPED_TRACE(testing::Message() << "n = " << n << ", offset " << off);
            std::vector<float> x = randomFloats(n, unsigned(n) + 300);
            Floats a(n, off);
            std::copy(x.begin(), x.end(), a.p);
            r1dfft(a.p, n);
            ri1dfft(a.p, n);
            for (int j = 0; j < n; ++j) EXPECT_NEAR(a.p[j], x[size_t(j)], 1e-5) << "real, element " << j;

            std::vector<float> y = randomFloats(2 * n, unsigned(n) + 400);
            Floats b(2 * n, 2 * off);
            std::copy(y.begin(), y.end(), b.p);
            Cmplx<float>* c = reinterpret_cast<Cmplx<float>*>(b.p);
            fft(c, n);
            ifft(c, n);
            for (int j = 0; j < 2 * n; ++j) EXPECT_NEAR(b.p[j], y[size_t(j)], 1e-5) << "complex, float " << j;
        }
}

// Sizes, kinds and directions interleaved, more distinct sizes than plans kept at a time, and
// each transform still checked against the definition.
TEST(FftPlanCache, InterleavedSizesKeepTheirOwnPlans)
{
    std::vector<int> order;
    for (int round = 0; round < 2; ++round)
        for (int n = 1; n <= 24; ++n) order.push_back(n);
    for (int n : {8, 7, 250, 8, 320, 7, 250, 320}) order.push_back(n);
    for (size_t i = 0; i < order.size(); ++i) {
        const int n = order[i];
        SCOPED_TRACE(testing::Message() << "call " << i << ", n = " << n);
        std::vector<float> x = randomFloats(n, unsigned(i));
        std::vector<cd> X = naiveDft(x);
        std::vector<float> r = x;
        r1dfft(r.data(), n);
        std::vector<Cmplx<float>> c(static_cast<size_t>(n));
        for (int j = 0; j < n; ++j) c[size_t(j)] = Cmplx<float>{x[size_t(j)], 0.0f};
        fft(c.data(), n);
        const double tol = tolerance(n);
        EXPECT_NEAR(r[0], X[0].real(), tol);
        EXPECT_NEAR(c[size_t(n / 2)].re, X[0].real(), tol);
        for (int k = 1; k <= (n - 1) / 2; ++k) {
            EXPECT_NEAR(r[size_t(2 * k - 1)], X[size_t(k)].real(), tol) << "k = " << k;
            EXPECT_NEAR(r[size_t(2 * k)], X[size_t(k)].imag(), tol) << "k = " << k;
        }
        for (int m = 0; m < n; ++m) {
            const cd& want = X[size_t(((m - n / 2) % n + n) % n)];
            EXPECT_NEAR(c[size_t(m)].re, want.real(), tol) << "position " << m;
            EXPECT_NEAR(c[size_t(m)].im, want.imag(), tol) << "position " << m;
        }
        ri1dfft(r.data(), n);
        ifft(c.data(), n);
        for (int j = 0; j < n; ++j) {
            EXPECT_NEAR(r[size_t(j)], x[size_t(j)], 1e-5) << "real, element " << j;
            EXPECT_NEAR(c[size_t(j)].re, x[size_t(j)], 1e-5) << "complex, element " << j;
            EXPECT_NEAR(c[size_t(j)].im, 0.0, 1e-5) << "complex, element " << j;
        }
    }
}

// Each call is FFTW's transform with a plan made as libfft makes it (estimated, out of place,
// on buffers of FFTW's alignment), around the layout fft.h describes, element by element: the
// results must be those floats exactly, so that no reordering or copy in libfft changes a bit.
TEST(FftwAround, EveryCallIsTheEstimatedPlanAndTheLayoutBitForBit)
{
    for (int n : sizes)
        for (int off : offsets) {
            SCOPED_TRACE(testing::Message() << "n = " << n << ", offset " << off);
            const int h = n / 2;
            std::vector<float> x = randomFloats(2 * n, unsigned(n) + 700);
            float* t = fftwf_alloc_real(size_t(2 * n));
            fftwf_complex* f = fftwf_alloc_complex(size_t(n));
            Floats a(2 * n, off);
            std::vector<float> want(size_t(2 * n));
            auto same = [&](int len, const char* what) {
                EXPECT_EQ(0, std::memcmp(want.data(), a.p, sizeof(float) * size_t(len))) << what;
            };

            fftwf_plan p = fftwf_plan_dft_r2c_1d(n, t, f, FFTW_ESTIMATE);
            std::copy(x.begin(), x.begin() + n, t);
            fftwf_execute(p);
            want[0] = f[0][0];
            for (int k = 1; k <= (n - 1) / 2; ++k) {
                want[size_t(2 * k - 1)] = f[k][0];
                want[size_t(2 * k)] = f[k][1];
            }
            if (n % 2 == 0 && n > 1) want[size_t(n - 1)] = f[h][0];
            std::copy(x.begin(), x.begin() + n, a.p);
            r1dfft(a.p, n);
            same(n, "r1dfft");
            fftwf_destroy_plan(p);

            const float scale = 1.0f / float(n);
            p = fftwf_plan_dft_c2r_1d(n, f, t, FFTW_ESTIMATE);
            f[0][0] = x[0] * scale;
            f[0][1] = 0.0f;
            for (int k = 1; k <= (n - 1) / 2; ++k) {
                f[k][0] = x[size_t(2 * k - 1)] * scale;
                f[k][1] = x[size_t(2 * k)] * scale;
            }
            if (n % 2 == 0 && n > 1) {
                f[h][0] = x[size_t(n - 1)] * scale;
                f[h][1] = 0.0f;
            }
            fftwf_execute(p);
            std::copy(t, t + n, want.begin());
            std::copy(x.begin(), x.begin() + n, a.p);
            ri1dfft(a.p, n);
            same(n, "ri1dfft");
            fftwf_destroy_plan(p);

            fftwf_complex* in = reinterpret_cast<fftwf_complex*>(t);
            p = fftwf_plan_dft_1d(n, in, f, FFTW_FORWARD, FFTW_ESTIMATE);
            std::copy(x.begin(), x.end(), t);
            fftwf_execute(p);
            for (int m = 0; m < n; ++m) {
                const int bin = ((m - h) % n + n) % n;
                want[size_t(2 * m)] = f[bin][0];
                want[size_t(2 * m + 1)] = f[bin][1];
            }
            std::copy(x.begin(), x.end(), a.p);
            fft(reinterpret_cast<Cmplx<float>*>(a.p), n);
            same(2 * n, "fft");
            fftwf_destroy_plan(p);

            p = fftwf_plan_dft_1d(n, f, in, FFTW_BACKWARD, FFTW_ESTIMATE);
            for (int m = 0; m < n; ++m) {
                const int bin = ((m - h) % n + n) % n;
                f[bin][0] = x[size_t(2 * m)] * scale;
                f[bin][1] = x[size_t(2 * m + 1)] * scale;
            }
            fftwf_execute(p);
            std::copy(t, t + 2 * n, want.begin());
            std::copy(x.begin(), x.end(), a.p);
            ifft(reinterpret_cast<Cmplx<float>*>(a.p), n);
            same(2 * n, "ifft");
            fftwf_destroy_plan(p);

            fftwf_free(t);
            fftwf_free(f);
        }
}

// The batched calls loop over arrays lying one after the other, some on the alignment the plans
// were made for and some not (odd n puts every other complex array a float off): each array must
// come out as its own single call leaves it, bit for bit.
TEST(FftMany, EachArrayEqualsItsOwnSingleCall)
{
    const int count = 5;
    for (int n : sizes)
        for (int off : offsets) {
            SCOPED_TRACE(testing::Message() << "n = " << n << ", offset " << off);
            std::vector<float> x = randomFloats(2 * n * count, unsigned(n) + 500);
            Floats many(2 * n * count, off), one(2 * n, off);
            auto check = [&](void (*batch)(float*, int, int), void (*single)(float*, int), int len, const char* what) {
                std::copy(x.begin(), x.begin() + len * count, many.p);
                batch(many.p, n, count);
                for (int i = 0; i < count; ++i) {
                    std::copy(x.begin() + len * i, x.begin() + len * (i + 1), one.p);
                    single(one.p, n);
                    EXPECT_EQ(0, std::memcmp(one.p, many.p + len * i, sizeof(float) * size_t(len)))
                        << what << ", array " << i;
                }
            };
            check(r1dfft_many, r1dfft, n, "r1dfft");
            check(ri1dfft_many, ri1dfft, n, "ri1dfft");
            check([](float* a, int m, int c) { fft_many(reinterpret_cast<Cmplx<float>*>(a), m, c); },
                  [](float* a, int m) { fft(reinterpret_cast<Cmplx<float>*>(a), m); }, 2 * n, "fft");
            check([](float* a, int m, int c) { ifft_many(reinterpret_cast<Cmplx<float>*>(a), m, c); },
                  [](float* a, int m) { ifft(reinterpret_cast<Cmplx<float>*>(a), m); }, 2 * n, "ifft");
        }
}

}  // namespace
