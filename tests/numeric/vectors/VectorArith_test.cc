// VectorArith_test.cc -- Vector<T> arithmetic: element-wise operations under the intersection
// rule, scalar forms, weighted accumulation, the operators that return new vectors, reductions
// with their accumulator types, the in-place functions and the virtual double interface.
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <csignal>
#include <limits>
#include <string>
#include <vector>
#include "support/element_support.h"
#include "vectors/VectorT.h"

namespace {

// Builds a Vector whose lower bound is from and whose upper bound is from + size - 1, then copies
// the values in order, so vec<int>(3, {a, b}) gives v[3] = a and v[4] = b.
template <class T>
Vector<T> vec(int from, const std::vector<T>& values)
{
    Vector<T> v(from, from + int(values.size()) - 1);
    for (size_t k = 0; k < values.size(); ++k) v[from + int(k)] = values[k];
    return v;
}

// Bounds are checked with ASSERT first, so a vector with the wrong range ends the helper before
// any element is read. Elements are read through get() on the const reference and compared with
// EXPECT_ELEM_EQ, one index at a time.
template <class T>
void expectElements(const Vector<T>& v, int from, const std::vector<T>& want)
{
    ASSERT_EQ(v.lbound(), from);
    ASSERT_EQ(v.ubound(), from + int(want.size()) - 1);
    for (size_t k = 0; k < want.size(); ++k) EXPECT_ELEM_EQ(v.get(from + int(k)), want[k]) << "element " << from + int(k);
}

}  // namespace

// ---- element-wise operations, typed --------------------------------------------------------

template <class T>
class VectorArithTyped : public testing::Test {};
// Each TYPED_TEST in this suite runs once for every type in KelElementTypes, so the expected
// values below must hold for every one of those element types.
TYPED_TEST_SUITE(VectorArithTyped, KelElementTypes, KelElementTypeNames);

// a covers 1..10 and b covers 5..20, so the common range is 5..10. The target c is filled with a
// marker first, so elements 1..4 show whether anything outside the intersection was written.
TYPED_TEST(VectorArithTyped, TwoVectorOperationsCoverTheCommonRangeOnly)
{
    using T = TypeParam;
    Vector<T> a(1, 10), b(5, 20);
    // Elements of a are 4..13.
    for (int i = 1; i <= 10; ++i) a[i] = mk<T>(i + 3);
    // Elements of b are 1..3 and never zero, so div here never meets the zero-divisor rule tested
    // below.
    for (int i = 5; i <= 20; ++i) b[i] = mk<T>(i % 3 + 1);
    const T marker = mk<T>(99);
    // Each row pairs a member-function pointer with the expected per-element result. The T(...)
    // cast brings promoted arithmetic, such as char + char giving int, back to the element type.
    struct Op { const char* name; Vector<T>& (Vector<T>::*fn)(Vector<T>&, Vector<T>&); T (*want)(T, T); };
    const Op ops[] = {
        {"add", &Vector<T>::add, [](T x, T y) { return T(x + y); }},
        {"sub", &Vector<T>::sub, [](T x, T y) { return T(x - y); }},
        {"mul", &Vector<T>::mul, [](T x, T y) { return T(x * y); }},
        {"div", &Vector<T>::div, [](T x, T y) { return T(x / y); }},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        Vector<T> c(1, 10);
        c = marker;
        // The method must return the target itself, so calls can be chained.
        EXPECT_EQ(&(c.*op.fn)(a, b), &c);
        EXPECT_EQ(c.lbound(), 1);
        EXPECT_EQ(c.ubound(), 10);
        // Inside 5..10 each element is op(a[i], b[i]); below 5 the marker must be untouched.
        for (int i = 1; i <= 10; ++i) EXPECT_ELEM_EQ(c[i], i < 5 ? marker : op.want(a[i], b[i])) << "element " << i;
    }
    // Congruent operands: the whole range.
    Vector<T> c(1, 10), d(1, 10);
    for (int i = 1; i <= 10; ++i) d[i] = mk<T>(i % 4 + 1);
    // With a and d both 1..10, every element of c is written.
    c.add(a, d);
    for (int i = 1; i <= 10; ++i) EXPECT_ELEM_EQ(c[i], T(a[i] + d[i]));
    // The target may be an operand.
    a.mul(a, d);
    // The expected value is rebuilt from mk<T>(i + 3), because a[i] has already been overwritten
    // when the target is also the left operand.
    for (int i = 1; i <= 10; ++i) EXPECT_ELEM_EQ(a[i], T(mk<T>(i + 3) * d[i]));
}

// An element-wise division whose divisor element is zero stores zero instead of dividing, and this
// holds for every element type in the list.
TYPED_TEST(VectorArithTyped, AZeroDivisorElementGivesZero)
{
    using T = TypeParam;
    Vector<T> a(1, 5), b(1, 5), c(1, 5);
    a = mk<T>(6);
    b = mk<T>(2);
    b[3] = kelZero<T>();
    c.div(a, b);
    // Only element 3 has the zero divisor; every other element is 6 / 2 in T.
    for (int i = 1; i <= 5; ++i) EXPECT_ELEM_EQ(c[i], i == 3 ? kelZero<T>() : T(mk<T>(6) / mk<T>(2))) << i;
    a /= b;   // the compound form is the same operation
    EXPECT_ELEM_EQ(a[3], kelZero<T>());
}

// With a vector and a scalar, only the indices the target shares with a are written; the target
// keeps its own bounds.
TYPED_TEST(VectorArithTyped, ScalarOperationsAndAssignment)
{
    using T = TypeParam;
    Vector<T> a(1, 5);
    for (int i = 1; i <= 5; ++i) a[i] = mk<T>(2 * i);
    const T s = mk<T>(2);
    Vector<T> c(1, 10);
    c = mk<T>(7);
    // a is 1..5, so c[1..5] become a[i] * 2 and c[6..10] keep the 7 set just above.
    c.mul(a, s);   // c keeps its bounds; c[6..10] are not in a
    EXPECT_EQ(c.lbound(), 1);
    EXPECT_EQ(c.ubound(), 10);
    for (int i = 1; i <= 10; ++i) EXPECT_ELEM_EQ(c[i], i <= 5 ? T(a[i] * s) : mk<T>(7)) << i;
    c.add(a, s);
    for (int i = 1; i <= 5; ++i) EXPECT_ELEM_EQ(c[i], T(a[i] + s));
    c.sub(a, s);
    for (int i = 1; i <= 5; ++i) EXPECT_ELEM_EQ(c[i], T(a[i] - s));
    c.div(a, s);
    for (int i = 1; i <= 5; ++i) EXPECT_ELEM_EQ(c[i], T(a[i] / s));

    Vector<T> v(a);
    EXPECT_EQ(&(v += s), &v);
    v -= s;
    v *= s;
    v /= s;
    // The four compound steps apply +s, -s, *s and /s, so each element should end as (a[i] * s) /
    // s. The expected value casts after each step to follow the same rounding in T.
    for (int i = 1; i <= 5; ++i) EXPECT_ELEM_EQ(v[i], T(T(a[i] * s) / s));
    // Scalar assignment fills every element and returns the vector itself.
    EXPECT_EQ(&(v = s), &v);
    for (int i = 1; i <= 5; ++i) EXPECT_ELEM_EQ(v[i], s);
}

// Unary minus returns a new vector with the same bounds and leaves v unchanged; negate() works on
// v itself and returns it.
TYPED_TEST(VectorArithTyped, NegationCopiesOrChangesInPlace)
{
    using T = TypeParam;
    Vector<T> v(0, 3);
    for (int i = 0; i <= 3; ++i) v[i] = mk<T>(i * 3 + 1);
    const Vector<T> orig(v);
    Vector<T> n = -v;
    EXPECT_EQ(n.lbound(), 0);
    EXPECT_EQ(n.ubound(), 3);
    EXPECT_EQ(n.identical(v), 0);
    for (int i = 0; i <= 3; ++i) {
        EXPECT_ELEM_EQ(v[i], orig.get(i));
        // The expected value is zero minus the original, cast back to T, so wrapping and channel
        // rules of each type apply.
        EXPECT_ELEM_EQ(n[i], T(kelZero<T>() - orig.get(i)));
    }
    EXPECT_EQ(&v.negate(), &v);
    v.negate();
    // Two negations must give back the original values for each type in the list.
    EXPECT_TRUE(v.same(orig));
}

// Every call goes through a VecBase reference, so the virtual double interface is what gets
// tested.
TYPED_TEST(VectorArithTyped, DoubleInterfaceThroughTheBase)
{
    using T = TypeParam;
    Vector<T> v(-1, 2);
    VecBase& base = v;
    for (int i = -1; i <= 2; ++i) base.vecSet_d(i, 7.0);
    // Setting an index outside -1..2 changes nothing, and reading outside the range gives 0.0.
    base.vecSet_d(3, 1.0);   // outside: nothing
    base.vecSet_d(-2, 1.0);
    EXPECT_EQ(base.vecGet_d(-2), 0.0);
    EXPECT_EQ(base.vecGet_d(3), 0.0);
    for (int i = -1; i <= 2; ++i) EXPECT_EQ(base.vecGet_d(i), 7.0) << i;
    // Traced from 7: adding 2 gives 9, multiplying by 3 gives 27, subtracting 4 gives 23, and
    // dividing by 23 gives 1. These values fit in every element type in the list.
    base.vecAdd_d(2.0);
    EXPECT_EQ(base.vecGet_d(0), 9.0);
    base.vecMul_d(3.0);
    EXPECT_EQ(base.vecGet_d(1), 27.0);
    base.vecSub_d(4.0);
    EXPECT_EQ(base.vecGet_d(2), 23.0);
    base.vecDiv_d(23.0);
    EXPECT_EQ(base.vecGet_d(-1), 1.0);
    base.assign(5.0);
    for (int i = -1; i <= 2; ++i) EXPECT_EQ(base.vecGet_d(i), 5.0) << i;
    // After assign(5.0) the four elements -1..2 sum to 20.
    EXPECT_EQ(base.vecSum_d(), 20.0);
}

// ---- scalar forms, tables by type -----------------------------------------------------------

TEST(VectorArith, IntegerScalarDivisionTruncatesTowardZero)
{
    // Integer division by a scalar truncates toward zero: 7 / 2 = 3 and -7 / 2 = -3.
    Vector<int> v = vec<int>(1, {7, -7});
    v.div(v, 2);
    expectElements(v, 1, {3, -3});
    // In char, -128 / 3 = -42.67 truncates to -42, and 100 / 3 gives 33.
    Vector<char> c = vec<char>(1, {char(-128), 100});
    c /= char(3);
    expectElements<char>(c, 1, {char(-42), char(33)});
    // In unsigned char, 255 / 2 gives 127 and 7 / 2 gives 3.
    Vector<unsigned char> u = vec<unsigned char>(1, {255, 7});
    u /= (unsigned char)2;
    expectElements<unsigned char>(u, 1, {127, 3});
}

// Unlike the element-wise zero divisor, a zero scalar divisor for floating types follows IEEE
// division: 1/0 gives +inf, -1/0 gives -inf, and 0/0 gives NaN.
TEST(VectorArith, FloatingScalarDivisionByZeroIsNotReplaced)
{
    Vector<float> f = vec<float>(1, {1, -1, 0});
    f /= 0.0f;
    EXPECT_EQ(f[1], std::numeric_limits<float>::infinity());
    EXPECT_EQ(f[2], -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(f[3]));
    Vector<double> d = vec<double>(1, {2});
    d.div_d(d, 0.0);
    EXPECT_EQ(d[1], std::numeric_limits<double>::infinity());
    // Dividing the complex element by (0, 0) is expected to leave a NaN real part.
    Vector<Cmplx<float>> z = vec<Cmplx<float>>(1, {cf(1, 0)});
    z /= cf(0, 0);
    EXPECT_TRUE(std::isnan(z[1].re));
}

// The double scalar is converted to the element type before the operation. For int, 2.9 becomes 2
// (10 + 2 = 12), -1.9 becomes -1 (-12), 0.5 becomes 0, and 5.99 becomes 5, so -12 / 5 truncates to
// -2.
TEST(VectorArith, DoubleScalarsAreConvertedToTheElementType)
{
    Vector<int> n = vec<int>(1, {10, 10});
    n.add_d(n, 2.9);
    expectElements(n, 1, {12, 12});
    n.mul_d(n, -1.9);
    expectElements(n, 1, {-12, -12});
    n.sub_d(n, 0.5);   // 0
    expectElements(n, 1, {-12, -12});
    n.div_d(n, 5.99);
    expectElements(n, 1, {-2, -2});

    // 300 converts to (255, 255, 255), and the channel sums wrap modulo 256: 1 + 255 = 0, 2 + 255
    // = 1, 3 + 255 = 2.
    Vector<RGB> p = vec<RGB>(1, {rgb(1, 2, 3)});
    p.add_d(p, 300.0);   // (255, 255, 255)
    expectElements(p, 1, {rgb(0, 1, 2)});
    p.add_d(p, -4.0);    // (0, 0, 0)
    expectElements(p, 1, {rgb(0, 1, 2)});

    Vector<Cmplx<float>> z = vec<Cmplx<float>>(1, {cf(1, 2)});
    // The real 1.5 scales both parts, so (1, 2) becomes (1.5, 3).
    z.mul_d(z, 1.5);
    expectElements(z, 1, {cf(1.5f, 3)});

    Vector<char> c = vec<char>(1, {0});
    c.add_d(c, 300.0);   // low 8 bits of 300
    expectElements<char>(c, 1, {44});
}

// b covers 3..5 and v covers 1..4, so only indices 3 and 4 change. For example, 3 + 10 = 13 and 4
// + 20 = 24, while v[1], v[2] and b[5] play no part.
TEST(VectorArith, CompoundVectorOperatorsFollowTheIntersectionRule)
{
    Vector<float> v = vec<float>(1, {1, 2, 3, 4});
    Vector<float> b = vec<float>(3, {10, 20, 30});
    v += b;
    expectElements<float>(v, 1, {1, 2, 13, 24});
    v -= b;
    expectElements<float>(v, 1, {1, 2, 3, 4});
    v *= b;
    expectElements<float>(v, 1, {1, 2, 30, 80});
    v /= b;
    expectElements<float>(v, 1, {1, 2, 3, 4});
}

// ---- accumulate ------------------------------------------------------------------------------

TEST(VectorAccumulate, WeightsZeroOneAndOther)
{
    // Each case starts from {10, 10, 10} and adds a * w: w = 0 leaves v unchanged, w = 1 is a
    // plain sum, 0.5 gives 10 + 0.5 * a, and -2 gives 10 - 2 * a = {8, 6, 4}. Each case passes a
    // fresh copy aa of the const a.
    const Vector<float> a = vec<float>(1, {1, 2, 3});
    struct Case { float w; std::vector<float> want; };
    for (const Case& c : {Case{0, {10, 10, 10}}, {1, {11, 12, 13}}, {0.5f, {10.5f, 11, 11.5f}}, {-2, {8, 6, 4}}}) {
        SCOPED_TRACE(c.w);
        Vector<float> v = vec<float>(1, {10, 10, 10});
        Vector<float> aa(a);
        EXPECT_EQ(&v.accumulate(aa, c.w), &v);
        expectElements(v, 1, c.want);
    }
    // With weight 1, accumulate must give the same vector as +=.
    Vector<float> v = vec<float>(1, {10, 10, 10}), w = vec<float>(1, {10, 10, 10}), aa(a);
    v.accumulate(aa, 1.0f);
    w += aa;
    EXPECT_TRUE(v.same(w));

    // For int with bounds starting at 0: 1 + 2 * 3 = 7 and 1 + 2 * -4 = -7.
    Vector<int> n = vec<int>(0, {1, 1}), na = vec<int>(0, {3, -4});
    n.accumulate(na, 2);
    expectElements(n, 0, {7, -7});
}

// For RGB weights, the gray value of the weight picks the case. With gray 1 the element is added
// unscaled: (1, 1, 1) + (10, 20, 30) = (11, 21, 31). Weight (2, 2, 2) then adds (20, 40, 60),
// giving (31, 61, 91).
TEST(VectorAccumulate, RGBWeightsAreTestedByTheirGrayValue)
{
    Vector<RGB> a = vec<RGB>(1, {rgb(10, 20, 30)});
    Vector<RGB> v = vec<RGB>(1, {rgb(1, 1, 1)});
    v.accumulate(a, rgb(1, 1, 0));   // gray 0: nothing
    expectElements(v, 1, {rgb(1, 1, 1)});
    v.accumulate(a, rgb(3, 0, 0));   // gray 1: a plain sum, not a * (3, 0, 0)
    expectElements(v, 1, {rgb(11, 21, 31)});
    v.accumulate(a, rgb(2, 2, 2));   // a * w added per channel
    expectElements(v, 1, {rgb(31, 61, 91)});
}

// A complex weight multiplies: (1 + 2i)(1 + i) = -1 + 3i, and (-1)(1 + i) = -1 - i, so 5 + 5i
// becomes 4 + 4i. A zero weight changes nothing; weight 1 adds a as it is.
TEST(VectorAccumulate, ComplexWeightsMultiply)
{
    Vector<Cmplx<float>> a = vec<Cmplx<float>>(1, {cf(1, 2), cf(-1, 0)});
    Vector<Cmplx<float>> v = vec<Cmplx<float>>(1, {cf(0, 0), cf(5, 5)});
    v.accumulate(a, cf(1, 1));   // adds a * (1 + i)
    expectElements(v, 1, {cf(-1, 3), cf(4, 4)});
    v.accumulate(a, cf(0, 0));
    expectElements(v, 1, {cf(-1, 3), cf(4, 4)});
    v.accumulate(a, cf(1, 0));
    expectElements(v, 1, {cf(0, 5), cf(3, 4)});
}

// ---- operators returning new vectors ---------------------------------------------------------

TEST(VectorOperators, ResultHasTheBoundsOfTheRightOperand)
{
    // The result of + or - takes the bounds and values of the right operand b, and the left
    // operand is applied only over the common range. Outside that range the difference holds b[i],
    // not -b[i], and neither operand is changed.
    Vector<float> left = vec<float>(1, {1, 2, 3, 4, 5});
    Vector<float> b(1, 10);
    for (int i = 1; i <= 10; ++i) b[i] = 100.0f * i;
    Vector<float> sum = left + b;
    Vector<float> diff = left - b;
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(sum[i], i <= 5 ? i + 100.0f * i : 100.0f * i) << i;
        EXPECT_EQ(diff[i], i <= 5 ? i - 100.0f * i : 100.0f * i) << i;   // b[i], not -b[i]
    }
    EXPECT_EQ(sum.lbound(), 1);
    EXPECT_EQ(sum.ubound(), 10);
    expectElements<float>(left, 1, {1, 2, 3, 4, 5});
    EXPECT_EQ(b[7], 700.0f);

    Vector<float> narrow = vec<float>(3, {1, 1, 1});
    // Here the right operand is narrow, so the result covers 3..5: for example 300 - 1 = 299.
    Vector<float> d2 = b - narrow;   // bounds of narrow: 3..5
    expectElements<float>(d2, 3, {299, 399, 499});
}

TEST(VectorOperators, RGBNegationIsPerChannel)
{
    // RGB negation wraps each channel modulo 256: 1 becomes 255, 0 stays 0, and 255 becomes 1.
    Vector<RGB> p = vec<RGB>(1, {rgb(1, 0, 255)});
    Vector<RGB> n = -p;
    expectElements(n, 1, {rgb(255, 0, 1)});
    // -(INT_MIN + 1) is INT_MAX, which can be represented in int.
    Vector<int> i = vec<int>(1, {INT_MIN + 1, 0});
    i.negate();
    expectElements(i, 1, {INT_MAX, 0});
}

// ---- reductions ------------------------------------------------------------------------------

TEST(VectorReductions, DotOverTheCommonRange)
{
    // The dot product runs over the common range 3..5: 3*10 + 4*20 + 5*30 = 260, in either order.
    // a.dot(a) = 1 + 4 + 9 + 16 + 25 = 55, the same as sumsq().
    Vector<float> a = vec<float>(1, {1, 2, 3, 4, 5});
    Vector<float> b = vec<float>(3, {10, 20, 30, 40, 50, 60});
    EXPECT_EQ(a.dot(b), 3 * 10 + 4 * 20 + 5 * 30);
    EXPECT_EQ(b.dot(a), 3 * 10 + 4 * 20 + 5 * 30);
    EXPECT_EQ(a.dot(a), 55.0f);
    EXPECT_EQ(a.sumsq(), 55.0f);

    Vector<Cmplx<float>> z = vec<Cmplx<float>>(1, {cf(1, 2)}), w = vec<Cmplx<float>>(1, {cf(3, 4)});
    // (1 + 2i)(3 + 4i) = 3 + 4i + 6i - 8 = -5 + 10i.
    EXPECT_ELEM_EQ(z.dot(w), cf(-5, 10));   // no conjugate

    Vector<RGB> p = vec<RGB>(1, {rgb(16, 2, 0), rgb(1, 1, 1)}), q = vec<RGB>(1, {rgb(16, 3, 0), rgb(2, 3, 4)});
    // The dot product works per channel with wrapping: the first channel is 16*16 + 1*2 = 258,
    // which becomes 2 modulo 256; the other two are 2*3 + 1*3 = 9 and 0 + 1*4 = 4.
    EXPECT_ELEM_EQ(p.dot(q), rgb(2, 9, 4));

    Vector<char> c = vec<char>(1, {100, 100});
    // 100*100 + 100*100 = 20000, and 20000 - 78*256 = 32.
    EXPECT_EQ(c.dot(c), char(32));   // 20000 wraps at 8 bits
}

TEST(VectorReductions, ComplexSumsOfSquaresAreNotModuli)
{
    // sumsq squares the complex value: (3 + 4i)^2 = 9 - 16 + 24i = -7 + 24i. sumsq_d gives |z|^2 =
    // 25, and the double view of one element is its modulus, 5.
    Vector<Cmplx<float>> z = vec<Cmplx<float>>(1, {cf(3, 4)});
    EXPECT_ELEM_EQ(z.sumsq(), cf(-7, 24));
    EXPECT_ELEM_EQ(z.sum_power(), cf(-7, 24));
    EXPECT_EQ(z.sumsq_d(), 25.0);
    EXPECT_EQ(z.vecGet_d(1), 5.0);
    EXPECT_EQ(z.vecSum_d(), 5.0);
}

TEST(VectorReductions, IntegerSumsWrapAtTheElementWidth)
{
    // sum() accumulates in char: 300 wraps to 44. sum_d adds in double and gives 300. mean divides
    // the wrapped 44 by 3, giving 14, and vecSum_d reports the wrapped sum.
    Vector<char> c = vec<char>(1, {100, 100, 100});
    EXPECT_EQ(c.sum(), char(44));
    EXPECT_EQ(c.sum_d(), 300.0);
    EXPECT_EQ(c.mean(), char(14));       // the wrapped sum over the count
    EXPECT_EQ(c.vecSum_d(), 44.0);

    // -200 wraps to 56 in char, and 56 / 2 = 28.
    Vector<char> neg = vec<char>(1, {-100, -100});
    EXPECT_EQ(neg.sum(), char(56));
    EXPECT_EQ(neg.sum_d(), -200.0);
    EXPECT_EQ(neg.mean(), char(28));
    EXPECT_EQ(neg.vecGet_d(1), -100.0);  // char is signed

    Vector<unsigned char> u = vec<unsigned char>(1, {200, 100});
    EXPECT_EQ(u.sum(), 44);
    EXPECT_EQ(u.sum_d(), 300.0);
    EXPECT_EQ(u.mean(), 22);

    // 60000 - 65536 = -5536 in short, and half of that is -2768.
    Vector<short> s = vec<short>(1, {30000, 30000});
    EXPECT_EQ(s.sum(), -5536);
    EXPECT_EQ(s.sum_d(), 60000.0);
    EXPECT_EQ(s.mean(), -2768);          // signed wrapped sum

    Vector<int> n = vec<int>(1, {1, 2});
    EXPECT_EQ(n.mean(), 1);
    // (7 + -8) / 2 = -1 / 2, which truncates to 0.
    Vector<int> m = vec<int>(1, {7, -8});
    EXPECT_EQ(m.mean(), 0);              // toward zero
    // INT_MAX + 1 wraps to INT_MIN in sum(), while sum_d gives 2^31 exactly.
    Vector<int> big = vec<int>(1, {INT_MAX, 1});
    EXPECT_EQ(big.sum(), INT_MIN);
    EXPECT_EQ(big.sum_d(), 2147483648.0);
}

TEST(VectorReductions, FloatingSums)
{
    // 1 + 2 = 3, the mean is 1.5, and the sum of squares is 1 + 4 = 5. A lower bound of 0 or -2
    // does not change any of these.
    Vector<float> f = vec<float>(0, {1, 2});
    EXPECT_EQ(f.sum(), 3.0f);
    EXPECT_EQ(f.mean(), 1.5f);
    EXPECT_EQ(f.sumsq_d(), 5.0);
    Vector<double> d = vec<double>(-2, {0.5, 0.25, 0.25});
    EXPECT_EQ(d.sum(), 1.0);
    EXPECT_EQ(d.mean(), 1.0 / 3.0);
}

TEST(VectorReductions, RGBSumsAreChannelSumsModulo256)
{
    // The channel sums 260, 270 and 280 wrap to (4, 14, 24), and the mean halves each wrapped sum.
    // sum_d and sumsq_d add the gray value of each element, while vecSum_d takes the gray value of
    // the wrapped channel sum.
    Vector<RGB> p = vec<RGB>(1, {rgb(10, 20, 30), rgb(250, 250, 250)});
    EXPECT_ELEM_EQ(p.sum(), rgb(4, 14, 24));
    EXPECT_EQ(p.sum_d(), 270.0);   // gray values 20 and 250
    EXPECT_EQ(p.vecGet_d(1), 20.0);
    EXPECT_EQ(p.vecSum_d(), 14.0); // gray of the channel sums
    EXPECT_ELEM_EQ(p.mean(), rgb(2, 7, 12));
    EXPECT_EQ(p.sumsq_d(), 20.0 * 20.0 + 250.0 * 250.0);
}

TEST(VectorReductions, ComplexSumsAndMean)
{
    // sum_d adds the moduli |1 + 2i| = sqrt 5, computed in float, and |3 + 4i| = 5. vecSum_d is
    // the modulus of the sum: |4 + 6i| = sqrt 52.
    Vector<Cmplx<float>> z = vec<Cmplx<float>>(1, {cf(1, 2), cf(3, 4)});
    EXPECT_ELEM_EQ(z.sum(), cf(4, 6));
    EXPECT_ELEM_EQ(z.mean(), cf(2, 3));
    EXPECT_DOUBLE_EQ(z.sum_d(), double(float(std::sqrt(5.0))) + 5.0);
    EXPECT_EQ(z.vecSum_d(), double(float(std::sqrt(52.0))));
    const double m1 = double(float(std::sqrt(5.0)));   // the float modulus, squared in double
    EXPECT_DOUBLE_EQ(z.sumsq_d(), m1 * m1 + 25.0);
}

TEST(VectorReductions, PolynomialExponentIsTheElementIndex)
{
    // Each element is multiplied by x raised to its own index. From 0: 1 + 0*2 + 3*4 = 13. From 1:
    // 1*2 + 0*4 + 3*8 = 26. From -1: 1*0.5 + 1*1 = 1.5.
    EXPECT_EQ(vec<float>(0, {1, 0, 3}).evaluate_as_polynomial(2), 13.0f);
    EXPECT_EQ(vec<float>(1, {1, 0, 3}).evaluate_as_polynomial(2), 26.0f);
    EXPECT_EQ(vec<float>(-1, {1, 1}).evaluate_as_polynomial(2), 1.5f);
    // For double, 1 * 0.5^-2 gives 4.
    EXPECT_EQ(vec<double>(-2, {1, 0, 0}).evaluate_as_polynomial(0.5), 4.0);
    EXPECT_EQ(vec<int>(0, {1, 1, 1}).evaluate_as_polynomial(-2), 3);
    EXPECT_EQ(vec<int>(-1, {1, 1, 1}).evaluate_as_polynomial(2), 0);   // ipow(2, -1) is 0 in int
    // The single element sits at index 2, so the result is 1 * 3^2 = 9.
    EXPECT_EQ(vec<short>(2, {1}).evaluate_as_polynomial(3), 9);
    // RGB: the running power starts at x itself, whatever the lower bound.
    EXPECT_ELEM_EQ(vec<RGB>(0, {rgb(1, 1, 1), rgb(1, 1, 1)}).evaluate_as_polynomial(rgb(2, 2, 2)), rgb(6, 6, 6));
    // For RGB the running power starts at x itself, so the single element at index 5 gives (1, 2,
    // 0) * 3 = (3, 6, 0). From 0, the two elements above give 2 + 4 = 6 per channel.
    EXPECT_ELEM_EQ(vec<RGB>(5, {rgb(1, 2, 0)}).evaluate_as_polynomial(rgb(3, 3, 3)), rgb(3, 6, 0));
    // Indices 1..3 give i + i^2 + i^3 = i - 1 - i = -1.
    EXPECT_ELEM_EQ(vec<Cmplx<float>>(1, {cf(1, 0), cf(1, 0), cf(1, 0)}).evaluate_as_polynomial(cf(0, 1)), cf(-1, 0));
}

// ---- in-place functions ----------------------------------------------------------------------

TEST(VectorInPlace, LogarithmTruncatesForIntegerTypes)
{
    // vecLog returns the vector itself. For float, the base-10 log of 100 is 2, and elements at or
    // below zero become 0.
    Vector<float> f = vec<float>(1, {100, 0, -5});
    EXPECT_EQ(&f.vecLog(10), &f);
    EXPECT_FLOAT_EQ(f[1], 2.0f);
    EXPECT_EQ(f[2], 0.0f);
    EXPECT_EQ(f[3], 0.0f);

    // k * ln(x) with k = 1 / ln(10) lies just below the whole number for 10, 100 and 1000.
    Vector<int> n = vec<int>(1, {100, 1000, 10, -3});
    n.vecLog(10);
    expectElements(n, 1, {1, 2, 0, 0});
    // log2(200) is about 7.64, which truncates to 7 in unsigned char.
    Vector<unsigned char> u = vec<unsigned char>(1, {200});
    u.vecLog(2);
    expectElements<unsigned char>(u, 1, {7});
    Vector<double> d = vec<double>(1, {std::exp(1.0)});
    d.vecLog(std::exp(1.0));
    EXPECT_DOUBLE_EQ(d[1], 1.0);

    // For RGB the log of the gray value is taken and written to all three channels, so (0, 90, 0)
    // becomes (2, 2, 2).
    Vector<RGB> p = vec<RGB>(1, {rgb(100, 100, 100), rgb(0, 0, 0), rgb(0, 90, 0)});
    p.vecLog(std::sqrt(10.0));
    expectElements(p, 1, {rgb(3, 3, 3), rgb(0, 0, 0), rgb(2, 2, 2)});   // gray 100 -> 3.99.., gray 30 -> 2.95..

    // Complex elements take the log of their modulus as the real part and get a zero imaginary
    // part: |60 + 80i| = 100 gives 2, and |-10| = 10 gives 1.
    Vector<Cmplx<float>> z = vec<Cmplx<float>>(1, {cf(60, 80), cf(-10, 0), cf(0, 0)});
    VecBase& base = z;
    base.vecLog(10);
    EXPECT_FLOAT_EQ(z[1].re, 2.0f);
    EXPECT_EQ(z[1].im, 0.0f);
    EXPECT_FLOAT_EQ(z[2].re, 1.0f);   // the modulus: a negative real part is not "below zero"
    EXPECT_ELEM_EQ(z[3], cf(0, 0));
}

TEST(VectorInPlace, SquareRootOfTheScalarView)
{
    // Integer square roots truncate (10 gives 3), and negative elements become 0. sqrt() returns
    // the vector itself.
    Vector<int> n = vec<int>(1, {10, -4, 0});
    EXPECT_EQ(&n.sqrt(), &n);
    expectElements(n, 1, {3, 0, 0});
    Vector<char> c = vec<char>(1, {-1, 50});
    c.sqrt();
    expectElements<char>(c, 1, {0, 7});
    Vector<float> f = vec<float>(1, {4, -1, 2});
    f.sqrt();
    expectElements<float>(f, 1, {2, 0, float(std::sqrt(2.0))});
    // Complex elements take the square root of their modulus: |3 + 4i| = 5 gives sqrt 5, and |-4|
    // = 4 gives 2, with a zero imaginary part.
    Vector<Cmplx<float>> z = vec<Cmplx<float>>(1, {cf(3, 4), cf(-4, 0)});
    VecBase& base = z;
    base.sqrt();
    EXPECT_FLOAT_EQ(z[1].re, float(std::sqrt(5.0)));
    EXPECT_EQ(z[1].im, 0.0f);
    EXPECT_FLOAT_EQ(z[2].re, 2.0f);
    // The single root computed for an RGB element is written to all three channels.
    Vector<RGB> p = vec<RGB>(1, {rgb(10, 16, 22), rgb(0, 0, 0)});
    p.sqrt();
    expectElements(p, 1, {rgb(4, 4, 4), rgb(0, 0, 0)});
}

TEST(VectorInPlace, FloorAndCeilReplaceByThreshold)
{
    // floor(t, v) replaces elements at or below t with v, so 1 and 2.5 become -1. ceil(t, v)
    // replaces elements at or above t, so 2.5 and 3 become 9.
    Vector<float> f = vec<float>(1, {1, 2.5f, 3});
    EXPECT_EQ(&f.floor(2.5, -1), &f);
    expectElements<float>(f, 1, {-1, -1, 3});
    Vector<float> g = vec<float>(1, {1, 2.5f, 3});
    g.ceil(2.5, 9);
    expectElements<float>(g, 1, {1, 9, 9});

    Vector<int> n = vec<int>(1, {1, 2, 3});   // threshold 2, value -1
    // For int, both arguments are converted first: the threshold 2.5 becomes 2 and the value -1.7
    // becomes -1, so 1 and 2 are replaced.
    n.floor(2.5, -1.7);
    expectElements(n, 1, {-1, -1, 3});
    Vector<int> m = vec<int>(1, {1, 2, 3});
    // The threshold becomes 2 and the value becomes 9, so 2 and 3 are replaced.
    m.ceil(2.5, 9.9);
    expectElements(m, 1, {1, 9, 9});
    Vector<unsigned char> u = vec<unsigned char>(1, {0, 100, 255});   // -1 becomes 255 in unsigned char
    // Every unsigned char is at most 255, so all three elements become 5.
    u.floor(-1, 5);
    expectElements<unsigned char>(u, 1, {5, 5, 5});

    Vector<Cmplx<float>> z = vec<Cmplx<float>>(1, {cf(1, 1), cf(3, 0), cf(3, 4)});
    VecBase& base = z;
    // The squared moduli 2, 9 and 25 are compared with 9, so the first two become (7, 0).
    base.floor(-3, 7);   // |z|^2 <= 9
    expectElements(z, 1, {cf(7, 0), cf(7, 0), cf(3, 4)});
    Vector<Cmplx<float>> w = vec<Cmplx<float>>(1, {cf(3, 4), cf(1, 1)});
    // |3 + 4i|^2 = 25 meets the threshold 5^2, so it becomes 0; (1, 1), with 2, stays.
    w.ceil(5, 0);
    expectElements(w, 1, {cf(0, 0), cf(1, 1)});

    Vector<RGB> p = vec<RGB>(1, {rgb(100, 100, 100), rgb(0, 0, 255), rgb(101, 100, 100)});
    // Channel sums of 300 and 255 are at or below 300, so those elements become 0; the sum 301
    // stays.
    p.floor(100, 0);     // channel sums against 300
    expectElements(p, 1, {rgb(0, 0, 0), rgb(0, 0, 0), rgb(101, 100, 100)});
    Vector<RGB> q = vec<RGB>(1, {rgb(255, 255, 255), rgb(255, 255, 254)});
    // 255 * 3 = 765 meets the clamped threshold and is replaced; 764 stays.
    q.ceil(300, 7);      // threshold clamped to 255: sums against 765
    expectElements(q, 1, {rgb(7, 7, 7), rgb(255, 255, 254)});
}

TEST(VectorInPlace, OnlySqrtFloorAndCeilRefuseAVectorInError)
{
    // With error state 2 set, sqrt, floor and ceil leave {4, -1} unchanged, while negate still
    // gives {-4, 1}.
    Vector<float> f = vec<float>(1, {4, -1});
    f.set_err(2);
    f.sqrt();
    f.floor(10, 0);
    f.ceil(-10, 0);
    f.negate();   // does not consult the error state
    f.set_err(0);
    expectElements<float>(f, 1, {-4, 1});
}

TEST(VectorInPlace, AssignConvertsTheDouble)
{
    // assign truncates 2.9 to 2 for int, wraps -200 to 56 in char, clamps 300 to 255 in each RGB
    // channel, and stores 1.5 as the real part with a zero imaginary part.
    Vector<int> n(1, 2);
    VecBase& base = n;
    base.assign(2.9);
    expectElements(n, 1, {2, 2});
    Vector<char> c(1, 1);
    c.assign(-200.0);
    expectElements<char>(c, 1, {56});
    Vector<RGB> p(1, 1);
    p.assign(300);
    expectElements(p, 1, {rgb(255, 255, 255)});
    Vector<Cmplx<float>> z(1, 1);
    z.assign(1.5);
    expectElements(z, 1, {cf(1.5f, 0)});
}

TEST(VectorDoubleInterface, ConversionsAndViewsByType)
{
    // vecSet_d truncates toward zero (2.9 gives 2, -2.9 gives -2) and wraps integers: 300 becomes
    // 44 in char, -1 becomes 255 in unsigned char, and 70000 - 65536 = 4464 in short.
    Vector<int> n(1, 2);
    n.vecSet_d(1, 2.9);
    n.vecSet_d(2, -2.9);
    expectElements(n, 1, {2, -2});
    Vector<char> c(1, 1);
    c.vecSet_d(1, 300.0);
    expectElements<char>(c, 1, {44});
    Vector<unsigned char> u(1, 2);
    u.vecSet_d(1, -1.0);
    u.vecSet_d(2, 200.0);
    expectElements<unsigned char>(u, 1, {255, 200});
    EXPECT_EQ(u.vecGet_d(2), 200.0);
    Vector<short> s(1, 1);
    s.vecSet_d(1, 70000.0);
    expectElements<short>(s, 1, {4464});
    // RGB clamps each channel to 0..255 instead of wrapping.
    Vector<RGB> p(1, 2);
    p.vecSet_d(1, -3.0);
    p.vecSet_d(2, 300.0);
    expectElements(p, 1, {rgb(0, 0, 0), rgb(255, 255, 255)});
    // The double goes into the real part, and vecGet_d returns the modulus, so -2.5 reads back as
    // 2.5.
    Vector<Cmplx<float>> z(1, 1);
    z.vecSet_d(1, -2.5);
    expectElements(z, 1, {cf(-2.5f, 0)});
    EXPECT_EQ(z.vecGet_d(1), 2.5);
    Vector<float> f(1, 1);
    // The value is stored as the float 0.1f, so reading it back gives the double of 0.1f, not 0.1.
    f.vecSet_d(1, 0.1);
    EXPECT_EQ(f[1], 0.1f);
    EXPECT_EQ(f.vecGet_d(1), double(0.1f));
}

// ---- fatal misuse ----------------------------------------------------------------------------

template <class T>
class VectorArithTypedDeathTest : public testing::Test {};
TYPED_TEST_SUITE(VectorArithTypedDeathTest, KelElementTypes, KelElementTypeNames);

// c (11..20) shares no index with a (1..10), so every two-vector operation aborts with its own
// message. dot uses a comma where the others use a colon.
TYPED_TEST(VectorArithTypedDeathTest, EmptyCommonRangeAborts)
{
    using T = TypeParam;
    Vector<T> a(1, 10), b(5, 20), c(11, 20);
    EXPECT_EXIT(c.add(a, b), testing::KilledBySignal(SIGABRT), "^Vector<> add: vectors do not intersect\n$");
    EXPECT_EXIT(c.sub(a, b), testing::KilledBySignal(SIGABRT), "^Vector<> sub: vectors do not intersect\n$");
    EXPECT_EXIT(c.mul(a, b), testing::KilledBySignal(SIGABRT), "^Vector<> mul: vectors do not intersect\n$");
    EXPECT_EXIT(c.div(a, b), testing::KilledBySignal(SIGABRT), "^Vector<> div: vectors do not intersect\n$");
    EXPECT_EXIT(a.dot(c), testing::KilledBySignal(SIGABRT), "^Vector<> dot, vectors do not intersect\n$");
}

TEST(VectorArithDeathTest, ScalarFormsAbortOnAnEmptyCommonRange)
{
    // The scalar forms check the range first, so dividing by zero still reports the intersection
    // message.
    Vector<float> a(1, 10), c(11, 20);
    EXPECT_EXIT(c.add(a, 1.0f), testing::KilledBySignal(SIGABRT), "^Vector<> add: vectors do not intersect\n$");
    EXPECT_EXIT(c.sub(a, 1.0f), testing::KilledBySignal(SIGABRT), "^Vector<> sub: vectors do not intersect\n$");
    EXPECT_EXIT(c.mul(a, 1.0f), testing::KilledBySignal(SIGABRT), "^Vector<> mul: vectors do not intersect\n$");
    EXPECT_EXIT(c.div(a, 1.0f), testing::KilledBySignal(SIGABRT), "^Vector<> div: vectors do not intersect\n$");
    EXPECT_EXIT(c.div(a, 0.0f), testing::KilledBySignal(SIGABRT), "^Vector<> div: vectors do not intersect\n$");
}

TEST(VectorArithDeathTest, OperatorsReturningVectorsAbortOnAnEmptyCommonRange)
{
    // + and - abort with the add and sub messages when their operands do not overlap.
    Vector<int> left(1, 5), b(11, 20);
    EXPECT_EXIT(left + b, testing::KilledBySignal(SIGABRT), "^Vector<> add: vectors do not intersect\n$");
    EXPECT_EXIT(left - b, testing::KilledBySignal(SIGABRT), "^Vector<> sub: vectors do not intersect\n$");
}

TEST(VectorArithDeathTest, AccumulateNeedsCongruentVectors)
{
    // Static: exit() runs their destructors, so a leak checker sees no lost blocks.
    static Vector<float> v(1, 3), shifted(2, 4), longer(1, 4);
    // accumulate needs equal bounds: a shifted range or a longer one exits with code 255 instead
    // of aborting. Weights 0 and 1 do not skip this check.
    EXPECT_EXIT(v.accumulate(shifted, 2.0f), testing::ExitedWithCode(255), "^accumulate vectors are not congruent\n$");
    EXPECT_EXIT(v.accumulate(shifted, 0.0f), testing::ExitedWithCode(255), "^accumulate vectors are not congruent\n$");
    EXPECT_EXIT(v.accumulate(longer, 1.0f), testing::ExitedWithCode(255), "^accumulate vectors are not congruent\n$");
}

TEST(VectorArithDeathTest, LogarithmBaseMustExceedOne)
{
    // A base of 1 or below aborts.
    Vector<float> v(1, 3);
    EXPECT_EXIT(v.vecLog(1.0), testing::KilledBySignal(SIGABRT), "^Array: log; cant take base less than 1\n$");
    EXPECT_EXIT(v.vecLog(0.5), testing::KilledBySignal(SIGABRT), "^Array: log; cant take base less than 1\n$");
}
