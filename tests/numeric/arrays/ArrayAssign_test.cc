// ArrayAssign_test.cc -- conversions between arrays: element types over the whole destination or
// the common rectangle, block copies, complex part views and settings, and resampling by
// interpolation or block sums.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cmath>
#include <csignal>
#include <string>
#include <vector>
#include "arrays/ArrayAssign.h"
#include "methods/Mask.h"
#include "support/array_support.h"
#include "support/element_support.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

using Rows = std::vector<std::vector<float>>;

// The last argument of assign picks the extent: with 0 only the destination elements the source
// also has are changed, and with 1 every other destination element becomes 0, as the s and t cases
// below show.
TEST(ArrayConvert, ElementConversions)
{
    Array<unsigned char> u(1, 1, 1, 2);
    fill(u, {{200, 7}});
    Array<char> c(1, 1, 1, 2);
    // char(200) is stored as -56, which the float copy shows.
    fill(c, {{char(200), -1}});
    Array<float> f(1, 1, 1, 2);
    assign(f, u, 0);
    EXPECT_EQ(contents(f), (Rows{{200, 7}}));
    assign(f, c, 0);
    EXPECT_EQ(contents(f), (Rows{{-56, -1}}));

    Array<int> in(1, 1, 1, 2);
    // 16777217 is 2^24 + 1, one past the range where floats hold every integer, so the float gets
    // 16777216.
    fill(in, {{16777217, -5}});
    assign(f, in, 1);
    EXPECT_EQ(contents(f), (Rows{{16777216, -5}}));   // the nearest float

    Array<float> src(0, 0, 0, 2);
    fill(src, {{3.9f, -3.9f, 70000.0f}});
    Array<short> s(0, 0, 0, 2);
    // Float to short truncates toward zero, 3.9 to 3 and -3.9 to -3, and 70000 comes back as 4464,
    // that is 70000 - 65536.
    assign(s, src, 0);
    EXPECT_EQ(contents(s), (std::vector<std::vector<short>>{{3, -3, 4464}}));
    Array<unsigned char> u2(0, 0, 0, 1);
    fill(u2, {{255, 1}});
    assign(s, u2, 0);
    EXPECT_EQ(s.get(0, 0), 255);
    EXPECT_EQ(s.get(0, 2), 4464);   // outside the source with whole 0: kept
    Array<char> c2(0, 0, 0, 0);
    c2 = -1;
    assign(s, c2, 1);
    EXPECT_EQ(contents(s), (std::vector<std::vector<short>>{{-1, 0, 0}}));

    // The mask is filled through short, so it converts like a short array.
    MaskArray m(0, 0, 0, 2);
    fill<short>(m, {{1, -2, 300}});
    Array<float> fm(0, 0, 0, 2);
    assign(fm, m, 0);
    EXPECT_EQ(contents(fm), (Rows{{1, -2, 300}}));
    assign(s, m, 1);
    EXPECT_EQ(contents(s), (std::vector<std::vector<short>>{{1, -2, 300}}));

    // t has columns 1..3 and s has 0..2: t (0, 1) and (0, 2) take s's -2 and 300, while t (0, 3)
    // keeps 5 with 0 and becomes 0 with 1.
    Array<short> t(0, 0, 1, 3);   // short to short, which the mask's conversion goes through
    t = short(5);
    assign(t, s, 0);
    EXPECT_EQ(contents(t), (std::vector<std::vector<short>>{{-2, 300, 5}}));
    assign(t, s, 1);
    EXPECT_EQ(contents(t), (std::vector<std::vector<short>>{{-2, 300, 0}}));
}

TEST(ArrayConvert, WholeOrCommonRectangle)
{
    Array<short> s(1, 2, 1, 2);
    fill(s, {{1, 2}, {3, 4}});
    Array<float> d(1, 3, 1, 3);
    d = 9.0f;
    assign(d, s, 0);
    EXPECT_EQ(contents(d), (Rows{{1, 2, 9}, {3, 4, 9}, {9, 9, 9}}));
    assign(d, s, 1);
    EXPECT_EQ(contents(d), (Rows{{1, 2, 0}, {3, 4, 0}, {0, 0, 0}}));

    // apart shares no element with d: with 0 two lines are printed and d keeps 9; with 1 nothing
    // is printed and every element becomes 0.
    Array<short> apart(5, 6, 5, 6);
    d = 9.0f;
    CaptureStdout();
    assign(d, apart, 0);
    EXPECT_EQ(GetCapturedStdout(), "ArrayGeneric:: Arrays have no intersection\nArray Assign: No intersection\n");
    EXPECT_EQ(contents(d), (Rows{{9, 9, 9}, {9, 9, 9}, {9, 9, 9}}));
    CaptureStdout();
    assign(d, apart, 1);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(contents(d), (Rows{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
}

TEST(ArrayConvert, ComplexPartViews)
{
    // 3 + 4i has amplitude 5, real part 3, imaginary part 4 and power 25; the phase is compared
    // against atan2(4, 3) rounded to float.
    Array<Cmplx<float>> z(0, 0, 0, 0);
    z = cf(3, 4);
    Array<float> d(0, 0, 0, 0);
    const struct {
        CmplxPart part;
        float want;
    } cases[] = {{CmplxAmplitude, 5.0f},
                 {CmplxPhase, float(std::atan2(4.0, 3.0))},
                 {CmplxReal, 3.0f},
                 {CmplxImag, 4.0f},
                 {CmplxPower, 25.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.part));
        assign(d, z, c.part, 1);
        EXPECT_EQ(d.get(0, 0), c.want);
    }
    Array<float> big(0, 1, 0, 1);
    big = 1.0f;
    assign(big, z, CmplxReal, 1);   // the source lacks three elements: (0, 0)
    EXPECT_EQ(contents(big), (Rows{{3, 0}, {0, 0}}));
}

TEST(ArrayConvert, ComplexPartSettings)
{
    Array<Cmplx<float>> d(0, 0, 0, 0);
    Array<float> x(0, 0, 0, 0);
    const struct {
        CmplxPart part;
        float x;
        Cmplx<float> want;
    } cases[] = {{CmplxAmplitude, 10, cf(6, 8)}, {CmplxPhase, 0, cf(5, 0)}, {CmplxReal, 2, cf(2, 0)}, {CmplxImag, 2, cf(0, 2)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.part));
        d = cf(3, 4);
        x = c.x;
        assign(d, x, c.part, 0);
        EXPECT_ELEM_EQ(d.get(0, 0), c.want);
    }
    d = cf(3, 4);
    // A phase of pi/2 turns amplitude 5 onto the imaginary axis; the real part is only near 0,
    // since the float pi/2 is not exact.
    x = float(M_PI / 2);
    assign(d, x, CmplxPhase, 0);
    EXPECT_NEAR(d.get(0, 0).re, 0.0f, 1e-6f);
    EXPECT_EQ(d.get(0, 0).im, 5.0f);
    d = cf(0, 0);
    x = 1.0f;
    assign(d, x, CmplxAmplitude, 0);   // no phase to keep
    EXPECT_TRUE(std::isnan(d.get(0, 0).re));

    Array<short> s(0, 0, 0, 1);
    fill(s, {{-7, 8}});
    Array<Cmplx<float>> w(0, 0, 0, 2);
    w = cf(1, 1);
    // w has columns 0..2 and s has 0..1, so with 1 w (0, 0) becomes 0 - 7i, w (0, 1) becomes 0 +
    // 8i and w (0, 2) becomes 0.
    assign(w, s, CmplxImag, 1);
    EXPECT_ELEM_EQ(w.get(0, 0), cf(0, -7));
    EXPECT_ELEM_EQ(w.get(0, 2), cf(0, 0));   // outside the source: x = 0
    MaskArray m(0, 0, 0, 0);
    m = short(3);
    // With 0 only w (0, 0) changes, to 3 + 0i; w (0, 1) keeps the 0 + 8i set above.
    assign(w, m, CmplxReal, 0);
    EXPECT_ELEM_EQ(w.get(0, 0), cf(3, 0));
    EXPECT_ELEM_EQ(w.get(0, 1), cf(0, 8));

    Array<float> apart(4, 4, 4, 4);
    CaptureStdout();
    assign(w, apart, CmplxPower, 0);   // nothing to do: no abort, only the intersection line
    // Part 9 is none of the parts used above, yet with no common element the call only prints the
    // line instead of aborting.
    assign(apart, w, CmplxPart(9), 0);
    EXPECT_EQ(GetCapturedStdout(), "ArrayGeneric:: Arrays have no intersection\nArrayGeneric:: Arrays have no intersection\n");
}

TEST(ArrayConvertDeathTest, UnsupportedPartsAbort)
{
    Array<Cmplx<float>> z(0, 0, 0, 0);
    Array<float> f(0, 0, 0, 0);
    // Part 5 has no view from complex to float, part 4, the power, can be read but not set, and -1
    // is refused from a short source too; the messages are matched as the code spells them.
    EXPECT_EXIT(assign(f, z, CmplxPart(5), 1), testing::KilledBySignal(SIGABRT),
                "^Array<\\?> assign:: unanble to handle complex part enum 5\n$");
    EXPECT_EXIT(assign(z, f, CmplxPower, 1), testing::KilledBySignal(SIGABRT),
                "^Array<Cmplx<\\?> > assign:: unanble to handle complex part enum 4\n$");
    Array<short> s(0, 0, 0, 0);
    EXPECT_EXIT(assign(z, s, CmplxPart(-1), 0), testing::KilledBySignal(SIGABRT),
                "unanble to handle complex part enum -1");
}

TEST(ArrayResample, BlockSumsWhenReducing)
{
    Array<float> s(1, 4, 1, 4);
    fillWith(s, [](int i, int j) { return float(10 * i + j); });
    Array<float> d(1, 4, 1, 4);
    d = -1.0f;
    // The rectangles are given by their corners: d 1..2 by 1..2 from s 1..4 by 1..4, so each d
    // element sums a 2 x 2 source block, (1, 1) getting 11 + 12 + 21 + 22, while d (3, 3) outside
    // the rectangle keeps -1.
    assign(d, 1, 1, 2, 2, s, 1, 1, 4, 4);
    EXPECT_EQ(d.get(1, 1), 11.0f + 12 + 21 + 22);
    EXPECT_EQ(d.get(2, 2), 33.0f + 34 + 43 + 44);
    EXPECT_EQ(d.get(3, 3), -1.0f);

    d = -1.0f;
    assign(d, 1, 1, 3, 3, s, 1, 1, 4, 4);   // 4 is not a multiple of 3: nothing
    EXPECT_EQ(d.get(1, 1), -1.0f);
    // Rows stay 4 to 4 while columns go from 4 to 2, so each d element sums two neighbours in a
    // row.
    assign(d, 1, 1, 4, 2, s, 1, 1, 4, 4);   // pairs along each row
    EXPECT_EQ(d.get(1, 1), 11.0f + 12);
    EXPECT_EQ(d.get(4, 2), 43.0f + 44);
    EXPECT_EQ(d.get(1, 3), -1.0f);
    assign(d, 3, 3, 4, 4, s, 3, 2, 4, 3);   // equal counts: a plain copy from a displaced source
    EXPECT_EQ(d.get(3, 3), 32.0f);
    EXPECT_EQ(d.get(4, 4), 43.0f);
    // d 3..5 takes 2 x 2 blocks of s 4..9: d (3, 3) sums s (4, 4) = 44 with three elements beyond
    // s, and d (4, 4) sums only elements beyond s, giving 0.
    assign(d, 3, 3, 5, 5, s, 4, 4, 9, 9);   // source elements outside s count as 0; row 5 is skipped
    EXPECT_EQ(d.get(3, 3), 44.0f);
    EXPECT_EQ(d.get(4, 4), 0.0f);
}

TEST(ArrayResample, InterpolationWhenEnlarging)
{
    Array<float> s(1, 2, 1, 2);
    fill(s, {{1, 2}, {3, 4}});
    Array<float> d(1, 4, 1, 4);
    // Source coordinates step by 0.5 per destination index: d (3, 4) reads s at 1 + 2 * 0.5 = 2
    // and 1 + 3 * 0.5 = 2.5, through the interpolating float get.
    assign(d, 1, 1, 4, 4, s, 1, 1, 2, 2);
    EXPECT_EQ(d.get(3, 4), s.get(2.0f, 2.5f));   // fr = fc = 0.5
    EXPECT_EQ(d.get(1, 1), s.get(1.0f, 1.0f));
    EXPECT_EQ(d.get(2, 3), s.get(1.5f, 2.0f));

    // In these cases the path follows the rows: narrow's rows grow and it interpolates though its
    // columns shrink, while flat keeps its rows and is left alone though its columns grow.
    Array<float> narrow(1, 4, 1, 1);
    assign(narrow, 1, 1, 4, 1, s, 1, 1, 2, 2);   // more rows: interpolates, fc = 2
    EXPECT_EQ(narrow.get(4, 1), s.get(2.5f, 1.0f));
    Array<float> flat(1, 2, 1, 4);
    flat = -1.0f;
    assign(flat, 1, 1, 2, 4, s, 1, 1, 2, 2);     // same rows, 2 not a multiple of 4: nothing
    EXPECT_EQ(flat.get(1, 1), -1.0f);
    assign(flat, 2, 1, 1, 4, s, 1, 1, 2, 2);     // a reversed rectangle is refused
    EXPECT_EQ(flat.get(1, 1), -1.0f);
}

TEST(ArrayBlockCopy, ShortAndCharSources)
{
    Array<short> s(1, 2, 1, 2);
    fill(s, {{1, 2}, {3, 4}});
    Array<float> d(1, 4, 1, 4);
    d = -1.0f;
    // Here the third and fourth numbers are counts: two rows and two columns from d (3, 3), read
    // from s (1, 2) onward, so d (3, 3) = 2 and d (4, 3) = 4.
    assign(d, 3, 3, 2, 2, s, 1, 2);
    EXPECT_EQ(d.get(3, 3), 2.0f);
    EXPECT_EQ(d.get(4, 3), 4.0f);
    EXPECT_EQ(d.get(3, 4), 0.0f);   // s has no column 3
    EXPECT_EQ(d.get(4, 4), 0.0f);
    EXPECT_EQ(d.get(2, 3), -1.0f);
    assign(d, 3, 3, 3, 2, s, 1, 2);   // the third row (row 5) is skipped
    assign(d, 1, 1, 0, 4, s, 1, 1);   // no rows: nothing
    EXPECT_EQ(d.get(1, 1), -1.0f);
    Array<char> c(0, 0, 0, 0);
    c = char(-100);
    // A char source converts by value, so -100 arrives as -100.0.
    assign(d, 1, 1, 1, 1, c, 0, 0);
    EXPECT_EQ(d.get(1, 1), -100.0f);
}
