// kel_umbrella_test.cc -- numeric/kel.h alone reaches every public header of libkel++; this file
// includes nothing else, so a header missing from it does not compile here.
#include <gtest/gtest.h>

#include "kel.h"

TEST(KelUmbrella, ReachesTheDataFileNameParser)
{
    DataFileDesc d{};
    EXPECT_EQ(decode_ary_name("run_f_1_100.d", &d), 0);
    EXPECT_EQ(d.n2, 100);
}
