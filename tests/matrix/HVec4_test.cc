// HVec4_test.cc -- the 3-D point HVec4: construction, text forms, assignment; the products of
// vectors and points with matrices against double.
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "matrix_support.h"

using F4 = HVec4<float>;

namespace {

// A well-mixed 4 x 4 matrix of small exact floats.
Dense sample4()
{
    return {{1.5, -2, 0.25, 0.5}, {3, 1, -1, 0.125}, {-0.5, 4, 2, -0.25}, {2, -3, 1.75, 1.5}};
}

std::vector<double> rowTimes(const std::vector<double>& v, const Dense& M)
{
    std::vector<double> r(M[0].size(), 0.0);
    for (size_t j = 0; j < r.size(); j++)
        for (size_t i = 0; i < v.size(); i++) r[j] += v[i] * M[i][j];
    return r;
}

}  // namespace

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

TEST(VectorTimesMatrix, RowAndColumnProductsMatchDouble)
{
    const Dense D = sample4();
    NMat<float, 4> M;
    fill(M, D);
    NVec<float, 4> v;
    const std::vector<double> vd = {1, -2, 0.5, 3};
    for (int i = 1; i <= 4; i++) v[i] = float(vd[size_t(i) - 1]);

    std::vector<double> row = rowTimes(vd, D);
    NVec<float, 4> r = v * M;
    for (int j = 1; j <= 4; j++) EXPECT_EQ(double(r.get(j)), row[size_t(j) - 1]) << j;
    EXPECT_VEC(v, 0, 1, -2, 0.5, 3);   // * leaves v alone

    std::vector<double> col = rowTimes(vd, transpose(D));
    NVec<float, 4> c;
    dot(c, M, v);
    for (int i = 1; i <= 4; i++) EXPECT_EQ(double(c.get(i)), col[size_t(i) - 1]) << i;

    v *= M;   // the result is the operand
    for (int j = 1; j <= 4; j++) EXPECT_EQ(double(v.get(j)), row[size_t(j) - 1]) << j;
    dot(v, v, M);
    std::vector<double> twice = rowTimes(row, D);
    for (int j = 1; j <= 4; j++) EXPECT_EQ(double(v.get(j)), twice[size_t(j) - 1]) << j;

    // The double instance.
    NMat<double, 3> M3;
    fill(M3, {{1, 2, 3}, {0.5, -1, 4}, {2, 0, -2}});
    NVec<double, 3> v3;
    v3[1] = 1;
    v3[2] = 2;
    v3[3] = -1;
    EXPECT_VEC(v3 * M3, 0, 0, 0, 13);
    dot(v3, M3, v3);
    EXPECT_VEC(v3, 0, 2, -5.5, 4);
}

TEST(PointTimesMatrix, TransformsNormaliseTheResult)
{
    HMat<float, 4> M;   // zero but for (4, 4)
    Dense D = sample4();
    fill(M, D);
    F4 a(1, 2, -1, 2), r;
    std::vector<double> t = rowTimes({1, 2, -1, 2}, D);
    EXPECT_EQ(&dot(r, a, M), &r);
    for (int j = 1; j <= 3; j++) EXPECT_NEAR(double(r.get(j)), t[size_t(j) - 1] / t[3], 1e-6) << j;
    EXPECT_EQ(r.get(4), 1.0f);
    EXPECT_VEC(a, 0, 1, 2, -1, 2);   // used as stored, not normalised

    std::vector<double> u = rowTimes({1, 2, -1, 2}, transpose(D));
    dot(r, M, a);
    for (int i = 1; i <= 3; i++) EXPECT_NEAR(double(r.get(i)), u[size_t(i) - 1] / u[3], 1e-6) << i;
    EXPECT_EQ(r.get(4), 1.0f);

    F4 p(1, 2, -1, 2);
    p *= M;
    for (int j = 1; j <= 3; j++) EXPECT_NEAR(double(p.get(j)), t[size_t(j) - 1] / t[3], 1e-6) << j;
    EXPECT_EQ(p.get(4), 1.0f);

    // A result of scale 0 keeps its coordinates and gets scale 1.
    HMat<float, 4> Z;
    Z.set(1, 1, 2.0f);
    Z.set(2, 2, 3.0f);
    Z.set(3, 3, 4.0f);
    Z.set(4, 4, 0.0f);
    F4 q(1, 1, 1, 1);
    dot(q, q, Z);
    EXPECT_VEC(q, 0, 2, 3, 4, 1);
}
