// Moments_test.cc -- weighted moments of points and array windows.
#include <gtest/gtest.h>

#include <cstring>

#include "arrays/ArrayT.h"
#include "methods/Moments.h"

namespace {

// The window starts at row and column -1 and spans 3 by 3, so it covers -1..1 each way and is
// centred on the origin.
TEST(Moments2d, WindowOfOnesAroundTheOrigin)
{
    Array<float> a(-5, 5, -5, 5);
    a = 1.0f;
    Moments2d m(2);
    m.of_array(a, -1, -1, 3, 3);
    EXPECT_EQ(m.n, 9);
    double x = -1, y = -1, d = -1;
    EXPECT_EQ(m.get_mom(&x, &y, &d, 1), 0);
    EXPECT_DOUBLE_EQ(x, 0.0);
    EXPECT_DOUBLE_EQ(y, 0.0);
    EXPECT_DOUBLE_EQ(d, 1.0);
    EXPECT_EQ(m.get_mom(&x, &y, &d, 2), 0);
    // Order 2 gives the weighted mean square minus the squared mean: six of the nine elements sit
    // at ±1, so 6/9 - 0 = 2/3; for the values, 1 - 1^2 = 0.
    EXPECT_DOUBLE_EQ(x, 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(y, 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(d, 0.0);
    double lo = -1, hi = -1;
    EXPECT_EQ(m.get_minmax(&lo, &hi), 0);
    EXPECT_EQ(lo, 1.0);
    EXPECT_EQ(hi, 1.0);
}

TEST(Moments2d, WeightedCentroidAndHigherOrders)
{
    Moments2d m(3);
    // Coordinates are averaged with the values as weights (sum 8), while d is the plain mean of
    // the three values over n = 3.
    m.add_data_point(1, 2, 1.0).add_data_point(3, 2, 3.0).add_data_point(2, -4, 4.0);
    double x, y, d;
    m.get_mom(&x, &y, &d, 1);
    EXPECT_DOUBLE_EQ(x, (1 + 9 + 8) / 8.0);
    EXPECT_DOUBLE_EQ(y, (2 + 6 - 16) / 8.0);
    EXPECT_DOUBLE_EQ(d, 8.0 / 3.0);
    m.get_mom(&x, &y, &d, 3);   // raw third moment minus the cube of the mean
    EXPECT_DOUBLE_EQ(x, (1 + 81 + 32) / 8.0 - (18 / 8.0) * (18 / 8.0) * (18 / 8.0));
    EXPECT_DOUBLE_EQ(d, (1 + 27 + 64) / 3.0 - (8 / 3.0) * (8 / 3.0) * (8 / 3.0));
    double lo, hi;
    m.get_minmax(&lo, &hi);
    EXPECT_EQ(lo, 1.0);
    EXPECT_EQ(hi, 4.0);
    // Null outputs are skipped.
    EXPECT_EQ(m.get_mom(nullptr, &y, nullptr, 1), 0);
    EXPECT_EQ(m.get_minmax(nullptr, &hi), 0);
}

TEST(Moments2d, RefusalsLeaveOutputsAlone)
{
    Moments2d m(2);
    double x = 7, y = 7, d = 7;
    EXPECT_EQ(m.get_mom(&x, &y, &d, 1), 1);   // empty
    EXPECT_EQ(m.get_minmax(&x, &y), 1);
    m.add_data_point(1, 1, 2.0);
    // Orders must lie from 1 to the order given at construction, here 2; refused calls return 1
    // and leave the outputs as they were.
    EXPECT_EQ(m.get_mom(&x, &y, &d, 0), 1);
    EXPECT_EQ(m.get_mom(&x, &y, &d, 3), 1);
    EXPECT_EQ(x, 7.0);
    EXPECT_EQ(y, 7.0);
    EXPECT_EQ(d, 7.0);

    char buf[64];
    std::strcpy(buf, "untouched");
    m.get_mom(buf, 3);
    EXPECT_STREQ(buf, "untouched");
    // The text form lists the order, x, y and the mean value.
    EXPECT_STREQ(m.get_mom(buf, 1), "mom 1 1 1 2");
    EXPECT_STREQ(m.get_minmax(buf), "min 2 max 2");
    m.clear();
    std::strcpy(buf, "untouched");
    EXPECT_STREQ(m.get_minmax(buf), "untouched");
    EXPECT_EQ(m.min, 0.0);
    EXPECT_EQ(m.sx[1], 0.0);
}

TEST(Moments2d, OfArrayClearsAndReadsOutsideAsZero)
{
    Array<float> a(0, 3, 0, 3);
    a.set(0, 0, 5.0f);
    a.set(3, 3, 5.0f);
    Moments2d m(1);
    m.add_data_point(100, 100, 100.0);
    // Of the four elements inside, only (3, 3) holds 5, so the centroid is that element; the zeros
    // read from outside set the minimum to 0.
    m.of_array(a, 2, 2, 4, 4);   // rows and columns 2..5: 4 elements inside, 12 outside
    EXPECT_EQ(m.n, 16);
    double x, y, d, lo, hi;
    m.get_mom(&x, &y, &d, 1);
    EXPECT_DOUBLE_EQ(x, 3.0);
    EXPECT_DOUBLE_EQ(y, 3.0);
    EXPECT_DOUBLE_EQ(d, 5.0 / 16);
    m.get_minmax(&lo, &hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 5.0);
    // A window with zero rows yields n = 0, and get_mom then refuses.
    m.of_array(a, 0, 0, 0, 4);
    EXPECT_EQ(m.n, 0);
    EXPECT_EQ(m.get_mom(&x, &y, &d, 1), 1);
}

}  // namespace
