// rand_test.cc -- the process-wide subtractive generator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "methods/rand.h"

namespace {

// Works on a copy of seedWord, so a negative word restarts the generator on every call of draw.
std::vector<double> draw(int seedWord, int count)
{
    std::vector<double> out;
    int seed = seedWord;
    for (int i = 0; i < count; i++) out.push_back(krand(&seed));
    return out;
}

TEST(Krand, NegativeSeedRestartsTheSequence)
{
    // A negative seed restarts the sequence, and krand overwrites it with 1. Later calls with the
    // same variable therefore continue rather than restart. Equal negative seeds replay the same
    // values, and different ones give different values.
    int seed = -1;
    std::vector<double> first;
    first.push_back(krand(&seed));
    EXPECT_EQ(seed, 1);
    for (int i = 0; i < 4; i++) first.push_back(krand(&seed));
    EXPECT_EQ(seed, 1);
    for (int round = 0; round < 3; round++) EXPECT_EQ(draw(-1, 5), first);
    EXPECT_NE(draw(-2, 5), first);
    std::set<double> distinct(first.begin(), first.end());
    EXPECT_EQ(distinct.size(), 5u);
}

TEST(Krand, NonNegativeSeedContinues)
{
    std::vector<double> ten = draw(-7, 10);
    int seed = -7;
    krand(&seed);
    krand(&seed);
    // The state lives in the process, not in the seed. After two draws from -7, another
    // non-negative seed just yields the third value and is left unchanged. Zero also counts as
    // non-negative.
    int other = 12345;   // a non-negative seed does not reseed
    EXPECT_EQ(krand(&other), ten[2]);
    EXPECT_EQ(other, 12345);
    seed = 0;
    EXPECT_EQ(krand(&seed), ten[3]);
}

TEST(Krand, UniformInUnitInterval)
{
    // Over 20000 draws, every value must lie in [0, 1) and be a multiple of 1e-9. The mean should
    // be near 0.5 and the share below 0.25 near a quarter.
    std::vector<double> v = draw(-3, 20000);
    double sum = 0;
    int low = 0;
    for (double x : v) {
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 1.0);
        sum += x;
        low += x < 0.25;
        ASSERT_NEAR(x * 1e9, std::round(x * 1e9), 1e-4) << "a multiple of 1e-9";
    }
    EXPECT_NEAR(sum / v.size(), 0.5, 0.01);
    EXPECT_NEAR(low / double(v.size()), 0.25, 0.01);
}

// A fresh process starts the generator on its first call whatever the seed, the same way as -seed.
TEST(KrandDeathTest, FirstCallInitialises)
{
    // The block runs in a child process whose generator has not been used. Exit code 0 means seed
    // 5 was set to 1 and seed -5 then replayed the same first value.
    EXPECT_EXIT(
        {
            int seed = 5;
            double a = krand(&seed);
            bool ok = seed == 1;
            int again = -5;
            ok = ok && krand(&again) == a;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
