// ArrayToVectorAssign_test.cc -- a column (which 1) or a row (which 2, one value more) of a float
// array into a float vector.
#include <gtest/gtest.h>
#include <string>
#include "arrays/ArrayToVectorAssign.h"
#include "support/array_support.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(ArrayToVector, ColumnsRowsAndTheirEnds)
{
    Array<float> a(1, 4, 1, 4);
    fillWith(a, [](int i, int j) { return float(10 * i + j); });
    Vector<float> v(1, 10);
    v = -1.0f;
    assign(v, 1, 3, a, 2, 1, 1);   // column 1 from row 2: three values
    const float col[] = {21, 31, 41, -1};
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(v[k], col[k - 1]) << k;

    v = -1.0f;
    assign(v, 1, 3, a, 2, 1, 2);   // row 2 from column 1: four values
    const float row[] = {21, 22, 23, 24, -1};
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(v[k], row[k - 1]) << k;

    v = -1.0f;
    assign(v, 9, 3, a, 3, 3, 2);   // past the array and past the vector
    EXPECT_EQ(v[9], 33.0f);
    EXPECT_EQ(v[10], 34.0f);
    EXPECT_EQ(v[8], -1.0f);
    assign(v, -1, 3, a, 0, 4, 1);  // start below the vector; row 0 lies outside the array
    EXPECT_EQ(v[1], 24.0f);        // k = 2: a(2, 4)
    EXPECT_EQ(v[2], -1.0f);

    v = -1.0f;
    CaptureStderr();
    assign(v, 1, 3, a, 1, 1, 3);
    EXPECT_EQ(GetCapturedStderr(), "assign array to vector, bad dimension 3\n");
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(v[k], -1.0f);
}
