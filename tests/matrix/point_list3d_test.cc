// point_list3d_test.cc -- PointList3D: access, the trace of set, copies and transforms, and
// counts too large to hold.
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include "matrix_support.h"
#include "support/memory_limit_support.h"

using F4 = HVec4<float>;

TEST(PointList3D, NewListsHoldTheOrigin)
{
    PointList3D list(3);
    EXPECT_EQ(list.n, 3);
    F4 out(5, 5, 5, 5);
    EXPECT_EQ(&list.get(2, out), &out);
    EXPECT_VEC(out, 0, 0, 0, 0, 1);
    PointList3D none(-2);   // nothing to hold
    EXPECT_EQ(none.n, 0);
    none.get(1, out);
    EXPECT_VEC(out, 0, 0, 0, 0, 1);
}

// A list that claims n points without holding them, so that copying it asks for n + 1; its
// points are never read, since the copy comes out empty.
struct Claimed {
    PointList3D list{0};
    explicit Claimed(int n) { list.n = n; }
    ~Claimed() { list.n = 0; }
};

TEST(PointList3D, CountsWhoseNextIntOverflowsGiveAnEmptyList)
{
    PointList3D big(INT_MAX);   // i <= n could never end
    EXPECT_EQ(big.n, 0);
    ASSERT_NE(big.pts, nullptr);
    F4 out(5, 5, 5, 5);
    big.get(1, out);
    EXPECT_VEC(out, 0, 0, 0, 0, 1);

    Claimed claimed(INT_MAX);
    PointList3D copy(claimed.list);
    EXPECT_EQ(copy.n, 0);
    EXPECT_NE(copy.pts, nullptr);
}

// Under an address-space limit, in a child: 2^31 - 1 points (tens of GB) cannot be had.
int unallocatableCounts()
{
    if (!limitAddressSpace(64L << 20)) {
        std::fputs("setrlimit failed\n", stderr);
        return 2;
    }
    PointList3D big(INT_MAX - 1);
    Claimed claimed(INT_MAX - 1);
    PointList3D copy(claimed.list);
    PointList3D small(2);   // memory is still to be had
    std::fprintf(stderr, "n %d %d %d, pts %d %d\n", big.n, copy.n, small.n, big.pts != nullptr,
                 copy.pts != nullptr);
    return 0;
}

TEST(PointList3DDeathTest, CountsThatCannotBeAllocatedGiveAnEmptyList)
{
    if (!kMemoryLimitWorks) GTEST_SKIP() << "address-space limits do not work under AddressSanitizer";
    EXPECT_EXIT(std::exit(unallocatableCounts()), testing::ExitedWithCode(0), "^n 0 0 2, pts 1 1\n$");
}

TEST(PointList3D, SetTracesAndStoresThePoint)
{
    PointList3D list(3);
    Output o = captured([&] { EXPECT_EQ(&list.set(1, F4(2, 4, 6, 2)), &list); });
    EXPECT_EQ(o.out, "Setting point 1 to { 2,4,6,2 }\n");
    EXPECT_EQ(o.err, "");
    F4 out;
    list.get(1, out);
    EXPECT_VEC(out, 0, 1, 2, 3, 1);   // the point (2, 4, 6, 2) stands for

    // Out of range: set and get are silent, set changes nothing, get gives the origin.
    o = captured([&] {
        list.set(4, F4(7, 7, 7, 1));
        list.set(0, F4(7, 7, 7, 1));
        F4 far(9, 9, 9, 9);
        list.get(4, far);
        EXPECT_VEC(far, 0, 0, 0, 0, 1);
        list.get(0, far);
        EXPECT_VEC(far, 0, 0, 0, 0, 1);
    });
    EXPECT_EQ(o.out + o.err, "");
    for (int i = 1; i <= 3; i++) {
        list.get(i, out);
        EXPECT_NE(out.get(1), 7.0f) << i;
    }
}

TEST(PointList3D, CopiesAreDeepAndNormalised)
{
    PointList3D list(2);
    captured([&] {
        list.set(1, F4(1, 2, 3, 1));
        list.set(2, F4(-1, 0, 1, 1));
    });
    list.pts[2] = F4();   // the stored element itself, bypassing set
    list.pts[2][1] = 4;
    list.pts[2][4] = 4;   // the point (1, 0, 0)

    PointList3D copy(list);
    F4 out;
    copy.get(2, out);
    EXPECT_VEC(out, 0, 1, 0, 0, 1);
    EXPECT_VEC(copy.pts[2], 0, 1, 0, 0, 1);
    list.pts[1][1] = 100;
    copy.get(1, out);
    EXPECT_VEC(out, 0, 1, 2, 3, 1);

    PointList3D other(2);
    other = list;
    other.get(1, out);
    EXPECT_VEC(out, 0, 100, 2, 3, 1);
    EXPECT_VEC(other.pts[2], 0, 1, 0, 0, 1);
    other = other;
    other.get(1, out);
    EXPECT_VEC(out, 0, 100, 2, 3, 1);
}

TEST(PointList3D, DotTransformsEveryPoint)
{
    PointList3D list(3);
    captured([&] {
        list.set(1, F4(1, 0, 0, 1));
        list.set(2, F4(0, 2, 0, 1));
        list.set(3, F4(1, 1, 1, 1));
    });
    HMat4<float> M;
    M.setToScale(2, 3, 4, 2);   // the homogeneous scale halves the result
    M.set(4, 1, 2);             // and x moves by 2 before the division
    list.dot(M);
    F4 out;
    list.get(1, out);
    EXPECT_VEC(out, 0, 2, 0, 0, 1);
    list.get(2, out);
    EXPECT_VEC(out, 0, 1, 3, 0, 1);
    list.get(3, out);
    EXPECT_VEC(out, 0, 2, 1.5, 2, 1);
}

TEST(PointList3DDeathTest, AssigningAListOfAnotherLengthAborts)
{
    PointList3D a(2), b(3);
    EXPECT_EXIT(a = b, testing::KilledBySignal(SIGABRT), "^PointList3D: assign; lists of different length\n$");
}
