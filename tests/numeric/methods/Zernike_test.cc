// Zernike_test.cc -- Noll numbering, coefficients, evaluation, array fills, text forms and the
// closed-form derivatives of the Zernike basis.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "arrays/ArrayT.h"
#include "methods/Zernike.h"
#include "vectors/VectorT.h"

namespace {

// (n, m) of terms 1..26 in Noll order.
const int kNoll[27][2] = {{0, 0}, {0, 0}, {1, 1}, {1, 1}, {2, 0}, {2, 2}, {2, 2}, {3, 1}, {3, 1}, {3, 3},
                          {3, 3}, {4, 0}, {4, 2}, {4, 2}, {4, 4}, {4, 4}, {5, 1}, {5, 1}, {5, 3}, {5, 3},
                          {5, 5}, {5, 5}, {6, 0}, {6, 2}, {6, 2}, {6, 4}, {6, 4}};

TEST(Zernike, NollNumberingAndCount)
{
    Zernike z(25);
    // Term 25 has m = 4, so the constructor rounds the count up to close the pair 25, 26.
    EXPECT_EQ(z.count, 26);   // term 25 opens the pair 25, 26
    EXPECT_EQ(z.error, 0);
    for (int j = 1; j <= 26; j++) {
        // Both order tables are indexed from 1 by Noll number, like kNoll, whose row 0 is never
        // read.
        EXPECT_EQ(z.radial_order[j], kNoll[j][0]) << "term " << j;
        EXPECT_EQ(z.azimuthal_order[j], kNoll[j][1]) << "term " << j;
    }
    // 24 closes the pair 23, 24 and term 1 has m = 0, so neither count is rounded up; 2 opens the
    // pair 2, 3 and becomes 3.
    EXPECT_EQ(Zernike(24).count, 24);
    EXPECT_EQ(Zernike(1).count, 1);
    EXPECT_EQ(Zernike(2).count, 3);
    EXPECT_EQ(Zernike(0).count, 0);
}

TEST(Zernike, NormsAndCoefficients)
{
    Zernike z(25);
    // The norms are sqrt(n + 1) for m = 0 and sqrt(2(n + 1)) otherwise: term 2 (n = 1, m = 1)
    // gives sqrt 4 = 2, and term 5 (n = 2, m = 2) gives sqrt 6.
    EXPECT_DOUBLE_EQ(z.norm[1], 1.0);
    EXPECT_DOUBLE_EQ(z.norm[2], 2.0);
    EXPECT_DOUBLE_EQ(z.norm[4], std::sqrt(3.0));
    EXPECT_DOUBLE_EQ(z.norm[5], std::sqrt(6.0));
    EXPECT_DOUBLE_EQ(z.norm[22], std::sqrt(7.0));
    EXPECT_EQ(z.coef.colLow(), 0);
    EXPECT_EQ(z.coef.colHigh(), 6);   // (T+1)^(10/17) truncated
    // Each row of coef holds one radial polynomial by power of r: term 11 is 6r^4 - 6r^2 + 1, term
    // 22 is 20r^6 - 30r^4 + 12r^2 - 1, and term 8 is 3r^3 - 2r.
    const double row11[7] = {1, 0, -6, 0, 6, 0, 0};
    const double row22[7] = {-1, 0, 12, 0, -30, 0, 20};
    const double row8[7] = {0, -2, 0, 3, 0, 0, 0};
    for (int k = 0; k <= 6; k++) {
        EXPECT_EQ(z.coef.get(11, k), row11[k]) << "k " << k;
        EXPECT_EQ(z.coef.get(22, k), row22[k]) << "k " << k;
        EXPECT_EQ(z.coef.get(8, k), row8[k]) << "k " << k;
        EXPECT_EQ(z.coef.get(7, k), row8[k]) << "pair shares its row, k " << k;
    }
    // The same rule gives 100^(10/17), about 15.02, truncated to 15, and 380^(10/17), about 32.9,
    // truncated to 32.
    EXPECT_EQ(Zernike(99).coef.colHigh(), 15);
    EXPECT_EQ(Zernike(379).coef.colHigh(), 32);
}

TEST(Zernike, EvaluationEdgeCases)
{
    Zernike z(25);
    // At r = 1 term 4 is sqrt 3 (2 - 1), whatever the angle.
    for (float t : {0.0f, 1.0f, -2.5f}) EXPECT_FLOAT_EQ(z.evalZern(4, 1.0f, t), std::sqrt(3.0f));
    // Term 2 is 2 r cos t, so 2 x 0.5 x 1 = 1; its partner, term 3, takes the sine and vanishes at
    // t = 0.
    EXPECT_FLOAT_EQ(z.evalZern(2, 0.5f, 0.0f), 1.0f);
    EXPECT_NEAR(z.evalZern(3, 0.5f, 0.0f), 0.0f, 1e-7);
    EXPECT_FLOAT_EQ(z.evalZern(4, 0.0f, 0.0f), -std::sqrt(3.0f));   // centre: the constant term
    // An m ≠ 0 term carries a power of r, so it is zero at the centre at any angle.
    EXPECT_EQ(z.evalZern(5, 0.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(z.evalZern(1, 0.7f, 2.0f), 1.0f);
    // Term 0, and term 27 one past the count of 26, each print the message and evaluate to 0.
    for (int j : {0, 27}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(z.evalZern(j, 0.5f, 0.0f), 0.0f);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Zernike::eval_zern; zernike out of range\n");
    }
}

// Normalised term j at (x, y) through evalZern: x along rows, y along columns.
double Z(const Zernike& z, int j, double x, double y)
{
    // Converts to polar coordinates, with the radius from hypot and the angle from atan2(y, x),
    // both narrowed to float as evalZern takes them.
    return z.evalZern(j, float(std::hypot(x, y)), float(std::atan2(y, x)));
}

// Derivatives of evalZern by Richardson-extrapolated central differences.
struct Fd {
    // gx and gy are the first partials, and xx, yy and xy the second partials that make up the
    // Hessian.
    double gx, gy, xx, yy, xy;
};
// h1 is the step for the first differences and h2 the step for the second ones; the larger h2
// damps float rounding, which the second differences divide by s squared.
Fd finiteDifferences(const Zernike& z, int j, double x, double y, double h1, double h2)
{
    auto d1x = [&](double s) { return (Z(z, j, x + s, y) - Z(z, j, x - s, y)) / (2 * s); };
    auto d1y = [&](double s) { return (Z(z, j, x, y + s) - Z(z, j, x, y - s)) / (2 * s); };
    auto d2x = [&](double s) { return (Z(z, j, x + s, y) - 2 * Z(z, j, x, y) + Z(z, j, x - s, y)) / (s * s); };
    auto d2y = [&](double s) { return (Z(z, j, x, y + s) - 2 * Z(z, j, x, y) + Z(z, j, x, y - s)) / (s * s); };
    auto dxy = [&](double s) {
        return (Z(z, j, x + s, y + s) - Z(z, j, x + s, y - s) - Z(z, j, x - s, y + s) + Z(z, j, x - s, y - s)) /
               (4 * s * s);
    };
    // Each central difference has error a h^2 + O(h^4), so (4 f(h) - f(2h)) / 3 cancels the h^2
    // part: an exact 1 with errors 0.04 at h and 0.16 at 2h gives (4.16 - 1.16) / 3 = 1.
    auto rich = [](auto f, double h) { return (4 * f(h) - f(2 * h)) / 3; };
    return {rich(d1x, h1), rich(d1y, h1), rich(d2x, h2), rich(d2y, h2), rich(dxy, h2)};
}

TEST(Zernike, ClosedFormsMatchFiniteDifferencesOfEvaluation)
{
    Zernike z(25);
    const double points[][2] = {{0.31, 0.22}, {-0.41, 0.27}, {0.12, -0.55}, {-0.5, -0.45}, {0.66, 0.05}};
    // Only terms 1..24 are checked, because grad and jacobian return 1 for term 25.
    for (int j = 1; j <= 24; j++) {
        for (auto& p : points) {
            SCOPED_TRACE(testing::Message() << "term " << j << " at (" << p[0] << ", " << p[1] << ")");
            float x = float(p[0]), y = float(p[1]);
            Fd fd = finiteDifferences(z, j, x, y, 0.01, 0.05);
            // The outputs are seeded with -1 so that a call which writes nothing shows up as a
            // mismatch.
            float gx = -1, gy = -1, lap = -1, det = -1;
            ASSERT_EQ(z.grad(j, x, y, &gx, &gy), 0);
            // jacobian returns the Laplacian and the Hessian determinant, which are compared with
            // xx + yy and xx yy - xy^2 from the differences.
            ASSERT_EQ(z.jacobian(j, x, y, &lap, &det), 0);
            EXPECT_NEAR(gx, fd.gx, 1e-3 + 1e-4 * std::fabs(fd.gx));
            EXPECT_NEAR(gy, fd.gy, 1e-3 + 1e-4 * std::fabs(fd.gy));
            double lapFd = fd.xx + fd.yy;
            EXPECT_NEAR(lap, lapFd, 0.02 + 1e-4 * std::fabs(lapFd));
            double detFd = fd.xx * fd.yy - fd.xy * fd.xy;
            // The determinant multiplies second derivatives, so its tolerance grows with their
            // sizes, plus an absolute floor.
            double detTol = 0.02 * (std::fabs(fd.xx) + std::fabs(fd.yy) + 2 * std::fabs(fd.xy)) + 0.02;
            EXPECT_NEAR(det, detFd, detTol);
        }
    }
}

TEST(Zernike, DerivativeEdgeCases)
{
    Zernike z(25);
    float gx, gy, lap, det;
    // Term 2 is 2x, so its gradient is (2, 0) at any point.
    EXPECT_EQ(z.grad(2, 0.3f, -0.7f, &gx, &gy), 0);
    EXPECT_FLOAT_EQ(gx, 2.0f);
    EXPECT_FLOAT_EQ(gy, 0.0f);
    // Term 4 is sqrt 3 (2x^2 + 2y^2 - 1), so d/dx at x = 0.5 is sqrt 3 x 4 x 0.5 = 2 sqrt 3.
    z.grad(4, 0.5f, 0.0f, &gx, &gy);
    EXPECT_FLOAT_EQ(gx, 2.0f * std::sqrt(3.0f));
    EXPECT_FLOAT_EQ(gy, 0.0f);
    // Terms without a closed form return 1 and still overwrite every output with 0, which the
    // seeded 5s prove.
    for (int j : {0, 25, -3}) {
        gx = gy = lap = det = 5;
        EXPECT_EQ(z.grad(j, 0.3f, 0.2f, &gx, &gy), 1);
        EXPECT_EQ(z.jacobian(j, 0.3f, 0.2f, &lap, &det), 1);
        EXPECT_EQ(gx, 0.0f);
        EXPECT_EQ(gy, 0.0f);
        EXPECT_EQ(lap, 0.0f);
        EXPECT_EQ(det, 0.0f);
    }
    // Terms 14 and 15 are sqrt 10 times the real and imaginary parts of (x + iy)^4, so they are
    // harmonic with Laplacian 0, and the Hessian determinant of x^4 - 6x^2y^2 + y^4 is -144 r^4,
    // times the squared norm 10.
    for (int j : {14, 15}) {
        const float x = 0.4f, y = -0.3f;
        z.jacobian(j, x, y, &lap, &det);
        double r2 = double(x) * x + double(y) * y;
        EXPECT_NEAR(det, -144 * r2 * r2 * 10, 1e-4);
        EXPECT_EQ(lap, 0.0f);
    }
    // Term 5 is sqrt 6 x 2xy, whose Hessian has only the mixed entry 2 sqrt 6, so its determinant
    // is -24.
    z.jacobian(5, 0.4f, 0.1f, &lap, &det);
    EXPECT_NEAR(det, -4 * 6, 1e-5);
    // Terms 1 to 3 are constant or linear, so both second-derivative outputs are 0.
    for (int j : {1, 2, 3}) {
        z.jacobian(j, 0.4f, 0.1f, &lap, &det);
        EXPECT_EQ(lap, 0.0f);
        EXPECT_EQ(det, 0.0f);
    }
}

// The image mapping takes both derivatives in one call; they must be the very same floats.
TEST(Zernike, GradJacobianGivesExactlyWhatGradAndJacobianGive)
{
    Zernike z(25);
    const float points[][2] = {{0.0f, 0.0f}, {0.3f, -0.7f}, {-0.61f, 0.52f}, {1.0f, 0.0f}, {0.05f, 0.999f}};
    // Terms -1 and 0, and 25 and 26, are included, so the combined status must also be the OR of
    // the two separate statuses on failure.
    for (int j = -1; j <= 26; ++j)
        for (const auto& p : points) {
            SCOPED_TRACE(testing::Message() << "term " << j << " at " << p[0] << ", " << p[1]);
            float gx, gy, lap, det, cgx = 5, cgy = 5, clap = 5, cdet = 5;
            const int rg = z.grad(j, p[0], p[1], &gx, &gy);
            const int rj = z.jacobian(j, p[0], p[1], &lap, &det);
            EXPECT_EQ(z.gradJacobian(j, p[0], p[1], &cgx, &cgy, &clap, &cdet), rg | rj);
            EXPECT_EQ(cgx, gx);
            EXPECT_EQ(cgy, gy);
            EXPECT_EQ(clap, lap);
            EXPECT_EQ(cdet, det);
        }
}

// The batched form feeds the image mapping; over a grid of points (an odd count, so that any
// vector loop leaves a tail) it must give the single-point floats bit for bit.
TEST(Zernike, BatchedGradJacobianGivesTheSinglePointFloats)
{
    Zernike z(25);
    std::vector<float> x, y;
    // The grid is 47 rows by 24 columns, and with the centre added below that makes 1129 points.
    for (int i = -23; i <= 23; ++i)
        for (int k = -23; k <= 23; k += 2) {
            x.push_back(i / 21.0f);
            y.push_back(k / 17.0f);
        }
    x.push_back(0.0f);
    y.push_back(0.0f);
    const int n = int(x.size());
    for (int j = -1; j <= 26; ++j) {
        SCOPED_TRACE(testing::Message() << "term " << j);
        std::vector<float> gx(n, 5.0f), gy(n, 5.0f), lap(n, 5.0f), det(n, 5.0f);
        float sx, sy, sl, sd;
        // The batch status must equal the single-point status, here taken at the origin.
        EXPECT_EQ(z.gradJacobian(j, n, x.data(), y.data(), gx.data(), gy.data(), lap.data(), det.data()),
                  z.gradJacobian(j, 0.0f, 0.0f, &sx, &sy, &sl, &sd));
        int differ = 0;
        for (int i = 0; i < n; ++i) {
            z.gradJacobian(j, x[i], y[i], &sx, &sy, &sl, &sd);
            const float single[4] = {sx, sy, sl, sd}, batch[4] = {gx[i], gy[i], lap[i], det[i]};
            // memcmp compares bit patterns, so a different sign of zero or a last-bit difference
            // counts as a mismatch.
            differ += std::memcmp(single, batch, sizeof single) != 0;
        }
        EXPECT_EQ(differ, 0) << "points whose batched derivatives differ";
    }
}

// The mapping adds each term straight into one or two images' sums; every sum must get the
// floats of gradJacobian combined with the mapping's products, bit for bit, at points inside, on
// and outside the unit disc, over a count that leaves a tail after any vector width, a term at a
// time or two consecutive ones in one pass.
TEST(Zernike, AccumulateGradJacobianAddsTheSinglePointProducts)
{
    Zernike z(25);
    std::vector<float> x, y;
    // The grid is 59 x 20 points, and with the five rim points that makes 1185, which leaves a
    // remainder of 1 after 16.
    for (int i = -29; i <= 29; ++i)
        for (int k = -29; k <= 29; k += 3) {
            x.push_back(i / 23.0f);
            y.push_back(k / 19.0f);
        }
    for (float t : {0.0f, 0.7f, 2.1f, 3.9f, 5.3f}) {   // on the rim
        x.push_back(std::cos(t));
        y.push_back(std::sin(t));
    }
    const int n = int(x.size());
    ASSERT_NE(n % 16, 0);
    // g holds one factor per image sum and c is the term's coefficient; all terms use the same
    // values.
    const float g[2] = {-3.7f, 41.25f}, c = 0.173f;
    for (int nsum : {1, 2})
        for (int j = 2; j <= 24; ++j) {
            SCOPED_TRACE(testing::Message() << "term " << j << ", " << nsum << " sums");
            // sum[k][a] is image k's x sum, y sum or Jacobian sum; varied nonzero start values
            // expose any overwrite in place of an add.
            std::vector<float> sum[2][3];
            for (int k = 0; k < 2; ++k)
                for (int a = 0; a < 3; ++a)
                    for (int i = 0; i < n; ++i) sum[k][a].push_back(0.01f * float((i * (a + 3) + k) % 17) - 0.08f);
            // These copies are the start values that each expected float is built from.
            const std::vector<float> before[2][3] = {{sum[0][0], sum[0][1], sum[0][2]},
                                                     {sum[1][0], sum[1][1], sum[1][2]}};
            float* sx[2] = {sum[0][0].data(), sum[1][0].data()};
            float* sy[2] = {sum[0][1].data(), sum[1][1].data()};
            float* sj[2] = {sum[0][2].data(), sum[1][2].data()};
            ASSERT_EQ(z.accumulateGradJacobian(j, c, n, x.data(), y.data(), nsum, g, sx, sy, sj), 0);
            int differ = 0;
            for (int k = 0; k < 2; ++k)
                for (int i = 0; i < n; ++i) {
                    float gx, gy, lap, det;
                    z.gradJacobian(j, x[i], y[i], &gx, &gy, &lap, &det);
                    float want[3] = {before[k][0][i], before[k][1][i], before[k][2][i]};
                    // Only the first nsum images take the term, so with nsum = 1 the second image
                    // must keep its start values.
                    if (k < nsum) {
                        // The expected floats repeat the mapping's products in exactly this order,
                        // rounding as float at each step: (g gx) c and (g gy) c for the x and y
                        // sums, and (c g) lap + (c^2 g^2) det for the Jacobian sum.
                        want[0] += (g[k] * gx) * c;
                        want[1] += (g[k] * gy) * c;
                        want[2] += (c * g[k]) * lap + (c * c * g[k] * g[k]) * det;
                    }
                    const float got[3] = {sum[k][0][i], sum[k][1][i], sum[k][2][i]};
                    differ += std::memcmp(want, got, sizeof want) != 0;
                }
            EXPECT_EQ(differ, 0) << "points whose sums differ";
        }
    // A pair of consecutive terms in one pass adds exactly what the two calls add, the first first.
    const float cs[2] = {0.173f, -2.9f};
    for (int nsum : {1, 2})
        for (int j = 1; j <= 23; ++j) {
            SCOPED_TRACE(testing::Message() << "terms " << j << " and " << j + 1 << ", " << nsum << " sums");
            std::vector<float> one[2][3], both[2][3];
            for (int k = 0; k < 2; ++k)
                for (int a = 0; a < 3; ++a) {
                    // Both routes start from the same values, which differ by image and by array.
                    one[k][a].assign(size_t(n), 0.25f * float(k + a) - 0.3f);
                    both[k][a] = one[k][a];
                }
            float* ox[2] = {one[0][0].data(), one[1][0].data()};
            float* oy[2] = {one[0][1].data(), one[1][1].data()};
            float* oj[2] = {one[0][2].data(), one[1][2].data()};
            float* bx[2] = {both[0][0].data(), both[1][0].data()};
            float* by[2] = {both[0][1].data(), both[1][1].data()};
            float* bj[2] = {both[0][2].data(), both[1][2].data()};
            // The reference adds term j with cs[0] and then term j + 1 with cs[1]; float addition
            // is not associative, so the pair call must keep that order to match bit for bit.
            ASSERT_EQ(z.accumulateGradJacobian(j, cs[0], n, x.data(), y.data(), nsum, g, ox, oy, oj), 0);
            ASSERT_EQ(z.accumulateGradJacobian(j + 1, cs[1], n, x.data(), y.data(), nsum, g, ox, oy, oj), 0);
            ASSERT_EQ(z.accumulateGradJacobianPair(j, cs, n, x.data(), y.data(), nsum, g, bx, by, bj), 0);
            for (int k = 0; k < 2; ++k)
                for (int a = 0; a < 3; ++a)
                    EXPECT_EQ(std::memcmp(one[k][a].data(), both[k][a].data(), sizeof(float) * size_t(n)), 0)
                        << "sum " << k << ", array " << a;
        }
    // No closed form, or no sum to add to: nothing changes.
    float s0 = 1.5f, *one[1] = {&s0};
    // Terms 0 and 25 have no closed form and are refused with 1.
    for (int j : {0, 25})
        EXPECT_EQ(z.accumulateGradJacobian(j, c, 1, x.data(), y.data(), 1, g, one, one, one), 1);
    // A sum count of 3 is refused, and so is a count of 0 for the pair call below.
    EXPECT_EQ(z.accumulateGradJacobian(4, c, 1, x.data(), y.data(), 3, g, one, one, one), 1);
    for (int j : {0, 24})   // 24's partner has no closed form
        EXPECT_EQ(z.accumulateGradJacobianPair(j, cs, 1, x.data(), y.data(), 1, g, one, one, one), 1);
    EXPECT_EQ(z.accumulateGradJacobianPair(4, cs, 1, x.data(), y.data(), 0, g, one, one, one), 1);
    // s0 would differ if any refused call had written to its one sum.
    EXPECT_EQ(s0, 1.5f);
}

// The fitter's design comes from evalZernTerms; it must give evalZern's floats bit for bit, for
// any number of terms (a pair cut at the last term, high orders), also where a pair's tables were
// changed apart, for terms beyond count and at the centre.  The points run over several chunks.
TEST(Zernike, EvalZernTermsGivesEvalZernsFloats)
{
    // last is the highest term written for each point and may pass the count; splitPair edits term
    // 6's table, and beyond says whether the out-of-range message is expected.
    struct Case { const char* what; int T, last; bool splitPair; bool beyond; };
    // Zernike(25) has count 26, so last = 27 reaches one term past it, and last = 25 stops inside
    // the pair 25, 26.
    const Case cases[] = {{"25 terms, pair 5-6 split, beyond count", 25, 27, true, true},
                          {"one term", 1, 1, false, false},
                          {"10 terms", 10, 10, false, false},
                          {"25 terms", 25, 25, false, false},
                          {"66 terms (n up to 10)", 66, 66, false, false},
                          {"fewer terms than the basis", 36, 21, false, false}};
    std::vector<float> r, t;
    // 31 radii by 15 angles, plus one negative radius, make 466 points.
    for (int i = 0; i <= 30; ++i)
        for (int k = -7; k <= 7; ++k) {
            r.push_back(i / 25.0f);
            t.push_back(k * 0.45f);
        }
    r.push_back(-0.5f);   // a negative radius takes the same formula
    t.push_back(1.0f);
    const int npts = int(r.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Zernike z(c.T);
        if (c.splitPair) z.coef.set(6, 2, 5.0);   // term 6 no longer shares term 5's radial polynomial
        // Each point gets a row of last + 1 floats, seeded with -1 and used from index 1.
        std::vector<float> store(size_t(npts) * (c.last + 1), -1.0f);
        std::vector<float*> rows(static_cast<size_t>(npts));
        for (int i = 0; i < npts; ++i) rows[size_t(i)] = store.data() + size_t(i) * (c.last + 1);
        testing::internal::CaptureStderr();
        z.evalZernTerms(c.last, npts, r.data(), t.data(), rows.data());
        int differ = 0;
        for (int i = 0; i < npts; ++i)
            for (int j = 1; j <= c.last; ++j) {
                // Each value must match evalZern's bit pattern, including the 0 that evalZern
                // returns past the count.
                const float want = z.evalZern(j, r[size_t(i)], t[size_t(i)]), got = rows[size_t(i)][j];
                differ += std::memcmp(&want, &got, sizeof want) != 0;
            }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(err.find("Zernike::eval_zern; zernike out of range") != std::string::npos, c.beyond);
    }
}

TEST(Zernike, SetSingleWritesDiscAndZerosTheRestOfItsSquare)
{
    Zernike z(25);
    for (int j : {4, 7, 12}) {
        SCOPED_TRACE(testing::Message() << "term " << j);
        // The 7 x 7 array reaches one element past the 5 x 5 square around the radius-2 disc, and
        // that border must stay at -5.
        Array<float> a(-3, 3, -3, 3);
        a = -5.0f;
        // The arguments are the array, the centre row and column, the radius, the term and the
        // weight.
        z.set_single(a, 0, 0, 2.0f, j, 1.5f);
        int inside = 0, zeros = 0;
        for (int r = -3; r <= 3; r++)
            for (int c = -3; c <= 3; c++) {
                float got = a.get(r, c);
                if (std::abs(r) == 3 || std::abs(c) == 3) {
                    EXPECT_EQ(got, -5.0f) << "outside the square " << r << "," << c;
                } else if (r * r + c * c <= 4) {
                    inside++;
                    // The offset divided by the radius gives the normalised radius, and the angle
                    // is atan2(column, row), so rows run along x.
                    float want = 1.5f * z.evalZern(j, std::sqrt(float(r * r + c * c)) / 2.0f,
                                                   float(std::atan2(double(c), double(r))));
                    EXPECT_NEAR(got, want, 2e-5) << r << "," << c;
                } else {
                    zeros++;
                    EXPECT_EQ(got, 0.0f) << r << "," << c;
                }
            }
        // The disc r^2 + c^2 <= 4 holds 13 grid points, and the other 12 of the square's 25 are
        // zeroed.
        EXPECT_EQ(inside, 13);
        EXPECT_EQ(zeros, 12);
    }
    // Only elements inside the array are written.
    Array<float> edge(0, 2, 0, 2);
    // With the centre at the array's corner, the parts of the square outside the array are
    // skipped.
    z.set_single(edge, 0, 0, 2.0f, 4, 1.0f);
    // The centre gets term 4's constant, -sqrt 3.
    EXPECT_FLOAT_EQ(edge.get(0, 0), -std::sqrt(3.0f));
    // (2, 2) lies in the square but at distance sqrt 8 > 2, so it is zeroed.
    EXPECT_EQ(edge.get(2, 2), 0.0f);

    Array<float> b(-1, 1, -1, 1);
    b = 3.0f;
    testing::internal::CaptureStderr();
    // Term 27 is past the count of 26, so it prints a message and leaves the array untouched.
    z.set_single(b, 0, 0, 1.0f, 27, 1.0f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Zernike::set_single; too many terms for zernike list\n");
    EXPECT_EQ(b.get(0, 0), 3.0f);
}

TEST(Zernike, AddSingleCoversAnnulusWithBothRadiiIncluded)
{
    Zernike z(25);
    Array<float> a(-3, 3, -3, 3);
    a = 1.0f;
    // After the centre come the inner and outer radii, both inclusive, then the term and the
    // weight.
    z.add_single(a, 0, 0, 2.0f, 2.0f, 4, 2.0f);   // only distance exactly 2
    int changed = 0;
    for (int r = -3; r <= 3; r++)
        for (int c = -3; c <= 3; c++) {
            if (a.get(r, c) == 1.0f) continue;
            changed++;
            EXPECT_EQ(r * r + c * c, 4) << r << "," << c;
            // At normalised radius 1 term 4 is sqrt 3, so each point becomes 1 + 2 x sqrt 3.
            EXPECT_FLOAT_EQ(a.get(r, c), 1.0f + 2.0f * std::sqrt(3.0f));
        }
    // Only (±2, 0) and (0, ±2) lie at distance exactly 2.
    EXPECT_EQ(changed, 4);
    Array<float> odd(-3, 3, -3, 3);
    z.add_single(odd, 1, -1, 0.0f, 2.0f, 8, 2.0f);   // cos term, centre (1, -1)
    // Rows -1..3 and columns -3..1 form the square of half-side 2 around the centre (1, -1), and
    // offsets are taken from that centre.
    for (int r = -1; r <= 3; r++)
        for (int c = -3; c <= 1; c++) {
            int dr = r - 1, dc = c + 1;
            if (dr * dr + dc * dc > 4) {
                EXPECT_EQ(odd.get(r, c), 0.0f) << r << "," << c;
                continue;
            }
            float want = 2.0f * z.evalZern(8, std::sqrt(float(dr * dr + dc * dc)) / 2.0f,
                                           float(std::atan2(double(dc), double(dr))));
            EXPECT_NEAR(odd.get(r, c), want, 1e-5) << r << "," << c;
        }
    Array<float> full(-3, 3, -3, 3);
    // An inner radius of 0 includes the centre, which gets -sqrt 3; (2, 0) at normalised radius 1
    // gets sqrt 3.
    z.add_single(full, 0, 0, 0.0f, 2.0f, 4, 1.0f);
    EXPECT_FLOAT_EQ(full.get(0, 0), -std::sqrt(3.0f));
    EXPECT_FLOAT_EQ(full.get(2, 0), std::sqrt(3.0f));
    EXPECT_EQ(full.get(2, 1), 0.0f);   // distance sqrt(5) > 2

    testing::internal::CaptureStderr();
    // Term 0 is refused with a message that ends with the term's number.
    z.add_single(full, 0, 0, 0.0f, 2.0f, 0, 1.0f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Zernike::add_single; too many terms for zernike list 0\n");
}

TEST(Zernike, AddSumsWeightedTermsLikeAddSingle)
{
    Zernike z(25);
    // j % 7 cycles the weights through -0.3 to 0.3 in steps of 0.1.
    Vector<float> wt(0, 30);
    for (int j = 0; j <= 30; j++) wt[j] = 0.1f * float(j % 7) - 0.3f;
    Array<float> sum(-12, 12, -11, 13), each(-12, 12, -11, 13);
    // add takes the weight vector and the first and last terms; it is compared with the add_single
    // sum within 1e-4, not bit for bit.
    z.add(sum, 0, 1, 3.0f, 10.5f, wt, 2, 26);
    for (int j = 2; j <= 26; j++) z.add_single(each, 0, 1, 3.0f, 10.5f, j, wt[j]);
    double worst = 0;
    for (int r = -12; r <= 12; r++)
        for (int c = -11; c <= 13; c++) worst = std::max(worst, double(std::fabs(sum.get(r, c) - each.get(r, c))));
    EXPECT_LT(worst, 1e-4);
    // (0, 1) is the centre itself, at distance 0, below the inner radius of 3.
    EXPECT_EQ(sum.get(0, 1), 0.0f);    // inside the inner radius
    EXPECT_NE(sum.get(0, 11), 0.0f);   // on the outer radius

    // These ranges are refused: a first term of 0 or -1, a last term past the count of 26, or a
    // last term past the weights' top index of 30.
    const int bad[][2] = {{0, 5}, {2, 27}, {-1, 5}, {2, 31}};
    for (auto& b : bad) {
        testing::internal::CaptureStderr();
        z.add(sum, 0, 0, 0.0f, 5.0f, wt, b[0], b[1]);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Zernike::add too many terms for wt vector or zernike list\n")
            << b[0] << ".." << b[1];
    }
}

TEST(Zernike, PrintListsTerms)
{
    Zernike z(5);
    std::ostringstream os;
    z.print(os);
    // Each line gives the term, (n, m), the norm at the stream's default six significant digits,
    // and the radial polynomial from its highest power down with the constant bare; a term with m
    // ≠ 0 adds its cos or sin factor.
    EXPECT_EQ(os.str(),
              "1\t(n=0,m=0) = 1*(1)\n"
              "2\t(n=1,m=1) = 2*(1r^1)*cos(1*t)\n"
              "3\t(n=1,m=1) = 2*(1r^1)*sin(1*t)\n"
              "4\t(n=2,m=0) = 1.73205*(2r^2-1)\n"
              "5\t(n=2,m=2) = 2.44949*(1r^2)*sin(2*t)\n"
              "6\t(n=2,m=2) = 2.44949*(1r^2)*cos(2*t)\n");
    Zernike big(22);
    std::ostringstream ob;
    big.print(ob);
    std::string text = ob.str();
    // The printed polynomials of terms 11 and 22 match the coefficient rows checked earlier.
    EXPECT_NE(text.find("\n11\t(n=4,m=0) = 2.23607*(6r^4-6r^2+1)\n"), std::string::npos);
    EXPECT_NE(text.find("\n22\t(n=6,m=0) = 2.64575*(20r^6-30r^4+12r^2-1)\n"), std::string::npos);
}

TEST(Zernike, PrintTexTabulatesPairsInOneRow)
{
    Zernike z(4);
    std::ostringstream os;
    // The range reaches past the count of 4, and only the existing terms are printed.
    z.printTex(os, 1, 99);
    // A pair shares one row labelled "j,j+1", the norm appears as the square root of its square,
    // and m ≠ 0 adds e^{(m it)}, with m left out when it is 1.
    EXPECT_EQ(os.str(),
              "\\begin{tabular}{|l|l|l|l|l|}\n"
              "\\hline Noll&n&m&Norm&Zernike\\\\\\hline\n"
              "1&0&0&$\\sqrt{1}$&$\\left(1\\right)$\\\\\\hline\n"
              "2,3&1&1&$\\sqrt{4}$&$\\left(1r^{1}\\right)\\times e^{(it)}$\\\\\\hline\n"
              "4&2&0&$\\sqrt{3}$&$\\left(2r^{2}-1\\right)$\\\\\\hline\n"
              "\\end{tabular}\n");
    Zernike big(25);
    std::ostringstream ob;
    big.printTex(ob, 7, 8);
    EXPECT_NE(ob.str().find("7,8&3&1&$\\sqrt{8}$&$\\left(3r^{3}-2r^{1}\\right)\\times e^{(it)}$"), std::string::npos);
    std::ostringstream oc;
    // Asking for term 14 alone still prints the row of its pair, 14,15.
    big.printTex(oc, 14, 14);
    EXPECT_NE(oc.str().find("14,15&4&4&$\\sqrt{10}$&$\\left(1r^{4}\\right)\\times e^{(4it)}$"), std::string::npos);
}

TEST(Zernike, ReallocGrowsToTheSameTables)
{
    // Zernike(5) has count 6, because term 5 opens the pair 5, 6.
    Zernike grown(5), fresh(25);
    grown.realloc_Zernike(3);   // not more than count: nothing
    EXPECT_EQ(grown.count, 6);
    EXPECT_EQ(grown.coef.rowHigh(), 6);
    // Growing to 25 terms must give tables equal, element by element, to a fresh Zernike(25).
    grown.realloc_Zernike(25);
    EXPECT_EQ(grown.count, 26);
    EXPECT_EQ(grown.error, 0);
    for (int j = 1; j <= 26; j++) {
        EXPECT_EQ(grown.radial_order[j], fresh.radial_order[j]);
        EXPECT_EQ(grown.azimuthal_order[j], fresh.azimuthal_order[j]);
        EXPECT_EQ(grown.norm[j], fresh.norm[j]);
        for (int k = 0; k <= 6; k++) EXPECT_EQ(grown.coef.get(j, k), fresh.coef.get(j, k)) << j << "," << k;
    }
}

// The lines of text that mention "noll<j>", in order.
std::vector<std::string> lines(const std::string& s)
{
    std::vector<std::string> out;
    std::istringstream is(s);
    // Every line is kept, including a last one without a trailing newline, and the caller filters
    // by prefix.
    for (std::string l; std::getline(is, l);) out.push_back(l);
    return out;
}

TEST(Zernike, LargeCoefficientsWarnFrom436AndFailFrom631)
{
    testing::internal::CaptureStderr();
    // With up to 435 terms no coefficient overflows, so nothing appears on stderr.
    Zernike quiet(435);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(quiet.error, 0);

    testing::internal::CaptureStderr();
    Zernike warned(436);
    std::vector<std::string> w = lines(testing::internal::GetCapturedStderr());
    ASSERT_FALSE(w.empty());
    // Term 436 is the first whose coefficient overflows; this is only a warning, so error stays 0
    // and the count closes the pair 436, 437.
    EXPECT_EQ(w.front(), "zernike: Coeficient overflows largest integer at noll436");
    EXPECT_EQ(warned.error, 0);
    EXPECT_EQ(warned.count, 437);

    testing::internal::CaptureStderr();
    // At 700 terms construction stops once a coefficient is too big for accuracy, and error and
    // count record where it stopped.
    Zernike failed(700);
    std::vector<std::string> f = lines(testing::internal::GetCapturedStderr());
    EXPECT_EQ(failed.error, 1);
    EXPECT_EQ(failed.count, 632);   // stops after the failing pair 631, 632
    int firstTooBig = -1;
    for (size_t i = 0; i < f.size(); i++) {
        const std::string& l = f[i];
        // Each line must be one of the two messages, and the term number after "noll" is parsed
        // from it.
        bool over = l.rfind("zernike: Coeficient overflows largest integer at noll", 0) == 0;
        bool big = l.rfind("zernike: Coeficient too big for reasonable accuracy at noll", 0) == 0;
        ASSERT_TRUE(over || big) << l;
        int j = std::stoi(l.substr(l.find("noll") + 4));
        EXPECT_GE(j, 436);
        EXPECT_LE(j, 631);   // nothing after the failing term
        // The first too-big message names term 631 and comes right after that term's overflow
        // warning.
        if (big && firstTooBig < 0) {
            firstTooBig = j;
            EXPECT_EQ(f[i - 1], "zernike: Coeficient overflows largest integer at noll631");
        }
    }
    EXPECT_EQ(firstTooBig, 631);
    // The terms stored before the failure remain usable.
    EXPECT_FLOAT_EQ(failed.evalZern(4, 1.0f, 0.0f), std::sqrt(3.0f));
    // Term 631 has n = 35 and its partner, term 632, has m = 1, both filled in before the failure.
    EXPECT_EQ(failed.radial_order[631], 35);
    EXPECT_EQ(failed.azimuthal_order[632], 1);
}

}  // namespace
