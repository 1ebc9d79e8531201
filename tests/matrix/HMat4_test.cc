// HMat4_test.cc -- homogeneous transforms: rotation, scaling, translation and their order,
// the scale, the translate-and-scale test.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>

#include "matrix_support.h"

using F4 = HVec4<float>;

namespace {

const double kPi = 3.14159265358979323846;

// Rodrigues' formula in double: p rotated by angle about the unit axis k, right-hand rule.
std::vector<double> rotated(std::vector<double> p, std::vector<double> k, double angle)
{
    // Dividing by the length lets the cases pass unnormalised axes: {0, 0, 2} becomes {0, 0, 1},
    // and {1, 2, 3} is scaled by 1 / sqrt(14).
    double len = std::sqrt(k[0] * k[0] + k[1] * k[1] + k[2] * k[2]);
    for (double& v : k) v /= len;
    double c = std::cos(angle), s = std::sin(angle);
    double kp = k[0] * p[0] + k[1] * p[1] + k[2] * p[2];
    double cross[3] = {k[1] * p[2] - k[2] * p[1], k[2] * p[0] - k[0] * p[2], k[0] * p[1] - k[1] * p[0]};
    std::vector<double> r(3);
    // The formula is p cos + (k x p) sin + k (k . p)(1 - cos). For p = (1, 0, 0), k = z and a
    // quarter turn, c = 0 and s = 1, so the cross product (0, 1, 0) is the whole result.
    for (size_t i = 0; i < 3; i++) r[i] = p[i] * c + cross[i] * s + k[i] * kp * (1 - c);
    return r;
}

// setToRotation prints a trace line; the tests that are not about it keep it out of the log.
void rotation(HMat4<float>& M, const F4& axis, float angle)
{
    // The Output that captured returns is dropped here; only QuarterTurnAboutZ checks the trace
    // text.
    captured([&] { M.setToRotation(axis, angle); });
}

}  // namespace

TEST(HMat, StartsAsZeroWithUnitScale)
{
    // A plain HMat is all zero except (4, 4), while HMat4 starts as the identity with state 0. A
    // scalar assignment fills the whole diagonal, (4, 4) included. The set calls after the copy
    // and the assignment show that each matrix has its own storage.
    HMat<float, 4> h;
    Dense want(4, std::vector<double>(4, 0.0));
    want[3][3] = 1;
    EXPECT_DENSE_NEAR(dense(h), want, 0);
    HMat4<float> m;
    EXPECT_DENSE_NEAR(dense(m), identity(4), 0);
    EXPECT_EQ(m.state(), 0);
    m = 2.0f;
    EXPECT_DENSE_NEAR(dense(m), (Dense{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 2}}), 0);
    HMat4<float> n;
    n = m;
    m.set(1, 2, 3.0f);
    EXPECT_EQ(n.get(1, 2), 0.0f);
    HMat4<float> copy(m);
    m.set(1, 2, 0.0f);
    EXPECT_EQ(copy.get(1, 2), 3.0f);
}

TEST(HMat4, RotationAboutEachAxisFollowsTheRightHandRule)
{
    const struct {
        const char* what;
        std::vector<double> axis;
        double angle;
    } cases[] = {
        {"x by 30 degrees", {1, 0, 0}, kPi / 6},   {"y by 30 degrees", {0, 1, 0}, kPi / 6},
        {"z by 30 degrees", {0, 0, 1}, kPi / 6},   {"z by -100 degrees", {0, 0, 2}, -kPi * 5 / 9},
        {"(1, 2, 3) by 1 radian", {1, 2, 3}, 1.0}, {"(-1, 0.5, 2) by 2.5 radians", {-1, 0.5, 2}, 2.5},
    };
    const std::vector<double> points[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1.5, -2, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HMat4<float> M;
        rotation(M, F4(float(c.axis[0]), float(c.axis[1]), float(c.axis[2]), 1), float(c.angle));
        for (const auto& p : points) {
            F4 q{float(p[0]), float(p[1]), float(p[2]), 1};
            dot(q, q, M);
            // The reference uses the angle after rounding to float, just as setToRotation received
            // it, so the 2e-6 tolerance covers only the float arithmetic.
            std::vector<double> want = rotated(p, c.axis, double(float(c.angle)));
            EXPECT_VEC(q, 2e-6, want[0], want[1], want[2], 1);
        }
        // The rotation is orthogonal: M M^T = I.
        EXPECT_DENSE_NEAR(mul(dense(M), transpose(dense(M))), identity(4), 1e-6);
    }
}

TEST(HMat4, QuarterTurnAboutZ)
{
    HMat4<float> M;
    Output o = captured([&] { M.setToRotation(F4(0, 0, 5, 1), float(kPi / 2)); });
    // Under the row-vector convention, row 1 is the image of the x axis, so (1, 0, 0) goes to (0,
    // 1, 0), a positive turn about z.
    EXPECT_DENSE_NEAR(dense(M), (Dense{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}), 1e-7);
    F4 p(1, 0, 0, 1);
    dot(p, p, M);
    EXPECT_VEC(p, 1e-7, 0, 1, 0, 1);
    // The trace shows the unit axis, the cosine (about 0) and the sine.
    std::ostringstream c;
    // cos(float(pi / 2)) is not exactly 0, so the expected text prints the matrix's own element
    // with the default stream format instead of a literal.
    c << M.get(1, 1);
    EXPECT_EQ(o.out, "n1 0 n2 0 n3 1 c " + c.str() + " s 1\n");
    EXPECT_EQ(o.err, "");

    // The axis' scale is not divided out: (0, 0, 5, -1) is the same axis.
    HMat4<float> N;
    rotation(N, F4(0, 0, 5, -1), float(kPi / 2));
    // A tolerance of 0 means a negative w on the axis yields a bit-identical matrix.
    EXPECT_DENSE_NEAR(dense(N), dense(M), 0);
}

TEST(HMat4, ScaleTranslateAndTheirOrder)
{
    HMat4<float> S, T, R;
    S.setToScale(2, 3, 4, 1);
    EXPECT_DENSE_NEAR(dense(S), (Dense{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}}), 0);
    T.setToTranslate(1, 2, 3);
    EXPECT_DENSE_NEAR(dense(T), (Dense{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}), 0);

    F4 o;
    dot(o, o, T);
    // A default F4 is the origin with w = 1, so it lands on the translation itself.
    EXPECT_VEC(o, 0, 1, 2, 3, 1);

    // Row vectors: p . (S . T) scales first, then translates.
    HMat4<float> ST;
    dot(ST, S, T);
    F4 p(1, 1, 1, 1);
    dot(p, p, ST);
    // (1, 1, 1) scaled is (2, 3, 4), then moved by (1, 2, 3) to (3, 5, 7). Taking T first gives
    // (2, 3, 4), which is scaled to (4, 9, 16).
    EXPECT_VEC(p, 0, 3, 5, 7, 1);
    HMat4<float> TS;
    dot(TS, T, S);
    F4 q(1, 1, 1, 1);
    dot(q, q, TS);
    EXPECT_VEC(q, 0, 4, 9, 16, 1);

    // Rotate a quarter turn about z, then translate.
    rotation(R, F4(0, 0, 1, 1), float(kPi / 2));
    HMat4<float> RT(R);
    // *= multiplies on the right, so RT = R . T: (1, 0, 0) turns to (0, 1, 0), then moves to (1,
    // 3, 3).
    RT *= T;
    F4 r(1, 0, 0, 1);
    dot(r, r, RT);
    EXPECT_VEC(r, 1e-7, 1, 3, 3, 1);

    // A scale of the homogeneous element divides the coordinates.
    S.setToScale(2, 2, 2, 4);
    // (1, 2, 3, 1) times diag(2, 2, 2, 4) is (2, 4, 6, 4), and dividing by w = 4 gives (0.5, 1,
    // 1.5).
    F4 s(1, 2, 3, 1);
    s *= S;
    EXPECT_VEC(s, 0, 0.5, 1, 1.5, 1);
}

TEST(HMat, PropagateScaleMakesTheScaleOne)
{
    const Dense base = {{1, 2, 3, 4}, {-2, 6, 0.5, 8}, {1, 1, 1, 1}, {4, 0, 2, 2}};
    HMat<float, 4> M;
    fill(M, base);
    // base has 2 at (4, 4), so every element, the scale included, is halved; these halves are
    // exact in float, hence the tolerance of 0.
    M.propagateScale();
    Dense half(base);
    for (auto& row : half)
        for (double& v : row) v /= 2;
    EXPECT_DENSE_NEAR(dense(M), half, 0);
    // A scale of 0 or 1 leaves the matrix exactly as filled.
    for (double scale : {0.0, 1.0}) {
        Dense d(base);
        d[3][3] = scale;
        fill(M, d);
        M.propagateScale();
        EXPECT_DENSE_NEAR(dense(M), d, 0);
    }
}

TEST(HMat, OnlyTranslateAndScale)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        Dense m;
        int want;
    } cases[] = {
        {"identity", identity(4), 1},
        {"translation", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {7, -8, 9, 1}}, 1},
        {"scale", {{2, 0, 0, 0}, {0, -3, 0, 0}, {0, 0, 0.5, 0}, {0, 0, 0, 4}}, 1},
        {"x-y exchange", {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 1},
        {"(1, 3) = 0.5", {{1, 0, 0.5, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 0},
        {"(1, 3) within tol", {{1, 0, 0.005, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 1},
        {"(3, 4) projective", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0.5}, {0, 0, 0, 1}}, 0},
        {"(2, 1) beside (1, 1) = 1", {{1, 0, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 0},
        {"(1, 2) beside (2, 2) = 1", {{1, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 0},
        {"NaN off the diagonal", {{1, nan, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 0},
        {"NaN on the diagonal", {{1, 0, 0, 0}, {0, nan, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 0},
        {"NaN in the translation", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, nan, 0, 1}}, 0},
    };
    // With tolerance 0.01, the 0.005 element passes and 0.5 does not. The x-y exchange counts as
    // translate-and-scale, but a 1 beside a diagonal 1 does not, and a NaN fails wherever it
    // stands.
    for (const auto& c : cases) {
        HMat<float, 4> M;
        fill(M, c.m);
        EXPECT_EQ(M.isOnlyTranslateAndScale(0.01f), c.want) << c.what;
    }
    HMat4<float> R;
    rotation(R, F4(1, 1, 0, 1), 0.3f);
    // A turn of 0.3 radians about (1, 1, 0) has off-diagonal elements near 0.2, far above 0.01.
    EXPECT_EQ(R.isOnlyTranslateAndScale(0.01f), 0);
}
