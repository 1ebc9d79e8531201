// ArraySample_test.cc -- reading arrays between elements and gathering profiles: the smoothed
// four-point read, line sections (fixed row, fixed column, any line, summed widths), sections as
// doubles, angular profiles and the row and column copies.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cmath>
#include <csignal>
#include <string>
#include <vector>
#include "arrays/ArrayT.h"
#include "support/array_support.h"
#include "support/element_support.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

Array<float> constant(float v, int lo, int hi)
{
    Array<float> a(lo, hi, lo, hi);
    a = v;
    return a;
}

}   // namespace

// ---------------------------------------------------------------- fractional read

TEST(FractionalRead, IsTheSmoothedFourPointRule)
{
    Array<float> one = constant(1.0f, 0, 9);
    EXPECT_EQ(one.get(4.3f, 5.6f), 1.0f);
    EXPECT_EQ(one.get(9.0f, 9.0f), 0.5f);   // the missing corners count as zero
    EXPECT_EQ(one.get(-0.5f, 2.0f), 0.5f);  // row -1 is zero, fx = 0.5

    Array<float> rowIndex(-5, 5, -5, 5);
    fillWith(rowIndex, [](int i, int) { return float(i); });
    EXPECT_EQ(rowIndex.get(2.0f, 3.0f), 2.25f);   // (2 A00 + A01 + A10) / 4, not A00
    EXPECT_EQ(rowIndex.get(2.5f, 3.0f), 2.5f);
    EXPECT_EQ(rowIndex.get(3.5f, -1.25f), 3.5f);  // ix + fx / 2 + 0.25
    EXPECT_EQ(rowIndex.get(-2.0f, 0.0f), -2.25f); // the cell starts at -3 with fx = 1
    EXPECT_EQ(rowIndex.get(-1.5f, 0.0f), -1.5f);
}

TEST(FractionalRead, FloatPrecisionSteps)
{
    // Pair sums and the fx, fy products in float, the (1 - f) products and the total in double:
    // an all-double or an all-float evaluation gives 1532.81884765625 or 1532.818603515625.
    Array<float> a(2, 3, 5, 6);
    a.set(2, 5, 405.4165954589844f);
    a.set(3, 5, 6810.91162109375f);
    a.set(2, 6, 810.5776977539062f);
    a.set(3, 6, 216.08946228027344f);
    EXPECT_EQ(a.get(2.6485469341278076f, 5.980628490447998f), 1532.8187255859375f);
}

TEST(FractionalRead, ElementTypesFollowTheirArithmetic)
{
    Array<int> in(-3, -2, 0, 1);
    fillWith(in, [](int i, int) { return i; });
    EXPECT_EQ(in.get(-2.5f, 0.0f), -2);   // -2.5 truncated toward zero
    Array<int> tens(0, 9, 0, 9);
    tens = 10;
    EXPECT_EQ(tens.get(4.3f, 5.6f), 10);

    Array<double> d(0, 1, 0, 1);
    fill(d, {{1.0, 2.0}, {3.0, 4.0}});
    EXPECT_DOUBLE_EQ(d.get(0.5f, 0.25f), 0.25 * (3.0 * 0.5 + 7.0 * 0.5 + 6.0 * 0.25 + 4.0 * 0.75));

    Array<unsigned char> uc(0, 1, 0, 1);
    uc = 200;
    EXPECT_EQ(uc.get(0.0f, 0.0f), 200);   // pair sums in int: no 8-bit wrap

    Array<RGB> px(0, 1, 0, 1);
    px = rgb(100, 100, 100);
    // Channel pair sums 200; the total 400 wraps to 144 per channel; gray 144 * 0.25 = 36.
    EXPECT_ELEM_EQ(px.get(0.0f, 0.0f), rgb(36, 36, 36));
    px = rgb(30, 60, 90);   // totals 120, 240, 360 -> 104: gray 154, a quarter 38.5
    EXPECT_ELEM_EQ(px.get(0.0f, 0.0f), rgb(38, 38, 38));

    Array<Cmplx<float>> cx(0, 1, 0, 1);
    cx = cf(3, 4);
    EXPECT_ELEM_EQ(cx.get(0.0f, 0.0f), cf(5, 0));
    EXPECT_ELEM_EQ(cx.get(1.0f, 1.0f), cf(2.5f, 0));
}

template <class T>
class FractionalReadTyped : public testing::Test {};
TYPED_TEST_SUITE(FractionalReadTyped, KelElementTypes, KelElementTypeNames);

// A constant array gives its scalar view back at whole positions inside and half of it at the
// last corner; far positions (and positions no int can hold) read zero.
TYPED_TEST(FractionalReadTyped, ConstantArrays)
{
    using T = TypeParam;
    Array<T> a(1, 4, -2, 2);
    a = mk<T>(8);
    const double view = kelToDouble(mk<T>(8));
    EXPECT_ELEM_EQ(a.get(2.0f, 0.0f), kelFromDouble<T>(view));
    EXPECT_ELEM_EQ(a.get(4.0f, 2.0f), kelFromDouble<T>(view / 2));
    EXPECT_ELEM_EQ(a.get(40.0f, 0.0f), kelFromDouble<T>(0.0));
    EXPECT_ELEM_EQ(a.get(NAN, 0.0f), kelFromDouble<T>(0.0));
    EXPECT_ELEM_EQ(a.get(2.0f, 3.0e10f), kelFromDouble<T>(0.0));
}

// ---------------------------------------------------------------- sections

TEST(Section, AlongTheSecondIndex)
{
    Array<float> a(0, 6, 0, 6);
    fillWith(a, [](int i, int j) { return float(10 * i + j); });
    Vector<float> out(1, 5);
    a.section(out, 1, 5, 2.0f, 1.0f, 2.0f, 5.0f, 0.0f, 0);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(out[k], a.get(2.0f, float(k))) << k;
    a.section(out, 1, 5, 2.0f, 5.0f, 2.0f, 1.0f, 0.0f, 0);   // backwards
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(out[k], a.get(2.0f, float(6 - k))) << k;
    a.section(out, 1, 5, 2.0f, 1.0f, 2.0f, 5.0f, 3.0f, 0);   // width 3: m = -1 .. 2, summed
    for (int k = 1; k <= 5; ++k) {
        float want = 0;
        for (int m = -1; m <= 2; ++m) want += a.get(2.0f + m, float(k));
        EXPECT_EQ(out[k], want) << k;
    }
    a.section(out, 2.0f, 1.0f, 2.0f, 5.0f, 2.0f, 0);         // width 2: m = -1 .. 1, bounds of out
    EXPECT_EQ(out[3], a.get(1.0f, 3.0f) + a.get(2.0f, 3.0f) + a.get(3.0f, 3.0f));
    Vector<float> wide(0, 9);
    wide = -1.0f;
    a.section(wide, 2, 4, 1.0f, 6.0f, 1.0f, 0.5f, 0.0f, 1);  // unit: steps of 1 from y0, any span
    EXPECT_EQ(wide[1], -1.0f);
    EXPECT_EQ(wide[2], a.get(1.0f, 6.0f));
    EXPECT_EQ(wide[4], a.get(1.0f, 4.0f));
    EXPECT_EQ(wide[5], -1.0f);
}

TEST(Section, AlongTheFirstIndexAndAnyLine)
{
    Array<float> a(0, 6, 0, 6);
    fillWith(a, [](int i, int j) { return float(10 * i + j); });
    Vector<float> col(0, 3);
    a.section(col, 0, 3, 1.0f, 4.5f, 4.0f, 4.5f, 0.0f, 0);
    for (int k = 0; k <= 3; ++k) EXPECT_EQ(col[k], a.get(1.0f + k, 4.5f)) << k;
    a.section(col, 0, 3, 1.0f, 4.0f, 4.0f, 4.0f, 2.0f, 0);   // widths sum across the columns
    EXPECT_EQ(col[1], a.get(2.0f, 3.0f) + a.get(2.0f, 4.0f) + a.get(2.0f, 5.0f));

    Vector<float> out(0, 4);
    a.section(out, 0, 4, 0.0f, 0.0f, 3.0f, 4.0f, 0.0f, 0);    // length 5, ends at (3, 4)
    for (int t = 0; t <= 4; ++t) EXPECT_EQ(out[t], a.get(0.75f * t, 1.0f * t)) << t;
    a.section(out, 0, 4, 0.0f, 0.0f, 3.0f, 4.0f, 0.0f, 1);    // unit steps along the line
    for (int t = 0; t <= 4; ++t) EXPECT_EQ(out[t], a.get(0.6f * t, 0.8f * t)) << t;
    // Width 2 across the line: offsets q = -1 .. 1 in steps of len / (to - from) = 1.25, along
    // (sy, -sx), here unit (0.8, -0.6).
    a.section(out, 0, 4, 0.0f, 0.0f, 3.0f, 4.0f, 2.0f, 1);
    for (int t = 1; t <= 4; ++t) {
        const float cx = 0.6f * t, cy = 0.8f * t;
        EXPECT_EQ(out[t], a.get(cx - 0.8f, cy + 0.6f) + a.get(cx + 0.25f * 0.8f, cy - 0.25f * 0.6f)) << t;
    }
    Vector<float> all(-2, 2);
    all = -1.0f;
    a.section(all, 0, 1, 3.5f, 2.0f, 3.5f, 2.0f, 0.0f, 0);   // a point fills the whole of out
    for (int i = -2; i <= 2; ++i) EXPECT_EQ(all[i], a.get(3.5f, 2.0f));
}

TEST(Section, DoublesAreScalarViews)
{
    Array<RGB> px(0, 0, 0, 3);
    fill(px, {{rgb(1, 2, 3), rgb(10, 20, 30), rgb(0, 0, 9), rgb(3, 3, 3)}});
    Vector<double> out(0, 2);
    const ArrayGeneric& g = px;
    g.section_d(out, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0);
    for (int k = 0; k <= 2; ++k) EXPECT_EQ(out[k], double(px.get(0.0f, float(k)).gray())) << k;

    Array<Cmplx<float>> cx(0, 1, 0, 1);
    cx = cf(3, 4);
    Vector<double> m(5, 6);
    m = -1.0;
    static_cast<const ArrayGeneric&>(cx).section_d(m, 4, 5, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1);
    EXPECT_EQ(m[5], 3.75);    // |get(0, 1)|; out index 4 lies outside m and is skipped
    EXPECT_EQ(m[6], -1.0);
}

TEST(SectionDeathTest, SingleLengthDestinationAborts)
{
    Array<float> a(0, 3, 0, 3);
    Vector<float> out(1, 5);
    EXPECT_EXIT(a.section(out, 3, 3, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0), testing::KilledBySignal(SIGABRT),
                "^Tries to take section into destination of single length vector\n$");
    Vector<double> d(1, 1);
    EXPECT_EXIT(a.section_d(d, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0), testing::KilledBySignal(SIGABRT),
                "Tries to take section into destination of single length vector");
}

// ---------------------------------------------------------------- angular profiles

TEST(AngularProfile, MeansPerRadiusBin)
{
    Array<float> a(0, 10, 0, 10);
    fillWith(a, [](int, int j) { return float(j); });
    Vector<float> out(0, 5);
    out = 99.0f;
    Vector<float> copy = a.ang_section(out, 5, 5, 4, 2, 0, 7);   // 7 exceeds 2 pi: every angle
    for (int b = 0; b <= 2; ++b) EXPECT_FLOAT_EQ(out[b], 5.0f) << b;
    for (int b = 3; b <= 5; ++b) EXPECT_EQ(out[b], 0.0f) << b;
    for (int b = 0; b <= 5; ++b) EXPECT_EQ(copy[b], out[b]);
    EXPECT_NE(copy.vectorData(), out.vectorData());

    Vector<float> from1(1, 5);
    a.ang_section(from1, 5, 5, 4, 2, 0, 7);                      // bin 0 is left out
    EXPECT_FLOAT_EQ(from1[1], 5.0f);
    EXPECT_FLOAT_EQ(from1[2], 5.0f);
    EXPECT_EQ(from1[3], 0.0f);
}

TEST(AngularProfile, SectorsDoNotWrap)
{
    Array<float> quadrant(0, 10, 0, 10);
    fillWith(quadrant, [](int i, int j) { return i >= 5 && j >= 5 ? 1.0f : 0.0f; });
    Vector<float> out(0, 3);
    quadrant.ang_section(out, 5, 5, 4, 2, 0, float(M_PI / 2));
    for (int b = 0; b <= 2; ++b) EXPECT_EQ(out[b], 1.0f) << b;
    quadrant.ang_section(out, 5, 5, 4, 2, 0, 7);
    EXPECT_EQ(out[0], 1.0f);    // the centre alone
    EXPECT_LT(out[1], 1.0f);

    Array<float> rows(0, 10, 0, 10);
    fillWith(rows, [](int i, int) { return float(i); });
    for (float a1 : {3.5f, 4.0f}) {   // only angles 3 .. pi count: (4, 5), (3, 5) and (2, 5)
        SCOPED_TRACE(a1);
        rows.ang_section(out, 5, 5, 4, 2, 3, a1);
        EXPECT_EQ(out[0], 0.0f);
        EXPECT_EQ(out[1], 3.5f);
        EXPECT_EQ(out[2], 2.0f);
        EXPECT_EQ(out[3], 0.0f);
    }
}

TEST(AngularProfile, CountsInTheElementType)
{
    Array<int> in(0, 10, 0, 10);
    in.set(5, 6, 1);                  // one of the twenty elements of bin 1
    Vector<int> out(0, 2);
    in.ang_section(out, 5, 5, 2.5f, 2, 0, 7);
    EXPECT_EQ(out[1], 0);             // 1 / 8 in integer division

    Array<RGB> px(0, 4, 0, 4);
    px = rgb(10, 20, 30);
    Vector<RGB> pout(0, 1);
    px.ang_section(pout, 2, 2, 1.5f, 2, 0, 7);   // one element in bin 0, eight in bin 1
    EXPECT_ELEM_EQ(pout[0], rgb(10, 20, 30));
    EXPECT_ELEM_EQ(pout[1], rgb(10, 20, 30));   // (80, 160, 240) / (8, 8, 8)

    Array<Cmplx<float>> cx(0, 4, 0, 4);
    cx = cf(2, -4);
    Vector<Cmplx<float>> cout(0, 1);
    cx.ang_section(cout, 2, 2, 1.5f, 2, 0, 7);
    EXPECT_ELEM_EQ(cout[0], cf(2, -4));
    EXPECT_ELEM_EQ(cout[1], cf(2, -4));
}

TEST(AngularProfile, BoxAtTheArrayEdges)
{
    Array<float> a(5, 12, -3, 4);
    a = 2.0f;
    Vector<float> out(0, 3);
    a.ang_section(out, 10.2f, 0.0f, 5.0f, 1.0f, 0, 7);   // the box reaches past row 5 and row 12
    for (int b = 0; b <= 3; ++b) EXPECT_EQ(out[b], 2.0f) << b;
    a.ang_section(out, 100.0f, 100.0f, 3.0f, 1.0f, 0, 7);   // the circle misses the array
    for (int b = 0; b <= 3; ++b) EXPECT_EQ(out[b], 0.0f) << b;
}

// ---------------------------------------------------------------- row and column copies

TEST(RowColumnCopy, FromAStartPosition)
{
    Array<int> a(1, 4, 1, 4);
    fillWith(a, [](int i, int j) { return 10 * i + j; });
    Vector<int> v(1, 5);
    a.get(v, 1, 3, 0);
    const int row0[] = {0, 31, 32, 33, 34};
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(v[k], row0[k - 1]) << k;
    a.get(v, 1, 3, 2);
    const int row2[] = {32, 33, 34, 0, 0};
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(v[k], row2[k - 1]) << k;
    a.get(v, 2, 4, -1);
    const int col[] = {0, 0, 14, 24, 34};
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(v[k], col[k - 1]) << k;
    a.get(v, 1, 9, 1);   // a row outside the array reads zero
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(v[k], 0) << k;
    v = 7;
    CaptureStderr();
    a.get(v, 3, 1, 1);
    EXPECT_EQ(GetCapturedStderr(), "get vector from array, unclear which index to sum over\n");
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(v[k], 7);
}

TEST(RowColumnCopy, WholeLinesWhenTheVectorFits)
{
    Array<int> a(1, 3, 1, 5);
    fillWith(a, [](int i, int j) { return 10 * i + j; });
    Vector<int> v(0, 3);
    get(v, 1, 2, a);
    for (int k = 0; k <= 3; ++k) EXPECT_EQ(v[k], 21 + k);
    get(v, 2, 5, a);   // a column has 3 elements: v does not fit, nothing happens
    EXPECT_EQ(v[0], 21);
    Vector<int> w(0, 2);
    get(w, 2, 5, a);
    for (int k = 0; k <= 2; ++k) EXPECT_EQ(w[k], 10 * (k + 1) + 5);
    get(w, 1, 4, a);   // no row 4
    EXPECT_EQ(w[0], 15);
    Vector<int> big(0, 5);
    big = -1;
    get(big, 1, 2, a);
    EXPECT_EQ(big[0], -1);
    CaptureStderr();
    get(big, 0, 2, a);
    EXPECT_EQ(GetCapturedStderr(), "get vector from array, unclear which index to sum over\n");
}
