// vqimageMap_test.cc -- the batched image mapping (getMappedImage, mapImagePair) against the
// straightforward loop, one sub-sample and one term at a time, kept here as the reference: the
// maps must agree byte for byte and the caustic counts exactly.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <tcl.h>
#include <vector>

#include "methods/Mask.h"
#include "methods/Zernike.h"
#include "mirvex.h"
#include "tessel/KelArray.h"
#include "vqimage.h"

namespace {

// The mapping as first written: per pixel of code 2, per sub-sample, per term through grad and
// jacobian.  Do not speed it up: it is what the batched mapping must reproduce.
int referenceMap(VqImage& im, Array<float>& out, int a, float N, int R, float z, float s, float D,
                 const Zernike& basis, const Vector<float>& coef, int n, float e, const MaskArray& mask)
{
    float F;
    if (im.getFocus(&F) != 0) return -1;
    const Array<float>& img = *im.getImage();
    // The square from -a to a is clipped to the bounds of out, so a smaller output array only
    // receives the pixels it holds.
    const int kLo = std::max(-a, out.rowLow()), kHi = std::min(a, out.rowHigh());
    const int jLo = std::max(-a, out.colLow()), jHi = std::min(a, out.colHigh());
    const float ts = im.getTransferScale();
    const float it = float(1.0 / double(ts));
    const float T2 = ts * ts;
    // For the intra image (F -800, z 0, s 1e-5): l = -0.008, P = 5, Q = -0.008, so g = -4 * 5 * (5
    // - 0.008) / -0.008 = 12480. For the extra image (F 800) it is -12480, so the two images are
    // displaced in opposite directions.
    const float l = (F - z) * s;
    const float P = N * D, Q = D * l;
    const float g = float(-4.0 * double(N) * (double(P) - std::fabs(double(l))) / double(Q));
    // Zeroing happens only after the focus has been read, so on the -1 return out keeps its old
    // contents.
    out.assign(0.0);
    const int o = im.getOverSample();
    // Sub-sample offsets are (2m + 1 - o) * u. For o 3 (u 1/6) they are -1/3, 0 and 1/3, and for o
    // 2 they are -0.25 and 0.25: the centres of equal sub-cells of the pixel.
    const float u = float(0.5 / o);
    const float Rsq = float(R * R);
    // With e 0 this is 0, so the r2 < Rosq branch below never fires for an unobscured pupil.
    const float Rosq = Rsq * e * e;
    int negative = 0;
    for (int k = kLo; k <= kHi; ++k)
        for (int j = jLo; j <= jHi; ++j) {
            // Only mask code 2 is mapped, which is the ring between e * R and R that the test
            // draws.
            if (mask.get(k, j) != 2) continue;
            for (int m = 0; m < o; ++m)
                for (int v = 0; v < o; ++v) {
                    const double p = double(k) + double(2 * m + 1 - o) * double(u);
                    const double q = double(j) + double(2 * v + 1 - o) * double(u);
                    // The mixed precision is deliberate: p * p is rounded to float, then added to
                    // q * q in double. The batched mapping must produce the same bits, so this
                    // expression and the ones below must keep their exact order of casts.
                    const float r2 = float(double(float(p * p)) + q * q);
                    float x = float(p) / float(R), y = float(q) / float(R);
                    // Sub-samples of an edge pixel can fall outside R or inside the obscuration.
                    // They are pulled radially onto the unit circle, or onto the circle of radius
                    // e.
                    if (r2 > Rsq || r2 < Rosq) {
                        // onto the unit circle, or the obscuration's, along the ray
                        const float rho = float(std::sqrt(double(x * x + y * y)));
                        const float x1 = x, y1 = y;
                        x = rho == 0.0f ? 0.0f : (r2 > Rsq ? x1 / rho : e * x1 / rho);
                        y = rho == 0.0f ? 0.0f : (r2 > Rsq ? y1 / rho : e * y1 / rho);
                    }
                    float gx = 0.0f, gy = 0.0f, J = 0.0f;
                    // Terms run from 2 to n. A zero coefficient (term 12 in the test) is skipped.
                    // A term for which grad or jacobian fails (term 25 in the test) contributes
                    // nothing.
                    for (int G = 2; G <= n; ++G) {
                        const float c = coef.get(G);
                        if (c == 0.0f) continue;
                        float gxG, gyG, lapG, detG;
                        if (basis.grad(G, x, y, &gxG, &gyG) != 0 || basis.jacobian(G, x, y, &lapG, &detG) != 0)
                            continue;
                        gx += (g * gxG) * c;
                        gy += (g * gyG) * c;
                        // J gathers the coefficient-weighted Laplacian and determinant terms. The
                        // weight below is T2 / (J + 1).
                        J += (c * g) * lapG + (c * c * g * g) * detG;
                    }
                    const double Pr = p - double(gx * float(R));
                    const double Pc = q - double(gy * float(R));
                    // With the image flipped, the displacement is applied with the opposite sign
                    // about the image centre.
                    const float row = im.getImageFlip() ? float(double(im.getXc()) - Pr * double(it))
                                                        : float(double(im.getXc()) + Pr * double(it));
                    const float col = im.getImageFlip() ? float(double(im.getYc()) - Pc * double(it))
                                                        : float(double(im.getYc()) + Pc * double(it));
                    float w = float(double(T2) / (double(J) + 1.0));
                    // J below -1 gives a negative weight, which is a caustic. It is counted and
                    // clamped to 0. The test's amplitude 150 case is built to reach it.
                    if (w < 0.0f) {
                        ++negative;
                        w = 0.0f;
                    }
                    // Each of the o * o sub-samples adds into the same output pixel.
                    out.arrayData()[k][j] += w * img.get(row, col);
                }
        }
    // Returns the number of negative weights, or -1 if the focus could not be read.
    return negative;
}

bool sameBytes(const Array<float>& a, const Array<float>& b)
{
    // count is used only after the && chain has confirmed the bounds match. memcmp compares raw
    // bits, so 0.0 and -0.0 count as different.
    const size_t count = size_t(a.rowHigh() - a.rowLow() + 1) * size_t(a.colHigh() - a.colLow() + 1);
    return a.rowLow() == b.rowLow() && a.rowHigh() == b.rowHigh() && a.colLow() == b.colLow() &&
           a.colHigh() == b.colHigh() &&
           std::memcmp(&a.arrayData()[a.rowLow()][a.colLow()], &b.arrayData()[b.rowLow()][b.colLow()],
                       count * sizeof(float)) == 0;
}

class MappingTest : public testing::Test {
protected:
    void SetUp() override { interp = Tcl_CreateInterp(); }
    void TearDown() override
    {
        // Images are released before their interpreter is deleted.
        for (VqImage* im : images) im->deleteEventually();
        Tcl_DeleteInterp(interp);
    }
    // A 200 x 200 defocused pupil image with some texture, centre (100.3, 99.6), at focus F.
    VqImage* image(const char* name, float F, float phase)
    {
        KelArray t(interp, "template", VarFloat, 1, 200, 1, 200);
        for (int i = 1; i <= 200; ++i)
            for (int j = 1; j <= 200; ++j) {
                const double d = std::hypot(i - 100.3, j - 99.6);
                // The image is a textured disc of radius 45 on a background of 2.
                const double v = d < 45.0 ? 100.0 + 20.0 * std::sin(0.31 * i + phase) * std::cos(0.17 * j) : 2.0;
                t.getArray()->setpixel(i, j, v);
            }
        VqImage* im = new VqImage(interp, name, &t);
        EXPECT_EQ(im->status(0), 0);
        im->setCenter(100.3f, 99.6f);
        char focus[32];
        // The focus is stored as a %g string under the header key FOCUS.
        std::snprintf(focus, sizeof focus, "%g", double(F));
        im->getFitsHeader().setValue("FOCUS", focus);
        images.push_back(im);
        // In Tcl, renaming a command to the empty name deletes it.
        Tcl_Eval(interp, (std::string("rename ") + name + ":hist {}").c_str());
        return im;
    }
    Tcl_Interp* interp = nullptr;
    std::vector<VqImage*> images;
};

// The instrument of the benchmark: f/5, 1 m, encoder zero 0 and scale 1e-5, focus -800 and 800.
TEST_F(MappingTest, BatchedMappingEqualsTheSubSampleLoopByteForByte)
{
    struct Case { const char* what; int R, o; float e; int flip; float amp; bool caustic; };
    const Case cases[] = {
        {"R 37, o 3", 37, 3, 0.0f, 0, 1.0f, false},
        {"R 50, o 3, obscured", 50, 3, 0.3f, 0, 1.0f, false},
        {"R 50, o 1", 50, 1, 0.0f, 0, 1.0f, false},
        {"R 64, o 3", 64, 3, 0.0f, 0, 1.0f, false},
        {"R 64, o 1, obscured, inverted", 64, 1, 0.3f, 1, 1.0f, false},
        {"R 37, o 3, inverted", 37, 3, 0.0f, 1, 1.0f, false},
        {"R 50, o 3, caustic", 50, 3, 0.3f, 0, 150.0f, true},
        // The mapping goes by chunks of whole pixels: 16 of 16 sub-samples, 64 of 4, whose
        // boundaries fall anywhere in a row.
        {"R 64, o 4, obscured", 64, 4, 0.3f, 0, 1.0f, false},
        {"R 37, o 2, inverted", 37, 2, 0.0f, 1, 1.0f, false},
    };
    // The two images differ in focus sign and in texture phase, so a swap between the two maps
    // would be detected.
    VqImage* intra = image("intra", -800.0f, 0.0f);
    VqImage* extra = image("extra", 800.0f, 0.7f);
    Zernike basis(25);
    Vector<float> coef(1, 26);
    // Terms 2..11 and 22 of some tens of nanometres, 12 left at 0 (skipped), 25 beyond the
    // closed forms (ignored).
    for (int j = 2; j <= 11; ++j) coef[j] = float((j % 2 ? 1 : -1) * 4e-9 * j);
    coef[22] = 6e-9f;
    coef[25] = 1e-6f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (VqImage* im : {intra, extra}) {
            ASSERT_EQ(im->setOverSample(c.o), 0);
            im->setImageFlip(c.flip);
            // Transfer scale R / 44, for example 37 / 44 ≈ 0.84, so the reference works with it ≈
            // 1.19.
            im->setTransferScale(float(c.R) / 44.0f);
        }
        Vector<float> k(1, 26);
        for (int j = 1; j <= 26; ++j) k[j] = coef[j] * c.amp;
        // The array reaches R + 3, one pixel beyond the code 1 disc of radius R + 2.
        const int a = c.R + 3;
        MaskArray mask(-a, a, -a, a);
        mask.set_circular(0.0f, 0.0f, 0.0f, float(c.R) + 2.0f, 1);
        mask.set_circular(0.0f, 0.0f, c.e * c.R, float(c.R), 2);
        if (c.e > 0.0f) mask.set_circular(0.0f, 0.0f, 0.0f, c.e * c.R, 3);
        Array<float> want1(-a, a, -a, a), want2(-a, a, -a, a), got1(-a, a, -a, a), got2(-a, a, -a, a);
        Array<float> pair1(-a, a, -a, a), pair2(-a, a, -a, a);
        // The captured text is discarded by GetCapturedStdout below, which also ends the capture.
        testing::internal::CaptureStdout();   // the caustic warnings
        const int n1 = referenceMap(*intra, want1, a, 5.0f, c.R, 0.0f, 1e-5f, 1.0f, basis, k, 25, c.e, mask);
        const int n2 = referenceMap(*extra, want2, a, 5.0f, c.R, 0.0f, 1e-5f, 1.0f, basis, k, 25, c.e, mask);
        EXPECT_EQ(intra->getMappedImage(got1, a, 5.0f, c.R, 0.0f, 1e-5f, 1.0f, basis, k, 25, c.e, mask), n1);
        EXPECT_EQ(extra->getMappedImage(got2, a, 5.0f, c.R, 0.0f, 1e-5f, 1.0f, basis, k, 25, c.e, mask), n2);
        // Both start at -2, a value neither the counts nor the -1 error can take, so an output
        // mapImagePair leaves unset fails the comparison.
        int p1 = -2, p2 = -2;
        mapImagePair(*intra, pair1, *extra, pair2, a, 5.0f, c.R, 0.0f, 1e-5f, 1.0f, basis, k, 25, c.e, mask, &p1,
                     &p2);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(p1, n1);
        EXPECT_EQ(p2, n2);
        EXPECT_EQ(c.caustic, n1 + n2 > 0) << n1 << " and " << n2 << " negative weights";
        EXPECT_TRUE(sameBytes(got1, want1)) << "image 1";
        EXPECT_TRUE(sameBytes(got2, want2)) << "image 2";
        EXPECT_TRUE(sameBytes(pair1, want1)) << "pair, image 1";
        EXPECT_TRUE(sameBytes(pair2, want2)) << "pair, image 2";
        // This guards against a vacuous pass: two all-zero maps would compare equal byte for byte.
        // Here the two maps together must light more than R * R pixels.
        int lit = 0;   // the maps hold light
        for (int i = -a; i <= a; ++i)
            for (int j = -a; j <= a; ++j) lit += (want1.get(i, j) > 0.0f) + (want2.get(i, j) > 0.0f);
        EXPECT_GT(lit, c.R * c.R);
    }
}

}  // namespace
