// VectorTools_test.cc -- modsq: the common index range, and refusal of vectors in error.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "vectors/VectorTools.h"

namespace {

struct Modsq : testing::Test {
    Vector<Cmplx<float>> in{1, 4};
    Vector<float> out{3, 10};
    void SetUp() override
    {
        for (int i = 1; i <= 4; ++i) in[i] = Cmplx<float>{float(i), -2.0f};
        out = -1.0f;   // "left alone" shows apart from "zero written"
    }
    void TearDown() override   // a vector in error keeps its storage at destruction
    {
        out.set_err(0);
        in.set_err(0);
    }
};

TEST_F(Modsq, SetsTheCommonRangeOnly)
{
    EXPECT_EQ(&modsq(out, in), &out);
    EXPECT_FLOAT_EQ(out[3], 13.0f);
    EXPECT_FLOAT_EQ(out[4], 20.0f);
    for (int i = 5; i <= 10; ++i) EXPECT_EQ(out[i], -1.0f) << "element " << i;
}

TEST_F(Modsq, EmptyCommonRangeChangesNothing)
{
    Vector<float> far(20, 25);
    far = -1.0f;
    modsq(far, in);
    for (int i = 20; i <= 25; ++i) EXPECT_EQ(far[i], -1.0f) << "element " << i;
}

TEST_F(Modsq, VectorInErrorIsRefusedWithBothStates)
{
    struct Case { int outErr, inErr; const char* message; };
    const Case cases[] = {{0, 5, "modsq() one of the arrays had an error 0 5\n"},
                          {3, 0, "modsq() one of the arrays had an error 3 0\n"},
                          {1, 2, "modsq() one of the arrays had an error 1 2\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        out.set_err(c.outErr);
        in.set_err(c.inErr);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        modsq(out, in);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string stateLines = testing::internal::GetCapturedStdout();
        EXPECT_EQ(err, c.message);
        // state() of each vector in error prints its own line on stdout.
        const std::size_t lines = std::size_t(c.outErr != 0) + std::size_t(c.inErr != 0);
        EXPECT_EQ(std::size_t(std::count(stateLines.begin(), stateLines.end(), '\n')), lines) << stateLines;
        for (int i = 3; i <= 10; ++i) EXPECT_EQ(out[i], -1.0f) << "element " << i;
    }
}

}  // namespace
