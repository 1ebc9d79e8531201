// ArrayArith_test.cc -- array arithmetic: the free element-wise operations and their rectangle
// rule, the member forms on the element blocks, weighted accumulation, the three products,
// add_sub_array and the text form.
#include <gtest/gtest.h>
#include <unistd.h>
#include <csignal>
#include <sstream>
#include <string>
#include <vector>
#include "arrays/ArrayT.h"
#include "support/array_support.h"
#include "support/element_support.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// The fixture holds nothing; TYPED_TEST_SUITE runs every typed test below once for each type in
// KelElementTypes, with kelAdd, kelSub, kelMul and kelDiv giving the expected element results.
template <class T>
class ArrayArithTyped : public testing::Test {};
TYPED_TEST_SUITE(ArrayArithTyped, KelElementTypes, KelElementTypeNames);

// Congruent operands: every element, by the element operation of T.
TYPED_TEST(ArrayArithTyped, CongruentOperandsCoverTheWholeBlock)
{
    using T = TypeParam;
    // Rows -1..1 and columns 2..4 make a 3 x 3 block of nine elements, which operator[] reaches as
    // 0..8 in storage order.
    Array<T> a(-1, 1, 2, 4), b(-1, 1, 2, 4), out(-1, 1, 2, 4);
    fillWith(a, [](int i, int j) { return mk<T>(2 * (i + 2) + j); });
    // b has no zero before the set below: its smallest element, at (-1, 2), is 1 + 2 - 1 = 2, so
    // only the zeroed element tests the zero-divisor case.
    fillWith(b, [](int i, int j) { return mk<T>((i + 2) + j - 1); });
    add(out, a, b);
    for (int k = 0; k <= 8; ++k) EXPECT_ELEM_EQ(out[k], kelAdd(a[k], b[k]));
    sub(out, a, b);
    for (int k = 0; k <= 8; ++k) EXPECT_ELEM_EQ(out[k], kelSub(a[k], b[k]));
    mul(out, a, b);
    for (int k = 0; k <= 8; ++k) EXPECT_ELEM_EQ(out[k], kelMul(a[k], b[k]));
    // (0, 3) is the middle of the block; (1, 4) keeps a nonzero divisor and checks that the rest
    // of the division still happens.
    b.set(0, 3, kelZero<T>());
    div(out, a, b);
    EXPECT_ELEM_EQ(out.get(0, 3), kelZero<T>());   // a zero divisor element gives zero
    EXPECT_ELEM_EQ(out.get(1, 4), kelDiv(a.get(1, 4), b.get(1, 4)));
    mul(out, a, mk<T>(2));
    for (int k = 0; k <= 8; ++k) EXPECT_ELEM_EQ(out[k], kelMul(a[k], mk<T>(2)));
    add(out, out, mk<T>(1));   // the output may be an input
    for (int k = 0; k <= 8; ++k) EXPECT_ELEM_EQ(out[k], kelAdd(kelMul(a[k], mk<T>(2)), mk<T>(1)));
}

// Different bounds: only the common rectangle of out and the inputs, through the row tables.
TYPED_TEST(ArrayArithTyped, OtherBoundsCoverTheCommonRectangle)
{
    using T = TypeParam;
    // a covers rows 1..4 and columns 1..4, and out covers rows 3..6 and columns 0..2, so the
    // common rectangle is rows 3..4 by columns 1..2, the cells where inside is true.
    Array<T> a(1, 4, 1, 4), b(1, 4, 1, 4), out(3, 6, 0, 2);
    fillWith(a, [](int i, int j) { return mk<T>(4 * i + j); });
    b = mk<T>(1);
    out = mk<T>(9);
    // Overlapping bounds are not reported: stdout stays empty, unlike the disjoint case below,
    // which prints one line per call.
    CaptureStdout();
    add(out, a, b);
    EXPECT_EQ(GetCapturedStdout(), "");
    for (int i = 3; i <= 6; ++i)
        for (int j = 0; j <= 2; ++j) {
            const bool inside = i <= 4 && j >= 1;
            EXPECT_ELEM_EQ(out.get(i, j), inside ? kelAdd(a.get(i, j), mk<T>(1)) : mk<T>(9)) << i << "," << j;
        }
    out = mk<T>(9);
    // The constant form keeps the same rule: (4, 2) lies in both arrays, while (5, 2) is past a's
    // last row and keeps 9.
    sub(out, a, mk<T>(1));
    EXPECT_ELEM_EQ(out.get(4, 2), kelSub(a.get(4, 2), mk<T>(1)));
    EXPECT_ELEM_EQ(out.get(5, 2), mk<T>(9));

    // Rows 10..12 meet none of a's rows 1..4, so both calls only print the message and far keeps 9
    // everywhere.
    Array<T> far(10, 12, 0, 2);
    far = mk<T>(9);
    CaptureStdout();
    mul(far, a, b);
    div(far, a, mk<T>(2));
    EXPECT_EQ(GetCapturedStdout(), "ArrayGeneric:: Arrays have no intersection\n"
                                   "ArrayGeneric:: Arrays have no intersection\n");
    for (int k = 0; k <= 8; ++k) EXPECT_ELEM_EQ(far[k], mk<T>(9));
}

TYPED_TEST(ArrayArithTyped, AccumulateByWeight)
{
    using T = TypeParam;
    Array<T> a(1, 2, 1, 2), b(1, 2, 1, 2);
    fill(a, {{mk<T>(1), mk<T>(2)}, {mk<T>(3), mk<T>(4)}});
    fill(b, {{mk<T>(10), mk<T>(20)}, {mk<T>(30), mk<T>(40)}});
    Array<T> before(a);
    // A zero weight leaves a exactly as the copy taken before, so nothing is added.
    accumulate(a, b, kelZero<T>());
    EXPECT_TRUE(sameContents(a, before));
    accumulate(a, b, mk<T>(3));
    for (int k = 0; k <= 3; ++k) EXPECT_ELEM_EQ(a[k], kelAdd(before[k], kelMul(b[k], mk<T>(3))));
}

TEST(ArrayArith, ElementTypeCases)
{
    // Single-element arrays isolate the element rules: -7 / 2 truncates toward zero to -3, 200 / 3
    // as unsigned char is 66, and 100 + 100 in char comes back as -56, that is 200 - 256.
    Array<int> ia(0, 0, 0, 0), ib(0, 0, 0, 0), io(0, 0, 0, 0);
    ia = -7;
    ib = 2;
    div(io, ia, ib);
    EXPECT_EQ(io.get(0, 0), -3);
    Array<unsigned char> ua(0, 0, 0, 0), ub(0, 0, 0, 0), uo(0, 0, 0, 0);
    ua = 200;
    ub = 3;
    div(uo, ua, ub);
    EXPECT_EQ(uo.get(0, 0), 66);
    Array<char> ca(0, 0, 0, 0), co(0, 0, 0, 0);
    ca = 100;
    add(co, ca, ca);
    EXPECT_EQ(co.get(0, 0), -56);
    Array<int> big(0, 0, 0, 1), bo(0, 0, 0, 1);
    big = 2147483647;
    add(bo, big, 1);   // wraps, defined
    EXPECT_EQ(bo.get(0, 1), -2147483647 - 1);
    // For RGB and complex elements a zero divisor element gives a zero result, as it does for the
    // typed cases above.
    Array<RGB> pa(0, 0, 0, 0), pb(0, 0, 0, 0), po(0, 0, 0, 0);
    pa = rgb(7, 7, 7);
    pb = rgb(0, 0, 0);
    div(po, pa, pb);
    EXPECT_ELEM_EQ(po.get(0, 0), rgb(0, 0, 0));
    Array<Cmplx<float>> za(0, 0, 0, 0), zb(0, 0, 0, 0), zo(0, 0, 0, 0);
    za = cf(1, 2);
    zb = cf(0, 0);
    div(zo, za, zb);
    EXPECT_ELEM_EQ(zo.get(0, 0), cf(0, 0));
    Array<float> fa(0, 0, 0, 1), fo(0, 0, 0, 1);
    fa = 3.0f;
    div(fo, fa, 2.0);   // the constant converts to T
    EXPECT_EQ(fo.get(0, 1), 1.5f);
}

TEST(ArrayArith, MemberFormsPairBlocksInStorageOrder)
{
    // a is 2 x 3 and b is 3 x 2, so their bounds differ; the member operators still pair them
    // element by element in storage order, which the sum shows as b's stored 10..60 added to a's
    // 1..6.
    Array<int> a(1, 2, 1, 3), b(1, 3, 1, 2), c(1, 3, 1, 3);
    fill(a, {{1, 2, 3}, {4, 5, 6}});
    fill(b, {{10, 20}, {30, 40}, {50, 60}});
    fill(c, {{100, 200, 300}, {400, 500, 600}, {700, 800, 900}});
    a += b;
    EXPECT_EQ(a.get(1, 3), 33);   // (1, 3) gains (2, 1) of b, the third stored element
    const std::vector<std::vector<int>> sum = {{11, 22, 33}, {44, 55, 66}};
    EXPECT_EQ(contents(a), sum);
    a -= c;                       // the first six stored elements of the 3 x 3 array
    const std::vector<std::vector<int>> diff = {{-89, -178, -267}, {-356, -445, -534}};
    EXPECT_EQ(contents(a), diff);
    EXPECT_EQ(c.get(3, 3), 900);
    // Multiplying by 2 and then dividing by 2 returns the same ints, so diff is unchanged.
    a *= 2;
    a /= 2;
    EXPECT_EQ(contents(a), diff);
    a.add_d(a, 1.9);              // 1.9 truncates to 1
    EXPECT_EQ(a.get(1, 1), -88);
    Array<int> out(1, 2, 1, 3);
    // Pairs go 10 * 100, 20 * 200, 30 * 300 and so on through the first six stored elements of b
    // and c, filling out's rows in order.
    out.mul(b, c);                // six pairs of the two blocks, whatever their bounds
    const std::vector<std::vector<int>> prod = {{1000, 4000, 9000}, {16000, 25000, 36000}};
    EXPECT_EQ(contents(out), prod);
    // The sixth pair is c's stored 600 over b's 60, landing in out's last element (2, 3).
    out.div(c, b);
    EXPECT_EQ(out.get(2, 3), 10);
    Array<float> f(0, 0, 0, 1);
    f = 1.0f;
    f.div_d(f, 0.0);              // the member division makes no zero test
    EXPECT_TRUE(std::isinf(f.get(0, 0)));
}

TEST(ArrayArith, AccumulateWeightsPerType)
{
    Array<float> a(1, 1, 1, 2), b(1, 1, 1, 2);
    fill(a, {{1, 2}});
    fill(b, {{4, 8}});
    // With weight 1, a becomes {5, 10}; the next weight 0.5 adds 2 to 5, giving 7 at (1, 1).
    accumulate(a, b, 1.0f);
    EXPECT_EQ(a.get(1, 2), 10.0f);
    accumulate(a, b, 0.5f);
    EXPECT_EQ(a.get(1, 1), 7.0f);

    Array<Cmplx<float>> z(0, 0, 0, 0), w(0, 0, 0, 0);
    z = cf(1, 0);
    w = cf(2, 3);
    accumulate(z, w, cf(1, 1));   // (2 + 3i)(1 + i) = -1 + 5i
    // 1 plus -1 + 5i gives 0 + 5i.
    EXPECT_ELEM_EQ(z.get(0, 0), cf(0, 5));

    Array<RGB> p(0, 0, 0, 0), q(0, 0, 0, 0);
    p = rgb(1, 1, 1);
    q = rgb(10, 20, 30);
    accumulate(p, q, rgb(3, 0, 0));   // gray value 1: q itself
    EXPECT_ELEM_EQ(p.get(0, 0), rgb(11, 21, 31));
    // Gray value 2 doubles q: (11, 21, 31) + (20, 40, 60) = (31, 61, 91).
    accumulate(p, q, rgb(2, 2, 2));
    EXPECT_ELEM_EQ(p.get(0, 0), rgb(31, 61, 91));
    accumulate(p, q, rgb(1, 1, 0));   // gray value 0: nothing
    EXPECT_ELEM_EQ(p.get(0, 0), rgb(31, 61, 91));
}

TEST(ArrayArith, Products)
{
    Vector<int> v(1, 3), out(0, 5);
    v[1] = 1;
    v[2] = 2;
    v[3] = 3;
    out = -1;
    Array<int> m(1, 3, 1, 2);
    fill(m, {{1, 0}, {0, 1}, {1, 1}});
    // v spans 1..3 and m has three rows, so out gets one entry per column of m: 1*1 + 2*0 + 3*1 =
    // 4 at index 1 and 0 + 2 + 3 = 5 at index 2, while indices 0 and 3..5 keep -1.
    dot(out, v, m);
    const int want[] = {-1, 4, 5, -1, -1, -1};
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(out[i], want[i]) << i;

    Array<int> n(1, 2, 1, 3);
    fill(n, {{1, 2, 3}, {4, 5, 6}});
    Vector<int> x(1, 3), y(1, 2);
    x[1] = 1;
    x[2] = 0;
    x[3] = 1;
    // Each row of n against x = (1, 0, 1) sums its first and third elements: 1 + 3 = 4 and 4 + 6 =
    // 10.
    dot(y, n, x);
    EXPECT_EQ(y[1], 4);
    EXPECT_EQ(y[2], 10);

    Array<int> a(1, 3, 1, 2), b(1, 2, 1, 2), o(1, 3, 1, 2);
    fill(a, {{1, 2}, {3, 4}, {5, 6}});
    fill(b, {{1, 1}, {0, 2}});
    o = -1;
    // The 3 x 2 by 2 x 2 product gives, for row 3, 5*1 + 6*0 = 5 and 5*1 + 6*2 = 17.
    dot(o, a, b);
    const std::vector<std::vector<int>> ab = {{1, 5}, {3, 11}, {5, 17}};
    EXPECT_EQ(contents(o), ab);   // row 3 included

    Vector<RGB> pv(1, 2), po(1, 1);
    pv[1] = rgb(1, 2, 3);
    pv[2] = rgb(4, 5, 6);
    Array<RGB> pm(1, 2, 1, 1);
    fill(pm, {{rgb(10, 10, 10)}, {rgb(1, 1, 1)}});
    // The RGB product works per channel: (1, 2, 3) * 10 + (4, 5, 6) * 1 = (14, 25, 36).
    dot(po, pv, pm);
    EXPECT_ELEM_EQ(po[1], rgb(14, 25, 36));
}

TEST(ArrayArith, ProductsIntoAnOperandMatchASeparateOutput)
{
    Array<double> a(0, 1, 0, 1);
    fill(a, {{1, 2}, {3, 4}});
    // Squaring in place yields the true square [[7, 10], [15, 22]], the same values a separate
    // output would receive.
    dot(a, a, a);
    const std::vector<std::vector<double>> sq = {{7, 10}, {15, 22}};
    EXPECT_EQ(contents(a), sq);

    Array<float> m(1, 2, 1, 2);
    fill(m, {{1, 2}, {3, 4}});
    Vector<float> v(1, 2);
    v[1] = 1;
    v[2] = 1;
    dot(v, v, m);   // column sums 4, 6
    EXPECT_EQ(v[1], 4.0f);
    EXPECT_EQ(v[2], 6.0f);
    v[1] = 1;
    v[2] = 1;
    dot(v, m, v);   // row sums 3, 7
    EXPECT_EQ(v[1], 3.0f);
    EXPECT_EQ(v[2], 7.0f);
}

TEST(ArrayArith, AddSubArray)
{
    Array<float> dst(1, 4, 1, 4), src(1, 3, 1, 3);
    dst = 1.0f;
    fillWith(src, [](int i, int j) { return float(10 * i + j); });
    // dst (3, 3) becomes 1 + src (1, 1) = 12 and dst (4, 3) becomes 1 + 21 = 22; dst (2, 3) would
    // take a src row 0, which does not exist, and (4, 4) is not touched.
    add_sub_array(dst, 2, 2, src, 0, 3, 1, 1);
    EXPECT_EQ(dst.get(2, 3), 1.0f);    // src has no row 0: left alone
    EXPECT_EQ(dst.get(3, 3), 12.0f);
    EXPECT_EQ(dst.get(4, 3), 22.0f);
    EXPECT_EQ(dst.get(4, 4), 1.0f);
    Array<RGB> p(0, 0, 0, 0), q(0, 0, 0, 0);
    p = rgb(200, 10, 0);
    q = rgb(100, 10, 5);
    // Channels add without widening: red 200 + 100 = 300 comes back as 44, that is 300 - 256,
    // while green and blue give 20 and 5.
    add_sub_array(p, 0, 0, q, 0, 0, 0, 0);
    EXPECT_ELEM_EQ(p.get(0, 0), rgb(44, 20, 5));

    // An array flagged in error makes add_sub_array report on stderr; stdout is captured as well
    // and discarded at the end.
    ArrayProbe<float> bad(0, 0, 0, 0);
    bad.setErr(1);
    CaptureStdout();
    CaptureStderr();
    add_sub_array(dst, 0, 0, static_cast<Array<float>&>(bad), 0, 0, 0, 0);
    EXPECT_EQ(GetCapturedStderr(), "add_sub_array: Array error 0 1\n");
    GetCapturedStdout();
}

TEST(ArrayArith, TextForm)
{
    // Each case builds its array in a lambda and returns the streamed text; rows are separated by
    // a newline and a comma, char elements print as characters, complex elements sit in their own
    // braces, RGB prints as six hex digits (10, 16, 255 give 0a10ff), and an array in error prints
    // a message instead.
    const struct {
        const char* what;
        std::string (*text)();
        const char* want;
    } cases[] = {
        {"float 2 x 2", [] { Array<float> a(1, 2, 1, 2); fill(a, {{1, 2}, {3, 4}}); std::ostringstream os; os << a; return os.str(); },
         "{{1,2}\n,{3,4}}"},
        {"float row", [] { Array<float> a(0, 0, 0, 2); fill(a, {{1.5f, 0, -2}}); std::ostringstream os; os << a; return os.str(); },
         "{{1.5,0,-2}}"},
        {"char", [] { Array<char> a(0, 0, 0, 1); fill(a, {{65, 66}}); std::ostringstream os; os << a; return os.str(); },
         "{{A,B}}"},
        {"complex", [] { Array<Cmplx<float>> a(0, 0, 0, 0); a = cf(1, -2); std::ostringstream os; os << a; return os.str(); },
         "{{{1,-2}}}"},
        {"short", [] { Array<short> a(0, 2, 0, 0); fill(a, {{-3}, {0}, {700}}); std::ostringstream os; os << a; return os.str(); },
         "{{-3}\n,{0}\n,{700}}"},
        {"RGB", [] { Array<RGB> a(0, 0, 0, 0); a = rgb(10, 16, 255); std::ostringstream os; os << a; return os.str(); },
         "{{0a10ff}}"},
        {"in error", [] { ArrayProbe<int> a(0, 0, 0, 0); a.setErr(1); std::ostringstream os; os << static_cast<Array<int>&>(a); return os.str(); },
         "Array<> <<: Array contains an error\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.text(), c.want);
    }
}

TEST(ArrayArithDeathTest, MisuseEndsTheProcess)
{
    // out shares no element with a, yet the zero constant still aborts the process.
    Array<float> a(1, 2, 1, 2), out(5, 6, 5, 6);
    EXPECT_EXIT(div(out, a, 0.0f), testing::KilledBySignal(SIGABRT),
                "^Array<T>::div attempted divide by zero constant\n$");
    Array<RGB> p(1, 1, 1, 1), po(1, 1, 1, 1);
    // For RGB, rgb(1, 1, 0) counts as a zero constant, matching its gray value 0 in accumulate
    // above.
    EXPECT_EXIT(div(po, p, rgb(1, 1, 0)), testing::KilledBySignal(SIGABRT), "Array<T>::div attempted divide by zero constant");
    Array<Cmplx<float>> z(1, 1, 1, 1);
    EXPECT_EXIT(div(z, z, cf(0, 0)), testing::KilledBySignal(SIGABRT), "Array<T>::div attempted divide by zero constant");

    // v has two elements but m has three rows; narrow has one slot for m's two columns; x has two
    // elements for n's three columns: each mismatch aborts.
    Vector<int> v(1, 2), o(0, 5);
    Array<int> m(1, 3, 1, 2);
    EXPECT_EXIT(dot(o, v, m), testing::KilledBySignal(SIGABRT),
                "^Vector Array dot product, one of the vectors is to small\n$");
    Vector<int> narrow(1, 1);
    Vector<int> v3(1, 3);
    EXPECT_EXIT(dot(narrow, v3, m), testing::KilledBySignal(SIGABRT), "one of the vectors is to small");
    Array<int> n(1, 2, 1, 3);
    Vector<int> y(1, 2), x(1, 2);
    EXPECT_EXIT(dot(y, n, x), testing::KilledBySignal(SIGABRT), "one of the vectors is to small");
}

TEST(ArrayArithDeathTest, UnfittingOperandsExit)
{
    // Static: exit() runs their destructors, so a leak checker sees no lost blocks.
    static Array<float> a(1, 2, 1, 2), b(1, 2, 1, 3);
    // accumulate exits with code 255 on bounds that differ, even for a zero weight that would add
    // nothing.
    EXPECT_EXIT(accumulate(a, b, 2.0f), testing::ExitedWithCode(255), "^accumulate vectors are not congruent\n$");
    EXPECT_EXIT(accumulate(a, b, 0.0f), testing::ExitedWithCode(255), "^accumulate vectors are not congruent\n$");
    static Array<int> ta(1, 3, 1, 2), tb(1, 2, 1, 2), to(0, 2, 1, 2), other(1, 3, 1, 3);
    // to has rows 0..2 where ta has 1..3, other has three columns where tb has two, and tb by ta
    // has inner sizes 2 against 3; each call exits.
    EXPECT_EXIT(dot(to, ta, tb), testing::ExitedWithCode(255),
                "^Array Array dot product, one of the arrays is incorrectly sized\n$");
    EXPECT_EXIT(dot(other, ta, tb), testing::ExitedWithCode(255), "one of the arrays is incorrectly sized");
    EXPECT_EXIT(dot(to, tb, ta), testing::ExitedWithCode(255), "one of the arrays is incorrectly sized");
}
