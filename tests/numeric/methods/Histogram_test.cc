// Histogram_test.cc -- bins, fractions, ranks, text forms and the vector conversions of the
// histogram.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "methods/Histogram.h"
#include "support/tmpdir_support.h"
#include "vectors/VectorT.h"

namespace {

TEST(Histogram, BinsAndRangeErrors)
{
    // A bin of -1 means the sample must count as a range error and go in no bin. From 0 up, -0.5
    // still lands in bin 0, -1 is refused and 3.7 lands in bin 3. From 10 down, 10.5 lands in bin
    // 0, 8.5 in bin 1 and 11.5 is refused. NaN and ±1e30 are refused.
    struct Case {
        float lo, hi, x;
        int bin;   // -1: range error
    } cases[] = {
        {0, 10, 10, 10}, {0, 10, 11, -1}, {0, 10, -0.5f, 0}, {0, 10, -1, -1}, {0, 10, 3.7f, 3},
        {10, 0, 9.5f, 0}, {10, 0, 8.5f, 1}, {10, 0, 0, 10}, {10, 0, 10.5f, 0}, {10, 0, 11.5f, -1},
        {5, 5, 5, 0}, {0, 10, 1e30f, -1}, {0, 10, -1e30f, -1}, {0, 10, NAN, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << " x " << c.x);
        Histogram h(c.lo, c.hi, 1.0f);
        h.add_to(c.x);
        // total counts every sample, whether or not it landed in a bin.
        EXPECT_EQ(h.total, 1);
        EXPECT_EQ(h.range_errors, c.bin < 0 ? 1 : 0);
        for (int i = 0; i <= h.last; i++) EXPECT_EQ(h[i], i == c.bin ? 1 : 0) << "bin " << i;
    }
    Histogram up(0, 10, 1), down(10, 0, 1), flat(5, 5, 1);
    EXPECT_EQ(up.last, 10);
    EXPECT_EQ(up.lbound(), 0);
    EXPECT_EQ(up.ubound(), 10);
    EXPECT_EQ(up.dir, 1);
    EXPECT_EQ(down.dir, -1);
    EXPECT_EQ(down.last, 10);
    EXPECT_EQ(flat.last, 0);
    EXPECT_EQ(flat.dir, 1);
    // The range 0..1 with step 0.25 gives the five bins 0..4.
    Histogram fine(0, 1, 0.25f);
    EXPECT_EQ(fine.last, 4);
    EXPECT_EQ(fine.inv_step, 4.0f);
}

class HistogramOfThree : public testing::Test {
protected:
    HistogramOfThree() : h(0, 4, 1)
    {
        // The indices 3..5 show that add_to walks the vector's own bounds. The samples 1, 1 and 2
        // land in bins 1, 1 and 2.
        Vector<float> v(3, 5);
        v[3] = 1;
        v[4] = 1;
        v[5] = 2;
        h.add_to(v);
    }
    Histogram h;
};

TEST_F(HistogramOfThree, FractionsRanksAndSteps)
{
    EXPECT_EQ(h.total, 3);
    EXPECT_FLOAT_EQ(h.get(1), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(h.get(2), 1.0f / 3.0f);
    EXPECT_EQ(h.get(0), 0.0f);
    EXPECT_EQ(h.get(-1), 0.0f);
    EXPECT_EQ(h.get(5), 0.0f);
    // Each pair is a rank and the bin holding that rank counted from the low end. Ranks 1 and 2
    // fall in bin 1 and rank 3 in bin 2. A rank past the total gives the last filled bin, and 0 or
    // a negative rank acts as 1.
    const int ranks[][2] = {{1, 1}, {2, 1}, {3, 2}, {99, 2}, {0, 1}, {-5, 1}};
    for (auto& r : ranks) EXPECT_EQ(h.binContainingElementFromStart(r[0]), r[1]) << "rank " << r[0];
    EXPECT_EQ(h.binContainingElementFromEnd(0), 2);
    EXPECT_EQ(h.binContainingElementFromEnd(1), 1);
    EXPECT_EQ(h.binContainingElementFromEnd(3), 1);   // rank 0 clamps to 1
    // This is the bin's midpoint: lo + (1 + 0.5) × step = 1.5. A bin outside the range gives 0.
    EXPECT_FLOAT_EQ(h.midValueOfStep(1), 1.5f);
    EXPECT_EQ(h.midValueOfStep(5), 0.0f);
    float from = -1, to = -1;
    // Returns 0 with the edges of bin 2, which are 2 and 3. For a bin outside the range it returns
    // 1 and sets both edges to 0.
    EXPECT_EQ(h.rangeOfStep(&from, &to, 2), 0);
    EXPECT_EQ(from, 2.0f);
    EXPECT_EQ(to, 3.0f);
    EXPECT_EQ(h.rangeOfStep(&from, &to, 5), 1);
    EXPECT_EQ(from, 0.0f);
    EXPECT_EQ(to, 0.0f);

    Vector<float> out(10, 12);
    out = -1.0f;
    h.get(out);   // out[10 + i] for the bins that fit
    EXPECT_EQ(out[10], 0.0f);
    EXPECT_FLOAT_EQ(out[11], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(out[12], 1.0f / 3.0f);
}

TEST_F(HistogramOfThree, TextAndFile)
{
    // Lists each bin's start value and fraction, each followed by a space. The caller frees the
    // text with delete[].
    char* text = h.get();
    EXPECT_STREQ(text, "0 0 1 0.666667 2 0.333333 3 0 4 0 ");
    delete[] text;

    TempDir dir;
    std::string name = dir.file("hist.txt");
    ASSERT_TRUE(writeFile(name, std::string(500, 'x')));   // the file is truncated
    h.write(name.c_str());
    EXPECT_EQ(readFile(name), "range_errors 00 0\n1 0.666667\n2 0.333333\n3 0\n4 0\n");
    // This is the fourth sample and it falls outside the range. The range-error fraction becomes
    // 1/4 and bin 1 becomes 2/4.
    h.add_to(-3.0f);
    h.write(name.c_str());
    EXPECT_EQ(readFile(name), "range_errors 0.250 0\n1 0.5\n2 0.25\n3 0\n4 0\n");

    // With no sample the file is created empty; an impossible path is skipped quietly.
    Histogram empty(0, 2, 1);
    std::string other = dir.file("empty.txt");
    empty.write(other.c_str());
    EXPECT_EQ(fileSize(other), 0);
    struct stat st;
    ASSERT_EQ(::stat(other.c_str(), &st), 0);
    // umask can only be read by setting it, so the old mask is restored at once.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0664u & ~mask);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // A path that cannot be opened prints nothing on either stream.
    empty.write(dir.file("no/such/dir").c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Histogram, WritesIntoTheWorkingDirectory)
{
    TempDir dir;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // The directory is changed back before any check can fail, so later tests keep the original
    // directory.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    Histogram h(-1, 1, 0.5f);
    h.add_to(0.2f);
    h.write("h.txt");
    ASSERT_EQ(chdir(old), 0);
    // The range -1..1 with step 0.5 gives five bins, and 0.2 lands in the bin that starts at 0.
    EXPECT_EQ(readFile(dir.file("h.txt")), "range_errors 0-1 0\n-0.5 0\n0 1\n0.5 0\n1 0\n");
}

TEST(Histogram, EmptyHistogramGivesNotANumber)
{
    Histogram h(0, 2, 1);
    // With no samples, a bin in range gives 0/0, which is NaN. A bin outside the range still gives
    // 0. The rank searches below return bin 0.
    EXPECT_TRUE(std::isnan(h.get(1)));
    EXPECT_EQ(h.get(7), 0.0f);
    char* text = h.get();
    std::string s(text);
    delete[] text;
    for (size_t at; (at = s.find("-nan")) != std::string::npos;) s.erase(at, 1);   // printf may sign a NaN
    EXPECT_EQ(s, "0 nan 1 nan 2 nan ");
    EXPECT_EQ(h.binContainingElementFromStart(1), 0);
    EXPECT_EQ(h.binContainingElementFromEnd(0), 0);
}

TEST(Histogram, StepThatGivesNoBinsIsRefused)
{
    // The steps are zero, negative, NaN, and one so small that the bin count would not be finite.
    // Each is refused with error 3 and no bins, so every later sample becomes a range error.
    for (float step : {0.0f, -1.0f, NAN, 1e-30f}) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        testing::internal::CaptureStderr();
        Histogram h(0, 10, step);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Histogram: step must be positive and give a finite number of bins\n");
        EXPECT_EQ(h.get_err(), 3);
        EXPECT_EQ(h.last, -1);
        h.add_to(5.0f);
        EXPECT_EQ(h.total, 1);
        EXPECT_EQ(h.range_errors, 1);
        EXPECT_EQ(h.get(0), 0.0f);
        char* text = h.get();
        EXPECT_STREQ(text, "");
        delete[] text;
        EXPECT_EQ(h.binContainingElementFromStart(1), 0);
    }
}

TEST(Histogram, VectorConversions)
{
    Histogram h(0, 4, 1);
    for (float x : {1.0f, 1.0f, 2.0f}) h.add_to(x);
    Vector<float> f(-2, 2);
    f = -1.0f;
    // Copies fractions only where the vector's bounds and the bins 0..4 overlap.
    assign(f, h);   // common range 0..2
    EXPECT_EQ(f[-2], -1.0f);
    EXPECT_EQ(f[-1], -1.0f);
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_FLOAT_EQ(f[1], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(f[2], 1.0f / 3.0f);
    Vector<float> far(10, 20);
    far = -1.0f;
    assign(far, h);   // no common range: nothing
    for (int i = 10; i <= 20; i++) EXPECT_EQ(far[i], -1.0f);

    Vector<int> n(0, 6);
    n = -1;
    assign(n, h);
    // Copying to an int vector truncates the fractions, so 2/3 and 1/3 both become 0.
    for (int i = 0; i <= 4; i++) EXPECT_EQ(n[i], 0) << i;   // truncated fractions
    EXPECT_EQ(n[5], -1);
    Histogram one(0, 4, 1);
    one.add_to(3.0f);
    one.add_to(3.2f);
    assign(n, one);
    EXPECT_EQ(n[3], 1);   // every sample in bin 3
    Histogram none(0, 4, 1);
    assign(n, none);      // 0/0 has no integer value
    for (int i = 0; i <= 4; i++) EXPECT_EQ(n[i], 0) << i;
}

}  // namespace
