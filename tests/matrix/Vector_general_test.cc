// Vector_general_test.cc -- NVec, Vec2, HVec and their free templates, LeviCiveta.
#include <algorithm>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <numeric>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "matrix_support.h"

using V4 = NVec<float, 4>;
using P4 = HVec<float, 4>;

namespace {

// The four stored elements are written directly, so w stays as given and nothing is normalised;
// the HVec tests build points with w other than 1 this way.
P4 point(float x, float y, float z, float w)
{
    P4 p;
    p[1] = x;
    p[2] = y;
    p[3] = z;
    p[4] = w;
    return p;
}

}  // namespace

TEST(NVec, ConstructorsFillCopyAndZeroTheSpareSlot)
{
    // A default NVec is zero. The value constructor fills elements 1..N but leaves the spare slot
    // at index 0 as 0, and get(4) on a 3-vector also reads that slot.
    V4 zero, five(5.0f);
    EXPECT_VEC(zero, 0, 0, 0, 0, 0);
    EXPECT_VEC(five, 0, 5, 5, 5, 5);
    EXPECT_EQ(five.get(0), 0.0f);
    five[2] = 7.0f;
    V4 copy(five);
    five[2] = 1.0f;
    EXPECT_VEC(copy, 0, 5, 7, 5, 5);
    NVec<double, 2> d2(1.5);
    NVec<double, 3> d3(2.5);
    EXPECT_VEC(d2, 0, 1.5, 1.5);
    EXPECT_VEC(d3, 0, 2.5, 2.5, 2.5);
    EXPECT_EQ(d3.get(4), 0.0);
}

TEST(NVec, OutOfRangeAccessUsesTheSpareSlotSilently)
{
    V4 v;
    // Any index outside 1..4 through [] or get lands on the spare slot, so writing v[7] shows up
    // through indices 0 and -2. set out of range is dropped, and no message is printed either way.
    Output o = captured([&] {
        EXPECT_EQ(v.get(7), 0.0f);
        v[7] = 3.5f;   // designates the spare slot
        EXPECT_EQ(v.get(7), 3.5f);
        EXPECT_EQ(v.get(0), 3.5f);
        EXPECT_EQ(v.get(-2), 3.5f);
        EXPECT_EQ(v.getInt(5), 3);   // the spare slot, truncated
        v.set(9, 8.0f);
        v.set(0, 8.0f);
    });
    // Elements 1..4 stayed 0 throughout; only the spare slot took 3.5.
    EXPECT_VEC(v, 0, 0, 0, 0, 0);
    EXPECT_EQ(v.get(0), 3.5f);
    EXPECT_EQ(o.out + o.err, "");
    v.set(4, 2.0f);
    EXPECT_EQ(v.qget(4), 2.0f);
    EXPECT_EQ(v.dataAddress()[4], 2.0f);   // element i at offset i
}

TEST(NVec, GetIntSendsExactHalvesTowardZero)
{
    const struct {
        float v;
        int want;
    } cases[] = {{2.5f, 2}, {2.6f, 3}, {-2.5f, -2}, {-2.6f, -3}, {0.0f, 0}, {0.4f, 0}, {-0.4f, 0}, {7.0f, 7}};
    for (const auto& c : cases) {
        V4 v;
        v[1] = c.v;
        EXPECT_EQ(v.getInt(1), c.want) << c.v;
    }
    V4 fresh;
    EXPECT_EQ(fresh.getInt(0), 0);
    EXPECT_EQ(fresh.getInt(5), 0);
}

TEST(NVec, SetReadsNumbersAfterTheFirstCharacter)
{
    const struct {
        const char* text;
        std::vector<double> want;
    } cases[] = {
        {"{ 1 2 3 4 }", {1, 2, 3, 4}},
        {"{1}{2}{3}{4}", {1, 2, 3, 4}},
        {"{ 1.5 -2 }", {1.5, -2, 9, 9}},      // fewer numbers: the rest keep their values
        {"{ 1,2,3,4 }", {1, 9, 9, 9}},        // commas do not separate
        {"7 8 9 10 11", {8, 9, 10, 11}},      // the first character is skipped whatever it is
        {"{", {9, 9, 9, 9}},
        {"", {9, 9, 9, 9}},
    };
    // set skips the first character, then reads numbers while they parse. Braces between numbers
    // are passed over, but a comma stops the reading; elements not reached keep their old value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The fill of 9 makes the elements that set did not reach visible.
        V4 v(9.0f);
        std::vector<char> text(c.text, c.text + std::strlen(c.text) + 1);
        EXPECT_EQ(&v.set(text.data()), &v);
        for (int i = 1; i <= 4; i++) EXPECT_EQ(v.get(i), float(c.want[i - 1])) << i;
        EXPECT_STREQ(text.data(), c.text);   // the caller's text is not cut up
    }
}

TEST(NVec, ArithmeticMatchesElementwiseDouble)
{
    V4 a, b;
    // a = (1.5, 3, 4.5, 6) and b = (3, 2, 1, 0), so a + b = (4.5, 5, 5.5, 6).
    for (int i = 1; i <= 4; i++) {
        a[i] = 1.5f * i;
        b[i] = 4.0f - i;
    }
    V4 r;
    EXPECT_VEC(r.add(a, b), 0, 4.5, 5, 5.5, 6);
    EXPECT_VEC(r.sub(a, b), 0, -1.5, 1, 3.5, 6);
    EXPECT_VEC(r.add(a, 1.0f), 0, 2.5, 4, 5.5, 7);
    EXPECT_VEC(r.sub(a, 1.0f), 0, 0.5, 2, 3.5, 5);
    EXPECT_VEC(r.mul(a, 2.0f), 0, 3, 6, 9, 12);
    EXPECT_VEC(r.neg(a), 0, -1.5, -3, -4.5, -6);
    r = a;
    EXPECT_VEC(r += b, 0, 4.5, 5, 5.5, 6);
    EXPECT_VEC(r -= b, 0, 1.5, 3, 4.5, 6);
    EXPECT_VEC(r += 1.0f, 0, 2.5, 4, 5.5, 7);
    EXPECT_VEC(r -= 1.0f, 0, 1.5, 3, 4.5, 6);
    EXPECT_VEC(r *= 2.0f, 0, 3, 6, 9, 12);
    EXPECT_VEC(r = 2.0f, 0, 2, 2, 2, 2);
    r.add(r, r);   // an operand may be the result
    EXPECT_VEC(r, 0, 4, 4, 4, 4);

    // The scalar product through *= leaves the vector alone.
    const V4 ca(a);
    // *= on a const vector is the scalar product 4.5 + 6 + 4.5 + 0 = 15, and ca keeps its
    // elements.
    EXPECT_EQ(ca *= b, 1.5f * 3 + 3.0f * 2 + 4.5f * 1 + 6.0f * 0);
    EXPECT_VEC(ca, 0, 1.5, 3, 4.5, 6);
    EXPECT_EQ(dot(a, b), 15.0f);
    NVec<double, 3> d(2.0), e(0.5);
    // (2, 2, 2) . (0.5, 0.5, 0.5) = 3.
    EXPECT_EQ(dot(d, e), 3.0);
}

TEST(NVec, DivisionUsesAReciprocalAndIgnoresZero)
{
    // /= multiplies by 1/v formed in float, div by 1/s formed in double; 38.5 / 3 tells them apart.
    const float byFloat = 38.5f * (1.0f / 3.0f);
    const float byDouble = float(38.5 * (1.0 / 3.0));
    // The assertion stops the test if the two roundings coincided, since the checks below could
    // then not tell the operators apart.
    ASSERT_NE(byFloat, byDouble);
    V4 a(38.5f), r;
    EXPECT_EQ((V4(a) /= 3.0f).get(2), byFloat);
    EXPECT_EQ(r.div(a, 3.0f).get(2), byDouble);

    Output o = captured([&] {
        // Dividing by zero leaves z as it was, and div leaves q at its earlier 1, with no message.
        V4 z(a);
        z /= 0.0f;
        EXPECT_VEC(z, 0, 38.5, 38.5, 38.5, 38.5);
        V4 q(1.0f);
        q.div(a, 0.0f);
        EXPECT_VEC(q, 0, 1, 1, 1, 1);
    });
    EXPECT_EQ(o.out + o.err, "");
}

TEST(NVec, TextFormIsBracedCommaSeparated)
{
    V4 v;
    for (int i = 1; i <= 4; i++) v[i] = float(i);
    std::ostringstream s;
    EXPECT_EQ(&(s << v), &s);
    // There are no spaces after the commas, only one space inside each brace.
    EXPECT_EQ(s.str(), "{ 1,2,3,4 }");
    NVec<double, 3> d;
    d[1] = 0.5;
    d[2] = -1.25;
    d[3] = 1e-7;
    std::ostringstream t;
    t << d;
    EXPECT_EQ(t.str(), "{ 0.5,-1.25,1e-07 }");
}

TEST(Vec2, HoldsTwoValues)
{
    Vec2<double> v;
    EXPECT_VEC(v, 0, 0, 0);
    Vec2<double> w(1.5, -2.0);
    EXPECT_VEC(w, 0, 1.5, -2);
    w.set(1, 2);   // both values, not element 1
    EXPECT_VEC(w, 0, 1, 2);
    w = 4.0;
    EXPECT_VEC(w, 0, 4, 4);
    std::ostringstream s;
    s << w;
    EXPECT_EQ(s.str(), "{ 4,4 }");
}

TEST(HVec, ConstructionNormalisationAndState)
{
    P4 p, q(2.0f);   // the value is not a fill
    EXPECT_VEC(p, 0, 0, 0, 0, 1);
    EXPECT_VEC(q, 0, 0, 0, 0, 1);
    EXPECT_EQ(p.state(), 0);

    P4 r = point(2, 4, 6, 2);
    P4 copy(r);   // the copy keeps the point as stored
    EXPECT_VEC(copy, 0, 2, 4, 6, 2);
    // state is 1 while w is not 1. xycoord reads the stored x and y, 2 and 4, not 1 and 2, and
    // norm divides by w and resets the state to 0.
    EXPECT_EQ(r.state(), 1);
    float x, y;
    r.xycoord(x, y);   // as stored
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(y, 4.0f);
    r.norm();
    EXPECT_VEC(r, 0, 1, 2, 3, 1);
    EXPECT_EQ(r.state(), 0);

    P4 dir = point(1, 2, 3, 0);   // a direction is never divided
    dir.norm();
    // With w = 0, norm leaves both the coordinates and the state of 1.
    EXPECT_VEC(dir, 0, 1, 2, 3, 0);
    EXPECT_EQ(dir.state(), 1);

    // == compares the stored elements, so (2, 4, 6, 2) and (1, 2, 3, 1) differ although they stand
    // for the same point.
    EXPECT_TRUE(copy == point(2, 4, 6, 2));
    EXPECT_FALSE(copy == point(1, 2, 3, 1));   // the same point, stored differently
    EXPECT_TRUE(copy != point(1, 2, 3, 1));
    EXPECT_EQ(equivalence(copy, copy), 1);
}

TEST(HVec, OperationsNormaliseTheirOperands)
{
    P4 a = point(2, 4, 6, 2), b = point(1, 1, 1, 1), r;
    // add normalises both operands in place first, so a becomes (1, 2, 3, 1), and (1, 2, 3) + (1,
    // 1, 1) = (2, 3, 4).
    EXPECT_EQ(&add(r, a, b), &r);
    EXPECT_VEC(r, 0, 2, 3, 4, 1);
    EXPECT_VEC(a, 0, 1, 2, 3, 1);   // normalised in place

    a = point(1, 2, 3, 1);
    b = point(-2, 0, 4, -2);   // stands for (1, 0, -2)
    // (1, 2, 3) - (1, 0, -2) = (0, 2, 5), and b is normalised in place as well.
    sub(r, a, b);
    EXPECT_VEC(r, 0, 0, 2, 5, 1);
    EXPECT_VEC(b, 0, 1, 0, -2, 1);

    P4 c = point(3, 6, 9, 3);
    // c is reset before each call because every operation normalises it in place. (3, 6, 9, 3)
    // stands for (1, 2, 3), giving (2, 4, 6), (0.25, 0.5, 0.75) and (-1, -2, -3).
    mul(r, c, 2.0f);
    EXPECT_VEC(r, 0, 2, 4, 6, 1);
    c = point(3, 6, 9, 3);
    div(r, c, 4.0f);
    EXPECT_VEC(r, 0, 0.25, 0.5, 0.75, 1);
    c = point(3, 6, 9, 3);
    neg(r, c);
    EXPECT_VEC(r, 0, -1, -2, -3, 1);

    P4 dir = point(1, 2, 3, 0);
    mul(r, dir, 2.0f);   // a direction's coordinates are used as they are
    // The result has w = 1 even though the operand's w of 0 was not divided out.
    EXPECT_VEC(r, 0, 2, 4, 6, 1);

    // The member forms work on the point itself.
    P4 m = point(2, 4, 6, 2), n = point(1, 1, 1, 1);
    m += n;
    EXPECT_VEC(m, 0, 2, 3, 4, 1);
    m -= n;
    EXPECT_VEC(m, 0, 1, 2, 3, 1);
    m *= 3.0f;
    EXPECT_VEC(m, 0, 3, 6, 9, 1);
    m /= 3.0f;
    EXPECT_VEC(m, 0, 1, 2, 3, 1);
}

TEST(HVec, AssignmentTakesThePointNotItsStoredCoordinates)
{
    const P4 a = point(2, 4, 6, 2);   // the point (1, 2, 3)
    P4 r;
    // a is const and keeps its stored form, while r gets (1, 2, 3, 1).
    assign(r, a);
    EXPECT_VEC(r, 0, 1, 2, 3, 1);
    EXPECT_VEC(a, 0, 2, 4, 6, 2);
    P4 s;
    s = a;
    EXPECT_VEC(s, 0, 1, 2, 3, 1);
    P4 d;
    d = point(1, 2, 3, 0);   // a direction: coordinates as they are
    EXPECT_VEC(d, 0, 1, 2, 3, 1);
    // A scalar fills x, y and z and sets w to 1.
    assign(r, 2.5f);
    EXPECT_VEC(r, 0, 2.5, 2.5, 2.5, 1);
    r = -1.0f;
    EXPECT_VEC(r, 0, -1, -1, -1, 1);
}

TEST(HVec, NegationLeavesItsOperandAlone)
{
    const P4 p = point(2, 4, 6, 2);
    P4 q = -p;
    EXPECT_VEC(q, 0, -1, -2, -3, 1);
    EXPECT_VEC(p, 0, 2, 4, 6, 2);
}

TEST(HVec, DotDividesByBothScales)
{
    P4 a = point(1, 2, 3, 1), b = point(4, 5, 6, 2);
    // (1 . 4 + 2 . 5 + 3 . 6) / (1 . 2) = 32 / 2 = 16.
    EXPECT_EQ(dot(a, b), 16.0f);
    EXPECT_EQ(a * b, 16.0f);
    EXPECT_VEC(b, 0, 4, 5, 6, 2);   // dot does not normalise
}

TEST(HVec, DirectionVectorHasUnitLength)
{
    P4 r;
    // (3, 0, 4) has length 5, which gives (0.6, 0, 0.8); the zero vector comes back as zero.
    direction_vector(r, point(3, 0, 4, 1));
    EXPECT_VEC(r, 1e-7, 0.6, 0, 0.8, 1);
    direction_vector(r, point(0, 0, 0, 1));
    EXPECT_VEC(r, 0, 0, 0, 0, 1);
    const P4 scaled = point(6, 0, 8, 2);   // the stored coordinates, not over w
    direction_vector(r, scaled);
    EXPECT_VEC(r, 1e-7, 0.6, 0, 0.8, 1);
    EXPECT_VEC(scaled, 0, 6, 0, 8, 2);
    direction_vector(r, point(-3, 0, -4, -1));   // a negative scale does not turn it round
    EXPECT_VEC(r, 1e-7, -0.6, 0, -0.8, 1);
}

TEST(HVecDeathTest, DivisionByZeroAndZeroScalesAbort)
{
    P4 a = point(1, 2, 3, 1), r;
    // Each abort prints its own message on stderr, and a dot with w = 0 aborts as well.
    EXPECT_EXIT(div(r, a, 0.0f), testing::KilledBySignal(SIGABRT), "^HVecT: div; division by zero\n$");
    EXPECT_EXIT(a /= 0.0f, testing::KilledBySignal(SIGABRT), "^HVecT: div; division by zero\n$");
    P4 dir = point(1, 0, 0, 0);
    EXPECT_EXIT(dot(a, dir), testing::KilledBySignal(SIGABRT), "^HVec:: dot, zero normalizer\n$");
}

namespace {

// Sign of a permutation of 0..n-1 from its cycles: each cycle of length L takes L - 1 swaps.
int cycleSign(const std::vector<int>& p)
{
    std::vector<bool> seen(p.size(), false);
    int sign = 1;
    for (size_t i = 0; i < p.size(); i++) {
        if (seen[i]) continue;
        size_t len = 0;
        // Follows the cycle through i, marking each element it visits.
        for (size_t j = i; !seen[j]; j = size_t(p[j])) {
            seen[j] = true;
            len++;
        }
        // A cycle of even length takes an odd number of swaps. For {1, 0, 2}, (0 1) has length 2
        // and (2) length 1, so the sign is -1.
        if (len % 2 == 0) sign = -sign;
    }
    return sign;
}

}  // namespace

TEST(LeviCiveta, SignOfEveryPermutationUpToSix)
{
    for (int n = 0; n <= 6; n++) {
        std::vector<int> p(static_cast<size_t>(n));
        std::iota(p.begin(), p.end(), 0);
        do {
            // The call gets a copy because it sorts its argument in place, as the is_sorted check
            // shows.
            std::vector<int> work(p);
            ASSERT_EQ(LeviCiveta(n, work.data()), cycleSign(p)) << "n " << n;
            EXPECT_TRUE(std::is_sorted(work.begin(), work.end()));
        } while (std::next_permutation(p.begin(), p.end()));
    }
    // A repeated value gives 0 (c, d). The distinct values -4, 10, 7 in e need one swap, giving
    // -1, and one element gives 1.
    int a[] = {2, 1, 3}, b[] = {3, 1, 2}, c[] = {1, 1, 2}, d[] = {5, 3, 9, 3}, e[] = {-4, 10, 7};
    EXPECT_EQ(LeviCiveta(3, a), -1);
    EXPECT_EQ(LeviCiveta(3, b), 1);
    EXPECT_EQ(LeviCiveta(3, c), 0);
    EXPECT_EQ(LeviCiveta(4, d), 0);
    EXPECT_EQ(LeviCiveta(3, e), -1);   // any distinct values, not only 0..n-1
    EXPECT_EQ(LeviCiveta(1, e), 1);
}

TEST(LeviCiveta, RefusesMoreThan1024Elements)
{
    std::vector<int> p(1025);
    std::iota(p.rbegin(), p.rend(), 0);   // descending
    // p holds 1024 down to 0, but the call refuses it, prints its message on stdout and returns 0.
    Output o = captured([&] { EXPECT_EQ(LeviCiveta(1025, p.data()), 0); });
    EXPECT_EQ(o.out, "LeviCiveta:: dimension greater than 1024 1025 Surely not?\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(p[0], 1024);   // untouched

    // 1024 is accepted: descending 0..1023 takes 1024 * 1023 / 2 swaps, an even number.
    o = captured([&] { EXPECT_EQ(LeviCiveta(1024, p.data() + 1), 1); });
    // p.data() + 1 starts at 1023, so the 1024 elements are the descending 1023..0 that the
    // refused call left as they were.
    EXPECT_EQ(o.out + o.err, "");
}
