// Tests of VqImage's C++ side that scripts do not reach: centre shifts and bounds, the focus
// value, and the centre search on arrays made in memory.
#include <cmath>
#include <gtest/gtest.h>
#include <tcl.h>
#include "tessel/KelArray.h"
#include "vqimage.h"

namespace {

// Each test gets its own Tcl interpreter, deleted in TearDown, in which images are registered by
// name.
class VqImageTest : public testing::Test {
protected:
    void SetUp() override { interp = Tcl_CreateInterp(); }
    void TearDown() override { Tcl_DeleteInterp(interp); }
    // An image over rows 1..64, columns 1..64 holding value(i, j), made through a template.
    template <class F>
    VqImage* image(const char* name, F value)
    {
        // A 64 × 64 template holding value(i, j), so positions 1..64 are the valid centre bounds.
        KelArray t(interp, "template", VarFloat, 1, 64, 1, 64);
        for (int i = 1; i <= 64; ++i)
            for (int j = 1; j <= 64; ++j) t.getArray()->setpixel(i, j, value(i, j));
        VqImage* im = new VqImage(interp, name, &t);
        EXPECT_EQ(im->status(0), 0);
        return im;
    }
    Tcl_Interp* interp = nullptr;
};

TEST_F(VqImageTest, CentreShiftsFollowTheMirrorFlag)
{
    VqImage* im = image("im", [](int, int) { return 1.0; });
    ASSERT_EQ(im->setCenter(10.0f, 20.0f), 0);
    // A shift adds (1, 2) to the centre (10, 20), giving (11, 22).
    EXPECT_EQ(im->shiftCenter(1.0f, 2.0f), 0);
    EXPECT_EQ(im->getXc(), 11.0f);
    EXPECT_EQ(im->getYc(), 22.0f);
    // Any nonzero flip is stored as 1. Once mirrored, the same shift subtracts, so the centre
    // returns from (11, 22) to (10, 20).
    im->setImageFlip(7);
    EXPECT_EQ(im->getImageFlip(), 1);
    im->shiftCenter(1.0f, 2.0f);
    EXPECT_EQ(im->getXc(), 10.0f);
    EXPECT_EQ(im->getYc(), 20.0f);
}

TEST_F(VqImageTest, SetCenterAcceptsOnlyPositionsWithinTheBounds)
{
    VqImage* im = image("im", [](int, int) { return 1.0; });
    struct Case { float x, y; int rc; };
    // Bounds are 1..64 inclusive, and fractional positions are accepted. 0.999, 64.5 and NaN are
    // refused with 1, and the centre keeps its previous value.
    const Case cases[] = {{1.0f, 64.0f, 0}, {64.0f, 1.0f, 0}, {0.999f, 5.0f, 1}, {5.0f, 64.5f, 1},
                          {NAN, 5.0f, 1},   {32.5f, 32.25f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        float x0 = im->getXc(), y0 = im->getYc();
        EXPECT_EQ(im->setCenter(c.x, c.y), c.rc);
        EXPECT_EQ(im->getXc(), c.rc ? x0 : c.x);
        EXPECT_EQ(im->getYc(), c.rc ? y0 : c.y);
    }
}

TEST_F(VqImageTest, SettersRefuseValuesThatAreNotPositive)
{
    VqImage* im = image("im", [](int, int) { return 1.0; });
    // The defaults are a transfer scale of 1 and over-sampling 3. Zero, NaN and negative values
    // are refused with 1, and the old value stays.
    EXPECT_EQ(im->getTransferScale(), 1.0f);
    EXPECT_EQ(im->getOverSample(), 3);
    EXPECT_EQ(im->setTransferScale(0.0f), 1);
    EXPECT_EQ(im->setTransferScale(NAN), 1);
    EXPECT_EQ(im->setTransferScale(0.5f), 0);
    EXPECT_EQ(im->getTransferScale(), 0.5f);
    EXPECT_EQ(im->setOverSample(-2), 1);
    EXPECT_EQ(im->getOverSample(), 3);
}

TEST_F(VqImageTest, FocusIsNaNWithoutAHeaderValue)
{
    VqImage* im = image("im", [](int, int) { return 1.0; });
    float v = 3.0f;
    // Without a FOCUS value, getFocus returns 1 and leaves v as it was, and vq() gives NaN. A
    // quoted string returns 2.
    EXPECT_EQ(im->getFocus(&v), 1);
    EXPECT_EQ(v, 3.0f);
    EXPECT_TRUE(std::isnan(im->vq()));
    im->getFitsHeader().setValue("FOCUS", "-12.25");
    EXPECT_EQ(im->vq(), -12.25f);
    im->getFitsHeader().setValue("FOCUS", "'near'");
    EXPECT_EQ(im->getFocus(&v), 2);
}

TEST_F(VqImageTest, CentreSearchOnADiscBelowZero)
{
    // Background -500, disc -100 of radius 12 at (20, 40): every threshold lies below zero.
    VqImage* im = image("im", [](int i, int j) {
        // A disc of radius 12, since 12² = 144, centred at (20, 40).
        return (i - 20) * (i - 20) + (j - 40) * (j - 40) < 144 ? -100.0 : -500.0;
    });
    // No histogram exists before the first centre search.
    EXPECT_EQ(im->getHist(), nullptr);
    ASSERT_EQ(im->findCenter(0.0f), 0);
    EXPECT_NEAR(im->getXc(), 20.0f, 1e-4);
    EXPECT_NEAR(im->getYc(), 40.0f, 1e-4);
    EXPECT_NEAR(im->getRad(), 12.0f, 0.25);   // 437 lattice points lie strictly inside
    // The mean of the thresholded image is the pupil's share of the pixels.
    EXPECT_NEAR(im->getMean(), M_PI * im->getRad() * im->getRad() / 4096, 1e-5);
    char* text = im->getHist();
    ASSERT_NE(text, nullptr);
    // The text must start with the lowest value, "-500". The caller owns the text and frees it
    // with delete[].
    EXPECT_EQ(std::string(text).rfind("-500 ", 0), 0u);
    delete[] text;
    Vector<float>* h = im->getHistVector()->getFloatVector();
    // The image has only two values, which fall in bins 0 and 256. Their shares together make up
    // the whole histogram.
    EXPECT_NEAR(h->get(256) + h->get(0), 1.0f, 1e-6);
}

TEST_F(VqImageTest, FailedSearchesChangeNothing)
{
    VqImage* flat = image("flat", [](int, int) { return 7.0; });
    // A flat image has no edge, so the search returns 17 and the radius stays -1.
    EXPECT_EQ(flat->findCenter(0.0f), 17);
    EXPECT_EQ(flat->getRad(), -1.0f);
    VqImage* disc = image("disc", [](int i, int j) {
        return (i - 30) * (i - 30) + (j - 30) * (j - 30) < 400 ? 1000.0 : 0.0;
    });
    ASSERT_EQ(disc->findCenter(0.0f), 0);
    const float x = disc->getXc(), y = disc->getYc(), r = disc->getRad(), m = disc->getMean();
    EXPECT_EQ(disc->findCenter(15.0f), 18);   // the top bin's middle lies above every pixel
    EXPECT_EQ(disc->getXc(), x);
    EXPECT_EQ(disc->getYc(), y);
    EXPECT_EQ(disc->getRad(), r);
    EXPECT_EQ(disc->getMean(), m);
}

TEST_F(VqImageTest, TheHistogramVectorMayGoFirst)
{
    VqImage* im = image("im", [](int i, int) { return double(i); });
    // Deleting the Tcl command marks the histogram vector as deleted. The image still holds it,
    // and findCenter must still succeed.
    Tcl_Eval(interp, "rename im:hist {}");
    EXPECT_TRUE(im->getHistVector()->isDeleted());   // held, not freed
    EXPECT_EQ(im->findCenter(0.0f), 0);
    // deleteEventually releases the image at the end of the test.
    im->deleteEventually();
}

}  // namespace
