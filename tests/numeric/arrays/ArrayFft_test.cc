// ArrayFft_test.cc -- Array<float> and Array<Cmplx<float>>::fft_forward / fft_inverse against a
// direct two-dimensional DFT (the packed real layout for even and odd sides, any bounds), round
// trips, the blocked column passes bit for bit against the column-by-column loop, the refusals of
// non-square arrays and other element types; mtf_circ, set_circular_mtf and set_fringe.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "arrays/ArraySet.h"
#include "arrays/ArrayT.h"
#include "fft/fft.h"
#include "support/naive_dft.h"
#include "support/tmpdir_support.h"

namespace {

using cd = std::complex<double>;
using Grid = std::vector<std::vector<cd>>;

float sample(int i, int j) { return float(std::sin(0.7 * i + 1.3 * j) + 0.3 * std::cos(0.11 * i * j) + 0.2); }

// Fills a with sample() by offset (u, v) from its first element and returns the same values.
Grid fillSamples(Array<float>& a)
{
    Grid x;
    for (int i = a.rowLow(); i <= a.rowHigh(); ++i) {
        x.emplace_back();
        for (int j = a.colLow(); j <= a.colHigh(); ++j) {
            const float s = sample(i - a.rowLow(), j - a.colLow());
            a.set(i, j, s);
            x.back().push_back(s);
        }
    }
    return x;
}

// Element at offset (u, v) of a transformed N x N float array, as the packed real layout says,
// from the full spectrum X: column 0 and (even N) column N - 1 packed along the rows; column
// pairs (2k - 1, 2k) holding Re and Im of X(u - N/2, k) at row offset u.
double packedExpected(const Grid& X, int n, int u, int v)
{
    auto packedAlongRows = [&](int col) {
        if (u == 0) return X[0][size_t(col)].real();
        if (n % 2 == 0 && u == n - 1) return X[size_t(n / 2)][size_t(col)].real();
        const cd& f = X[size_t((u + 1) / 2)][size_t(col)];
        return u % 2 ? f.real() : f.imag();
    };
    if (v == 0) return packedAlongRows(0);
    if (n % 2 == 0 && v == n - 1) return packedAlongRows(n / 2);
    const int k = (v + 1) / 2;
    const cd& f = X[size_t((u - n / 2 + n) % n)][size_t(k)];
    return v % 2 ? f.real() : f.imag();
}

struct Bounds { int n, rowLo, colLo; };

TEST(ArrayFft, FloatArrayHoldsThePackedTwoDimensionalSpectrum)
{
    for (Bounds b : {Bounds{4, 3, -2}, Bounds{5, -2, -2}, Bounds{6, -3, 0}, Bounds{1, 0, 0},
                     Bounds{2, -1, 5}}) {
        SCOPED_TRACE(testing::Message() << "N = " << b.n << " from (" << b.rowLo << ", " << b.colLo << ")");
        Array<float> a(b.rowLo, b.rowLo + b.n - 1, b.colLo, b.colLo + b.n - 1);
        Grid X = naiveDft2(fillSamples(a), -1);
        a.fft_forward();
        for (int u = 0; u < b.n; ++u)
            for (int v = 0; v < b.n; ++v)
                EXPECT_NEAR(a.get(b.rowLo + u, b.colLo + v), packedExpected(X, b.n, u, v), 1e-4)
                    << "offset (" << u << ", " << v << ")";
    }
}

// On rows from -N/2 the row index of a pair column is its row frequency (mod N).
TEST(ArrayFft, PairColumnRowIndexIsTheRowFrequencyOnACentredGrid)
{
    for (int n : {4, 5}) {
        SCOPED_TRACE(testing::Message() << "N = " << n);
        const int lo = -(n / 2), hi = lo + n - 1;
        Array<float> a(lo, hi, lo, hi);
        Grid X = naiveDft2(fillSamples(a), -1);
        a.fft_forward();
        for (int i = lo; i <= hi; ++i) {
            const cd& f = X[size_t((i + n) % n)][1];
            EXPECT_NEAR(a.get(i, lo + 1), f.real(), 1e-4) << "row frequency " << i;
            EXPECT_NEAR(a.get(i, lo + 2), f.imag(), 1e-4) << "row frequency " << i;
        }
    }
}

// A unit impulse at the first element: every real-part position 1, every imaginary-part 0.
TEST(ArrayFft, ImpulseGivesUnitRealPartsAndZeroImaginaryParts)
{
    for (int n : {4, 5, 6}) {
        SCOPED_TRACE(testing::Message() << "N = " << n);
        Array<float> a(1, n, -1, n - 2);
        a.set(1, -1, 1.0f);
        a.fft_forward();
        const bool even = n % 2 == 0;
        for (int u = 0; u < n; ++u)
            for (int v = 0; v < n; ++v) {
                const bool packedColumn = v == 0 || (even && v == n - 1);
                const bool imaginary = packedColumn ? u % 2 == 0 && u != 0 && !(even && u == n - 1)
                                                    : v % 2 == 0;
                EXPECT_NEAR(a.get(1 + u, -1 + v), imaginary ? 0.0 : 1.0, 1e-6)
                    << "offset (" << u << ", " << v << ")";
            }
    }
}

// The inverse divides by N*N: forward then inverse gives the array back.
TEST(ArrayFft, FloatForwardThenInverseGivesTheArrayBack)
{
    for (Bounds b : {Bounds{1, 4, 4}, Bounds{2, 0, 0}, Bounds{3, -1, 7}, Bounds{4, 3, -2},
                     Bounds{5, -2, -2}, Bounds{8, -4, -4}, Bounds{250, -125, -125}}) {
        SCOPED_TRACE(testing::Message() << "N = " << b.n);
        Array<float> a(b.rowLo, b.rowLo + b.n - 1, b.colLo, b.colLo + b.n - 1);
        Grid x = fillSamples(a);
        a.fft_forward();
        a.fft_inverse();
        double worst = 0.0;
        for (int u = 0; u < b.n; ++u)
            for (int v = 0; v < b.n; ++v)
                worst = std::max(worst, std::abs(a.get(b.rowLo + u, b.colLo + v) - x[size_t(u)][size_t(v)].real()));
        EXPECT_LT(worst, 2e-5);
    }
}

// The transform the straightforward way: every row where it lies, then every column (a pair of
// columns as one complex column) copied out, transformed alone and copied back; the inverse in
// the reverse order.
void straightforward(Array<float>& x, bool forward)
{
    const int n = x.rowHigh() - x.rowLow() + 1;
    float* a = x.arrayData()[x.rowLow()] + x.colLow();
    std::vector<float> s(size_t(2 * n));
    auto column = [&](int j, void (*t)(float*, int)) {
        for (int m = 0; m < n; ++m) s[size_t(m)] = a[m * n + j];
        t(s.data(), n);
        for (int m = 0; m < n; ++m) a[m * n + j] = s[size_t(m)];
    };
    auto pair = [&](int k, void (*t)(Cmplx<float>*, int)) {
        for (int m = 0; m < n; ++m) {
            s[size_t(2 * m)] = a[m * n + k];
            s[size_t(2 * m + 1)] = a[m * n + k + 1];
        }
        t(reinterpret_cast<Cmplx<float>*>(s.data()), n);
        for (int m = 0; m < n; ++m) {
            a[m * n + k] = s[size_t(2 * m)];
            a[m * n + k + 1] = s[size_t(2 * m + 1)];
        }
    };
    if (forward) {
        for (int i = 0; i < n; ++i) r1dfft(a + i * n, n);
        for (int k = 1; k < n - 1; k += 2) pair(k, fft);
        column(0, r1dfft);
        if (n % 2 == 0) column(n - 1, r1dfft);
    } else {
        if (n % 2 == 0) column(n - 1, ri1dfft);
        column(0, ri1dfft);
        for (int k = 1; k < n - 1; k += 2) pair(k, ifft);
        for (int i = 0; i < n; ++i) ri1dfft(a + i * n, n);
    }
}

// Column pairs go through the transforms a block at a time: the results are those of the
// straightforward loop bit for bit, for block counts with and without a partial last block and
// both parities of N.
TEST(ArrayFft, FloatTransformsEqualTheColumnByColumnLoopBitForBit)
{
    for (int n : {1, 2, 3, 4, 17, 18, 19, 34, 35, 250, 320}) {
        SCOPED_TRACE(testing::Message() << "N = " << n);
        const int lo = -(n / 2), hi = lo + n - 1;
        Array<float> fast(lo, hi, lo, hi), slow(lo, hi, lo, hi);
        fillSamples(fast);
        fillSamples(slow);
        const size_t bytes = sizeof(float) * size_t(n) * size_t(n);
        fast.fft_forward();
        straightforward(slow, true);
        EXPECT_EQ(0, std::memcmp(fast.arrayData()[lo] + lo, slow.arrayData()[lo] + lo, bytes)) << "forward";
        fast.fft_inverse();
        straightforward(slow, false);
        EXPECT_EQ(0, std::memcmp(fast.arrayData()[lo] + lo, slow.arrayData()[lo] + lo, bytes)) << "inverse";
        // And from values that are no real array's spectrum.
        fillSamples(fast);
        fillSamples(slow);
        fast.fft_inverse();
        straightforward(slow, false);
        EXPECT_EQ(0, std::memcmp(fast.arrayData()[lo] + lo, slow.arrayData()[lo] + lo, bytes)) << "inverse of samples";
    }
}

// Complex arrays: one spectrum value per element, both directions centred.
TEST(ArrayFft, ComplexArrayHoldsTheCentredSpectrum)
{
    for (Bounds b : {Bounds{4, -2, 3}, Bounds{5, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "N = " << b.n);
        const int n = b.n;
        Array<Cmplx<float>> a(b.rowLo, b.rowLo + n - 1, b.colLo, b.colLo + n - 1);
        Grid x(static_cast<size_t>(n), std::vector<cd>(static_cast<size_t>(n)));
        for (int u = 0; u < n; ++u)
            for (int v = 0; v < n; ++v) {
                const Cmplx<float> z{sample(u, v), sample(v + 3, u)};
                a.set(b.rowLo + u, b.colLo + v, z);
                x[size_t(u)][size_t(v)] = cd(z.re, z.im);
            }
        Grid X = naiveDft2(x, -1);
        a.fft_forward();
        for (int u = 0; u < n; ++u)
            for (int v = 0; v < n; ++v) {
                const cd& f = X[size_t((u - n / 2 + n) % n)][size_t((v - n / 2 + n) % n)];
                const Cmplx<float> got = a.get(b.rowLo + u, b.colLo + v);
                EXPECT_NEAR(got.re, f.real(), 1e-4) << "offset (" << u << ", " << v << ")";
                EXPECT_NEAR(got.im, f.imag(), 1e-4) << "offset (" << u << ", " << v << ")";
            }
        a.fft_inverse();
        for (int u = 0; u < n; ++u)
            for (int v = 0; v < n; ++v) {
                const Cmplx<float> got = a.get(b.rowLo + u, b.colLo + v);
                EXPECT_NEAR(got.re, x[size_t(u)][size_t(v)].real(), 1e-5) << "round trip (" << u << ", " << v << ")";
                EXPECT_NEAR(got.im, x[size_t(u)][size_t(v)].imag(), 1e-5) << "round trip (" << u << ", " << v << ")";
            }
    }
}

// An array whose mapping failed has no row table: nothing is transformed and nothing crashes.
TEST(ArrayFft, ArrayWithoutRowTableIsLeftAlone)
{
    TempDir dir;
    const std::string missing = dir.file("missing.d");
    testing::internal::CaptureStderr();
    Array<float> f(missing.c_str(), 0, 1, 4, 1, 4);
    Array<Cmplx<float>> c(missing.c_str(), 0, 1, 4, 1, 4);
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(f.hasRowTable());
    ASSERT_FALSE(c.hasRowTable());
    f.fft_forward();
    f.fft_inverse();
    c.fft_forward();
    c.fft_inverse();
}

// The refusals go to stdout and death tests read stderr.  The arrays live in the test body and
// start at row 0, so their row tables stay reachable for the leak check when the child exits.
#define KEL_TO_STDERR dup2(STDERR_FILENO, STDOUT_FILENO)

TEST(ArrayFftDeathTest, NonSquareArraysExit)
{
    Array<float> wide(0, 3, 0, 5), tall(0, 5, 0, 3);
    Array<Cmplx<float>> cwide(0, 2, 0, 1), ctall(0, 1, 0, 2);
    EXPECT_EXIT({ KEL_TO_STDERR; wide.fft_forward(); }, testing::ExitedWithCode(255), "^Sorry Can only FT square arrays\n$");
    EXPECT_EXIT({ KEL_TO_STDERR; tall.fft_inverse(); }, testing::ExitedWithCode(255), "^Sorry Can only FT square arrays\n$");
    EXPECT_EXIT({ KEL_TO_STDERR; cwide.fft_forward(); }, testing::ExitedWithCode(255),
                "^FFT only implemented for square arrays!\n$");
    EXPECT_EXIT({ KEL_TO_STDERR; ctall.fft_inverse(); }, testing::ExitedWithCode(255),
                "^FFT only implemented for square arrays!\n$");
}

TEST(ArrayFftDeathTest, OtherElementTypesExitWithTheVectorMessage)
{
    Array<int> i(0, 3, 0, 3);
    Array<short> s(0, 3, 0, 3);
    Array<char> c(0, 3, 0, 3);
    Array<unsigned char> uc(0, 3, 0, 3);
    Array<double> d(0, 3, 0, 3);
    Array<RGB> rgb(0, 3, 0, 3);
    EXPECT_EXIT({ KEL_TO_STDERR; i.fft_forward(); }, testing::ExitedWithCode(255), "^fft not implemented for int vector type\n$");
    EXPECT_EXIT({ KEL_TO_STDERR; s.fft_inverse(); }, testing::ExitedWithCode(255), "^fft not implemented for short vector type\n$");
    EXPECT_EXIT({ KEL_TO_STDERR; c.fft_forward(); }, testing::ExitedWithCode(255), "^fft not implemented for char vector type\n$");
    EXPECT_EXIT({ KEL_TO_STDERR; uc.fft_inverse(); }, testing::ExitedWithCode(255),
                "^fft not implemented for unsigned char vector type\n$");
    EXPECT_EXIT({ KEL_TO_STDERR; d.fft_forward(); }, testing::ExitedWithCode(255), "^fft not implemented for double vector type\n$");
    EXPECT_EXIT({ KEL_TO_STDERR; rgb.fft_inverse(); }, testing::ExitedWithCode(255), "^fft not implemented for RGB vector type\n$");
}
#undef KEL_TO_STDERR

// (2/pi)(acos nu - nu sqrt(1 - nu^2)), nu = r / 2R.
double mtfReference(double R, double r)
{
    const double nu = r / (2.0 * R);
    return 2.0 / M_PI * (std::acos(nu) - nu * std::sqrt(1.0 - nu * nu));
}

TEST(MtfCirc, TransferFunctionOfACircularAperture)
{
    struct Case { double R, r, want, tol; };
    const Case cases[] = {
        {1, 0, 1, 0},   {1, -1, 1, 0}, {1, 1, 0.391, 5e-4}, {1, 2, 0, 0}, {1, 3, 0, 0},
        {1, 0.5, mtfReference(1, 0.5), 1e-6}, {2.5, 1.7, mtfReference(2.5, 1.7), 1e-6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "R = " << c.R << ", r = " << c.r);
        EXPECT_NEAR(mtf_circ<float>(float(c.R), float(c.r)), c.want, c.tol + 1e-7);
        EXPECT_NEAR(mtf_circ<double>(c.R, c.r), c.want, c.tol + 1e-12);
    }
}

// Values fall from about 0.391 at d = R to 0 beyond R, not at 2R.
TEST(ArraySet, CircularMtfIsCutAtTheRadius)
{
    Array<float> f(-3, 3, -3, 3);
    Array<double> d(-3, 3, -3, 3);
    f = 9.0f;
    d = 9.0;
    set_circular_mtf(f, 0, 0, 2.0f);
    set_circular_mtf(d, 0, 0, 2.0);
    struct Case { int i, j; double want; };
    const Case cases[] = {{0, 0, 1.0},   {2, 0, mtfReference(2, 2)}, {0, -2, mtfReference(2, 2)},
                          {1, 1, mtfReference(2, std::sqrt(2.0))}, {2, 1, 0.0}, {3, 0, 0.0}, {-3, -3, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "element (" << c.i << ", " << c.j << ")");
        EXPECT_NEAR(f.get(c.i, c.j), c.want, 1e-6);
        EXPECT_NEAR(d.get(c.i, c.j), c.want, 1e-12);
    }
    EXPECT_NEAR(f.get(2, 0), 0.391, 5e-4);

    // Off-centre: distances from (rc, cc).
    Array<float> g(0, 4, 10, 14);
    set_circular_mtf(g, 1, 12, 1.5f);
    EXPECT_FLOAT_EQ(g.get(1, 12), 1.0f);
    EXPECT_NEAR(g.get(2, 12), mtfReference(1.5, 1.0), 1e-6);
    EXPECT_FLOAT_EQ(g.get(3, 12), 0.0f);
}

TEST(ArraySet, FringeRunsAlongTheColumnsTiltedByP)
{
    Array<float> a(-2, 2, 0, 7);
    set_fringe(a, 0.0, 0.0, 4.0);   // k = 2 pi: cos(pi j / 2) in every row
    const float want[] = {1, 0, -1, 0, 1, 0, -1, 0};
    for (int i = -2; i <= 2; ++i)
        for (int j = 0; j <= 7; ++j) EXPECT_NEAR(a.get(i, j), want[j], 1e-6) << "(" << i << ", " << j << ")";

    set_fringe(a, 0.5, 0.3, 5.0);
    const double k = std::cos(0.5) * 2.0 * M_PI;
    for (int i : {-2, 0, 1})
        for (int j : {0, 3, 7})
            EXPECT_NEAR(a.get(i, j), std::cos((j - 0.5 * i) * k / 5.0 + 0.3), 1e-6) << "(" << i << ", " << j << ")";
}

}   // namespace
