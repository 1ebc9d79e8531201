// MirvexMemory_test.cc -- the script's road when memory runs out: reading and converting an
// image, sizing the sensor, re-creating its basis.  Each case runs in a death-test child under
// an address-space limit (support/memory_limit_support.h; skipped under AddressSanitizer) and
// must end in a Tcl error that names what could not be had, with the objects still usable.
#include <gtest/gtest.h>
#include <string>
#include <tcl.h>
#include <vector>
#include "tessel/fits_fixture.h"
#include "support/memory_limit_support.h"
#include "support/tmpdir_support.h"

extern "C" int Vq_Init(Tcl_Interp* interp);

namespace {

// One step of a session: a script, the code it must give and the start of its result.
struct Step { std::string script; int code; std::string result; };

// Runs the steps in a fresh interpreter, the first `free` of them before the limit, and prints
// every mismatch on stderr; exit status 0 when there was none.
int session(const std::vector<Step>& steps, size_t free, long extra)
{
    Tcl_Interp* interp = Tcl_CreateInterp();
    Vq_Init(interp);
    int bad = 0;
    for (size_t k = 0; k < steps.size(); ++k) {
        if (k == free && !limitAddressSpace(extra)) {
            std::fprintf(stderr, "setrlimit failed\n");
            return 2;
        }
        const Step& s = steps[k];
        int rc = Tcl_Eval(interp, s.script.c_str());
        std::string got = Tcl_GetStringResult(interp);
        if (rc != s.code || got.compare(0, s.result.size(), s.result) != 0) {
            std::fprintf(stderr, "%s: %d \"%s\", wanted %d \"%s...\"\n", s.script.c_str(), rc, got.c_str(), s.code,
                         s.result.c_str());
            bad = 1;
        }
    }
    std::fprintf(stderr, bad ? "mismatch\n" : "all steps as wanted\n");
    return bad;
}

TEST(MirvexMemoryDeathTest, SizingFailuresAreErrorsAndTheSensorStaysAsItWas)
{
    if (!kMemoryLimitWorks) GTEST_SKIP() << "address-space limits do not work under AddressSanitizer";
    // Radius 150: 70,681 pupil pixels, so 380 terms need a 107 MB design matrix; radius 1024
    // needs about 1 GB of arrays and solver.  60 MB more than the sensor of radius 150 holds
    // allow neither.
    const std::vector<Step> steps = {
        {"vq_mirvex s; s wavefrontRad 150", TCL_OK, ""},
        {"s numZern 380", TCL_ERROR,
         "s numZern: not enough memory for the Zernike fit of 380 terms over the 70681 pixels of the pupil of "
         "radius 150"},
        {"s numZern", TCL_OK, "25"},
        {"llength [s getZernike]", TCL_OK, "25"},
        {"s wavefrontRad 1024", TCL_ERROR, "s wavefrontRad: not enough memory for "},
        {"s wavefrontRad", TCL_OK, "150"},
        {"s arraySize", TCL_OK, "750"},
        {"s:wavefront bounds", TCL_OK, "-375 374 -375 374"},
        {"s:signal bounds", TCL_OK, "-197 197 -197 197"},
        {"s zernikeFit; s getZernikeResidual", TCL_OK, "0 0 0 "},
        {"s generateMask", TCL_OK, ""},
        {"s numZern 28; llength [s getZernike]", TCL_OK, "28"},
        {"s wavefrontRad 100; s arraySize", TCL_OK, "500"}};
    EXPECT_EXIT(std::exit(session(steps, 1, 60L << 20)), testing::ExitedWithCode(0), "all steps as wanted");
}

TEST(MirvexMemoryDeathTest, ImagesTooLargeForMemoryAreRefusedByName)
{
    if (!kMemoryLimitWorks) GTEST_SKIP() << "address-space limits do not work under AddressSanitizer";
    TempDir tmp;
    // 3000 x 3000 pixels: 36 MB as floats, 18 MB as 16-bit integers (converted to 36 MB more).
    std::vector<double> px(3000L * 3000L, 1.0);
    std::string f32 = tmp.file("f32.fits"), i16 = tmp.file("i16.fits"), small = tmp.file("small.fits"), err;
    ASSERT_EQ(writeFitsFixture(f32, "-32", {3000, 3000}, px, {}, err), 0) << err;
    ASSERT_EQ(writeFitsFixture(i16, "16", {3000, 3000}, px, {}, err), 0) << err;
    ASSERT_EQ(writeFitsFixture(small, "16", {8, 8}, std::vector<double>(64, 2.0), {}, err), 0) << err;
    const std::vector<Step> steps = {
        {"vq_image a file " + f32, TCL_ERROR, "VqImage: create not enough memory for the pixels of " + f32 + "\n"},
        {"vq_image a file " + i16, TCL_ERROR, "VqImage: create not enough memory for the pixels of " + i16 + "\n"},
        {"info commands a", TCL_OK, ""},
        {"vq_image a file " + small + "; a get 8 8", TCL_OK, "2"}};
    EXPECT_EXIT(std::exit(session(steps, 0, 30L << 20)), testing::ExitedWithCode(0), "all steps as wanted");
}

}  // namespace
