// TwoDRealSpectra_test.cc -- gaussFilter: its weights on a 4 x 4 spectrum element by element (read
// back from the dumps), the round trip against an independent weighting, the constant array, and
// a Gaussian blob against the analytic convolution.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "methods/TwoDRealSpectra.h"
#include "support/tmpdir_support.h"

namespace {

std::vector<float> floatsOf(const std::string& file, size_t n)
{
    const std::string bytes = readFile(file);
    std::vector<float> v(n, NAN);
    if (bytes.size() == n * sizeof(float)) std::memcpy(v.data(), bytes.data(), bytes.size());
    return v;
}

// The weight of each element of a 4 x 4 spectrum over 0..3 x 0..3, written out from the
// frequencies each element holds: column 0 and column 3 hold the row transform of the column DC
// and Nyquist terms (rows 1, 2 frequency 1; row 3 frequency 2); columns 1, 2 hold column
// frequency 1 with the row index as row frequency.
double weight4(int r, int c, double s2)
{
    if (r == 0 && (c == 0 || c == 3)) return 1.0;
    if (c == 0) return r == 3 ? std::exp(-16.0 / (4 * s2)) : std::exp(-1.0 / s2);
    if (c == 3) return r == 3 ? std::exp(-32.0 / (4 * s2)) : std::exp(-(1.0 + 4.0) / s2);
    return std::exp(-(r * r + 1.0) / s2);
}

TEST(TwoDRealSpectra, GaussFilterWeightsOnA4x4Array)
{
    InTempDir dir;
    Array<float> a(0, 3, 0, 3);
    for (int i = 0; i <= 3; ++i)
        for (int j = 0; j <= 3; ++j) a[i * 4 + j] = float(std::sin(1.3 * i + 0.7 * j) + 0.1 * i * j + 0.5);
    for (float sigma : {2.0f, 1.3f}) {
        SCOPED_TRACE(sigma);
        TwoDRealSpectra<float> s(a);
        EXPECT_TRUE(s.similar(a));
        s.gaussFilter(sigma);
        const std::vector<float> before = floatsOf(dir.file("td.before_f_4_4.d"), 16);
        const std::vector<float> after = floatsOf(dir.file("td.after_f_4_4.d"), 16);
        const double s2 = double(sigma * sigma);

        // The dumps: the forward transform, then each element times its weight (float product).
        Array<float> spectrum(a);
        spectrum.fft_forward();
        for (int r = 0; r <= 3; ++r)
            for (int c = 0; c <= 3; ++c) {
                SCOPED_TRACE(testing::Message() << "element " << r << " " << c);
                const float w = float(weight4(r, c, s2));
                EXPECT_EQ(before[r * 4 + c], spectrum[r * 4 + c]);
                EXPECT_EQ(after[r * 4 + c], spectrum[r * 4 + c] * w);
                spectrum[r * 4 + c] *= w;
            }
        // The result is the inverse transform of the weighted spectrum.
        spectrum.fft_inverse();
        for (int i = 0; i < 16; ++i) EXPECT_EQ(s[i], spectrum[i]) << i;
    }
}

TEST(TwoDRealSpectra, ConstantArrayComesBackAsTheRoundTrip)
{
    InTempDir dir;
    Array<float> a(-3, 2, -3, 2);
    a = 2.5f;
    Array<float> trip(a);
    trip.fft_forward();
    trip.fft_inverse();
    TwoDRealSpectra<float> s(a);
    s.gaussFilter(0.7f);
    for (int i = 0; i < 36; ++i) EXPECT_EQ(s[i], trip[i]) << i;
    EXPECT_EQ(fileSize(dir.file("td.before_f_6_6.d")), 36 * 4);
    EXPECT_EQ(fileSize(dir.file("td.after_f_6_6.d")), 36 * 4);
    TwoDRealSpectra<float> column(2, 5);
    EXPECT_EQ(column.rowLow(), 2);
    EXPECT_EQ(column.rowHigh(), 5);
    EXPECT_EQ(column.colLow(), 0);
    EXPECT_EQ(column.colHigh(), 0);
}

// exp(-|f|^2 / sigma^2) on frequencies in cycles per side N is a Gaussian of standard deviation
// N / (sqrt(2) pi sigma) samples: a blob of standard deviation b comes back as one of
// sqrt(b^2 + N^2 / (2 pi^2 sigma^2)) with the same volume.  Rows and columns run from -N/2, where
// the filter's row frequencies are right; the blob is off-centre, the side even and odd.
TEST(TwoDRealSpectra, GaussianBlobAgainstTheAnalyticResult)
{
    InTempDir dir;
    for (int N : {64, 63}) {
        SCOPED_TRACE(N);
        const int lo = -(N / 2), hi = lo + N - 1;
        const double b = 2.5, x0 = 3.0, y0 = -5.0, sigma = 2.0;
        Array<float> a(lo, hi, lo, hi);
        for (int i = lo; i <= hi; ++i)
            for (int j = lo; j <= hi; ++j)
                a.set(i, j, float(std::exp(-((i - x0) * (i - x0) + (j - y0) * (j - y0)) / (2 * b * b))));
        TwoDRealSpectra<float> s(a);
        s.gaussFilter(float(sigma));
        const double b2 = b * b + double(N) * N / (2 * M_PI * M_PI * sigma * sigma);
        double worst = 0.0;
        for (int i = lo; i <= hi; ++i)
            for (int j = lo; j <= hi; ++j) {
                double want = 0.0;   // the transform is periodic: the blob's nearest images count
                for (int pi = -1; pi <= 1; ++pi)
                    for (int pj = -1; pj <= 1; ++pj) {
                        const double di = i - x0 + pi * N, dj = j - y0 + pj * N;
                        want += b * b / b2 * std::exp(-(di * di + dj * dj) / (2 * b2));
                    }
                worst = std::max(worst, std::fabs(s.get(i, j) - want));
            }
        EXPECT_LT(worst, 1e-4 * (b * b / b2)) << "peak " << b * b / b2;
    }
}

}  // namespace
