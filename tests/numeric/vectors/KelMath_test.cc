// KelMath_test.cc -- the element types RGB and Cmplx<float>, and the integer power ipow and the
// absolute value mabs over the seven element types that have them.
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include "support/element_support.h"
#include "vectors/KelMath.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {
// The exact stderr text ipow must print when zero is raised to a negative power, in which case it
// returns zero.
const char* const kZeroPowerMessage = "ipow: Negative power of Zero undefined, returning 0\n";
}

TEST(RGB, IsThreePackedBytes)
{
    // Three bytes with no padding, even inside an array.
    EXPECT_EQ(sizeof(RGB), 3u);
    EXPECT_EQ(sizeof(RGB[4]), 12u);
    RGB p = rgb(1, 2, 3);
    // Viewing the bytes shows the channels stored in argument order.
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&p);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 2);
    EXPECT_EQ(b[2], 3);
}

TEST(RGB, AssignmentFromANumberClampsIntoAGrayPixel)
{
    struct IntCase { int v, want; };
    // Integers clamp to 0..255: 300 and 256 become 255, and -5 and INT_MIN become 0.
    for (const IntCase& c : {IntCase{300, 255}, {-5, 0}, {255, 255}, {0, 0}, {128, 128}, {INT_MIN, 0}, {256, 255}}) {
        SCOPED_TRACE(c.v);
        // Starts from distinct channels so that all three must be overwritten with the gray value.
        RGB p = rgb(1, 2, 3);
        p = c.v;
        EXPECT_ELEM_EQ(p, rgb(c.want, c.want, c.want));
    }
    struct DoubleCase { double v; int want; };
    // Doubles clamp the same way and truncate in between: 254.9 gives 254, 0.99 gives 0 and 255.5
    // gives 255. NaN gives 0 and infinity gives 255.
    const DoubleCase doubles[] = {{254.9, 254}, {300.0, 255}, {255.5, 255}, {-0.5, 0}, {-1e30, 0},
                                  {0.99, 0}, {std::numeric_limits<double>::quiet_NaN(), 0},
                                  {std::numeric_limits<double>::infinity(), 255}};
    for (const DoubleCase& c : doubles) {
        SCOPED_TRACE(c.v);
        RGB p = rgb(1, 2, 3);
        p = c.v;
        EXPECT_ELEM_EQ(p, rgb(c.want, c.want, c.want));
    }
}

TEST(RGB, GrayIsTheTruncatedChannelMean)
{
    // (255 + 255 + 254) / 3 = 764 / 3 truncates to 254, and (1 + 1 + 0) / 3 truncates to 0.
    EXPECT_EQ(rgb(255, 255, 254).gray(), 254);
    EXPECT_EQ(rgb(1, 1, 0).gray(), 0);
    EXPECT_EQ(rgb(10, 20, 30).gray(), 20);
    // 765 / 3 = 255 needs the 765 sum held wider than a byte.
    EXPECT_EQ(rgb(255, 255, 255).gray(), 255);   // no 8-bit overflow in the sum
}

TEST(RGB, ChannelArithmeticWrapsModulo256)
{
    struct Case { const char* what; RGB got, want; };
    const RGB a = rgb(250, 10, 0), b = rgb(10, 10, 0);
    // Each channel wraps modulo 256: 250 + 10 = 260 gives 4, 5 - 10 gives 251 and 16 * 16 = 256
    // gives 0. Division truncates per channel, so 200 / 3 = 66 and 9 / 10 = 0.
    const Case cases[] = {
        {"sum", a + b, rgb(4, 20, 0)},
        {"difference", rgb(5, 0, 0) - rgb(10, 0, 0), rgb(251, 0, 0)},
        {"product", rgb(16, 2, 0) * rgb(16, 3, 0), rgb(0, 6, 0)},
        {"quotient", rgb(200, 7, 9) / rgb(3, 2, 10), rgb(66, 3, 0)},
        {"divided by an int", rgb(10, 21, 255) / 2, rgb(5, 10, 127)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_ELEM_EQ(c.got, c.want);
    }
    EXPECT_ELEM_EQ(a, rgb(250, 10, 0));   // operands unchanged
    EXPECT_ELEM_EQ(b, rgb(10, 10, 0));
}

TEST(RGB, AccumulatingAdditionChangesTheLeftOperand)
{
    RGB v = rgb(1, 2, 3);
    // Returns a reference to the left operand itself.
    RGB& r = (v += rgb(1, 1, 1));
    EXPECT_EQ(&r, &v);
    EXPECT_ELEM_EQ(v, rgb(2, 3, 4));
    // Each channel sums to 257 and wraps to 1.
    v += rgb(255, 254, 253);
    EXPECT_ELEM_EQ(v, rgb(1, 1, 1));
}

TEST(RGB, OrderedByChannelSum)
{
    // Only the channel sums count, here 200 against 201.
    EXPECT_TRUE(rgb(0, 0, 200) < rgb(100, 100, 1));   // 200 < 201, whatever the channels
    EXPECT_FALSE(rgb(255, 255, 255) < rgb(255, 255, 254));
    // Equal sums compare false in both directions, so distinct pixels can be unordered.
    EXPECT_FALSE(rgb(1, 0, 0) < rgb(0, 1, 0));         // equal sums are not ordered
    EXPECT_FALSE(rgb(0, 1, 0) < rgb(1, 0, 0));
}

TEST(Cmplx, LayoutIsRealThenImaginary)
{
    // Two floats, with the real part at offset 0 and the imaginary part after it.
    EXPECT_EQ(sizeof(Cmplx<float>), 8u);
    Cmplx<float> z = cf(1.5f, -2.0f);
    const float* f = reinterpret_cast<const float*>(&z);
    EXPECT_EQ(f[0], 1.5f);
    EXPECT_EQ(f[1], -2.0f);
}

TEST(Cmplx, ArithmeticOfTheStandardProductAndQuotient)
{
    struct Case { const char* what; Cmplx<float> got, want; };
    // (1 + 2i)(3 + 4i) = 3 + 4i + 6i - 8 = -5 + 10i, and the quotient undoes it; 1 / (2i) = -0.5i.
    const Case cases[] = {
        {"product", cf(1, 2) * cf(3, 4), cf(-5, 10)},
        {"quotient", cf(-5, 10) / cf(3, 4), cf(1, 2)},
        {"reciprocal", cf(1, 0) / cf(0, 2), cf(0, -0.5f)},
        {"sum", cf(1, 2) + cf(3, -4), cf(4, -2)},
        {"difference", cf(1, 2) - cf(3, -4), cf(-2, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_ELEM_EQ(c.got, c.want);
    }
}

TEST(Cmplx, CompoundFormsGiveTheSameValues)
{
    // Each compound operator is compared with its binary form on the same operands.
    const Cmplx<float> a = cf(1.5f, -2.0f), b = cf(0.5f, 3.0f);
    Cmplx<float> z = a;
    z += b;
    EXPECT_ELEM_EQ(z, a + b);
    z = a;
    z -= b;
    EXPECT_ELEM_EQ(z, a - b);
    z = a;
    z *= b;
    EXPECT_ELEM_EQ(z, a * b);
    z = a;
    z /= b;
    EXPECT_ELEM_EQ(z, a / b);
}

TEST(Cmplx, OrderedBySquaredModulus)
{
    // The squared moduli are 24.01 and 25. 3 + 4i and 5 both give 25, so neither is less than the
    // other.
    EXPECT_TRUE(cf(0, 4.9f) < cf(-5, 0));
    EXPECT_FALSE(cf(3, 4) < cf(5, 0));
    EXPECT_FALSE(cf(5, 0) < cf(0, -5));
    EXPECT_TRUE(cf(0, 0).isZero());
    // 1e-30 squared underflows to zero in float, so a zero test on the float squared modulus would
    // report zero; isZero must not.
    EXPECT_FALSE(cf(0, 1e-30f).isZero());
}

TEST(CmplxPart, SelectorValues)
{
    // The selector numbers are fixed at 0 through 4.
    EXPECT_EQ(CmplxAmplitude, 0);
    EXPECT_EQ(CmplxPhase, 1);
    EXPECT_EQ(CmplxReal, 2);
    EXPECT_EQ(CmplxImag, 3);
    EXPECT_EQ(CmplxPower, 4);
}

// ---- ipow --------------------------------------------------------------------------------

template <class T>
struct PowCase {
    // reportsZero defaults to false; only the zero-to-a-negative-power cases set it.
    PowCase(T x_, int n_, T want_, bool zero = false) : x(x_), n(n_), want(want_), reportsZero(zero) {}
    T x;
    int n;
    T want;
    bool reportsZero;   // zero to a negative power
};

template <class T>
void checkPow(const std::initializer_list<PowCase<T>>& cases)
{
    for (const PowCase<T>& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.x) << " ^ " << c.n);
        // Captured per call so each case's message, or its absence, is checked on its own.
        CaptureStderr();
        T got = ipow<T>(c.x, c.n);
        std::string err = GetCapturedStderr();
        EXPECT_ELEM_EQ(got, c.want);
        // Every case that does not set reportsZero must print nothing.
        EXPECT_EQ(err, c.reportsZero ? kZeroPowerMessage : "");
    }
}

TEST(Ipow, FloatingPoint)
{
    // 0^0 is 1, while 0^-1 returns 0 and prints the message.
    checkPow<float>({{2, 10, 1024}, {2, -2, 0.25f}, {0.5f, -3, 8}, {-2, 3, -8}, {0, 0, 1}, {5, 0, 1},
                     {0, 3, 0}, {0, -1, 0, true}});
    checkPow<double>({{0, -3, 0, true}, {2, -1, 0.5}, {3, 5, 243}, {-1, 1001, -1}, {10, 0, 1}, {1.5, 2, 2.25}});
}

TEST(Ipow, IntegerTypesUseIntegerReciprocalsAndWrap)
{
    // Negative powers take the integer reciprocal, so 2^-1 and 3^-2 truncate to 0 while ±1 keep
    // magnitude 1. Positive powers wrap modulo 2^32, so 2^31 is INT_MIN and 2^32 is 0.
    checkPow<int>({{2, -1, 0}, {-1, -3, -1}, {-1, -4, 1}, {1, -5, 1}, {3, -2, 0}, {0, 0, 1}, {0, -2, 0, true},
                   {-2, 3, -8}, {2, 31, INT_MIN}, {2, 32, 0}, {3, 40, 689956897}, {7, 13, -1895237401}});
    // 2^7 = 128 wraps to -128 in char.
    checkPow<char>({{2, 7, char(-128)}, {2, 8, 0}, {-3, 3, -27}, {0, -1, 0, true}, {-1, -1, -1}});
    // In unsigned char, 2^9 = 512 and 16^2 = 256 both wrap to 0, while 15^2 = 225 fits.
    checkPow<unsigned char>({{2, 9, 0}, {3, 5, 243}, {15, 2, 225}, {16, 2, 0}, {1, -7, 1}, {2, -1, 0}});
    // 3^11 = 177147 leaves 46075 modulo 65536, which reads as 46075 - 65536 = -19461 in short;
    // (-2)^15 = -32768 is SHRT_MIN.
    checkPow<short>({{2, 16, 0}, {-2, 15, SHRT_MIN}, {3, 11, -19461}, {10, 4, 10000}, {0, -4, 0, true}});
}

TEST(Ipow, ComplexUsesTheComplexProductAndReciprocal)
{
    using C = Cmplx<float>;
    // i^2 = -1, i^3 = -i, (1 + 2i)^2 = -3 + 4i and (2i)^-1 = -0.5i. 0^0 is 1, and 0^-2 returns 0
    // with the message.
    checkPow<C>({{cf(0, 1), 2, cf(-1, 0)}, {cf(0, 1), 3, cf(0, -1)}, {cf(1, 2), 2, cf(-3, 4)},
                 {cf(0, 2), -1, cf(0, -0.5f)}, {cf(2, 0), -2, cf(0.25f, 0)}, {cf(7, 3), 0, cf(1, 0)},
                 {cf(0, 0), 0, cf(1, 0)}, {cf(0, 0), -2, cf(0, 0), true}});
}

// ---- mabs --------------------------------------------------------------------------------

TEST(Mabs, SignedIntegersKeepTheirMostNegativeValue)
{
    EXPECT_EQ(mabs<int>(-7), 7);
    EXPECT_EQ(mabs<int>(7), 7);
    // Negating the most negative value wraps back to itself, so INT_MIN is returned unchanged.
    EXPECT_EQ(mabs<int>(INT_MIN), INT_MIN);
    EXPECT_EQ(mabs<int>(INT_MIN + 1), INT_MAX);
    EXPECT_EQ(mabs<short>(-300), 300);
    EXPECT_EQ(mabs<short>(SHRT_MIN), SHRT_MIN);
    EXPECT_EQ(mabs<char>(-5), 5);
    EXPECT_EQ(mabs<char>(char(-128)), char(-128));
    EXPECT_EQ(mabs<unsigned char>(200), 200);
    EXPECT_EQ(mabs<unsigned char>(0), 0);
}

TEST(Mabs, FloatingPointClearsTheSign)
{
    EXPECT_EQ(mabs<float>(-2.5f), 2.5f);
    EXPECT_EQ(mabs<double>(3.25), 3.25);
    // Negative zero comes back with its sign bit cleared.
    EXPECT_FALSE(std::signbit(mabs<float>(-0.0f)));
    EXPECT_FALSE(std::signbit(mabs<double>(-0.0)));
    EXPECT_EQ(mabs<double>(-std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
}

TEST(Mabs, ComplexIsUnchangedUnlessZero)
{
    // Nonzero complex values pass through with their signs untouched.
    EXPECT_ELEM_EQ(mabs<Cmplx<float>>(cf(-3, 4)), cf(-3, 4));
    EXPECT_ELEM_EQ(mabs<Cmplx<float>>(cf(-1, -1)), cf(-1, -1));
    // Zero is the only value changed, by negating both components: (0, 0) comes back as (-0, -0),
    // and (-0, 0) as (0, -0).
    Cmplx<float> z = mabs<Cmplx<float>>(cf(0, 0));   // the zero value with both signs flipped
    EXPECT_EQ(z.re, 0.0f);
    EXPECT_TRUE(std::signbit(z.re));
    EXPECT_TRUE(std::signbit(z.im));
    Cmplx<float> w = mabs<Cmplx<float>>(cf(-0.0f, 0.0f));
    EXPECT_FALSE(std::signbit(w.re));
    EXPECT_TRUE(std::signbit(w.im));
}
