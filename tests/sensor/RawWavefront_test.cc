// Tests of the raw-wavefront mode's C++ side: the derivative maps against the straightforward
// guarded loop, byte for byte, and on the planes and quadrics whose derivatives are known; the
// gradient form of the image mapping (plain resampling through zero maps, mask code 4, the
// displacement, and weights inside a caustic).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <tcl.h>
#include "methods/Mask.h"
#include "methods/Zernike.h"
#include "mirvex.h"
#include "tessel/KelArray.h"
#include "vqimage.h"

namespace {

// The maps as the guarded element access computes them, one element at a time.
void straightforwardMaps(const Array<float>& S, int R, Array<float>& gx, Array<float>& gy, Array<float>& f1,
                         Array<float>& f2)
{
    for (int i = gx.rowLow(); i <= gx.rowHigh(); ++i)
        for (int j = gx.colLow(); j <= gx.colHigh(); ++j) {
            gx.qset(i, j, float(0.5 * double(S.qget(i + 1, j) - S.qget(i - 1, j))));
            gy.qset(i, j, float(0.5 * double(S.qget(i, j + 1) - S.qget(i, j - 1))));
            f1.qset(i, j, -(4.0f * S.qget(i, j) - S.qget(i - 1, j) - S.qget(i + 1, j) - S.qget(i, j - 1) -
                            S.qget(i, j + 1)));
            const float m = float(0.25 * double((S.qget(i + 1, j + 1) - S.qget(i - 1, j + 1)) -
                                                (S.qget(i + 1, j - 1) - S.qget(i - 1, j - 1))));
            f2.qset(i, j, (S.qget(i - 1, j) + S.qget(i + 1, j) - 2.0f * S.qget(i, j)) *
                                  (S.qget(i, j - 1) + S.qget(i, j + 1) - 2.0f * S.qget(i, j)) -
                              m * m);
        }
    gx *= float(R);
    gy *= float(R);
    f1 *= float(R * R);
    f2 *= float(R * R) * float(R * R);
}

struct Maps {
    Array<float> gx, gy, first, second;
    explicit Maps(int h) : gx(-h, h, -h, h), gy(-h, h, -h, h), first(-h, h, -h, h), second(-h, h, -h, h) {}
};

TEST(RawWavefrontMaps, SameBytesAsTheGuardedLoop)
{
    Array<float> S(-20, 19, -20, 19);
    for (int i = -20; i <= 19; ++i)
        for (int j = -20; j <= 19; ++j)
            S.set(i, j, float(std::sin(0.37 * i) * std::cos(0.21 * j) * 1e-7 + 3e-9 * i * j));
    Maps fast(18), slow(18);
    rawWavefrontMaps(S, 37, fast.gx, fast.gy, fast.first, fast.second);
    straightforwardMaps(S, 37, slow.gx, slow.gy, slow.first, slow.second);
    const size_t bytes = size_t(37 * 37) * sizeof(float);
    EXPECT_EQ(std::memcmp(fast.gx.vectorData(), slow.gx.vectorData(), bytes), 0);
    EXPECT_EQ(std::memcmp(fast.gy.vectorData(), slow.gy.vectorData(), bytes), 0);
    EXPECT_EQ(std::memcmp(fast.first.vectorData(), slow.first.vectorData(), bytes), 0);
    EXPECT_EQ(std::memcmp(fast.second.vectorData(), slow.second.vectorData(), bytes), 0);
}

// Planes and quadrics with exact float differences (coefficients powers of two times small
// integers): plane a i + b j gives gx = a R, gy = b R, first = second = 0; i^2 gives gx = 2 i R,
// first = 2 R^2, second 0; i j gives gx = j R, gy = i R, first 0, second -R^4.
TEST(RawWavefrontMaps, KnownDerivatives)
{
    const int R = 12;
    const double c = std::ldexp(1.0, -20);
    struct Case {
        const char* what;
        double a, b, ii, ij;       // S = c (a i + b j + ii i^2 + ij i j)
        double f1, f2;             // per c (per c^2 for f2)
    } cases[] = {
        {"plane", 3, -5, 0, 0, 0, 0},
        {"i^2", 0, 0, 1, 0, 2.0 * R * R, 0},
        {"i j", 0, 0, 0, 1, 0, -double(R) * R * R * R},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Array<float> S(-9, 9, -9, 9);
        Maps m(8);
        for (int i = -9; i <= 9; ++i)
            for (int j = -9; j <= 9; ++j) S.set(i, j, float(c * (k.a * i + k.b * j + k.ii * i * i + k.ij * i * j)));
        rawWavefrontMaps(S, R, m.gx, m.gy, m.first, m.second);
        int bad = 0;
        for (int i = -8; i <= 8; ++i)
            for (int j = -8; j <= 8; ++j) {
                bad += m.gx.get(i, j) != float(c * R * (k.a + 2 * k.ii * i + k.ij * j));
                bad += m.gy.get(i, j) != float(c * R * (k.b + k.ij * i));
                bad += m.first.get(i, j) != float(k.f1 * c);
                bad += m.second.get(i, j) != float(k.f2 * c * c);
            }
        EXPECT_EQ(bad, 0);
    }
}

class GradMapTest : public testing::Test {
protected:
    void SetUp() override { interp = Tcl_CreateInterp(); }
    void TearDown() override { Tcl_DeleteInterp(interp); }
    // A ramp image over 1..160 x 1..160 with a FOCUS of -240, centre (80, 70.5).
    VqImage* rampImage(const char* name = "im", const char* focus = "-240")
    {
        KelArray t(interp, "template", VarFloat, 1, 160, 1, 160);
        for (int i = 1; i <= 160; ++i)
            for (int j = 1; j <= 160; ++j)
                t.getArray()->setpixel(i, j, 1000.0 + 10.0 * i + j + 0.01 * ((i * 7 + j * 13) % 17));
        VqImage* im = new VqImage(interp, name, &t);
        EXPECT_EQ(im->status(0), 0);
        im->getFitsHeader().setValue("FOCUS", focus);
        EXPECT_EQ(im->setCenter(80.0f, 70.5f), 0);
        return im;
    }
    Tcl_Interp* interp = nullptr;
};

// Gradient scale of the mapping for N 10, D 1, FOCUS -240, zero 0, scale 1e-5.
float gradientScale()
{
    const float N = 10.0f, D = 1.0f, l = (-240.0f - 0.0f) * 1e-5f;
    const float P = N * D, Q = D * l;
    return float(-4.0 * double(N) * (double(P) - std::fabs(double(l))) / double(Q));
}

// Zero maps: each mapped element is the sum over the sub-samples of the image at the centre
// plus (p, q) / transferScale, times 1 / transferScale^2; codes 2 and 4 are mapped, others not.
// A constant gradient map moves every read by g gx R / transferScale.
TEST_F(GradMapTest, ZeroMapsResampleAndCode4IsMapped)
{
    VqImage* im = rampImage();
    ASSERT_EQ(im->setTransferScale(2.0f), 0);   // it 0.5, 1 / T2 0.25
    MaskArray mask(-6, 6, -5, 7);
    mask.set_circular(0.0f, 0.0f, 0.0f, 4.5f, 2);
    mask.set_circular(0.0f, 0.0f, 4.5f, 5.5f, 1);
    mask.set(0, 0, 3);
    mask.set(1, 1, 4);
    mask.set(5, 0, 4);
    const float g = gradientScale();
    const int R = 12, a = 5;
    for (float shift : {0.0f, 1.5e-6f}) {
        SCOPED_TRACE(shift);
        Maps m(9);
        m.gx = shift;
        Array<float> out(-8, 8, -8, 8);
        out = 5.0f;
        EXPECT_EQ(im->getMappedImage(out, a, 10.0f, R, 0.0f, 1e-5f, 1.0f, m.gx, m.gy, m.first, m.second, mask), 0);
        const Array<float>& img = *im->getImage();
        const int o = 3;
        const float u = float(0.5 / o);
        const float d = (g * shift) * float(R);
        for (int k = -8; k <= 8; ++k)
            for (int j = -8; j <= 8; ++j) {
                SCOPED_TRACE(testing::Message() << k << ", " << j);
                float want = 0.0f;
                const short code = mask.get(k, j);
                if (std::abs(k) <= a && std::abs(j) <= a && (code == 2 || code == 4))
                    for (int mm = 0; mm < o; ++mm)
                        for (int v = 0; v < o; ++v) {
                            const double p = k + double(2 * mm + 1 - o) * u, q = j + double(2 * v + 1 - o) * u;
                            want += 0.25f * img.get(float(80.0 + (p - double(d)) * 0.5), float(70.5 + q * 0.5));
                        }
                EXPECT_EQ(out.get(k, j), want);
            }
        EXPECT_NE(out.get(1, 1), 0.0f);   // code 4
        EXPECT_NE(out.get(5, 0), 0.0f);   // code 4, beyond the signal region
        EXPECT_EQ(out.get(0, 0), 0.0f);   // code 3
    }
    // The Zernike form maps code 2 only.
    Array<float> zout(-8, 8, -8, 8);
    Zernike basis(25);
    Vector<float> coef(1, 25);
    im->getMappedImage(zout, a, 10.0f, R, 0.0f, 1e-5f, 1.0f, basis, coef, 25, 0.0f, mask);
    EXPECT_EQ(zout.get(1, 1), 0.0f);
    EXPECT_EQ(zout.get(5, 0), 0.0f);
    EXPECT_NE(zout.get(1, 2), 0.0f);
}

// The one-by-one loop of the gradient form: every sub-sample read, weighed and added on its own.
// Returns the caustic count.
int straightforwardGradMap(VqImage& im, Array<float>& out, int a, int R, float g, const Maps& m,
                           const MaskArray& mask)
{
    const Array<float>& img = *im.getImage();
    const float ts = im.getTransferScale(), it = float(1.0 / double(ts)), T2 = ts * ts;
    const float iT2 = float(1.0 / double(T2)), gg = g * g;
    const int o = im.getOverSample();
    const double u = float(0.5 / o);
    int negative = 0;
    out = 0.0f;
    for (int k = std::max(-a, out.rowLow()); k <= std::min(a, out.rowHigh()); ++k)
        for (int j = std::max({-a, out.colLow(), mask.colLow()});
             j <= std::min({a, out.colHigh(), mask.colHigh()}); ++j) {
            const short code = mask.get(k, j);
            if (code != 2 && code != 4) continue;
            for (int mm = 0; mm < o; ++mm)
                for (int v = 0; v < o; ++v) {
                    const double pd = double(k) + double(2 * mm + 1 - o) * u;
                    const double q = double(j) + double(2 * v + 1 - o) * u;
                    const float p = float(pd), qf = float(q);
                    const float gxv = g * m.gx.get(p, qf), gyv = g * m.gy.get(p, qf);
                    const float J = g * m.first.get(p, qf) + gg * m.second.get(p, qf);
                    const double Pr = pd - double(gxv * float(R)), Pc = q - double(gyv * float(R));
                    float row, col;
                    if (im.getImageFlip()) {
                        row = float(double(im.getXc()) - Pr * double(it));
                        col = float(double(im.getYc()) - Pc * double(it));
                    } else {
                        row = float(double(im.getXc()) + Pr * double(it));
                        col = float(double(im.getYc()) + Pc * double(it));
                    }
                    float w = float(double(iT2) / (double(J) + 1.0));
                    if (!(w >= 0.0f) || std::isinf(w)) {
                        ++negative;
                        w = 0.0f;
                    }
                    out.arrayData()[k][j] += w * img.get(row, col);
                }
        }
    return negative;
}

// Codes 2 to radius 12.5, 1 to 14.5 and 4 inside 3.2 in mask, and smooth maps over m's bounds
// for gradient scale g whose area change folds over past i = 9: weights there are negative.
void foldedMaps(float g, MaskArray& mask, Maps& m)
{
    mask.set_circular(0.0f, 0.0f, 0.0f, 12.5f, 2);
    mask.set_circular(0.0f, 0.0f, 12.5f, 14.5f, 1);
    mask.set_circular(0.0f, 0.0f, 0.0f, 3.2f, 4);
    for (int i = m.gx.rowLow(); i <= m.gx.rowHigh(); ++i)
        for (int j = m.gx.colLow(); j <= m.gx.colHigh(); ++j) {
            m.gx.set(i, j, 4.0e-5f * float(std::sin(0.3 * i) + 0.2 * j));
            m.gy.set(i, j, 3.0e-5f * float(std::cos(0.25 * j) - 0.1 * i));
            m.first.set(i, j, (i > 9 ? -2.5f : 0.3f) / g * float(1.0 + 0.05 * std::sin(0.7 * i + 0.4 * j)));
            m.second.set(i, j, 0.02f / (g * g) * float(std::cos(0.5 * i * j)));
        }
}

// Smooth maps with a fold (negative weights) on one side, sub-sampling 1 and 3, upright and
// mirrored: the batched gradient form gives the one-by-one loop's bytes and count.
TEST_F(GradMapTest, BatchedGradientFormEqualsTheOneByOneLoopByteForByte)
{
    VqImage* im = rampImage();
    ASSERT_EQ(im->setTransferScale(1.3f), 0);
    const float g = gradientScale();
    const int R = 14, a = 16, h = 17;
    MaskArray mask(-h, h, -h, h);
    Maps m(h);
    foldedMaps(g, mask, m);
    for (int o : {1, 3})
        for (int flip : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "sub-sampling " << o << ", flip " << flip);
            ASSERT_EQ(im->setOverSample(o), 0);
            im->setImageFlip(flip);
            Array<float> got(-h, h, -h + 1, h + 2), want(-h, h, -h + 1, h + 2);
            testing::internal::CaptureStdout();
            const int n = im->getMappedImage(got, a, 10.0f, R, 0.0f, 1e-5f, 1.0f, m.gx, m.gy, m.first, m.second, mask);
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(n, straightforwardGradMap(*im, want, a, R, g, m, mask));
            EXPECT_GT(n, 0);
            int differ = 0;
            for (int k = -h; k <= h; ++k)
                differ += std::memcmp(got.arrayData()[k] - h + 1, want.arrayData()[k] - h + 1,
                                      sizeof(float) * (2 * h + 2)) != 0;
            EXPECT_EQ(differ, 0) << "rows that differ";
        }
}

// The sensor maps both images through mapGradPair: it must give each image's own mapping, bytes
// and caustic counts, reading the maps once for both where it can (sub-sampling 1 and 3, one
// image mirrored) and through the two mappings where it cannot (sub-samplings that differ).
TEST_F(GradMapTest, PairGivesEachImagesOwnMappingByteForByte)
{
    VqImage* intra = rampImage("intra", "-240");
    VqImage* extra = rampImage("extra", "260");
    ASSERT_EQ(intra->setTransferScale(1.3f), 0);
    ASSERT_EQ(extra->setTransferScale(1.1f), 0);
    extra->setImageFlip(1);
    const float g = gradientScale();
    const int R = 14, a = 16, h = 17;
    MaskArray mask(-h, h, -h, h);
    Maps m(h);
    foldedMaps(g, mask, m);
    struct Case { int o1, o2; } cases[] = {{1, 1}, {3, 3}, {3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sub-sampling " << c.o1 << " and " << c.o2);
        ASSERT_EQ(intra->setOverSample(c.o1), 0);
        ASSERT_EQ(extra->setOverSample(c.o2), 0);
        Array<float> got1(-h, h, -h + 1, h + 2), got2(-h, h, -h + 1, h + 2);
        Array<float> want1(-h, h, -h + 1, h + 2), want2(-h, h, -h + 1, h + 2);
        int n1 = -5, n2 = -5;
        testing::internal::CaptureStdout();
        const int w1 =
            intra->getMappedImage(want1, a, 10.0f, R, 0.0f, 1e-5f, 1.0f, m.gx, m.gy, m.first, m.second, mask);
        const int w2 =
            extra->getMappedImage(want2, a, 10.0f, R, 0.0f, 1e-5f, 1.0f, m.gx, m.gy, m.first, m.second, mask);
        EXPECT_EQ(mapGradPair(*intra, got1, *extra, got2, a, 10.0f, R, 0.0f, 1e-5f, 1.0f, m.gx, m.gy, m.first,
                              m.second, mask, &n1, &n2),
                  0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(n1, w1);
        EXPECT_EQ(n2, w2);
        EXPECT_GT(w1, 0);
        const size_t bytes = size_t(2 * h + 1) * size_t(2 * h + 2) * sizeof(float);
        EXPECT_EQ(std::memcmp(got1.vectorData(), want1.vectorData(), bytes), 0) << "image 1";
        EXPECT_EQ(std::memcmp(got2.vectorData(), want2.vectorData(), bytes), 0) << "image 2";
        EXPECT_GT(want2.sum_d(), 0.0);
    }
}

// first = f with g f = -1 exactly makes J + 1 = 0 (an infinite weight), and twice that a negative
// one: both add nothing, are counted and warned about; elsewhere the weight is 1 / (J + 1) / T2.
TEST_F(GradMapTest, WeightsInsideACausticAreClearedAndCounted)
{
    VqImage* im = rampImage();
    ASSERT_EQ(im->setOverSample(1), 0);
    const float g = gradientScale();
    float f = -1.0f / g;
    while (g * f != -1.0f) f = std::nextafter(f, g * f < -1.0f ? 0.0f : -1.0f);
    MaskArray mask(-4, 4, -4, 4);
    mask = short(2);
    struct Case {
        float first;
        int count;
    } cases[] = {{f, 81}, {2.0f * f, 81}, {0.5f * f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        Maps m(6);
        m.first = c.first;
        Array<float> out(-4, 4, -4, 4);
        testing::internal::CaptureStdout();
        const int n = im->getMappedImage(out, 4, 10.0f, 12, 0.0f, 1e-5f, 1.0f, m.gx, m.gy, m.first, m.second, mask);
        const std::string text = testing::internal::GetCapturedStdout();
        EXPECT_EQ(n, c.count);
        if (c.count) {
            EXPECT_EQ(text, "WARNING: negative scale parameter, vq image is within caustic 81\n");
            EXPECT_EQ(out.sum_d(), 0.0);
        } else {
            EXPECT_EQ(text, "");
            const float w = float(1.0 / (double(g * c.first) + 1.0));   // 2, transfer scale 1
            EXPECT_EQ(out.get(0, 0), w * im->getImage()->get(80.0f, 70.5f));
        }
    }
}

}  // namespace
