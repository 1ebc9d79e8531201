// NMatT_test.cc -- NMat: storage and access, products, the pseudo-inverse, the text form.
#include <cmath>
#include <gtest/gtest.h>
#include <sstream>

#include "matrix_support.h"

using M3 = NMat<double, 3>;
using M4 = NMat<float, 4>;

TEST(NMat, ConstructionAccessAndDeepCopies)
{
    // A default M3 is all zero, and the value constructor sets only the diagonal.
    M3 z, two(2.0);
    EXPECT_DENSE_NEAR(dense(z), Dense(3, std::vector<double>(3, 0.0)), 0);
    EXPECT_DENSE_NEAR(dense(two), (Dense{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}), 0);

    // Indices outside 1..3, in either position, read as 0, and writes there are dropped without a
    // message, so the matrix checked below is unchanged.
    Output o = captured([&] {
        EXPECT_EQ(two.get(0, 1), 0.0);
        EXPECT_EQ(two.get(4, 4), 0.0);
        EXPECT_EQ(two.get(1, -1), 0.0);
        two.set(4, 1, 9.0);
        two.set(1, 0, 9.0);
        two.set(0, 0, 9.0);
    });
    EXPECT_EQ(o.out + o.err, "");
    EXPECT_DENSE_NEAR(dense(two), (Dense{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}), 0);

    two.set(1, 3, 5.0);
    EXPECT_EQ(two.qget(1, 3), 5.0);
    // dataAddress gives row pointers indexed from 1, so [1][3] is element (1, 3) and [3][3] is the
    // untouched diagonal 2.
    EXPECT_EQ(two.dataAddress()[1][3], 5.0);   // rows from 1, columns from 1
    EXPECT_EQ(two.dataAddress()[3][3], 2.0);

    // Copy construction and assignment each take their own storage, so later writes to either side
    // do not show in the other.
    M3 copy(two);
    copy.set(1, 3, -1.0);
    EXPECT_EQ(two.get(1, 3), 5.0);
    M3 other;
    other = two;
    two.set(2, 2, 7.0);
    EXPECT_EQ(other.get(2, 2), 2.0);
    other = 3.0;   // three times the identity
    EXPECT_DENSE_NEAR(dense(other), (Dense{{3, 0, 0}, {0, 3, 0}, {0, 0, 3}}), 0);
    assign(other, two);
    EXPECT_DENSE_NEAR(dense(other), dense(two), 0);
    // assign with a scalar matches =, giving -I; *= -2 then scales every element, giving 2 I.
    assign(other, -1.0);
    EXPECT_DENSE_NEAR(dense(other), (Dense{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}), 0);
    other *= -2.0;
    EXPECT_DENSE_NEAR(dense(other), (Dense{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}), 0);

    M4 f(1.5f);
    f.alloc_mem();   // fresh zero storage
    EXPECT_DENSE_NEAR(dense(f), Dense(4, std::vector<double>(4, 0.0)), 0);
}

TEST(NMat, ProductsMayWriteIntoAnOperand)
{
    const Dense A = {{1, 2, -1}, {0.5, 3, 2}, {-2, 1, 4}};
    const Dense B = {{2, 0, 1}, {-1, 1.5, 0}, {3, -2, 0.25}};
    M3 a, b, r;
    fill(a, A);
    fill(b, B);
    // dot returns its result and may alias the first operand, the second or both. The values are
    // small and exact in double, so a tolerance of 0 holds against the double reference.
    EXPECT_EQ(&dot(r, a, b), &r);
    EXPECT_DENSE_NEAR(dense(r), mul(A, B), 0);
    dot(a, a, b);
    EXPECT_DENSE_NEAR(dense(a), mul(A, B), 0);
    fill(a, A);
    dot(b, a, b);
    EXPECT_DENSE_NEAR(dense(b), mul(A, B), 0);
    fill(b, B);
    dot(a, a, a);
    EXPECT_DENSE_NEAR(dense(a), mul(A, A), 0);
    fill(a, A);
    // a *= b multiplies on the right: a = a . b.
    a *= b;
    EXPECT_DENSE_NEAR(dense(a), mul(A, B), 0);

    M4 f, g;
    const Dense F = {{1, 0, 2, 0}, {0, 1, 0, 3}, {4, 0, 1, 0}, {0, 5, 0, 1}};
    fill(f, F);
    fill(g, F);
    f *= g;
    EXPECT_DENSE_NEAR(dense(f), mul(F, F), 0);
}

namespace {

double maxAbs(const Dense& a)
{
    // The result is 0 for an empty matrix; otherwise it is the largest absolute element.
    double m = 0.0;
    for (const auto& row : a)
        for (double v : row) m = std::max(m, std::fabs(v));
    return m;
}

Dense minus(const Dense& a, const Dense& b)
{
    Dense r(a);
    for (size_t i = 0; i < a.size(); i++)
        for (size_t j = 0; j < a[i].size(); j++) r[i][j] -= b[i][j];
    return r;
}

// The four Moore-Penrose conditions of X as pseudo-inverse of A, within tol.
void expectPseudoInverse(const Dense& A, const Dense& X, double tol)
{
    EXPECT_LE(maxAbs(minus(mul(mul(A, X), A), A)), tol) << "A X A = A";
    EXPECT_LE(maxAbs(minus(mul(mul(X, A), X), X)), tol) << "X A X = X";
    Dense AX = mul(A, X), XA = mul(X, A);
    EXPECT_LE(maxAbs(minus(AX, transpose(AX))), tol) << "A X symmetric";
    EXPECT_LE(maxAbs(minus(XA, transpose(XA))), tol) << "X A symmetric";
}

}  // namespace

TEST(NMatInvert, DiagonalMatricesAndTheCutOff)
{
    const struct {
        const char* what;
        Dense a, want;
    } cases[] = {
        {"diag(2, 4, 8)", {{2, 0, 0}, {0, 4, 0}, {0, 0, 8}}, {{0.5, 0, 0}, {0, 0.25, 0}, {0, 0, 0.125}}},
        {"diag(1, 0, 0)", {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"diag(1, 1e-6, 1): 1e-6 is below the cut-off", {{1, 0, 0}, {0, 1e-6, 0}, {0, 0, 1}},
         {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}},
        {"diag(1, 2e-5, 1): 2e-5 is kept", {{1, 0, 0}, {0, 2e-5, 0}, {0, 0, 1}},
         {{1, 0, 0}, {0, 5e4, 0}, {0, 0, 1}}},
        {"zero", Dense(3, std::vector<double>(3, 0.0)), Dense(3, std::vector<double>(3, 0.0))},
    };
    // For these diagonals with largest element 1, the cut-off lies between 1e-6, which inverts to
    // 0, and 2e-5, which inverts to 5e4. The zero matrix inverts to zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // r starts as 9 I, so any element that invert leaves unwritten would show as 9.
        M3 a, r(9.0);
        fill(a, c.a);
        EXPECT_EQ(&invert(r, a), &r);
        for (int i = 1; i <= 3; i++)
            for (int j = 1; j <= 3; j++) {
                double want = c.want[size_t(i) - 1][size_t(j) - 1];
                // The tolerance is relative; for the 5e4 element it is about 5e-8.
                EXPECT_NEAR(r.get(i, j), want, 1e-12 * (1 + std::fabs(want))) << i << ", " << j;
            }
        EXPECT_DENSE_NEAR(dense(a), c.a, 0);   // a is not changed
    }
    M4 f;
    fill(f, {{2, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 8, 0}, {0, 0, 0, 1e-6}});
    // In float, too, 1e-6 is dropped next to 2, 4 and 8.
    invert(f, f);   // the result may be the operand
    EXPECT_DENSE_NEAR(dense(f), (Dense{{0.5, 0, 0, 0}, {0, 0.25, 0, 0}, {0, 0, 0.125, 0}, {0, 0, 0, 0}}), 1e-7);
}

TEST(NMatInvert, FullRankGivesTheInverse)
{
    const Dense A = {{4, -2, 1}, {3, 6, -4}, {2, 1, 8}};
    M3 a, x;
    fill(a, A);
    invert(x, a);
    // Both products give I, so x is a two-sided inverse.
    EXPECT_DENSE_NEAR(mul(A, dense(x)), identity(3), 1e-13);
    EXPECT_DENSE_NEAR(mul(dense(x), A), identity(3), 1e-13);

    const Dense F = {{2, 1, 0, 0.5}, {-1, 3, 1, 0}, {0, 1, 4, -1}, {1, 0, -2, 3}};
    M4 f, fx;
    fill(f, F);
    invert(fx, f);
    EXPECT_DENSE_NEAR(mul(F, dense(fx)), identity(4), 1e-5);
    // The inverse times a point undoes the product.
    NVec<float, 4> p, q;
    for (int i = 1; i <= 4; i++) p[i] = float(i);
    // dot(q, p, f) is the row product p . f; multiplying by fx brings back (1, 2, 3, 4) within
    // float error.
    dot(q, p, f);
    dot(q, q, fx);
    EXPECT_VEC(q, 1e-5, 1, 2, 3, 4);
}

TEST(NMatInvert, RankDeficientGivesThePseudoInverse)
{
    const Dense cases[] = {
        {{1, 2, 3}, {2, 4, 6}, {1, 0, 1}},    // rank 2
        {{1, 2, 3}, {2, 4, 6}, {-1, -2, -3}}, // rank 1
        {{0, 0, 0}, {0, 5, 0}, {0, 0, 0}},
    };
    // With rank below full, no inverse exists, so the four Moore-Penrose conditions are checked
    // instead of A X = I.
    for (const Dense& A : cases) {
        M3 a, x;
        fill(a, A);
        invert(x, a);
        expectPseudoInverse(A, dense(x), 1e-12);
    }
    const Dense F = {{1, 2, 0, 1}, {2, 4, 0, 2}, {0, 1, 1, 0}, {1, 3, 1, 1}};   // rank 2
    M4 f, fx;
    fill(f, F);
    invert(fx, f);
    expectPseudoInverse(F, dense(fx), 1e-5);
}

TEST(NMat, TextFormHasOneRowPerLine)
{
    std::ostringstream s;
    M3 one(1.0);
    EXPECT_EQ(&(s << one), &s);
    // Rows are separated by a comma, a line end and a space, and elements by a bare comma; the
    // text ends with a line end.
    EXPECT_EQ(s.str(), "{ { 1,0,0 },\n { 0,1,0 },\n { 0,0,1 } }\n");
    M4 f;
    f.set(1, 2, 0.5f);
    f.set(4, 4, -3.0f);
    std::ostringstream t;
    t << f;
    EXPECT_EQ(t.str(), "{ { 0,0.5,0,0 },\n { 0,0,0,0 },\n { 0,0,0,0 },\n { 0,0,0,-3 } }\n");
}
