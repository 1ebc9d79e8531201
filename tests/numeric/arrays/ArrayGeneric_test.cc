// ArrayGeneric_test.cc -- bound comparison, the common rectangle of two and three arrays and the
// defaults of the untyped interface.
#include <gtest/gtest.h>
#include <string>
#include "arrays/ArrayGeneric.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// An ArrayGeneric with given bounds and the class's own defaults.
class Bounds : public ArrayGeneric {
public:
    // Writes the bounds straight into the inherited fields, leaving every other member at its
    // default.
    Bounds(int r0, int r1, int c0, int c1)
    {
        rowLo = r0;
        rowHi = r1;
        colLo = c0;
        colHi = c1;
    }
};

}   // namespace

TEST(ArrayGeneric, StartsWithZeroBoundsAndDefaults)
{
    // With no bounds set, the untyped calls answer with zeros and state 999, and section_d returns
    // out untouched, so out[2] keeps its 7.
    ArrayGeneric g;
    EXPECT_EQ(g.rowLow(), 0);
    EXPECT_EQ(g.rowHigh(), 0);
    EXPECT_EQ(g.colLow(), 0);
    EXPECT_EQ(g.colHigh(), 0);
    EXPECT_EQ(g.state(), 999);
    EXPECT_EQ(g.get_d(0, 0), 0.0);
    EXPECT_EQ(g.sum_d(), 0.0);
    EXPECT_EQ(g.setpixel(0, 0, 1.0), 0);
    EXPECT_EQ(g.write("never"), 0);
    Vector<double> out(1, 3);
    out = 7.0;
    EXPECT_EQ(&g.section_d(out, 0, 0, 1, 1, 0, 0), &out);
    EXPECT_EQ(out[2], 7.0);
}

TEST(ArrayGeneric, SimilarComparesAllFourBounds)
{
    // Changing colHi, colLo or rowLo alone makes similar return 0.
    EXPECT_EQ(Bounds(1, 10, 1, 10).similar(Bounds(1, 10, 1, 10)), 1);
    EXPECT_EQ(Bounds(1, 10, 1, 10).similar(Bounds(1, 10, 1, 9)), 0);
    EXPECT_EQ(Bounds(1, 10, 1, 10).similar(Bounds(1, 10, 0, 10)), 0);
    EXPECT_EQ(Bounds(1, 10, 1, 10).similar(Bounds(0, 10, 1, 10)), 0);
}

TEST(ArrayGeneric, IntersectionOfTwoAndThree)
{
    // The overlap takes the largest low and the smallest high on each index: a and b give rows
    // 5..10 and columns 1..4, returning 0 with nothing printed.
    Bounds a(1, 10, 1, 10), b(5, 20, -3, 4), c(11, 12, 1, 4);
    int r0 = 99, r1 = 99, c0 = 99, c1 = 99;
    CaptureStdout();
    EXPECT_EQ(intersection(a, b, &r0, &r1, &c0, &c1), 0);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(r0, 5);
    EXPECT_EQ(r1, 10);
    EXPECT_EQ(c0, 1);
    EXPECT_EQ(c1, 4);

    // Adding c raises the row low to 11, above the high of 10, so the call prints and returns 1.
    CaptureStdout();
    EXPECT_EQ(intersection(a, b, c, &r0, &r1, &c0, &c1), 1);
    EXPECT_EQ(GetCapturedStdout(), "ArrayGeneric:: Arrays have no intersection\n");
    EXPECT_EQ(r0, 11);   // the empty rectangle is written too
    EXPECT_EQ(r1, 10);
    EXPECT_EQ(c0, 1);
    EXPECT_EQ(c1, 4);

    CaptureStdout();
    // The rows overlap fully, but columns 1..10 and 11..12 leave a low of 11 above a high of 10.
    EXPECT_EQ(intersection(a, Bounds(1, 10, 11, 12), &r0, &r1, &c0, &c1), 1);   // columns alone
    EXPECT_EQ(GetCapturedStdout(), "ArrayGeneric:: Arrays have no intersection\n");
}
