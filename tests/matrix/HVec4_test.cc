// HVec4_test.cc -- the 3-D point HVec4: construction, text forms, assignment.
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "matrix_support.h"

using F4 = HVec4<float>;

TEST(HVec4, ValueConstructorsIgnoreTheValue)
{
    EXPECT_VEC(F4(), 0, 0, 0, 0, 1);
    EXPECT_VEC(F4(2.0f), 0, 0, 0, 0, 1);
    EXPECT_VEC(F4(2), 0, 0, 0, 0, 1);
    EXPECT_VEC(F4(1, 2, 3, 4), 0, 1, 2, 3, 4);
}

TEST(HVec4, ReadsItsTextForm)
{
    const struct {
        const char* text;
        std::vector<double> want;
    } cases[] = {
        {"{ 1, 2, 3 }", {1, 2, 3, 1}},
        {"1:2:3:2", {1, 2, 3, 2}},
        {"  {{-1.5,2e1 }{ 3 4", {-1.5, 20, 3, 4}},
        {"{1,2}", {1, 2, 0, 1}},
        {"1 2 3 4 5", {1, 2, 3, 4}},   // at most four numbers
        {"\t1\t2", {1, 2, 0, 1}},     // tab and line end separate the first number only
        {"1 2\t3", {1, 2, 0, 1}},
        {"", {0, 0, 0, 1}},
        {"  { {", {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<char> text(c.text, c.text + std::strlen(c.text) + 1);
        F4 p(text.data());
        for (int i = 1; i <= 4; i++) EXPECT_EQ(p.get(i), float(c.want[i - 1])) << i;
        EXPECT_STREQ(text.data(), c.text);
    }
    EXPECT_VEC(F4(static_cast<const char*>(nullptr)), 0, 0, 0, 0, 1);
}

TEST(HVec4, PrintsThePointItStandsFor)
{
    char buf[64];
    F4 p("1:2:3:2");
    EXPECT_EQ(p.sprint(buf), buf);
    EXPECT_STREQ(buf, "{ 0.5, 1, 1.5 }");
    F4 q(-1, 0.25f, 1e6f, 1);
    EXPECT_STREQ(q.sprint(buf), "{ -1, 0.25, 1e+06 }");
}

TEST(HVec4, ValueAssignmentSetsTheCoordinates)
{
    F4 p(1, 2, 3, 1);
    p = 5.0f;
    EXPECT_VEC(p, 0, 5, 5, 5, 1);
    p = 2;   // an int is a value too, not a new point
    EXPECT_VEC(p, 0, 2, 2, 2, 1);
    F4 q(2, 4, 6, 2);
    p = q;   // the point q stands for
    EXPECT_VEC(p, 0, 1, 2, 3, 1);
    F4 n = -q;
    EXPECT_VEC(n, 0, -1, -2, -3, 1);
    EXPECT_VEC(q, 0, 2, 4, 6, 2);
}
