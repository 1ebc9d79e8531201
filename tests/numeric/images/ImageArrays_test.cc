// ImageArrays_test.cc -- the pixel transform: each type and the gamma against a formula of its
// own, the cap below 1, the refusals, and the values before any range is set.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "images/ImageArrays.h"

namespace {

// This is the value transform returns whenever an intensity would reach 1, as the tests below
// check for v at the top, for NaN and for huge gammas.
const float kCap = 0.99999899f;

// The intensity of v over lo..hi written out afresh: the curve on the fraction, then the gamma.
double expected(int type, double gamma, double lo, double hi, double v)
{
    // t is the fraction of lo..hi. Any value at or below lo gives intensity 0 whatever the type,
    // so the gamma then keeps it at 0.
    double t = (v - lo) / (hi - lo);
    double r;
    if (t <= 0) r = 0;
    else if (type == 1) r = std::sqrt(t);
    else if (type == 2) r = std::log(1 + (std::exp(1.0) - 1) * t);
    else if (type == 3) r = std::tanh(5 * t);
    else r = t;
    // The comparison is done in float because the transform narrows its intensity before capping.
    // A double just below 1 can still become 1.0f and must be capped.
    if (float(r) >= 1) r = kCap;   // the intensity is a float
    return std::pow(r, 1 / gamma);
}

TEST(KelImagePixelTransform, EachTypeAndGammaMatchTheirFormula)
{
    // Type 7 is not one of the four named curves, and expected() treats it like the linear type 0.
    const int types[] = {0, 1, 2, 3, 7};
    const float gammas[] = {1.0f, 2.0f, 0.5f};
    const float values[] = {-3.0f, -2.0f, -1.5f, 0.0f, 1.0f, 4.0f, 7.25f, 9.9f, 10.0f, 30.0f};
    for (int type : types) {
        for (float g : gammas) {
            KelImagePixelTransform tr;
            tr.type = type;
            ASSERT_EQ(tr.setGamma(g), 0);
            // With the range -2..10, v = 4 gives t = 0.5. Type 1 with gamma 2 then gives
            // sqrt(0.5)^(1/2), about 0.841.
            ASSERT_EQ(tr.set_min_max(-2.0f, 10.0f), 0);
            for (float v : values) {
                SCOPED_TRACE(testing::Message() << tr.getTransform() << " gamma " << g << " v " << v);
                float got = tr.transform(v);
                EXPECT_NEAR(got, expected(type, g, -2.0, 10.0, v), 2e-6);
                EXPECT_GE(got, 0.0f);
                EXPECT_LT(got, 1.0f);
            }
        }
    }
}

TEST(KelImagePixelTransform, EdgeValuesAndTheCap)
{
    KelImagePixelTransform tr;
    ASSERT_EQ(tr.set_min_max(0.0f, 10.0f), 0);
    EXPECT_EQ(tr.range, 10.0f);
    EXPECT_EQ(tr.scale, 0.1f);
    EXPECT_EQ(tr.transform(5.0f), 0.5f);
    // v = 10 gives t = 1, which comes back as the cap rather than 1. NaN lands on the cap as well.
    EXPECT_EQ(tr.transform(10.0f), kCap);
    EXPECT_EQ(tr.transform(-1.0f), 0.0f);
    EXPECT_EQ(tr.transform(NAN), kCap);
    ASSERT_EQ(tr.setTransform("log"), 0);
    EXPECT_EQ(tr.transform(10.0f), kCap);   // log(e) = 1 is capped
    ASSERT_EQ(tr.setTransform("tanh"), 0);
    // tanh(5) is about 0.99991, below the cap, so it is returned unchanged.
    EXPECT_NEAR(tr.transform(10.0f), 0.99991, 1e-5);
    ASSERT_EQ(tr.setTransform("linear"), 0);
    ASSERT_EQ(tr.setGamma(2.0f), 0);
    EXPECT_EQ(tr.gexp, 0.5f);
    // gexp is 1/gamma, so gamma 2 takes the square root of t = 0.5.
    EXPECT_EQ(tr.transform(5.0f), float(std::sqrt(0.5)));
}

TEST(KelImagePixelTransform, StaysBelowOneWhateverTheGamma)
{
    // A huge gamma lifts the capped top to 1.0 in float; tanh of a large fraction is below 1 in
    // double but 1.0f once narrowed.  Both must stay under 1 so trunc(t * K) indexes a table of K.
    KelImagePixelTransform tr;
    ASSERT_EQ(tr.set_min_max(0.0f, 1.0f), 0);
    // The exponent is 1e-30, so any positive intensity raised to it rounds to 1.0f. The result
    // must still equal kCap, so the cap holds after the gamma too, while 0 stays 0.
    ASSERT_EQ(tr.setGamma(1e30f), 0);
    for (float v : {0.5f, 1.0f, 2.0f}) {
        EXPECT_LT(tr.transform(v), 1.0f) << v;
        EXPECT_EQ(tr.transform(v), kCap) << v;
    }
    EXPECT_EQ(tr.transform(0.0f), 0.0f);
    KelImagePixelTransform steep;
    steep.type = 3;
    ASSERT_EQ(steep.set_min_max(0.0f, 1.0f), 0);
    ASSERT_LT(std::tanh(5.0 * 2.67), 1.0);
    // tanh(13.35) is below 1 in double, as checked on the line above, but narrows to 1.0f, so the
    // cap still applies.
    EXPECT_EQ(steep.transform(2.67f), kCap);
}

TEST(KelImagePixelTransform, BeforeAnyRangeEveryValueIsDefined)
{
    for (int type = 0; type < 4; ++type) {
        KelImagePixelTransform tr;
        tr.type = type;
        // Before any set_min_max both range and scale are 0. Every finite value, even 1e30, then
        // maps to 0, while infinity still reaches the cap.
        EXPECT_EQ(tr.range, 0.0f);
        EXPECT_EQ(tr.scale, 0.0f);
        for (float v : {-5.0f, 0.0f, 3.0f, 1e30f}) EXPECT_EQ(tr.transform(v), 0.0f) << type << " " << v;
        EXPECT_EQ(tr.transform(INFINITY), kCap);
    }
}

TEST(KelImagePixelTransform, RefusalsLeaveEverythingAsItWas)
{
    KelImagePixelTransform tr;
    ASSERT_EQ(tr.set_min_max(1.0f, 5.0f), 0);
    // Equal bounds, reversed bounds and a NaN bound are each refused with 1. All four fields keep
    // what the 1..5 call set: range 4 and scale 0.25.
    EXPECT_EQ(tr.set_min_max(3.0f, 3.0f), 1);
    EXPECT_EQ(tr.set_min_max(4.0f, 2.0f), 1);
    EXPECT_EQ(tr.set_min_max(NAN, 2.0f), 1);
    EXPECT_EQ(tr.min, 1.0f);
    EXPECT_EQ(tr.max, 5.0f);
    EXPECT_EQ(tr.range, 4.0f);
    EXPECT_EQ(tr.scale, 0.25f);
    EXPECT_EQ(tr.setGamma(0.0f), 1);
    EXPECT_EQ(tr.setGamma(-2.0f), 1);
    EXPECT_EQ(tr.setGamma(NAN), 1);
    EXPECT_EQ(tr.gexp, 1.0f);
    ASSERT_EQ(tr.setGamma(3.0f), 0);
    // gexp is stored as a float, so it is compared with 1/3 narrowed to float.
    EXPECT_EQ(tr.gexp, float(1.0 / 3.0));
}

TEST(KelImagePixelTransform, SetTransformReadsOneOrTwoCharacters)
{
    // The cases show that setTransform reads the first letter, and the second one too when the
    // first is 'l'. A lone "l" returns 2, "lx" returns 4, and an empty, uppercase or unknown word
    // returns 3. Null returns 1. Every refusal leaves the type at 3.
    struct Case {
        const char* word;
        int result, type;
    } cases[] = {
        {"sqrt", 0, 1}, {"s", 0, 1},     {"tanh", 0, 3},  {"t", 0, 3},      {"lo", 0, 2},
        {"log", 0, 2},  {"linear", 0, 0}, {"li", 0, 0},    {"l", 2, 3},      {"lx", 4, 3},
        {"gamma", 3, 3}, {"", 3, 3},      {"Sqrt", 3, 3},  {nullptr, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word ? c.word : "(null)");
        KelImagePixelTransform tr;
        tr.type = 3;
        EXPECT_EQ(tr.setTransform(c.word), c.result);
        EXPECT_EQ(tr.type, c.type);
    }
    // Any type outside 0..3, negative included, is named "unknown".
    const char* names[] = {"linear", "sqrt", "log", "tanh", "unknown", "unknown"};
    const int types[] = {0, 1, 2, 3, 4, -1};
    for (int k = 0; k < 6; ++k) {
        KelImagePixelTransform tr;
        tr.type = types[k];
        EXPECT_EQ(std::string(tr.getTransform()), names[k]);
    }
}

// kelRoundToInt rounds halves away from zero, and kelTruncToInt cuts toward zero. Both clamp to
// INT_MAX and INT_MIN outside the int range, and both give INT_MIN for NaN.
TEST(KelImageHelpers, RoundingSaturates)
{
    struct Case {
        double v;
        int round, trunc;
    } cases[] = {
        {2.5, 3, 2}, {-2.5, -3, -2}, {2.49, 2, 2}, {-0.4, 0, 0}, {0.0, 0, 0}, {-0.5, -1, 0},
        {1e12, INT_MAX, INT_MAX}, {-1e12, INT_MIN, INT_MIN}, {NAN, INT_MIN, INT_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kelRoundToInt(c.v), c.round) << c.v;
        EXPECT_EQ(kelTruncToInt(c.v), c.trunc) << c.v;
    }
}

TEST(KelImageHelpers, WritableDepths)
{
    struct Case {
        int bits;
        long width;
        int ok;
    } cases[] = {
        {8, 3, 1}, {16, 3, 1}, {12, 2, 1}, {12, 3, 0}, {4, 2, 1}, {4, 3, 0}, {1, 8, 0},
        {2, 4, 0}, {6, 4, 0}, {7, 8, 0}, {24, 2, 0}, {32, 1, 0}, {0, 4, 0}, {-8, 4, 0},
    };
    // 8 and 16 bits are accepted for any width. 12 and 4 bits are accepted only when bits times
    // width fills whole bytes: 12 × 2 = 24 passes, 12 × 3 = 36 fails. Other depths are refused
    // even when the product is a byte multiple, as 1 × 8 is.
    for (const Case& c : cases) EXPECT_EQ(kelImageBitsWritable(c.bits, c.width), c.ok) << c.bits << " " << c.width;
}

}  // namespace
