// VectorOrder_test.cc -- ordering and text forms of Vector<T>: the merge sort kelQsort and its
// tie order, sort, the median of one vector and the element-wise median of a list, min_max, the
// specifier constructor, the output operator, the named raw write and the data-file name parser.
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <csignal>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include "support/element_support.h"
#include "support/tmpdir_support.h"
#include "vectors/VectorT.h"
#include "vectors/decode_name.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Builds a vector over from..from+n-1 holding values in order, so a test can set any lower bound
// in one expression.
template <class T>
Vector<T> vec(int from, const std::vector<T>& values)
{
    Vector<T> v(from, from + int(values.size()) - 1);
    for (size_t k = 0; k < values.size(); ++k) v[from + int(k)] = values[k];
    return v;
}

template <class T>
void expectElements(const Vector<T>& v, int from, const std::vector<T>& want)
{
    // Uses ASSERT rather than EXPECT so that a vector in error or with wrong bounds is never
    // indexed.
    ASSERT_EQ(v.get_err(), 0);
    ASSERT_EQ(v.lbound(), from);
    ASSERT_EQ(v.ubound(), from + int(want.size()) - 1);
    for (size_t k = 0; k < want.size(); ++k) EXPECT_ELEM_EQ(v.get(from + int(k)), want[k]) << "element " << from + int(k);
}

template <class T>
std::string text(const Vector<T>& v)
{
    // Renders through the vector's operator<<, the same path a caller's stream would use.
    std::ostringstream os;
    os << v;
    return os.str();
}

}  // namespace

// ---- kelQsort ------------------------------------------------------------------------------

TEST(KelQsort, SortsTheInclusiveRangeInPlace)
{
    struct Case { const char* what; std::vector<int> in; int lo, hi; std::vector<int> want; };
    const Case cases[] = {
        {"five", {5, 3, 4, 1, 2}, 0, 4, {1, 2, 3, 4, 5}},
        {"two", {2, 1}, 0, 1, {1, 2}},
        {"one", {7}, 0, 0, {7}},
        {"inner range only", {9, 8, 5, 3, 4, 1, 2, 0}, 2, 6, {9, 8, 1, 2, 3, 4, 5, 0}},
        {"duplicates", {3, 1, 3, 1, 2, 2, -5}, 0, 6, {-5, 1, 1, 2, 2, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> a = c.in;
        // lo and hi are inclusive indices into the pointer passed in.
        kelQsort(a.data(), c.lo, c.hi);
        EXPECT_EQ(a, c.want);
    }
}

TEST(KelQsort, TakesTheCallersOwnIndices)
{
    Vector<int> v = vec<int>(101, {50, 40, 30, 20, 10, 0});
    kelQsort(v.vectorData(), 101, 105);   // the biased pointer of a vector over 101..106
    // Index 106 lies outside the sorted 101..105, so its 0 stays last.
    expectElements(v, 101, {10, 20, 30, 40, 50, 0});
}

TEST(KelQsort, AgreesWithAnAscendingOrderOnRandomData)
{
    // A fixed seed makes any failing n reproducible.
    std::mt19937 gen(12345);
    for (int n = 1; n <= 70; ++n) {
        std::vector<double> a(n);
        // Keys lie in -10..10, so most lengths contain many duplicates.
        for (double& x : a) x = double(int(gen() % 21) - 10);
        std::vector<double> want = a;
        std::sort(want.begin(), want.end());
        kelQsort(a.data(), 0, n - 1);
        EXPECT_EQ(a, want) << "n = " << n;
    }
    for (int n : {4099, 200001}) {   // long ranges too
        std::vector<float> a(static_cast<size_t>(n));
        for (float& x : a) x = float(int(gen() % 100003)) - 50000.0f;
        std::vector<float> want = a;
        std::sort(want.begin(), want.end());
        // std::sort gives the reference order; for floats equal keys are indistinguishable, so the
        // tie order does not affect this comparison.
        kelQsort(a.data(), 0, n - 1);
        EXPECT_EQ(a, want) << "n = " << n;
    }
}

TEST(KelQsort, OnATieTheRightHandElementGoesFirst)
{
    // All three have squared modulus 25: the left half (3, 4), (5, 0) stays as it is and the
    // right-hand (0, 5) is taken first at the merge.
    std::vector<Cmplx<float>> z = {cf(0, 0), cf(3, 4), cf(5, 0), cf(0, 5)};
    // Sorting 1..3 leaves z[0] untouched.
    kelQsort(z.data(), 1, 3);
    EXPECT_ELEM_EQ(z[1], cf(0, 5));
    EXPECT_ELEM_EQ(z[2], cf(3, 4));
    EXPECT_ELEM_EQ(z[3], cf(5, 0));

    // Equal channel sums: halves (a, b) and (c, d); the whole right half goes first.
    std::vector<RGB> q = {rgb(1, 0, 0), rgb(0, 1, 0), rgb(0, 0, 1), rgb(0, 1, 0)};
    kelQsort(q.data(), 0, 3);
    EXPECT_ELEM_EQ(q[0], rgb(0, 0, 1));
    EXPECT_ELEM_EQ(q[1], rgb(0, 1, 0));
    EXPECT_ELEM_EQ(q[2], rgb(1, 0, 0));
    EXPECT_ELEM_EQ(q[3], rgb(0, 1, 0));

    // Two equal elements are not swapped.
    std::vector<Cmplx<float>> two = {cf(0, 2), cf(2, 0)};
    kelQsort(two.data(), 0, 1);
    EXPECT_ELEM_EQ(two[0], cf(0, 2));
}

TEST(KelQsort, OrderingByType)
{
    // The expected order assumes char is signed, so 127 sorts last and -128 first.
    std::vector<char> c = {5, -3, 127, -128};
    kelQsort(c.data(), 0, 3);
    EXPECT_EQ(c, (std::vector<char>{-128, -3, 5, 127}));   // signed
    std::vector<unsigned char> u = {5, 200, 0, 128};
    kelQsort(u.data(), 0, 3);
    EXPECT_EQ(u, (std::vector<unsigned char>{0, 5, 128, 200}));
    std::vector<RGB> p = {rgb(255, 255, 0), rgb(0, 0, 255), rgb(100, 100, 100)};   // sums 510, 255, 300
    kelQsort(p.data(), 0, 2);
    EXPECT_ELEM_EQ(p[0], rgb(0, 0, 255));
    EXPECT_ELEM_EQ(p[1], rgb(100, 100, 100));
    EXPECT_ELEM_EQ(p[2], rgb(255, 255, 0));
    // Complex elements order by squared modulus: (0, 1) is 1, (2, -2) is 8 and (-3, 0) is 9.
    std::vector<Cmplx<float>> z = {cf(-3, 0), cf(0, 1), cf(2, -2)};
    kelQsort(z.data(), 0, 2);
    EXPECT_ELEM_EQ(z[0], cf(0, 1));
    EXPECT_ELEM_EQ(z[1], cf(2, -2));
    EXPECT_ELEM_EQ(z[2], cf(-3, 0));
}

template <class T>
class VectorOrderTyped : public testing::Test {};
// Instantiates each typed test once for every type in KelElementTypes, named by
// KelElementTypeNames.
TYPED_TEST_SUITE(VectorOrderTyped, KelElementTypes, KelElementTypeNames);

TYPED_TEST(VectorOrderTyped, SortAscendsAndRefusesAVectorInError)
{
    using T = TypeParam;
    const int keys[] = {7, 3, 9, 0, 4, 4, 12, 1};
    Vector<T> v(-3, 4);
    // The keys array is 0-based, so index i of the vector over -3..4 reads keys[i + 3].
    for (int i = -3; i <= 4; ++i) v[i] = mk<T>(keys[i + 3]);
    // The copy gets an error code, so sort must leave it unsorted; its error is cleared before it
    // is read and before it is destroyed, since a vector in error keeps its storage at
    // destruction.
    Vector<T> untouched(v);
    untouched.set_err(1);
    untouched.sort();
    untouched.set_err(0);
    for (int i = -3; i <= 4; ++i) EXPECT_ELEM_EQ(untouched[i], mk<T>(keys[i + 3]));

    v.sort();
    const int sorted[] = {0, 1, 3, 4, 4, 7, 9, 12};
    for (int i = -3; i <= 4; ++i) EXPECT_ELEM_EQ(v[i], mk<T>(sorted[i + 3])) << i;
}

// median works on a sorted copy: for even n it takes the lower middle, so 4, 1, 3, 2 sorts to 1,
// 2, 3, 4 and gives 2.
TYPED_TEST(VectorOrderTyped, MedianIsTheLowerMiddleOfASortedCopy)
{
    using T = TypeParam;
    Vector<T> even = vec<T>(1, {mk<T>(4), mk<T>(1), mk<T>(3), mk<T>(2)});
    EXPECT_ELEM_EQ(even.median(), mk<T>(2));
    EXPECT_ELEM_EQ(even[1], mk<T>(4));   // the vector itself is not sorted
    Vector<T> odd = vec<T>(-7, {mk<T>(5), mk<T>(1), mk<T>(3)});
    EXPECT_ELEM_EQ(odd.median(), mk<T>(3));
}

TYPED_TEST(VectorOrderTyped, MinMaxKeepsTheFirstOfEqualExtremes)
{
    using T = TypeParam;
    // The minimum 2 and the maximum 9 each occur twice; the first occurrence is the one reported.
    Vector<T> v = vec<T>(10, {mk<T>(5), mk<T>(2), mk<T>(9), mk<T>(2), mk<T>(9)});
    T lo = mk<T>(100), hi = mk<T>(100);
    v.min_max(lo, hi);
    EXPECT_ELEM_EQ(lo, mk<T>(2));
    EXPECT_ELEM_EQ(hi, mk<T>(9));

    Vector<T> bad(1, 2);
    bad.set_err(4);
    lo = mk<T>(100);
    hi = mk<T>(100);
    CaptureStderr();
    // On a vector in error min_max prints the error and sets both outputs to the type's zero
    // rather than leaving them as they were.
    bad.min_max(lo, hi);
    EXPECT_EQ(GetCapturedStderr(), "VectorT:min_max Vector has error 4\n");
    bad.set_err(0);
    EXPECT_ELEM_EQ(lo, kelZero<T>());
    EXPECT_ELEM_EQ(hi, kelZero<T>());
}

TEST(VectorMinMax, AmongEqualOrderTheFirstElementStays)
{
    // RGB compares by channel sum: (1,0,0) and (0,1,0) both sum to 1, and (0,0,5) and (5,0,0) both
    // sum to 5, so the earlier element of each pair wins.
    Vector<RGB> p = vec<RGB>(1, {rgb(1, 0, 0), rgb(0, 1, 0), rgb(0, 0, 5), rgb(5, 0, 0)});
    RGB lo, hi;
    p.min_max(lo, hi);
    EXPECT_ELEM_EQ(lo, rgb(1, 0, 0));
    EXPECT_ELEM_EQ(hi, rgb(0, 0, 5));
    // By squared modulus (0,3) and (3,0) tie at 9 and (0,-1) and (1,0) tie at 1; again the first
    // of each pair is kept.
    Vector<Cmplx<float>> z = vec<Cmplx<float>>(1, {cf(0, 3), cf(3, 0), cf(0, -1), cf(1, 0)});
    Cmplx<float> zl, zh;
    z.min_max(zl, zh);
    EXPECT_ELEM_EQ(zl, cf(0, -1));
    EXPECT_ELEM_EQ(zh, cf(0, 3));
}

TEST(VectorMedian, OfAVectorInErrorIsZeroAfterTheCopyReports)
{
    Vector<float> v = vec<float>(1, {3, 1, 2});
    v.set_err(2);
    CaptureStderr();
    // The sorted copy inherits the error, so the copy constructor and its assignment each print a
    // message and the result is 0.
    float m = v.median();
    std::string err = GetCapturedStderr();
    v.set_err(0);
    EXPECT_EQ(m, 0.0f);
    EXPECT_EQ(err, "VecBase custructor; called with bad vector\nVecBase::op=; dest vector with error encountered\n");
}

// ---- median of a list of vectors -------------------------------------------------------------

template <class T>
struct ListFixture {
    // owned keeps every allocated member for deletion, independent of what a test later writes
    // into list.
    std::vector<Vector<T>*> owned;
    std::vector<Vector<T>*> list;   // list[lo..hi] used
    // Member m holds values[m - lo] at every index from..to, rotated by the index so that the
    // order of the members differs from one index to the next.
    ListFixture(int lo, int from, int to, const std::vector<T>& values)
    {
        const int n = int(values.size());
        // list is sized so that entries 0..lo-1 stay null and members occupy lo..lo+n-1, matching
        // the index range passed to median.
        list.assign(lo + n, nullptr);
        for (int m = 0; m < n; ++m) {
            Vector<T>* v = new Vector<T>(from, to);
            // Rotation by the index: with n = 4, m = 0 and i = -1, ((-1 % 4) + 4) % 4 = 3, so the
            // double modulo keeps negative indices in range; each index still sees all the values
            // once.
            for (int i = from; i <= to; ++i) (*v)[i] = values[size_t(((m + i) % n + n) % n)];
            owned.push_back(v);
            list[size_t(lo + m)] = v;
        }
    }
    // Deletes through owned, so list entries a test has replaced, such as a stack vector, are
    // never deleted.
    ~ListFixture()
    {
        for (Vector<T>* v : owned) delete v;
    }
    Vector<T>** data() { return list.data(); }
};

TEST(VectorListMedian, ModesForAnEvenCount)
{
    struct Case { int mode; float wantF; int wantI; };
    // Sorted values 1, 2, 3, 10: mode 0 takes the lower middle 2, mode 1 the upper 3, mode 2 their
    // mean 2.5; the unlisted mode -7 is expected to behave like mode 2.
    for (const Case& c : {Case{0, 2, 2}, {1, 3, 3}, {2, 2.5f, 2}, {-7, 2.5f, 2}}) {
        SCOPED_TRACE(c.mode);
        ListFixture<float> lf(2, -1, 3, {1, 2, 3, 10});
        Vector<float> out(-1, 3);
        EXPECT_EQ(&out.median(lf.data(), 2, 5, c.mode), &out);
        for (int i = -1; i <= 3; ++i) EXPECT_EQ(out[i], c.wantF) << i;
        // The int list sorts to 1, 2, 3, 10, so the mean of the middle pair is (2 + 3) / 2 = 2 in
        // integer arithmetic.
        ListFixture<int> li(0, 1, 4, {10, 3, 1, 2});
        Vector<int> outI(1, 4);
        outI.median(li.data(), 0, 3, c.mode);
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(outI[i], c.wantI) << i;
    }
}

TEST(VectorListMedian, AnOddCountTakesTheMiddleInEveryMode)
{
    for (int mode : {0, 1, 2}) {
        // Sorted -4, 5, 9: the single middle value 5 is taken whatever the mode.
        ListFixture<short> ls(1, 0, 2, {9, -4, 5});
        Vector<short> out(0, 2);
        out.median(ls.data(), 1, 3, mode);
        for (int i = 0; i <= 2; ++i) EXPECT_EQ(out[i], 5) << "mode " << mode << " element " << i;
    }
}

TEST(VectorListMedian, MeanOfTheMiddlePairInTheElementArithmetic)
{
    ListFixture<int> big(0, 1, 1, {INT_MAX, INT_MAX - 2});   // no wrap before halving
    Vector<int> outBig(1, 1);
    outBig.median(big.data(), 0, 1, 2);
    EXPECT_EQ(outBig[1], INT_MAX - 1);

    ListFixture<int> neg(0, 1, 1, {-3, -2});   // -5 / 2 toward zero
    Vector<int> outNeg(1, 1);
    outNeg.median(neg.data(), 0, 1, 2);
    EXPECT_EQ(outNeg[1], -2);

    // 100 + 120 = 220 does not fit in a signed char, yet the expected mean is 110.
    ListFixture<char> ch(0, 1, 1, {100, 120});
    Vector<char> outCh(1, 1);
    outCh.median(ch.data(), 0, 1, 2);
    EXPECT_EQ(outCh[1], char(110));

    // 250 + 200 = 450 exceeds 255, yet the expected mean is 225.
    ListFixture<unsigned char> uc(0, 1, 1, {250, 200});
    Vector<unsigned char> outUc(1, 1);
    outUc.median(uc.data(), 0, 1, 2);
    EXPECT_EQ(outUc[1], 225);

    ListFixture<RGB> px(0, 1, 1, {rgb(100, 100, 100), rgb(200, 200, 200)});   // channel sums wrap: (44, 44, 44) / 2
    Vector<RGB> outPx(1, 1);
    outPx.median(px.data(), 0, 1, 2);
    EXPECT_ELEM_EQ(outPx[1], rgb(22, 22, 22));

    // Squared moduli 5, 25, 81 and 0 sort to (0,0), (1,2), (3,4), (0,9); mode 2 averages the
    // middle pair to (2, 3), while mode 1 takes the upper one, (3, 4).
    ListFixture<Cmplx<float>> z(0, 1, 1, {cf(1, 2), cf(3, 4), cf(0, 9), cf(0, 0)});   // middle pair (1,2), (3,4)
    Vector<Cmplx<float>> outZ(1, 1);
    outZ.median(z.data(), 0, 3, 2);
    EXPECT_ELEM_EQ(outZ[1], cf(2, 3));
    outZ.median(z.data(), 0, 3, 1);
    EXPECT_ELEM_EQ(outZ[1], cf(3, 4));
}

TEST(VectorListMedian, FaultsSetErrorOneAndLeaveTheElements)
{
    ListFixture<float> lf(0, 1, 3, {1, 2, 3, 4, 5});
    Vector<float> out(1, 3);
    out = 7.0f;

    CaptureStderr();
    // Each fault sets error 1 on the output, so the error is cleared before the next probe.
    out.median(nullptr, 0, 4, 0);
    EXPECT_EQ(GetCapturedStderr(), "VectorT median: vector list is null\n");
    EXPECT_EQ(out.get_err(), 1);
    out.set_err(0);

    // A null member is reported by its list index; the output's elements keep 7.
    lf.list[3] = nullptr;
    CaptureStderr();
    out.median(lf.data(), 0, 4, 0);
    EXPECT_EQ(GetCapturedStderr(), "VectorT median: vector list is null at element 3\n");
    EXPECT_EQ(out.get_err(), 1);
    out.set_err(0);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(out[i], 7.0f);
    lf.list[3] = lf.owned[3];

    Vector<float> shifted(2, 4);
    // A member over 2..4 does not match the output's 1..3 and counts as not congruent; its printed
    // address varies, so only the message's start and end are compared.
    lf.list[2] = &shifted;
    CaptureStderr();
    out.median(lf.data(), 0, 4, 0);
    std::string err = GetCapturedStderr();
    EXPECT_EQ(out.get_err(), 1);
    out.set_err(0);
    const std::string head = "VectorT median: vector 2 Address ";
    EXPECT_EQ(err.compare(0, head.size(), head), 0) << err;
    const std::string tail = " not congruent\n";
    ASSERT_GT(err.size(), head.size() + tail.size());
    EXPECT_EQ(err.substr(err.size() - tail.size()), tail);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(out[i], 7.0f);

    // A member's own error also counts as not congruent, and it is reported before member 2.
    lf.owned[1]->set_err(5);   // a member in error is not congruent
    lf.list[2] = lf.owned[2];
    CaptureStderr();
    out.median(lf.data(), 0, 4, 0);
    err = GetCapturedStderr();
    lf.owned[1]->set_err(0);
    const std::string head1 = "VectorT median: vector 1 Address ";
    EXPECT_EQ(err.compare(0, head1.size(), head1), 0) << err;
    EXPECT_EQ(out.get_err(), 1);
    out.set_err(0);
}

TEST(VectorListMedian, AVectorInErrorDoesNothing)
{
    Vector<float> out(1, 3);
    out = 7.0f;
    out.set_err(3);
    CaptureStderr();
    // The output's existing error is checked first, so even a null list gives no message and no
    // change.
    out.median(nullptr, 0, 4, 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(out.get_err(), 3);
    out.set_err(0);
    EXPECT_EQ(out[2], 7.0f);
}

// ---- specifier constructor -----------------------------------------------------------------

TEST(VectorSpecifier, ReadsTheTextBetweenTheBraces)
{
    // Text after "=" and before the first "{" is ignored; commas, semicolons, colons and spaces
    // separate numbers; "abc" reads as 0.
    struct Case { const char* text; std::vector<float> want; };
    const Case cases[] = {
        {"x = {1, 2;3 : 4}", {1, 2, 3, 4}},
        {"{1, {2}, 3}", {1, 2}},           // copying stops at the first "}"
        {"{1,,  ;2}", {1, 2}},             // runs of separators count once
        {"{ 7", {7}},                      // no closing brace: to the end of the text
        {"{abc, 5, 1e2, -0.25}", {0, 5, 100, -0.25f}},
        {"{{{3}", {3}},
        {"{ 1.5 } trailing {9}", {1.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Vector<float> v(c.text);
        // Vectors built from a specifier always start at index 1.
        expectElements(v, 1, c.want);
    }
}

TEST(VectorSpecifier, EmptyBracesGiveErrorThree)
{
    CaptureStderr();
    // No numbers means zero elements, so the sizing step sees from > to and sets error 3.
    Vector<float> v("{ }");
    EXPECT_EQ(GetCapturedStderr(), "VecBase: from must be less or equal to to\n");
    EXPECT_EQ(v.get_err(), 3);
}

TEST(VectorSpecifier, ConvertsToTheElementType)
{
    // Expectations: fractions truncate toward zero, short and char wrap (70000 - 65536 = 4464, 300
    // - 256 = 44), unsigned char and RGB channels clamp to 0..255, and a complex element gets the
    // number as its real part.
    expectElements(Vector<int>("{2.9, -2.9}"), 1, {2, -2});
    expectElements<short>(Vector<short>("{70000}"), 1, {4464});
    expectElements<char>(Vector<char>("{300, -1.5}"), 1, {44, -1});
    expectElements<unsigned char>(Vector<unsigned char>("{-1, 255.9}"), 1, {255, 255});
    expectElements(Vector<RGB>("{300, -4, 12.7}"), 1, {rgb(255, 255, 255), rgb(0, 0, 0), rgb(12, 12, 12)});
    expectElements(Vector<Cmplx<float>>("{1.5 -2}"), 1, {cf(1.5f, 0), cf(-2, 0)});
    expectElements(Vector<double>("{0.1}"), 1, {0.1});
}

TEST(VectorSpecifierDeathTest, TextWithoutABraceEndsTheProcess)
{
    // Text with no "{" at all ends the process with status 255 instead of setting an error.
    EXPECT_EXIT(Vector<float>("1 2 3"), testing::ExitedWithCode(255),
                "^Vector<T> bad input syntax for vector specifier\n$");
    EXPECT_EXIT(Vector<int>(""), testing::ExitedWithCode(255), "^Vector<T> bad input syntax for vector specifier\n$");
}

// ---- output operator -----------------------------------------------------------------------

TEST(VectorOutput, TextFormByType)
{
    EXPECT_EQ(text(vec<float>(1, {1.5f, 2, 3})), "{ 1.5, 2, 3 }");
    EXPECT_EQ(text(vec<double>(0, {0.1, -2.25e-7})), "{ 0.1, -2.25e-07 }");
    EXPECT_EQ(text(vec<int>(1, {7, 8})), "{ 7, 8 }");
    EXPECT_EQ(text(vec<int>(-4, {7})), "{ 7 }");
    EXPECT_EQ(text(vec<short>(1, {-3, 32767})), "{ -3, 32767 }");
    EXPECT_EQ(text(vec<char>(1, {'a', 'Z'})), "{ a, Z }");
    EXPECT_EQ(text(vec<unsigned char>(1, {'x', '0'})), "{ x, 0 }");
    // Complex elements print as {re,im}; RGB prints as six hex digits, two per channel: (255, 0,
    // 16) gives ff0010.
    EXPECT_EQ(text(vec<Cmplx<float>>(1, {cf(1, 2), cf(3, 4)})), "{ {1,2}, {3,4} }");
    EXPECT_EQ(text(vec<Cmplx<float>>(1, {cf(-0.5f, 1e10f)})), "{ {-0.5,1e+10} }");
    EXPECT_EQ(text(vec<RGB>(1, {rgb(255, 0, 16), rgb(1, 171, 205)})), "{ ff0010, 01abcd }");
}

TEST(VectorOutput, AVectorInErrorWritesTheErrorLine)
{
    Vector<float> v(1, 2);
    v.set_err(1);
    // The error line goes to the stream being written to, not to stderr.
    std::string s = text(v);
    v.set_err(0);
    EXPECT_EQ(s, "Vector<> <<: Vector contains an error\n");
    CaptureStderr();
    Vector<float> bad("{}");
    GetCapturedStderr();
    EXPECT_EQ(text(bad), "Vector<> <<: Vector contains an error\n");
}

TEST(VectorOutput, ReadsBackThroughTheSpecifier)
{
    Vector<double> v = vec<double>(1, {1.5, -2, 1e-3, 12345});
    // The output form is itself a valid specifier, so a double vector reads back exactly for these
    // values.
    Vector<double> back(text(v).c_str());
    expectElements<double>(back, 1, {1.5, -2, 1e-3, 12345});
}

// ---- named raw write -----------------------------------------------------------------------

template <class T> const char* wantWord();
// Type words that the named write puts in the file name for each element type.
template <> const char* wantWord<float>() { return "f"; }
template <> const char* wantWord<int>() { return "i"; }
template <> const char* wantWord<double>() { return "d"; }
template <> const char* wantWord<char>() { return "c"; }
template <> const char* wantWord<unsigned char>() { return "uc"; }
template <> const char* wantWord<short>() { return "s"; }
template <> const char* wantWord<RGB>() { return "RGB"; }
template <> const char* wantWord<Cmplx<float>>() { return "cf"; }

TYPED_TEST(VectorOrderTyped, NamedWriteUsesTypeWordAndCount)
{
    using T = TypeParam;
    TempDir tmp;
    // The vector spans -2..4, but the file name records 1 and the count 7, not the vector's own
    // bounds.
    Vector<T> v(-2, 4);   // 7 elements
    for (int i = -2; i <= 4; ++i) v[i] = mk<T>(i + 3);
    const std::string base = tmp.file("run");
    EXPECT_EQ(v.write(base.c_str()), 0);
    const std::string name = base + "_" + wantWord<T>() + "_1_7.d";
    // The file holds exactly the raw element bytes: byteLen bytes from the data start, with no
    // header.
    EXPECT_EQ(readFile(name), std::string(static_cast<const char*>(v.data_start_address()), v.byteLen()));
}

TEST(VectorNamedWrite, FileNameAndResults)
{
    TempDir tmp;
    Vector<float> v(1, 100);
    const std::string base = tmp.file("run");
    EXPECT_EQ(v.write(base.c_str()), 0);
    // 100 floats of 4 bytes each give 400.
    EXPECT_EQ(fileSize(tmp.file("run_f_1_100.d")), 400);

    // A path whose directory does not exist returns 1; a vector in error returns its own code, 6,
    // and creates no file.
    EXPECT_EQ(v.write(tmp.file("no/dir").c_str()), 1);
    v.set_err(6);
    EXPECT_EQ(v.write(tmp.file("bad").c_str()), 6);
    v.set_err(0);
    EXPECT_EQ(fileSize(tmp.file("bad_f_1_100.d")), -1);

    // The written name decodes again.
    DataFileDesc d{};
    // Parsing the written name yields n2 = 100, the element count.
    EXPECT_EQ(decode_ary_name("run_f_1_100.d", &d), 0);
    EXPECT_EQ(d.n2, 100);
}

// ---- data-file names -------------------------------------------------------------------------

TEST(DecodeAryName, ReturnCodesAndFields)
{
    struct Case { const char* name; int rc; DataFileDesc want; };
    const Case cases[] = {
        {"run_f_1_100.d", 0, {5, 4, 1, 100}},
        {"my_run_d_3_4.d", 0, {2, 8, 3, 4}},           // underscores in the base name
        {"my.run_cf_2_3.D", 0, {1, 8, 2, 3}},          // last "." and an upper-case extension
        {"run_S_12_0.dat", 0, {4, 2, 12, 0}},
        {"run_i__7.d", 0, {3, 4, 0, 7}},               // an empty extent reads as 0
        {"_f_1_2.d", 0, {5, 4, 1, 2}},                 // an empty base name
        {"run_x_1_100.d", 7, {}},
        {"run_uq_1_2.d", 7, {}},
        {"run_c_1_2.d", 7, {}},
        {"run_uc_1_2.d", 7, {}},
        {"run_RGB_1_2.d", 7, {}},
        {"run_ax_1_2.d", 8, {}},
        {"run_f_1_1a0.d", 5, {}},
        {"run_f_1x_100.d", 5, {}},
        {"run_f_-1_100.d", 5, {}},
        {"run_x_1a_2.txt", 5, {}},                     // extents are checked before the extension
        {"run_x_1_100.txt", 6, {}},                    // and the extension before the type word
        {"run_f_1_100", 1, {}},
        {"100.d", 2, {}},
        {"1_100.d", 3, {}},
        {"f_1_100.d", 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled with -9 so that any field left unwritten would show up.
        DataFileDesc d{-9, -9, -9, -9};
        EXPECT_EQ(decode_ary_name(c.name, &d), c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(d.type, c.want.type);
            EXPECT_EQ(d.size, c.want.size);
            EXPECT_EQ(d.n1, c.want.n1);
            EXPECT_EQ(d.n2, c.want.n2);
        }
    }
}

TEST(DecodeAryName, PrintsNothing)
{
    DataFileDesc d{};
    CaptureStderr();
    testing::internal::CaptureStdout();
    // Neither a malformed name nor an unknown type word produces any output; only the return code
    // reports it.
    decode_ary_name("bad", &d);
    decode_ary_name("run_x_1_2.d", &d);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST(GetVariable, TypeWordsByTheirFirstLetters)
{
    struct Case { const char* word; int rc, type, size; };
    // Type and size depend only on the first one or two letters, in any case; C, U and A need a
    // second letter, so a lone C, U or A fails.
    const Case cases[] = {
        {"AI", 0, 9, 4},  {"AF", 0, 10, 4}, {"B", 0, 8, 1},   {"CA", 0, 11, 16}, {"CD", 0, 0, 16},
        {"CF", 0, 1, 8},  {"CI", 0, 6, 8},  {"CS", 0, 7, 4},  {"D", 0, 2, 8},    {"F", 0, 5, 4},
        {"I", 0, 3, 4},   {"S", 0, 4, 2},   {"UB", 0, 14, 1}, {"UI", 0, 12, 4},  {"US", 0, 13, 2},
        // any case; one-letter words ignore what follows, two-letter words the rest
        {"f", 0, 5, 4},   {"float", 0, 5, 4}, {"d", 0, 2, 8}, {"short", 0, 4, 2}, {"cf", 0, 1, 8},
        {"Cfloat", 0, 1, 8}, {"ai", 0, 9, 4}, {"usX", 0, 13, 2}, {"bytes", 0, 8, 1},
        // not recognised
        {"C", 7, 0, 0},   {"CX", 7, 0, 0},  {"c", 7, 0, 0},   {"U", 7, 0, 0},    {"uc", 7, 0, 0},
        {"RGB", 7, 0, 0}, {"x", 7, 0, 0},   {"", 7, 0, 0},
        {"A", 8, 0, 0},   {"ax", 8, 0, 0},  {"AB", 8, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // n1 and n2 are preset to show that get_variable writes only type and size.
        DataFileDesc d{-9, -9, 11, 12};
        EXPECT_EQ(get_variable(c.word, &d), c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(d.type, c.type);
            EXPECT_EQ(d.size, c.size);
        }
        EXPECT_EQ(d.n1, 11);   // the extents are not touched
        EXPECT_EQ(d.n2, 12);
    }
}

TEST(StringInt, DigitsOnly)
{
    struct Case { const char* s; int rc, value; };
    // Only decimal digits are accepted; the empty string gives 0 with success, and any failure
    // still sets the value to 0.
    const Case cases[] = {{"", 0, 0},   {"123", 0, 123}, {"007", 0, 7}, {"0", 0, 0},
                          {"12a", 5, 0}, {"a12", 5, 0},   {"-1", 5, 0}, {" 1", 5, 0}, {"1.5", 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        int v = -9;
        EXPECT_EQ(string_int(c.s, &v), c.rc);
        EXPECT_EQ(v, c.value);
    }
}

// ---- fatal misuse ----------------------------------------------------------------------------

TEST(KelQsortDeathTest, AReversedRangeAborts)
{
    int a[8] = {};
    // A reversed range, 5 to 4, aborts with its length of -1 in the message.
    EXPECT_EXIT(kelQsort(a, 5, 4), testing::KilledBySignal(SIGABRT),
                "^Logic error, terminal of sort  must have only 1 or 2 el\nHad -1 lenght 5->4\n$");
}

TEST(VectorListMedianDeathTest, AReversedListRangeEndsInTheSizingConstructor)
{
    ListFixture<float> lf(0, 1, 2, {1, 2, 3});
    Vector<float> out(1, 2);
    // The list range 2..1 is reversed, so median's own sizing of the result hits the
    // from-must-not-exceed-to check and aborts.
    EXPECT_EXIT(out.median(lf.data(), 2, 1, 0), testing::KilledBySignal(SIGABRT),
                "VecBase: from must be less or equal to to\n");
}
