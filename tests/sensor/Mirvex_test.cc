// Tests of the sensor's C++ side that scripts reach only roughly: the mapping of an image into the
// pupil grid (sub-samples, window, caustic count), the exact feedback arithmetic and the clip of
// the sum image.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <tcl.h>
#include "methods/Mask.h"
#include "methods/Zernike.h"
#include "mirvex.h"
#include "tessel/KelArray.h"
#include "vqimage.h"

namespace {

// Each test gets a fresh Tcl interpreter from SetUp, and TearDown deletes it. Images and sensors
// are created in that interpreter by name, so a name such as "im" or "s" only has to be unique
// within one test.
class MirvexTest : public testing::Test {
protected:
    void SetUp() override { interp = Tcl_CreateInterp(); }
    void TearDown() override { Tcl_DeleteInterp(interp); }
    // An image over rows 1..160, columns 1..160 holding value(i, j), with the given FOCUS.
    template <class F>
    VqImage* image(const char* name, const char* focus, F value)
    {
        // The pixel values are written into this temporary KelArray, and the VqImage is built from
        // it. status(0) returning 0 is the success check.
        KelArray t(interp, "template", VarFloat, 1, 160, 1, 160);
        for (int i = 1; i <= 160; ++i)
            for (int j = 1; j <= 160; ++j) t.getArray()->setpixel(i, j, value(i, j));
        VqImage* im = new VqImage(interp, name, &t);
        EXPECT_EQ(im->status(0), 0);
        // getMappedImage reads FOCUS from this header value. A value that is not a number makes
        // the mapping fail (see MappingRefusesAnImageWithoutFocus).
        im->getFitsHeader().setValue("FOCUS", focus);
        return im;
    }
    // A sensor with the optics of the Tcl fixtures (FOCUS +-F gives a pupil of F / 20 pixels).
    Mirvex* sensor(const char* name, int R)
    {
        Mirvex* m = new Mirvex(interp, name, 'z');
        m->setPixelSize(1e-5f);
        m->setFRatio(10.0f);
        m->setTelescopeDiam(1.0f);
        m->setFocusEncoderScale(1e-5f);
        EXPECT_EQ(m->setWavefrontRad(R), 0);
        return m;
    }
    KelArray* array(const std::string& name)
    {
        // Looks up a Tcl object by name, such as "s:mask" for the mask array of sensor "s". The
        // cast assumes the object is a KelArray.
        return static_cast<KelArray*>(getKelTclObject(interp, name.c_str()));
    }
    Tcl_Interp* interp = nullptr;
};

double ramp(int i, int j)
{
    // The small term from (7i + 13j) % 17 breaks the pure ramp, so a read at the wrong position
    // shows up. For example, ramp(1, 1) = 1000 + 10 + 1 + 0.01 * (20 % 17) = 1011.03.
    return 1000.0 + 10.0 * i + j + 0.01 * ((i * 7 + j * 13) % 17);
}

TEST_F(MirvexTest, MappingWithoutCorrectionsSumsTheSubSamples)
{
    VqImage* im = image("im", "-240", ramp);
    ASSERT_EQ(im->setCenter(80.0f, 70.5f), 0);
    ASSERT_EQ(im->setTransferScale(2.0f), 0);   // it 0.5, T2 4
    // The mask spans rows -6..6 and columns -5..7. Code 2 lies inside radius 4.5, code 1 in the
    // ring out to 5.5, and the centre is set to code 3. Only code 2 is mapped.
    MaskArray mask(-6, 6, -5, 7);
    mask.set_circular(0.0f, 0.0f, 0.0f, 4.5f, 2);
    mask.set_circular(0.0f, 0.0f, 4.5f, 5.5f, 1);
    mask.set(0, 0, 3);
    Array<float> out(-8, 8, -8, 8);
    // Filling with 5 shows that every element is written. Elements outside the aperture a, the
    // mask or code 2 must come back as 0.
    out = 5.0f;
    Zernike basis(25);
    Vector<float> coef(1, 25);
    coef[1] = 3.0f;   // piston never counts
    const int a = 5;
    EXPECT_EQ(im->getMappedImage(out, a, 10.0f, 12, 0.0f, 1e-5f, 1.0f, basis, coef, 25, 0.0f, mask), 0);
    const Array<float>& img = *im->getImage();
    // The default over-sampling is 3, so u = 1/6. The offsets (2m + 1 - o) u are -1/3, 0 and +1/3
    // for m = 0, 1, 2.
    const int o = 3;
    const float u = float(0.5 / o);
    for (int k = -8; k <= 8; ++k)
        for (int j = -8; j <= 8; ++j) {
            SCOPED_TRACE(testing::Message() << k << ", " << j);
            float want = 0.0f;
            // Testing |k| and |j| against a first keeps mask.get inside the mask's bounds. The
            // output runs to ±8, but the mask rows end at ±6.
            if (std::abs(k) <= a && std::abs(j) <= a && mask.get(k, j) == 2)
                for (int m = 0; m < o; ++m)
                    for (int v = 0; v < o; ++v) {
                        const double p = k + double(2 * m + 1 - o) * u, q = j + double(2 * v + 1 - o) * u;
                        // Each sub-sample is read at the centre plus its offset times 0.5 and
                        // weighted by 4. For k = 1, j = 0, m = v = 0 that is row 80 + (2/3) * 0.5
                        // ≈ 80.333 and column 70.5 - (1/3) * 0.5 ≈ 70.333.
                        want += 4.0f * img.get(float(80.0 + p * 0.5), float(70.5 + q * 0.5));
                    }
            // The test uses exact float equality. The expected sum must add the sub-samples in the
            // same order and precision as the mapping does.
            EXPECT_EQ(out.get(k, j), want);
        }
    EXPECT_EQ(out.get(0, 0), 0.0f);   // code 3
    EXPECT_EQ(out.get(0, 5), 0.0f);   // code 1
}

TEST_F(MirvexTest, MappingRefusesAnImageWithoutFocus)
{
    // A quoted string in FOCUS is not a number. The call returns -1 and leaves out untouched,
    // still 5.
    VqImage* im = image("im", "'near'", ramp);
    MaskArray mask(-3, 3, -3, 3);
    mask = short(2);
    Array<float> out(-3, 3, -3, 3);
    out = 5.0f;
    Zernike basis(25);
    Vector<float> coef(1, 25);
    EXPECT_EQ(im->getMappedImage(out, 3, 10.0f, 12, 0.0f, 1e-5f, 1.0f, basis, coef, 25, 0.0f, mask), -1);
    EXPECT_EQ(out.get(0, 0), 5.0f);
}

TEST_F(MirvexTest, SubSamplesInsideACausticAddNothingAndAreCounted)
{
    VqImage* im = image("im", "-240", ramp);
    ASSERT_EQ(im->setCenter(80.0f, 80.0f), 0);
    // With over-sampling 2, each code-2 pixel has 4 sub-samples, hence the expected count 4 *
    // pixels.
    ASSERT_EQ(im->setOverSample(2), 0);
    MaskArray mask(-4, 4, -4, 4);
    mask.set_circular(0.0f, 0.0f, 0.0f, 3.5f, 2);
    const int pixels = mask.area(2);
    Array<float> out(-4, 4, -4, 4);
    Zernike basis(25);
    Vector<float> coef(1, 25);
    // Astigmatism: J = -24 (c g)^2 with g about -1.7e4, so J + 1 < 0 everywhere.
    coef[6] = 1e-4f;
    testing::internal::CaptureStdout();
    // The return value is the number of sub-samples whose weight fell inside the caustic. Each
    // such sub-sample adds nothing, and the total is printed as a warning on stdout.
    const int n = im->getMappedImage(out, 4, 10.0f, 12, 0.0f, 1e-5f, 1.0f, basis, coef, 6, 0.0f, mask);
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(n, 4 * pixels);
    EXPECT_EQ(text, "WARNING: negative scale parameter, vq image is within caustic " + std::to_string(4 * pixels) + "\n");
    EXPECT_EQ(out.sum_d(), 0.0);
    // With the term beyond n the same mapping sees no caustic.
    testing::internal::CaptureStdout();
    EXPECT_EQ(im->getMappedImage(out, 4, 10.0f, 12, 0.0f, 1e-5f, 1.0f, basis, coef, 5, 0.0f, mask), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_GT(out.get(0, 0), 0.0f);
}

TEST_F(MirvexTest, MappingAPairGivesWhatTwoSingleMappingsGive)
{
    VqImage* a = image("a", "-700", ramp);
    // Image b holds the transposed ramp at half scale, with a focus of the opposite sign.
    VqImage* b = image("b", "820", [](int i, int j) { return ramp(j, i) * 0.5; });
    a->setCenter(81.25f, 79.5f);
    b->setCenter(78.0f, 80.75f);
    b->setImageFlip(1);
    a->setTransferScale(1.2f);
    b->setTransferScale(0.9f);
    MaskArray mask(-20, 20, -20, 20);
    mask.set_circular(0.0f, 0.0f, 2.0f, 17.0f, 2);
    mask.set_circular(0.0f, 0.0f, 0.0f, 2.0f, 3);
    Zernike basis(25);
    Vector<float> coef(1, 25);
    // The coefficients are 2e-9 * ((5G) % 7 - 3). For example, G = 2 gives 10 % 7 - 3 = 0, and G =
    // 3 gives 1 - 3, which is -4e-9.
    for (int G = 2; G <= 25; ++G) coef[G] = 2e-9f * float((G * 5) % 7 - 3);
    for (int oa : {3, 2}) {   // a different overSample takes the single-image road
        SCOPED_TRACE(oa);
        a->setOverSample(oa);
        Array<float> p1(-20, 20, -20, 20), p2(-20, 20, -20, 20), s1(-20, 20, -20, 20), s2(-20, 20, -20, 20);
        // Starting the counts at -5 shows that mapImagePair writes them.
        int c1 = -5, c2 = -5;
        EXPECT_EQ(mapImagePair(*a, p1, *b, p2, 18, 10.0f, 15, 0.0f, 1e-5f, 1.0f, basis, coef, 24, 0.15f, mask, &c1,
                               &c2),
                  0);
        // The pair's caustic counts must equal the return values of the two single mappings, and
        // its outputs must match those mappings exactly.
        EXPECT_EQ(c1, a->getMappedImage(s1, 18, 10.0f, 15, 0.0f, 1e-5f, 1.0f, basis, coef, 24, 0.15f, mask));
        EXPECT_EQ(c2, b->getMappedImage(s2, 18, 10.0f, 15, 0.0f, 1e-5f, 1.0f, basis, coef, 24, 0.15f, mask));
        int differ = 0;
        for (int k = -20; k <= 20; ++k)
            for (int j = -20; j <= 20; ++j) differ += p1.get(k, j) != s1.get(k, j) || p2.get(k, j) != s2.get(k, j);
        EXPECT_EQ(differ, 0);
        EXPECT_GT(p1.get(10, 0), 0.0f);
        // Ensures the pair's first output is not the second image's mapping.
        EXPECT_NE(p1.get(10, 0), s2.get(10, 0));
    }
}

TEST_F(MirvexTest, FeedbackAddsGainTimesFitUpToTheLastCorrectedTerm)
{
    Mirvex* m = sensor("s", 40);
    // A disc of radius 40, since 40² = 1600, centred at (80, 80). With FOCUS ±800 its pupil is 40
    // pixels, matching the wavefront radius 40 of the sensor.
    auto disc = [](int i, int j) { return (i - 80) * (i - 80) + (j - 80) * (j - 80) < 1600 ? 1000.0 : 0.0; };
    VqImage* a = image("a", "-800", disc);
    VqImage* b = image("b", "800", disc);
    a->setCenter(80.0f, 80.0f);
    b->setCenter(80.0f, 80.0f);
    ASSERT_EQ(m->setVqImage(1, a), 0);
    ASSERT_EQ(m->setVqImage(2, b), 0);
    Vector<float>& fit = *m->getZernikeFit();
    for (int i = 1; i <= 25; ++i) fit[i] = 1e-8f * float(i);
    // Only terms 1 to 3 take feedback. Terms 4 to 25 must stay at zero.
    m->setLastCorrectedZern(3);
    for (int round = 1; round <= 2; ++round) {
        ASSERT_EQ(m->computeSignal(), 0) << m->errorText();
        const Vector<float>& c = *m->getZernikeCorrected();
        float want[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int r = 0; r < round; ++r)
            for (int i = 1; i <= 3; ++i) want[i] += (1e-8f * float(i)) * 0.33f;
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(c[i], want[i]) << "round " << round << " term " << i;
        for (int i = 4; i <= 25; ++i) EXPECT_EQ(c[i], 0.0f);
    }
    // With the last corrected term set to 0, a further computeSignal must leave the correction
    // unchanged.
    m->setLastCorrectedZern(0);
    const float c1 = (*m->getZernikeCorrected())[1];
    ASSERT_EQ(m->computeSignal(), 0);
    EXPECT_EQ((*m->getZernikeCorrected())[1], c1);
    m->deleteEventually();
}

TEST_F(MirvexTest, ClipTakesTheLowerMiddleMedianOfTheSignalRegion)
{
    Mirvex* m = sensor("s", 12);
    MaskArray& mask = *array("s:mask")->getMaskArray();
    mask = short(0);
    // The signal region is four pixels holding 4, 1, 3 and 2. Sorted they are 1, 2, 3, 4, and the
    // lower middle, index (4 - 1) / 2 = 1, gives median 2. The clip bounds are therefore 1 and 3.
    mask.set(0, 0, 2);
    mask.set(0, 1, 2);
    mask.set(1, 0, 2);
    mask.set(1, 1, 2);
    Array<float> sum(-17, 17, -17, 17);
    sum = 0.5f;
    sum.set(0, 0, 4.0f);
    sum.set(0, 1, 1.0f);
    sum.set(1, 0, 3.0f);
    sum.set(1, 1, 2.0f);
    sum.set(5, 5, 1.0f);   // not above 0.5 x median 2: becomes 1.5 x 2
    sum.set(6, 6, 1.01f);
    ASSERT_EQ(m->clipImage(&sum), 0);
    // 1 is not above 0.5 × median, so it becomes 1.5 × median = 3, as does the 0.5 background.
    EXPECT_EQ(sum.get(0, 1), 3.0f);
    EXPECT_EQ(sum.get(1, 1), 2.0f);
    EXPECT_EQ(sum.get(5, 5), 3.0f);
    EXPECT_EQ(sum.get(6, 6), 1.01f);
    EXPECT_EQ(sum.get(-17, 17), 3.0f);

    // All -1 gives a median of -1. The clip reports MirvexNoLight and leaves the image as it was.
    sum = -1.0f;
    EXPECT_EQ(m->clipImage(&sum), MirvexNoLight);
    EXPECT_EQ(sum.get(0, 0), -1.0f);
    EXPECT_NE(std::string(m->errorText()).find("no light in the pupil"), std::string::npos);
    sum = 2.0f;
    // A NaN in the signal region is reported as "not finite".
    sum.set(1, 1, NAN);
    EXPECT_EQ(m->clipImage(&sum), MirvexNoLight);
    EXPECT_NE(std::string(m->errorText()).find("not finite"), std::string::npos);
    // A mask with no code-2 element leaves no signal region, which gives MirvexFailed.
    mask = short(1);
    EXPECT_EQ(m->clipImage(&sum), MirvexFailed);
    m->deleteEventually();
}

// The clip's median comes from a selection; it must be the value of the full sort, on even and
// odd counts with many ties, and for a zero median down to its sign.
TEST_F(MirvexTest, ClipMedianIsTheValueTheFullSortGives)
{
    Mirvex* m = sensor("s", 12);
    MaskArray& mask = *array("s:mask")->getMaskArray();
    // Each case fills a side × side square at rows and columns 0..side-1 as the signal region.
    // That gives 49, 64, 81 and 36 values, with levels distinct values each.
    struct Case { const char* what; int side; unsigned seed; int levels; };
    const Case cases[] = {{"odd count, few levels", 7, 1, 3}, {"even count, ties", 8, 2, 5},
                          {"odd count, distinct", 9, 3, 100000}, {"even count, two levels", 6, 4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mask = short(0);
        Array<float> sum(-17, 17, -17, 17);
        std::vector<float> region;
        unsigned x = c.seed;
        for (int i = -8; i <= 8; ++i)
            for (int j = -8; j <= 8; ++j) {
                // A linear congruential step. Each value is 1 + 0.25k for k in 0..levels-1, so few
                // levels give many ties.
                x = x * 1103515245u + 12345u;
                const float value = 1.0f + float((x >> 8) % unsigned(c.levels)) * 0.25f;
                sum.set(i, j, value);
                if (i >= 0 && i < c.side && j >= 0 && j < c.side) {
                    mask.set(i, j, 2);
                    region.push_back(value);
                }
            }
        std::vector<float> sorted(region);
        std::sort(sorted.begin(), sorted.end());
        // This is the lower middle of the full sort. For 64 values that is index 31.
        const float median = sorted[(sorted.size() - 1) / 2];
        Array<float> want(sum);
        // Array::floor with the same bounds produces the image the clip must give.
        want.floor(double(median) * 0.5, double(median) * 1.5);
        ASSERT_EQ(m->clipImage(&sum), 0);
        int differ = 0;
        for (int i = -17; i <= 17; ++i)
            for (int j = -17; j <= 17; ++j) differ += sum.get(i, j) != want.get(i, j);
        EXPECT_EQ(differ, 0);
        // This corner lies outside the filled square and is raised to 1.5 × median.
        EXPECT_EQ(sum.get(-17, -17), median * 1.5f);
    }
    // Zero medians of either sign: the text names the zero the library's sort leaves at the lower
    // middle, sign included; the patterns give both signs.
    const std::vector<std::vector<float>> patterns = {{0.0f, -0.0f, -0.0f, 1.0f}, {-0.0f, 0.0f, 0.0f, 1.0f},
                                                      {-0.0f, 0.0f, -0.0f}, {0.0f, -0.0f, 0.0f},
                                                      {-1.0f, -0.0f, 0.0f, -0.0f, 0.0f, 2.0f}};
    std::vector<std::string> seen;
    for (const std::vector<float>& zeros : patterns) {
        mask = short(0);
        Array<float> sum(-17, 17, -17, 17);
        Vector<float> sorted(1, int(zeros.size()));
        for (int k = 0; k < int(zeros.size()); ++k) {
            mask.set(0, k, 2);
            sum.set(0, k, zeros[size_t(k)]);
            sorted[k + 1] = zeros[size_t(k)];
        }
        sorted.sort();
        char median[32];
        // The median is formatted with %g, so a negative zero prints as "-0".
        std::snprintf(median, sizeof median, "%g", double(sorted[1 + (int(zeros.size()) - 1) / 2]));
        seen.push_back(median);
        // A zero median gives MirvexNoLight. The error text must quote the median as formatted
        // above.
        EXPECT_EQ(m->clipImage(&sum), MirvexNoLight);
        EXPECT_NE(std::string(m->errorText()).find(std::string("over the signal region is ") + median + ", so"),
                  std::string::npos)
            << m->errorText();
    }
    // The patterns must have produced both signs of zero, or the sign check proves nothing.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "-0"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "0"), seen.end());
    m->deleteEventually();
}

}  // namespace
