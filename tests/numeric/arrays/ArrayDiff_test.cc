// ArrayDiff_test.cc -- forward differences, the five-point operator (copied and periodic
// edges, checked against a straightforward evaluation on a copy, bit for bit in single precision)
// and the stack median.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "arrays/ArrayT.h"
#include "support/array_support.h"
#include "support/element_support.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// The five-point operator evaluated from a copy of the old values: interior elements, then the
// edges copied from their inner neighbours (non-periodic), or every element with wrapped
// neighbours (periodic).
std::vector<std::vector<double>> referenceLaplacian(const Array<double>& a, bool periodic)
{
    const int R = a.rowCount(), C = a.colCount(), r0 = a.rowLow(), c0 = a.colLow();
    // Offsets u, v count from the first element, so any bounds work; adding R before the modulus
    // keeps offset -1 in range: with R = 4, u = -1 gives 3 and u = 4 gives 0.
    auto old = [&](int u, int v) { return a.get(r0 + (u + R) % R, c0 + (v + C) % C); };
    std::vector<std::vector<double>> out(R, std::vector<double>(C));
    for (int u = 0; u < R; ++u)
        for (int v = 0; v < C; ++v)
            out[u][v] = -4 * old(u, v) + old(u, v - 1) + old(u, v + 1) + old(u - 1, v) + old(u + 1, v);
    // Every element first gets the wrapped value; the non-periodic case only rewrites the border
    // afterwards, so its interior keeps these sums.
    if (periodic) return out;
    // Top and bottom rows copy the row just inside them, skipping the two corner columns, which
    // the column pass below fills.
    for (int v = 1; v < C - 1; ++v) {
        out[0][v] = out[1][v];
        out[R - 1][v] = out[R - 2][v];
    }
    // Running after the row pass, this makes each corner equal to its diagonal interior neighbour:
    // out[0][0] takes out[0][1], which already holds out[1][1].
    for (int u = 0; u < R; ++u) {
        out[u][0] = out[u][1];
        out[u][C - 1] = out[u][C - 2];
    }
    return out;
}

}   // namespace

// grad(d, p) replaces each element with the next one along the chosen index minus itself; p = 0
// zeroes the last element of each line, any other p wraps so the last becomes first minus last, as
// in 1 - 9 = -8 below.
TEST(Grad, ForwardDifferencesAlongEitherIndex)
{
    Array<float> col(1, 3, 7, 7);
    fill(col, {{1}, {4}, {9}});
    col.grad(1, 0);
    EXPECT_EQ(contents(col), (std::vector<std::vector<float>>{{3}, {5}, {0}}));
    fill(col, {{1}, {4}, {9}});
    col.grad(1, 1);
    EXPECT_EQ(contents(col), (std::vector<std::vector<float>>{{3}, {5}, {-8}}));

    // Rows 0..1 by columns 0..2; direction 2 differences along each row, so {2, 3, 5} gives {1, 2,
    // 0}.
    Array<int> rows(0, 1, 0, 2);
    fill(rows, {{2, 3, 5}, {10, 0, -4}});
    rows.grad(2, 0);
    EXPECT_EQ(contents(rows), (std::vector<std::vector<int>>{{1, 2, 0}, {-10, -4, 0}}));
    fill(rows, {{2, 3, 5}, {10, 0, -4}});
    rows.grad(0, 1);   // any direction but 1 runs along the rows
    EXPECT_EQ(contents(rows), (std::vector<std::vector<int>>{{1, 2, -3}, {-10, -4, 14}}));
    fill(rows, {{2, 3, 5}, {10, 0, -4}});
    // Direction 1 runs down each column: 10 - 2 = 8, and with wrapping the last row becomes 2 - 10
    // = -8.
    rows.grad(1, 1);
    EXPECT_EQ(contents(rows), (std::vector<std::vector<int>>{{8, -3, -9}, {-8, 3, 9}}));
}

template <class T>
class GradTyped : public testing::Test {};
TYPED_TEST_SUITE(GradTyped, KelElementTypes, KelElementTypeNames);

TYPED_TEST(GradTyped, OneElementLinesBecomeZero)
{
    using T = TypeParam;
    // In both modes a line of one element is its own next and first element, so zeroed or wrapped
    // it ends at zero.
    for (int p : {0, 1}) {
        Array<T> a(2, 2, 0, 3);
        fillWith(a, [](int, int j) { return mk<T>(j + 1); });
        a.grad(1, p);
        for (int j = 0; j <= 3; ++j) EXPECT_ELEM_EQ(a.get(2, j), kelZero<T>()) << p << " " << j;
        Array<T> b(0, 3, 5, 5);
        b = mk<T>(4);
        b.grad(2, p);
        for (int i = 0; i <= 3; ++i) EXPECT_ELEM_EQ(b.get(i, 5), kelZero<T>());
    }
    Array<T> c(0, 2, 0, 0);
    fill(c, {{mk<T>(1)}, {mk<T>(3)}, {mk<T>(6)}});
    c.grad(1, 1);
    EXPECT_ELEM_EQ(c.get(0, 0), kelSub(mk<T>(3), mk<T>(1)));
    EXPECT_ELEM_EQ(c.get(2, 0), kelSub(mk<T>(1), mk<T>(6)));   // first minus last
}

TEST(Laplacian, CopiedEdgesAroundAPoint)
{
    // With a single 1 at the centre of 5 x 5, the interior holds the five-point stencil and the
    // border copies its inner neighbours, so the 1s reach the edges and each corner copies a zero
    // diagonal.
    Array<float> a(0, 4, 0, 4);
    a.set(2, 2, 1.0f);
    a.laplacian(0);
    const std::vector<std::vector<float>> want = {
        {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}, {1, 1, -4, 1, 1}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}};
    EXPECT_EQ(contents(a), want);
}

TEST(Laplacian, PeriodicAroundACorner)
{
    // Rows -2..1, columns 3..6: the 1 sits at the first element, so its left and upper neighbours
    // wrap to the last column and the last row.
    Array<float> a(-2, 1, 3, 6);
    a.set(-2, 3, 1.0f);
    a.laplacian(1);
    const std::vector<std::vector<float>> want = {{-4, 1, 0, 1}, {1, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}};
    EXPECT_EQ(contents(a), want);
}

TEST(Laplacian, MatchesTheOperatorOnACopy)
{
    // A fixed seed makes each run draw the same values.
    std::srand(7);
    const struct {
        int r0, r1, c0, c1;
    } shapes[] = {{0, 4, 0, 4}, {-3, 2, 5, 13}, {1, 9, 1, 3}, {0, 1, 0, 5}, {0, 5, 0, 1}, {0, 1, 0, 1}};
    for (const auto& s : shapes)
        for (bool periodic : {false, true}) {
            SCOPED_TRACE(std::to_string(s.r0) + ".." + std::to_string(s.r1) + " x " + std::to_string(s.c0) + ".." +
                         std::to_string(s.c1) + (periodic ? " periodic" : ""));
            Array<double> a(s.r0, s.r1, s.c0, s.c1);
            fillWith(a, [](int, int) { return double(std::rand() % 201 - 100); });   // sums stay exact
            // The skip comes after fillWith, so every shape draws the same count of values; the
            // non-periodic reference needs at least three rows and three columns.
            if (!periodic && (s.r1 - s.r0 < 2 || s.c1 - s.c0 < 2)) continue;   // no interior to copy from
            const auto want = referenceLaplacian(a, periodic);
            a.laplacian(periodic ? 1 : 0);
            EXPECT_EQ(contents(a), want);
        }
}

// Single precision, rows longer than the stretch the operator computes at a time (and not a
// multiple of it): every element the very float of the operator's order of additions,
// (((-4 c + left) + right) + up) + down, evaluated on a copy.
TEST(Laplacian, FloatRowsInStretchesEqualTheOperatorOnACopyBitForBit)
{
    std::srand(11);
    const struct {
        int r0, r1, c0, c1;
    } shapes[] = {{0, 3, 0, 600}, {-2, 4, 0, 257}, {0, 5, -1, 256}, {-125, 124, -125, 124}};
    for (const auto& s : shapes) {
        SCOPED_TRACE(std::to_string(s.r1 - s.r0 + 1) + " x " + std::to_string(s.c1 - s.c0 + 1));
        Array<float> a(s.r0, s.r1, s.c0, s.c1);
        fillWith(a, [](int, int) { return float(std::rand()) / float(RAND_MAX) - 0.5f; });
        // old keeps the values from before the operator, read in the same order of additions as
        // the expected float below.
        Array<float> old(s.r0, s.r1, s.c0, s.c1);
        old = a;
        a.laplacian(0);
        // Only interior elements are checked; memcmp compares bit patterns, so even the sign of a
        // zero must match.
        for (int i = s.r0 + 1; i < s.r1; ++i)
            for (int j = s.c0 + 1; j < s.c1; ++j) {
                const float want = (((-4.0f * old.get(i, j) + old.get(i, j - 1)) + old.get(i, j + 1)) +
                                    old.get(i - 1, j)) + old.get(i + 1, j);
                ASSERT_EQ(std::memcmp(&want, &a.arrayData()[i][j], sizeof want), 0) << i << ", " << j;
            }
    }
}

template <class T>
class LaplacianTyped : public testing::Test {};
TYPED_TEST_SUITE(LaplacianTyped, KelElementTypes, KelElementTypeNames);

TYPED_TEST(LaplacianTyped, ConstantArraysGiveZeroAndSmallArraysStay)
{
    using T = TypeParam;
    // Seven everywhere: -4 * 7 plus four 7s gives zero at each of the 5 x 6 = 30 elements, read
    // through the flat index, border included.
    for (int p : {0, 1}) {
        Array<T> a(1, 5, -2, 3);
        a = mk<T>(7);
        a.laplacian(p);
        for (int k = 0; k < 30; ++k) EXPECT_ELEM_EQ(a[k], kelFromDouble<T>(0.0)) << p << " " << k;
        // A single row has no interior; in both modes its values come back unchanged.
        Array<T> row(0, 0, 0, 4);
        fillWith(row, [](int, int j) { return mk<T>(j); });
        row.laplacian(p);
        for (int j = 0; j <= 4; ++j) EXPECT_ELEM_EQ(row.get(0, j), mk<T>(j));
    }
}

TEST(Laplacian, ElementTypes)
{
    Array<int> in(0, 2, 0, 2);
    in.set(1, 1, 1 << 30);
    in.laplacian(0);
    EXPECT_EQ(in.get(1, 1), 0);   // -4 * 2^30 wraps to 0 in 32 bits

    // The results checked here are gray values clamped into 0..255, so r, g and b stay equal in
    // every element.
    Array<RGB> px(0, 2, 0, 2);
    px = rgb(10, 20, 30);          // gray 20
    px.set(1, 1, rgb(90, 90, 90)); // -4 * 90 + 4 * 20 < 0
    px.set(0, 1, rgb(255, 255, 255));
    px.laplacian(1);
    // At (1, 1): -360 + 20 + 20 + 20 + 255 = -45, which clamps to 0.
    EXPECT_ELEM_EQ(px.get(1, 1), rgb(0, 0, 0));
    EXPECT_ELEM_EQ(px.get(2, 1), rgb(255, 255, 255));   // -80 + 20 + 20 + 90 + 255 (wrapped down) clamps
    EXPECT_ELEM_EQ(px.get(2, 2), rgb(0, 0, 0));         // -80 + 4 * 20
    for (int k = 0; k < 9; ++k) EXPECT_TRUE(px[k].r == px[k].g && px[k].g == px[k].b) << k;

    // The expected values match the operator on the modulus, |3 + 4i| = 5: -20 at the centre and 5
    // beside it, each with zero imaginary part.
    Array<Cmplx<float>> cx(0, 4, 0, 4);
    cx.set(2, 2, cf(3, 4));
    cx.laplacian(0);
    EXPECT_ELEM_EQ(cx.get(2, 2), cf(-20, 0));
    EXPECT_ELEM_EQ(cx.get(1, 2), cf(5, 0));
}

// ---------------------------------------------------------------- stack median

TEST(StackMedian, ElementWiseAcrossTheList)
{
    // median(list, 0, 2, ...) takes, element by element, the median of list entries 0..2: (0, 0)
    // sees {1, 5, 3} and gives 3, (1, 1) sees {1, -2, 3} and gives 1.
    Array<float> a(0, 1, 0, 1), b(0, 1, 0, 1), c(0, 1, 0, 1), out(0, 1, 0, 1);
    a = 1.0f;
    b = 5.0f;
    c = 3.0f;
    b.set(1, 1, -2.0f);
    Array<float>* list[] = {&a, &b, &c};
    out.median(list, 0, 2, 0);
    EXPECT_EQ(out.get(0, 0), 3.0f);
    EXPECT_EQ(out.get(1, 1), 1.0f);

    Array<float> d(5, 6, 1, 2), e(0, 0, 0, 3);   // same count, other shapes: compared as vectors
    d = 10.0f;
    e = 0.0f;
    // The null entry at index 0 lies outside 1..4 and is never read; (0, 0) sees 1, 10, 0, 5,
    // sorted 0, 1, 5, 10, giving (1 + 5) / 2 = 3; (1, 1) sees 1, 10, 0, -2, giving (0 + 1) / 2 =
    // 0.5.
    Array<float>* shapes[] = {nullptr, &a, &d, &e, &b};
    out.median(shapes, 1, 4, 2);   // even count, mean of the middle pair
    EXPECT_EQ(out.get(0, 0), 3.0f);
    EXPECT_EQ(out.get(1, 1), 0.5f);
}

TEST(StackMedian, FaultsSetTheErrorState)
{
    // longer has six elements against four: the message names list position 1, the error state
    // becomes 1 and out keeps its 7s.
    Array<float> a(0, 1, 0, 1), longer(0, 1, 0, 2);
    {
        ArrayProbe<float> out(0, 1, 0, 1);
        out = 7.0f;
        Array<float>* list[] = {&a, &longer};
        CaptureStderr();
        out.median(list, 0, 1, 0);
        const std::string msg = GetCapturedStderr();
        EXPECT_EQ(msg.rfind("VectorT median: vector 1 Address ", 0), 0u) << msg;
        EXPECT_NE(msg.find(" not congruent\n"), std::string::npos) << msg;
        EXPECT_EQ(out.get_err(), 1);
        EXPECT_EQ(out.get(1, 1), 7.0f);
    }
    {
        ArrayProbe<float> out(0, 1, 0, 1);
        // A null entry inside the range is reported with its position and sets the error state.
        Array<float>* list[] = {&a, nullptr, &a};
        CaptureStderr();
        out.median(list, 0, 2, 0);
        EXPECT_EQ(GetCapturedStderr(), "VectorT median: vector list is null at element 1\n");
        EXPECT_EQ(out.get_err(), 1);
    }
    {
        ArrayProbe<float> out(0, 1, 0, 1);
        CaptureStderr();
        // A null list itself gets its own message and the same error state.
        out.median(static_cast<Array<float>**>(nullptr), 0, 2, 0);
        EXPECT_EQ(GetCapturedStderr(), "VectorT median: vector list is null\n");
        EXPECT_EQ(out.get_err(), 1);
    }
}
