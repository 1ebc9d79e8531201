// ArrayRead_test.cc -- the inline and the batched fractional reads against Array<float>::get, bit
// for bit, inside the array, across its edges and far outside.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>
#include "arrays/ArrayRead.h"
#include "support/array_support.h"

namespace {

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}   // namespace

TEST(InlineFractionalRead, EqualsGetBitForBit)
{
    // Uneven bounds that start below zero, so the floor of negative positions and both edges
    // are crossed; values of mixed sign and size, so rounding in either precision shows.
    Array<float> a(-7, 12, -3, 20);
    std::mt19937 gen(15);
    std::uniform_real_distribution<float> value(-1.0e4f, 1.0e4f), pos(-10.0f, 23.0f);
    fillWith(a, [&](int, int) { return value(gen); });

    long compared = 0;
    for (int n = 0; n < 200000; ++n) {
        const float x = pos(gen), y = pos(gen);
        const float want = a.get(x, y), got = fourPointRead(a, x, y);
        ASSERT_TRUE(sameBits(want, got)) << "at (" << x << ", " << y << "): " << want << " vs " << got;
        ++compared;
    }
    // Whole and half positions on and next to every edge.
    for (float x = -9.0f; x <= 14.0f; x += 0.5f)
        for (float y = -5.0f; y <= 22.0f; y += 0.5f) {
            ASSERT_TRUE(sameBits(a.get(x, y), fourPointRead(a, x, y))) << "at (" << x << ", " << y << ")";
            ++compared;
        }
    EXPECT_GT(compared, 200000);
}

TEST(InlineFractionalRead, PositionsNoIntCanHoldReadZero)
{
    Array<float> a(0, 3, 0, 3);
    a = 2.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float x : {nan, inf, -inf, 3.0e9f, -3.0e9f, 1.5f})
        for (float y : {nan, inf, 2.5e9f, 1.5f}) {
            ASSERT_TRUE(sameBits(a.get(x, y), fourPointRead(a, x, y))) << "at (" << x << ", " << y << ")";
            if (x != 1.5f || y != 1.5f) {
                EXPECT_EQ(fourPointRead(a, x, y), 0.0f);
            }
        }
    EXPECT_EQ(fourPointRead(a, 1.5f, 1.5f), 2.0f);
}

TEST(InlineFractionalRead, SingleElementArrayHasNoInterior)
{
    Array<float> a(4, 4, -2, -2);
    a = 8.0f;
    for (float x : {3.5f, 4.0f, 4.25f})
        for (float y : {-2.5f, -2.0f, -1.75f}) ASSERT_TRUE(sameBits(a.get(x, y), fourPointRead(a, x, y)));
    EXPECT_EQ(fourPointRead(a, 4.0f, -2.0f), 4.0f);   // two of the four corners present
}

TEST(BatchedFractionalRead, EqualsGetBitForBit)
{
    Array<float> a(-4, 30, 2, 17);
    std::mt19937 gen(16);
    std::uniform_real_distribution<float> value(-3.0e3f, 3.0e3f), row(-6.0f, 32.0f), col(0.0f, 19.0f);
    fillWith(a, [&](int, int) { return value(gen); });
    // A length that ends inside a batch, far and non-finite positions among the rest.
    const int n = 64 * 40 + 37;
    std::vector<float> x(n), y(n), got(n, -1.0f);
    for (int s = 0; s < n; ++s) {
        x[s] = row(gen);
        y[s] = col(gen);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    x[5] = nan;
    y[70] = std::numeric_limits<float>::infinity();
    x[n - 1] = -2.5e9f;
    x[n - 2] = 30.0f;   // the last row: its lower neighbours are missing
    y[n - 3] = 17.0f;
    fourPointReads(a, n, x.data(), y.data(), got.data());
    for (int s = 0; s < n; ++s)
        ASSERT_TRUE(sameBits(a.get(x[s], y[s]), got[s])) << "read " << s << " at (" << x[s] << ", " << y[s] << ")";

    // Whole batches with every read inside, and one with a single edge read among them.
    std::uniform_real_distribution<float> innerRow(-4.0f, 29.99f), innerCol(2.0f, 16.99f);
    for (int s = 0; s < n; ++s) {
        x[s] = innerRow(gen);
        y[s] = innerCol(gen);
    }
    x[64 * 3 + 9] = 30.0f;
    fourPointReads(a, n, x.data(), y.data(), got.data());
    for (int s = 0; s < n; ++s)
        ASSERT_TRUE(sameBits(a.get(x[s], y[s]), got[s])) << "read " << s << " at (" << x[s] << ", " << y[s] << ")";

    // Nothing to read writes nothing.
    got[0] = -1.0f;
    fourPointReads(a, 0, x.data(), y.data(), got.data());
    EXPECT_EQ(got[0], -1.0f);
}

// The raw mapping reads four maps at the same positions; each array of a run must still give its
// own get, also when the bounds change within the run and back.
TEST(BatchedFractionalRead, SeveralArraysEachEqualGetBitForBit)
{
    Array<float> a(-4, 30, 2, 17), b(-4, 30, 2, 17), c(0, 20, -3, 10), d(-4, 30, 2, 17);
    std::mt19937 gen(17);
    std::uniform_real_distribution<float> value(-3.0e3f, 3.0e3f), row(-6.0f, 32.0f), col(-5.0f, 19.0f);
    for (Array<float>* e : {&a, &b, &c, &d}) fillWith(*e, [&](int, int) { return value(gen); });
    const int n = 64 * 7 + 13;
    std::vector<float> x(n), y(n);
    for (int s = 0; s < n; ++s) {
        x[s] = row(gen);
        y[s] = col(gen);
    }
    x[3] = std::numeric_limits<float>::quiet_NaN();
    y[100] = 3.0e9f;
    const Array<float>* arrays[] = {&a, &b, &c, &d};
    std::vector<float> got[4];
    float* out[4];
    for (int k = 0; k < 4; ++k) {
        got[k].assign(n, -1.0f);
        out[k] = got[k].data();
    }
    fourPointReads(4, arrays, n, x.data(), y.data(), out);
    for (int k = 0; k < 4; ++k)
        for (int s = 0; s < n; ++s)
            ASSERT_TRUE(sameBits(arrays[k]->get(x[s], y[s]), got[k][s]))
                << "array " << k << ", read " << s << " at (" << x[s] << ", " << y[s] << ")";
}
