// ImageProcessingInst_test.cc -- the stack median with its coverage counts, and Hogbom CLEAN.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "arrays/ArrayT.h"
#include "methods/ImageProcessingInst.h"
#include "methods/Mask.h"
#include "support/array_support.h"

namespace {

// ---------------------------------------------------------------- median

// One element covered by each of `values`, medians for modes 0, 1 and 2.
struct MedianCase {
    // One case of the median table. want holds the expected result for modes 0, 1 and 2.
    const char* what;
    std::vector<int> values;
    float want[3];
};

// Each value lives in its own array over rows 1..2 and columns 1..2, and only element (2,1) is
// checked. An odd count gives the middle value in every mode. An even count gives the larger
// middle value in mode 0, the smaller in mode 1 and their mean in mode 2. For integer types the
// mean truncates toward zero, so 4 and 1 give 2, and -3 and 0 give -1.
template <class T>
void checkMedianCases()
{
    const MedianCase cases[] = {
        {"odd count", {5, 1, 3}, {3, 3, 3}},
        {"odd count with ties", {2, 7, 2, 7, 7}, {7, 7, 7}},
        {"even count", {4, 2}, {4, 2, 3}},
        {"even count, odd sum", {4, 1}, {4, 1, std::is_same<T, float>::value ? 2.5f : 2.0f}},
        {"even count, negative odd sum", {-3, 0}, {0, -3, std::is_same<T, float>::value ? -1.5f : -1.0f}},
        {"four values", {9, -2, 6, 1}, {6, 1, 3.5f}},
        {"one value", {8}, {-1, -1, -1}},   // out keeps its value
    };
    for (const MedianCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<Array<T>>> arrays;
        std::vector<Array<T>*> list;
        for (int v : c.values) {
            arrays.emplace_back(new Array<T>(1, 2, 1, 2));
            arrays.back()->set(2, 1, T(v));
            list.push_back(arrays.back().get());
        }
        for (int mode = 0; mode < 3; ++mode) {
            Array<T> out(1, 2, 1, 2);
            out = T(-1);
            MaskArray count(1, 2, 1, 2);
            // The list range lo..hi is inclusive, so every array in the case is used.
            median(out, count, list.data(), 0, int(list.size()) - 1, mode);
            // The count is the number of arrays covering the element. It is written even for a
            // single value, where out keeps its -1.
            EXPECT_EQ(count.get(2, 1), short(c.values.size()));
            EXPECT_EQ(out.get(2, 1), T(c.want[mode])) << "mode " << mode;
        }
    }
}

TEST(CoverageMedian, ModesAndCountsPerElementType)
{
    checkMedianCases<float>();
    checkMedianCases<short>();
    checkMedianCases<int>();
}

TEST(CoverageMedian, IntegerMeanDoesNotOverflow)
{
    // 30000 + 32000 is above the largest short, yet the mean must still come out as 31000.
    Array<short> s1(0, 0, 0, 0), s2(0, 0, 0, 0), sOut(0, 0, 0, 0);
    s1 = short(30000);
    s2 = short(32000);
    Array<short>* sl[] = {&s1, &s2};
    MaskArray count(0, 0, 0, 0);
    median(sOut, count, sl, 0, 1, 2);
    EXPECT_EQ(sOut.get(0, 0), 31000);

    Array<int> i1(0, 0, 0, 0), i2(0, 0, 0, 0), iOut(0, 0, 0, 0);
    // The same check for int: the sum of these two values exceeds the largest int, and the mean
    // must be 2000000001.
    i1 = 2000000000;
    i2 = 2000000002;
    Array<int>* il[] = {&i1, &i2};
    median(iOut, count, il, 0, 1, 2);
    EXPECT_EQ(iOut.get(0, 0), 2000000001);
}

// Direct computation: the covered values sorted from largest down.
template <class T>
T directMedian(std::vector<T> v, int mode, T previous)
{
    // The reference result. Sorting largest first makes v[n/2 - 1] the larger middle value. Fewer
    // than two values keeps the previous output. The sum goes through long long, so integer means
    // cannot overflow here.
    std::sort(v.begin(), v.end(), std::greater<T>());
    size_t n = v.size();
    if (n < 2) return previous;
    if (n % 2) return v[n / 2];
    T a = v[n / 2 - 1], b = v[n / 2];
    if (mode == 0) return a;
    if (mode == 1) return b;
    if (std::is_same<T, float>::value) return T((a + b) * 0.5f);
    return T((long long)(a + b) / 2);
}

template <class T>
void checkStackAgainstDirect(unsigned seed)
{
    // Arrays over different parts of the grid rows -2..5, columns 1..9, some beyond it, and
    // null entries that cover nothing.
    const int bounds[][4] = {{-2, 5, 1, 9}, {-4, 0, 0, 4}, {1, 8, 3, 12}, {0, 3, 2, 6},
                             {2, 2, 1, 9},  {-2, 5, 5, 5}, {3, 9, -3, 7}};
    // A fixed seed makes every run draw the same values.
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> value(-50, 50);
    std::vector<std::unique_ptr<Array<T>>> arrays;
    std::vector<Array<T>*> list;
    // An entry below lo must never be read. The null pushed after the third array lies inside the
    // range and must cover nothing.
    list.push_back(nullptr);   // list[0] lies below lo
    for (size_t k = 0; k < std::size(bounds); ++k) {
        const int* b = bounds[k];
        arrays.emplace_back(new Array<T>(b[0], b[1], b[2], b[3]));
        // Float arrays get quarter values so that the means are fractional. Integer types divide
        // by 1.
        fillWith(*arrays.back(), [&](int, int) { return T(value(gen)) / T(std::is_same<T, float>::value ? 4 : 1); });
        list.push_back(arrays.back().get());
        if (k == 2) list.push_back(nullptr);
    }
    const int lo = 1, hi = int(list.size()) - 1;
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        Array<T> out(-2, 5, 1, 9);
        out = T(99);
        MaskArray count(-2, 5, 1, 9);
        // Both arrays start with values median would never write, so every element's count must be
        // overwritten. out keeps 99 only where fewer than two arrays cover the element.
        count = short(-7);
        median(out, count, list.data(), lo, hi, mode);
        int seen[8] = {};
        for (int r = -2; r <= 5; ++r)
            for (int c = 1; c <= 9; ++c) {
                std::vector<T> covered;
                for (int k = lo; k <= hi; ++k)
                    if (list[k] && list[k]->bounds_check(r, c)) covered.push_back(list[k]->get(r, c));
                ASSERT_EQ(count.get(r, c), short(covered.size())) << r << "," << c;
                ASSERT_EQ(out.get(r, c), directMedian(covered, mode, T(99))) << r << "," << c;
                // Coverage counts above 7 share the last slot.
                ++seen[std::min<size_t>(covered.size(), 7)];
            }
        // The grid holds elements covered once, and by odd and even numbers of arrays.
        EXPECT_GT(seen[1], 0);
        EXPECT_GT(seen[2], 0);
        EXPECT_GT(seen[3], 0);
        EXPECT_GT(seen[4], 0);
    }
}

TEST(CoverageMedian, OverlappingArraysAgainstDirectComputation)
{
    checkStackAgainstDirect<float>(3);
    checkStackAgainstDirect<short>(4);
    checkStackAgainstDirect<int>(5);
}

TEST(CoverageMedian, RefusalsChangeNothing)
{
    Array<float> a(0, 2, 0, 2), b(0, 2, 0, 2);
    a = 1.0f;
    b = 3.0f;
    Array<float>* list[] = {&a, &b};
    Array<float> out(0, 2, 0, 2);
    out = 5.0f;
    MaskArray wrong(0, 2, 0, 3);
    wrong = short(9);
    testing::internal::CaptureStderr();
    // Mismatched mask bounds print a message and leave both the output and the mask untouched.
    median(out, wrong, list, 0, 1, 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "median: destination array and mask must have same dimensions\n");
    EXPECT_EQ(out.get(1, 1), 5.0f);
    EXPECT_EQ(wrong.get(1, 1), 9);

    MaskArray count(0, 2, 0, 2);
    count = short(9);
    median<float>(out, count, nullptr, 0, 1, 2);   // a null list
    EXPECT_EQ(out.get(1, 1), 5.0f);
    EXPECT_EQ(count.get(1, 1), 9);
    // With lo above hi, no array is in range: every count becomes 0 and out is left as it was.
    median(out, count, list, 1, 0, 2);             // an empty range covers nothing
    EXPECT_EQ(out.get(1, 1), 5.0f);
    EXPECT_EQ(count.get(1, 1), 0);
}

// ---------------------------------------------------------------- clean

// A Gaussian beam over -k..k with centre value 1.
Array<float> gaussBeam(int k, float sigma)
{
    // The beam is centred on index (0,0), where exp(0) gives the peak value 1.
    Array<float> beam(-k, k, -k, k);
    fillWith(beam, [&](int r, int c) { return std::exp(-float(r * r + c * c) / (2 * sigma * sigma)); });
    return beam;
}

float maxOf(const Array<float>& a)
{
    float m = -INFINITY;
    int r, c;
    a.find_max(&m, &r, &c);
    return m;
}

// Each iteration removes gain × the current peak. After n iterations 10 · 0.9^n remains and the
// model at the source holds the rest. For example, n = 5 leaves 5.9049 in the dirty map and puts
// 4.0951 in the model. clean returns the number of iterations run.
TEST(Clean, PointSourceDecaysGeometrically)
{
    Array<float> beam = gaussBeam(3, 1.2f);
    for (int n : {0, 1, 5, 20}) {
        SCOPED_TRACE(testing::Message() << n << " iterations");
        Array<float> dirty(0, 15, 0, 15), model(0, 15, 0, 15);
        // Adds beam rows and columns -3..3 around element (7,8).
        add_sub_array(dirty, 7, 8, beam, -3, 3, -3, 3);
        dirty *= 10.0f;
        Array<float> before(dirty);
        EXPECT_EQ(clean(dirty, beam, model, 0.1f, n), n);
        double left = 10.0 * std::pow(0.9, n);
        for (int r = 0; r <= 15; ++r)
            for (int c = 0; c <= 15; ++c) {
                EXPECT_NEAR(dirty.get(r, c), left * beam.get(r - 7, c - 8), 1e-5) << r << "," << c;
                float m = r == 7 && c == 8 ? float(10.0 - left) : 0.0f;
                EXPECT_NEAR(model.get(r, c), m, 1e-5) << r << "," << c;
            }
        if (n == 0) {
            EXPECT_TRUE(sameContents(dirty, before));
        }
    }
}

TEST(Clean, RecoversKnownPointSources)
{
    // The last source is at row 0, so the upper half of its beam falls outside the grid.
    struct Source { int r, c; float flux; } sources[] = {
        {5, 6, 8.0f}, {6, 20, 3.0f}, {18, 9, 5.5f}, {20, 21, 1.5f}, {0, 26, 4.0f},   // last at an edge
    };
    const Array<float> beam = gaussBeam(4, 1.0f);
    Array<float> sky(0, 26, 0, 26), dirty(0, 26, 0, 26);
    for (const Source& s : sources) {
        sky.set(s.r, s.c, s.flux);
        Array<float> scaled(beam);
        scaled *= s.flux;
        add_sub_array(dirty, s.r, s.c, scaled, -4, 4, -4, 4);
    }
    Array<float> beamArg(beam);
    const float gain = 0.2f, threshold = 0.01f;
    Array<float> model(0, 26, 0, 26);
    int done = clean(dirty, beamArg, model, gain, 1000, threshold);
    EXPECT_GT(done, 0);
    EXPECT_LT(done, 1000);   // the threshold ended the run
    EXPECT_LT(maxOf(dirty), threshold);
    // Components may appear only where a true source sits. Each must lie within the threshold
    // below its flux and must not exceed it.
    for (int r = 0; r <= 26; ++r)
        for (int c = 0; c <= 26; ++c) {
            float want = sky.get(r, c);
            if (want == 0.0f) {
                EXPECT_EQ(model.get(r, c), 0.0f) << "spurious component at " << r << "," << c;
            } else {
                // What is left of each source is below the threshold.
                EXPECT_LE(model.get(r, c), want * (1.0f + 1e-5f)) << r << "," << c;
                EXPECT_GT(model.get(r, c), want - threshold) << r << "," << c;
            }
        }
    EXPECT_TRUE(sameContents(beamArg, beam));   // the beam is only read
}

TEST(Clean, IterationLimitEndsARun)
{
    Array<float> beam = gaussBeam(2, 1.0f);
    Array<float> dirty(0, 9, 0, 9), model(0, 9, 0, 9);
    add_sub_array(dirty, 4, 4, beam, -2, 2, -2, 2);
    // With gain 0.5, three iterations leave 0.5³ = 0.125 of the unit peak, and the model gets
    // 0.875.
    EXPECT_EQ(clean(dirty, beam, model, 0.5f, 3, 0.01f), 3);
    EXPECT_NEAR(maxOf(dirty), 0.125f, 1e-6);
    EXPECT_NEAR(model.get(4, 4), 0.875f, 1e-6);
    // A threshold above the peak stops before the first iteration.
    EXPECT_EQ(clean(dirty, beam, model, 0.5f, 3, 0.2f), 0);
    // The model is added to and never reset between calls.
    EXPECT_NEAR(model.get(4, 4), 0.875f, 1e-6);
    // Gain 1 removes a point source in one step.
    EXPECT_EQ(clean(dirty, beam, model, 1.0f, 1), 1);
    EXPECT_NEAR(maxOf(dirty), 0.0f, 1e-6);
    // The model reaches 1 because the remaining 0.125 is added to the 0.875 already there.
    EXPECT_NEAR(model.get(4, 4), 1.0f, 1e-6);
}

TEST(Clean, RefusesBadGainOrBeam)
{
    Array<float> good = gaussBeam(1, 1.0f);
    Array<float> flat(-1, 1, -1, 1), nanBeam(good), infBeam(good), negBeam(good), offCentre(1, 3, 1, 3);
    nanBeam.set(0, 0, NAN);
    infBeam.set(0, 0, INFINITY);
    negBeam.set(0, 0, -1.0f);
    offCentre = 1.0f;
    // Each case is a gain outside (0, 1] or NaN, or a beam whose value at (0,0) is zero, NaN,
    // infinite, negative or missing.
    struct Case { const char* what; Array<float>* beam; float gain; } cases[] = {
        {"gain 0", &good, 0.0f},         {"negative gain", &good, -0.1f}, {"gain above 1", &good, 1.5f},
        {"gain NaN", &good, NAN},        {"zero peak", &flat, 0.1f},     {"NaN peak", &nanBeam, 0.1f},
        {"infinite peak", &infBeam, 0.1f}, {"negative peak", &negBeam, 0.1f}, {"no centre", &offCentre, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Array<float> dirty(0, 5, 0, 5), model(0, 5, 0, 5);
        dirty.set(2, 2, 4.0f);
        model = 0.5f;
        Array<float> d0(dirty), m0(model);
        testing::internal::CaptureStderr();
        // A refusal returns -1, prints a message starting "clean: " and leaves both dirty and
        // model as they were.
        EXPECT_EQ(clean(dirty, *c.beam, model, c.gain, 10), -1);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("clean: "), std::string::npos);
        EXPECT_TRUE(sameContents(dirty, d0));
        EXPECT_TRUE(sameContents(model, m0));
    }
}

}  // namespace
