// BoxCarFilter_test.cc -- running mean of the last n samples and its periodic refresh.
#include <gtest/gtest.h>

#include "methods/BoxCarFilter.h"

namespace {

TEST(BoxCarFilter, MeanOfTheLastSamples)
{
    BoxCarFilter f(3);
    EXPECT_EQ(f.lbound(), 1);
    EXPECT_EQ(f.ubound(), 3);
    f.add(1).add(2);
    EXPECT_FLOAT_EQ(f.value(), 1.5f);
    f.add(3).add(4);
    EXPECT_FLOAT_EQ(f.value(), 3.0f);
    EXPECT_EQ(f.pos, 2);
    EXPECT_EQ(f.count, 4);
    f.add(-4);
    EXPECT_FLOAT_EQ(f.value(), 1.0f);
}

TEST(BoxCarFilter, ValueBeforeAnySample)
{
    BoxCarFilter f(4);
    testing::internal::CaptureStderr();
    EXPECT_EQ(f.value(), 0.0f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "BoxCarFilter:: cant get value till you've added some data\n");
}

// After a huge sample leaves the window the double sum has lost the small ones; it is rebuilt
// from the ring only when a wrap falls on a multiple of 1024 samples.
TEST(BoxCarFilter, SumRefreshedOnWrapsAtMultiplesOf1024)
{
    struct Case {
        int n, before, at;   // value still wrong after `before` samples, right after `at`
    } cases[] = {{4, 1023, 1024}, {10, 5119, 5120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n);
        BoxCarFilter f(c.n);
        f.add(1e20f);
        int added = 1;
        while (added < c.before) {
            f.add(1.0f);
            added++;
        }
        EXPECT_NE(f.value(), 1.0f);
        while (added < c.at) {
            f.add(1.0f);
            added++;
        }
        EXPECT_EQ(f.value(), 1.0f);
    }
}

}  // namespace
