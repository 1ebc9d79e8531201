// nearestPrimeProd_test.cc -- prime lists and the nearest product of small primes.
#include <gtest/gtest.h>

#include <climits>

#include "methods/nearestPrimeProd.h"

namespace {

// Requests for fewer than one prime are expected to give a list of exactly one prime, 2, so the
// list is never empty. Entry 999 is expected to be 7919, the thousandth prime.
TEST(ListOfPrimes, FirstPrimes)
{
    for (int n : {-3, 0, 1}) {
        ListOfPrimes p(n);
        EXPECT_EQ(p.count, 1) << n;
        EXPECT_EQ(p.primes[0], 2);
    }
    ListOfPrimes p(12);
    const int want[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
    ASSERT_EQ(p.count, 12);
    for (int i = 0; i < 12; i++) EXPECT_EQ(p.primes[i], want[i]);
    ListOfPrimes many(1000);
    EXPECT_EQ(many.primes[999], 7919);
}

TEST(NearestPrimeProd, Above)
{
    // With four primes the candidates are products of 2, 3, 5 and 7. Each case expects the
    // smallest such product that is not below the input's absolute value. For example, 101 skips
    // 102 = 2·3·17 and 104 = 2³·13 and lands on 105 = 3·5·7, and 0 gives 1.
    NearestPrimeProd p(4);
    const int cases[][2] = {{100, 100}, {101, 105}, {1000, 1000}, {1021, 1024}, {-101, 105}, {0, 1},
                            {1, 1},     {-1, 1},    {250, 250},   {320, 320},   {60, 60},    {11, 12},
                            {121, 125}, {319, 320}, {643, 648}};
    for (auto& c : cases) EXPECT_EQ(p.above(c[0]), c[1]) << "above(" << c[0] << ")";
    // With one prime only powers of two are left, so 5 rises to 8.
    EXPECT_EQ(NearestPrimeProd(1).above(5), 8);
    EXPECT_EQ(NearestPrimeProd(17, 2).above(5), 6);   // the first argument is ignored
}

TEST(NearestPrimeProd, ExponentsOfTheLastResult)
{
    NearestPrimeProd p(4);
    // After each call to above, exponents holds the power of each listed prime in its result, in
    // list order. Each call replaces all entries, so a result of 1 clears all four.
    p.above(1021);
    const int e1024[] = {10, 0, 0, 0};
    for (int i = 0; i < 4; i++) EXPECT_EQ(p.exponents[i], e1024[i]);
    p.above(-101);   // 105 = 3 5 7
    const int e105[] = {0, 1, 1, 1};
    for (int i = 0; i < 4; i++) EXPECT_EQ(p.exponents[i], e105[i]);
    p.above(1);
    for (int i = 0; i < 4; i++) EXPECT_EQ(p.exponents[i], 0);
}

}  // namespace
