// VectorAssign_test.cc -- assign between element types: element conversions, the common index
// range, the complex views in both directions, and the refusal of parts a direction lacks.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <string>
#include <unistd.h>

#include "vectors/VectorAssign.h"

namespace {

// Computed in double and narrowed once, so every phase expectation below compares against the same
// float value of pi.
const float pi = float(std::acos(-1.0));

// src 0..3 holds `values`; dst 2..6 starts at `fill`, so elements 2 and 3 convert and 4..6 stay.
template <class D, class S>
void checkConversion(const S (&values)[4], const D (&want)[2], D fill)
{
    // Only src's storage over 0..3 is filled; the overlap with dst's 2..6 is 2..3, so values[0]
    // and values[1] must never reach dst.
    Vector<S> src(0, 3);
    for (int i = 0; i < 4; ++i) src[i] = values[i];
    Vector<D> dst(2, 6);
    dst = fill;
    // Checks that assign hands back a reference to the destination object itself, not to a copy.
    EXPECT_EQ(&assign(dst, src), &dst);
    EXPECT_EQ(dst[2], want[0]);
    EXPECT_EQ(dst[3], want[1]);
    // Indices 4..6 lie outside src's bounds, so they must still hold the fill value after the
    // assign.
    for (int i = 4; i <= 6; ++i) EXPECT_EQ(dst[i], fill) << "element " << i;
    EXPECT_EQ(dst.lbound(), 2);
    EXPECT_EQ(dst.ubound(), 6);
}

TEST(VectorAssign, PlainConversionsOverTheCommonRange)
{
    {
        SCOPED_TRACE("float <- char: signed bytes");
        // The expectations assume char is signed, so 0xFF reads as -1 and 0x80 as -128; an
        // unsigned char would give 255 and 128 instead.
        const char in[4] = {0, 0, char(0xFF), char(0x80)};
        checkConversion<float, char>(in, {-1.0f, -128.0f}, 7.0f);
    }
    {
        SCOPED_TRACE("float <- unsigned char");
        const unsigned char in[4] = {0, 0, 0xFF, 0x80};
        checkConversion<float, unsigned char>(in, {255.0f, 128.0f}, 7.0f);
    }
    {
        SCOPED_TRACE("float <- short");
        const short in[4] = {0, 0, -32768, 32767};
        checkConversion<float, short>(in, {-32768.0f, 32767.0f}, 7.0f);
    }
    {
        SCOPED_TRACE("float <- int: rounded to float");
        // 16777217 is 2^24 + 1, which a float cannot hold; it rounds to 16777216, so the
        // conversion is a plain float cast with no range check.
        const int in[4] = {0, 0, -5, 16777217};
        checkConversion<float, int>(in, {-5.0f, 16777216.0f}, 7.0f);
    }
    {
        SCOPED_TRACE("short <- char: sign-extended");
        const char in[4] = {0, 0, char(0xFF), char(0x80)};
        checkConversion<short, char>(in, {short(-1), short(-128)}, short(7));
    }
    {
        SCOPED_TRACE("short <- unsigned char: zero-extended");
        const unsigned char in[4] = {0, 0, 0xFF, 0x80};
        checkConversion<short, unsigned char>(in, {short(255), short(128)}, short(7));
    }
}

TEST(VectorAssign, EmptyCommonRangeWritesNothing)
{
    Vector<unsigned char> src(0, 3);
    src = (unsigned char)9;
    // dst covers 10..12 and src covers 0..3, so there is no common index and assign must not write
    // at all.
    Vector<float> dst(10, 12);
    dst = 7.0f;
    assign(dst, src);
    for (int i = 10; i <= 12; ++i) EXPECT_EQ(dst[i], 7.0f) << "element " << i;
}

TEST(VectorAssign, ErrorStatesAreNotConsulted)
{
    Vector<short> src(1, 2);
    src[1] = 4;
    src[2] = -4;
    // Both vectors carry nonzero error codes, yet the expectations show the elements still
    // convert.
    src.set_err(1);
    Vector<float> dst(1, 2);
    dst.set_err(3);
    assign(dst, src);
    EXPECT_EQ(dst[1], 4.0f);
    EXPECT_EQ(dst[2], -4.0f);
    src.set_err(0);   // a vector in error keeps its storage at destruction
    dst.set_err(0);
}

TEST(VectorAssign, RealViewsOfComplexElements)
{
    // Worked values: |3+4i| = 5, atan2(0, -1) = pi, the phase of 0 is 0, and the power of (3, -4)
    // is 9 + 16 = 25.
    struct Case { CmplxPart part; Cmplx<float> z; float want; };
    const Case cases[] = {
        {CmplxAmplitude, {3, 4}, 5.0f},     {CmplxAmplitude, {0, 0}, 0.0f},
        {CmplxPhase, {3, 4}, std::atan2(4.0f, 3.0f)}, {CmplxPhase, {-1, 0}, pi},
        {CmplxPhase, {0, -2}, -pi / 2},     {CmplxPhase, {0, 0}, 0.0f},
        {CmplxReal, {3, 4}, 3.0f},          {CmplxImag, {3, 4}, 4.0f},
        {CmplxPower, {3, -4}, 25.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "part " << c.part << " of (" << c.z.re << ", " << c.z.im << ")");
        Vector<Cmplx<float>> src(-1, 1);
        // Only element 0 is set; the expected 0 in dst[1] relies on a newly built vector reading
        // as zero at src[1].
        src[0] = c.z;
        Vector<float> dst(0, 4);   // common range 0..1: element 1 from src's zero element
        dst = 9.0f;
        EXPECT_EQ(&assign(dst, src, c.part), &dst);
        EXPECT_FLOAT_EQ(dst[0], c.want);
        EXPECT_FLOAT_EQ(dst[1], 0.0f);
        for (int i = 2; i <= 4; ++i) EXPECT_EQ(dst[i], 9.0f) << "element " << i;
    }
}

TEST(VectorAssign, SettingAViewOfComplexElements)
{
    struct Case { const char* what; CmplxPart part; Cmplx<float> z; float s; Cmplx<float> want; };
    // Setting a part rebuilds the element: amplitude 10 on (3, 4) keeps the direction (0.6, 0.8),
    // giving (6, 8); (-2, 0) has phase pi, so amplitude 3 gives (-3, 0); real or imaginary
    // replaces that part and zeroes the other.
    const Case cases[] = {
        {"amplitude keeps the phase", CmplxAmplitude, {3, 4}, 10.0f, {6, 8}},
        {"amplitude of a negative element", CmplxAmplitude, {-2, 0}, 3.0f, {-3, 0}},
        {"amplitude of a zero element takes phase 0", CmplxAmplitude, {0, 0}, 2.0f, {2, 0}},
        {"phase 0 keeps the modulus", CmplxPhase, {3, 4}, 0.0f, {5, 0}},
        {"phase pi/2", CmplxPhase, {0, -5}, pi / 2, {0, 5}},
        {"phase pi", CmplxPhase, {3, 4}, pi, {-5, 0}},
        {"phase of a zero element", CmplxPhase, {0, 0}, 1.0f, {0, 0}},
        {"real", CmplxReal, {3, 4}, 7.0f, {7, 0}},
        {"imaginary", CmplxImag, {3, 4}, 7.0f, {0, 7}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vector<Cmplx<float>> dst(1, 3);
        dst = Cmplx<float>{-9.0f, -9.0f};
        dst[1] = c.z;
        Vector<float> src(0, 1);   // common range 1..1
        // src[0] sits outside dst's 1..3, so 100 must not appear anywhere in dst.
        src[0] = 100.0f;
        src[1] = c.s;
        EXPECT_EQ(&assign(dst, src, c.part), &dst);
        // A tolerance is needed because the cosine and sine of the float pi values are not exact.
        EXPECT_NEAR(dst[1].re, c.want.re, 2e-6);
        EXPECT_NEAR(dst[1].im, c.want.im, 2e-6);
        for (int i = 2; i <= 3; ++i) {
            EXPECT_EQ(dst[i].re, -9.0f) << "element " << i;
            EXPECT_EQ(dst[i].im, -9.0f) << "element " << i;
        }
    }
}

TEST(VectorAssignDeathTest, PartsADirectionCannotHandleAbort)
{
    Vector<Cmplx<float>> z(1, 3);
    Vector<float> f(2, 5);
    // Setting power from a real value is not supported, so the call aborts and names the part by
    // its integer value; out-of-range values 5 and 9 are refused the same way in both directions.
    EXPECT_EXIT(assign(z, f, CmplxPower), testing::KilledBySignal(SIGABRT),
                "^VectorAssign:: unable to handle complex part enum 4\n$");
    EXPECT_EXIT(assign(z, f, CmplxPart(5)), testing::KilledBySignal(SIGABRT),
                "^VectorAssign:: unable to handle complex part enum 5\n$");
    EXPECT_EXIT(assign(f, z, CmplxPart(9)), testing::KilledBySignal(SIGABRT),
                "^VectorAssign:: unable to handle complex part enum 9\n$");
}

TEST(VectorAssign, UnhandledPartOnEmptyCommonRangeDoesNothing)
{
    Vector<Cmplx<float>> z(1, 3);
    z = Cmplx<float>{1.0f, 2.0f};
    Vector<float> f(4, 6);
    f = 3.0f;
    // The ranges 1..3 and 4..6 do not overlap, so these unsupported parts return without aborting
    // and leave both vectors unchanged.
    assign(z, f, CmplxPower);
    assign(f, z, CmplxPart(9));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(z[i].re, 1.0f);
        EXPECT_EQ(z[i].im, 2.0f);
    }
    for (int i = 4; i <= 6; ++i) EXPECT_EQ(f[i], 3.0f);
}

// A vector whose mapping failed has no storage: assign leaves both sides alone.
TEST(VectorAssign, VectorWithoutStorageIsLeftAlone)
{
    char dir[] = "/tmp/vectorassignXXXXXX";
    // A fresh empty directory guarantees that missing.d does not exist, so both file-backed
    // constructors fail.
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string missing = std::string(dir) + "/missing.d";
    // Silences the constructors' error messages so they do not clutter the test output.
    testing::internal::CaptureStderr();
    Vector<float> none(missing.c_str(), 0, 1, 4);
    Vector<Cmplx<float>> noneC(missing.c_str(), 0, 1, 4);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(none.get_err(), 0);
    Vector<int> i4(1, 4);
    i4 = 3;
    Vector<float> f4(1, 4);
    f4 = 2.0f;
    // Each call pairs a vector lacking storage with a sized one, in both roles; none may crash,
    // and f4 must keep its values.
    assign(none, i4);
    assign(none, noneC, CmplxReal);
    for (CmplxPart p : {CmplxAmplitude, CmplxPhase, CmplxReal}) assign(noneC, f4, p);
    assign(f4, noneC, CmplxImag);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(f4[i], 2.0f) << "element " << i;
    // The directory stays empty because no file was ever created, so rmdir can remove it.
    rmdir(dir);
}

}  // namespace
