// LsqFitZern_test.cc -- annulus geometry, fits, status paths and event hand-offs of the
// least-squares Zernike fitter, and Zernike::fitZern.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "arrays/ArrayT.h"
#include "methods/LsqFitZern.h"
#include "methods/Zernike.h"
#include "methods/svd.h"
#include "support/tcl_events_support.h"
#include "vectors/VectorT.h"

namespace {

TEST(LsqFitZern, FivePixelPlane)
{
    Zernike z(25);
    // An annulus from radius 0 to 1 keeps the centre and the four pixels at distance 1, which is
    // enough pixels to solve for three terms.
    LsqFitZern fit(&z, 0.0f, 1.0f, 3);
    ASSERT_EQ(fit.status, 0);
    EXPECT_EQ(fit.half_width, 1);
    EXPECT_EQ(fit.npix, 5);   // the centre and its four neighbours
    Array<float> a(-1, 1, -1, 1);
    for (int r = -1; r <= 1; r++)
        for (int c = -1; c <= 1; c++) a.set(r, c, float(2 + 3 * r - c));
    Vector<float> out(1, 3);
    EXPECT_EQ(fit.getFit(a, 0, 0, &out), 0);
    EXPECT_NEAR(out[1], 2.0f, 1e-6);
    EXPECT_NEAR(out[2], 1.5f, 1e-6);    // norm 2: x = r along rows
    EXPECT_NEAR(out[3], -0.5f, 1e-6);   // y = c along columns
}

TEST(LsqFitZern, AnnulusIncludesBothRadii)
{
    Zernike z(25);
    struct Case {
        float rIn, rOut;
        int halfWidth, npix;
    } cases[] = {{0, 2, 2, 13}, {2, 2, 2, 4}, {0, 1.5f, 2, 9}, {1, 2.5f, 3, 20}, {0, 50, 50, 7845}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rIn << ".." << c.rOut);
        LsqFitZern fit(&z, c.rIn, c.rOut, 3);
        EXPECT_EQ(fit.half_width, c.halfWidth);
        EXPECT_EQ(fit.npix, c.npix);
        EXPECT_EQ(fit.status, 0);
    }
}

TEST(LsqFitZern, StatusPathsLeaveOutAlone)
{
    Zernike z(25);
    Array<float> a(-5, 5, -5, 5);
    a = 1.0f;
    Vector<float> out(1, 30);
    out = 9.0f;

    // A radius of 0.4 keeps only the centre pixel, so no design matrix is built and getFit returns
    // the stored status.
    LsqFitZern tiny(&z, 0.0f, 0.4f, 3);   // one pixel
    EXPECT_EQ(tiny.half_width, 0);
    EXPECT_EQ(tiny.npix, 1);
    EXPECT_EQ(tiny.status, 2);
    EXPECT_EQ(tiny.design, nullptr);
    EXPECT_EQ(tiny.getFit(a, 0, 0, &out), 2);

    // Asking for more terms than the basis holds gives status 1, but the pixels are still counted:
    // 81 lie within distance 5.
    LsqFitZern many(&z, 0.0f, 5.0f, 27);   // the basis holds 26 terms
    EXPECT_EQ(many.status, 1);
    EXPECT_EQ(many.npix, 81);
    EXPECT_EQ(many.solution, nullptr);
    EXPECT_EQ(many.getFit(a, 0, 0, &out), 1);

    // When both problems occur, status 2 is reported. None of the three getFit calls writes to
    // out, so it still holds 9.
    LsqFitZern both(&z, 0.0f, 0.4f, 27);   // the degenerate annulus wins
    EXPECT_EQ(both.status, 2);
    for (int i = 1; i <= 30; i++) EXPECT_EQ(out[i], 9.0f);
}

// Synthetic wavefront: sum of terms 1..25 with coefficient c_j = (-1)^j (0.3 + 0.05 j).
float coefficient(int j) { return (j % 2 ? -1.0f : 1.0f) * (0.3f + 0.05f * j); }

TEST(LsqFitZern, RecoversKnownCoefficientsOverAnAnnulus)
{
    Zernike z(25);
    const float R = 30.0f, e = 0.3f;
    Vector<float> wt(1, 26);
    for (int j = 1; j <= 25; j++) wt[j] = coefficient(j);
    Array<float> wave(-32, 31, -32, 31);
    // The test builds the wavefront by adding the weighted terms 1..25 over the same annulus the
    // fitter uses, so an exact fit should recover coefficient(j).
    z.add(wave, 0, 0, R * e, R, wt, 1, 25);
    LsqFitZern fit(&z, R * e, R, 25);
    ASSERT_EQ(fit.status, 0);
    Vector<float> out(1, 25);
    EXPECT_EQ(fit.getFit(wave, 0, 0, &out), 0);
    for (int j = 1; j <= 25; j++) EXPECT_NEAR(out[j], coefficient(j), 2e-4) << "term " << j;

    // The same wavefront around another centre gives the same fit.
    Array<float> moved(0, 70, -10, 60);
    z.add(moved, 35, 20, R * e, R, wt, 1, 25);
    Vector<float> out2(1, 25);
    EXPECT_EQ(fit.getFit(moved, 35, 20, &out2), 0);
    for (int j = 1; j <= 25; j++) EXPECT_NEAR(out2[j], out[j], 1e-5) << "term " << j;

    // out is assigned over the common index range only.
    Vector<float> part(20, 40);
    part = 7.0f;
    fit.getFit(wave, 0, 0, &part);
    for (int j = 20; j <= 25; j++) EXPECT_EQ(part[j], out[j]);
    for (int j = 26; j <= 40; j++) EXPECT_EQ(part[j], 7.0f);
}

TEST(LsqFitZern, MissingPixelsReadZero)
{
    Zernike z(25);
    LsqFitZern fit(&z, 0.0f, 6.0f, 10);
    ASSERT_EQ(fit.status, 0);
    // small lacks some pixels of the radius-6 disc, such as the rows below -2. For the two fits to
    // agree bit for bit, those pixels must count as zero, just as big's unfilled elements do.
    Array<float> big(-6, 6, -6, 6), small(-2, 6, -6, 3);
    for (int r = -2; r <= 6; r++)
        for (int c = -6; c <= 3; c++) {
            float v = 0.1f * r * r - 0.2f * c + 0.05f * r * c + 1.0f;
            big.set(r, c, v);
            small.set(r, c, v);
        }
    Vector<float> a(1, 10), b(1, 10);
    EXPECT_EQ(fit.getFit(big, 0, 0, &a), 0);
    EXPECT_EQ(fit.getFit(small, 0, 0, &b), 0);
    for (int j = 1; j <= 10; j++) EXPECT_EQ(a[j], b[j]) << "term " << j;
}

TEST(LsqFitZern, PixelCountMismatchIsReportedAndFitStillMade)
{
    Zernike z(25);
    Array<float> a(-3, 3, -3, 3);
    a = 2.0f;
    Vector<float> out(1, 3);
    {
        LsqFitZern fit(&z, 0.0f, 1.0f, 3);
        // With the squared inner radius at 1, the centre pixel at squared distance 0 drops out and
        // 4 pixels remain against the 5 that the design expects. getFit prints the message and
        // returns 3.
        fit.r_inner_sq = 1.0f;   // the centre no longer counts: 4 pixels found
        testing::internal::CaptureStdout();
        EXPECT_EQ(fit.getFit(a, 0, 0, &out), 3);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Incorrect number of pixels 4 should be 5\n");
    }
    {
        LsqFitZern fit(&z, 0.0f, 1.0f, 3);
        // Squared distance 2 also admits the four diagonal pixels, giving 9, but only the first 5
        // are stored. The fit still runs on them.
        fit.r_outer_sq = 2.0f;   // 9 pixels found, only the first 5 stored
        out = 0.0f;
        testing::internal::CaptureStdout();
        EXPECT_EQ(fit.getFit(a, 0, 0, &out), 3);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Incorrect number of pixels 9 should be 5\n");
        EXPECT_NEAR(out[1], 2.0f, 1e-6);   // the fit went on
    }
}

TEST(LsqFitZern, EventsBeforeEveryEighthRowEveryTermAndInTheDecomposition)
{
    Zernike z(25);
    {
        TclEventCounter events;
        // With status 1, the only events are the row events from rows -20..20, one at each
        // multiple of 8.
        LsqFitZern fit(&z, 0.0f, 20.0f, 27);   // status 1: rows -16, -8, 0, 8, 16 only
        EXPECT_EQ(fit.status, 1);
        EXPECT_EQ(events.serviced(), 5);
    }
    // Status 0: row events, one per term, and those of the decomposition of the same matrix.
    const float R = 9.0f;
    const int nterms = 6;
    int total;
    {
        TclEventCounter events;
        LsqFitZern fit(&z, 0.0f, R, nterms);
        ASSERT_EQ(fit.status, 0);
        // This total includes every event handed off during construction. getFit must add none to
        // it.
        total = events.serviced();
        Array<float> a(-9, 9, -9, 9);
        Vector<float> out(1, nterms);
        fit.getFit(a, 0, 0, &out);
        EXPECT_EQ(events.serviced(), total) << "getFit hands no events";
    }
    int npix = 0;
    for (int dr = -9; dr <= 9; dr++)
        for (int dc = -9; dc <= 9; dc++) npix += dr * dr + dc * dc <= 81;
    Array<float> design(1, npix, 1, nterms), v(1, nterms, 1, nterms);
    Vector<float> w(1, nterms);
    int k = 0;
    for (int dr = -9; dr <= 9; dr++)
        for (int dc = -9; dc <= 9; dc++) {
            if (dr * dr + dc * dc > 81) continue;
            k++;
            // The test rebuilds the fitter's pixel coordinates: rho is the distance scaled by R,
            // and theta is atan2(column, row), with 0 at the centre.
            float rho = float(std::sqrt(double(dr * dr + dc * dc)) / R);
            float theta = (dr == 0 && dc == 0) ? 0.0f : float(std::atan2(double(dc), double(dr)));
            for (int j = 1; j <= nterms; j++) design.set(k, j, z.evalZern(j, rho, theta));
        }
    TclEventCounter svdEvents;
    svd(design, w, v);
    // Rows -9..9 hold three multiples of 8.
    int rowEvents = 3;   // rows -8, 0, 8
    // The construction total must equal the row events, plus one event per term, plus the events
    // of a separate svd of an identical matrix.
    EXPECT_EQ(total, rowEvents + nterms + svdEvents.serviced());
}

// The design is filled row by row: it must be, bit for bit, the term-by-term fill.
TEST(LsqFitZern, DesignIsTheTermByTermFillBitForBit)
{
    Zernike z(25);
    const float rIn = 3.5f, R = 17.0f;
    const int nterms = 25;
    LsqFitZern fit(&z, rIn, R, nterms);
    ASSERT_EQ(fit.status, 0);
    std::vector<float> rho, theta;
    for (int dr = -17; dr <= 17; dr++)
        for (int dc = -17; dc <= 17; dc++) {
            float d2 = float(dr * dr) + float(dc * dc);
            // The pixel test uses float squared distances and is inclusive at both ends, matching
            // the fitter's own annulus test.
            if (!(rIn * rIn <= d2 && d2 <= R * R)) continue;
            rho.push_back(float(std::sqrt(double(d2)) / double(R)));
            theta.push_back(float(std::atan2(double(dc), double(dr))));
        }
    const int npix = int(rho.size());
    ASSERT_EQ(fit.npix, npix);
    Array<float> design(1, npix, 1, nterms), v(1, nterms, 1, nterms);
    Vector<float> w(1, nterms);
    for (int j = 1; j <= nterms; j++)
        for (int k = 1; k <= npix; k++) design.set(k, j, z.evalZern(j, rho[k - 1], theta[k - 1]));
    svd(design, w, v);
    // After svd has run on both, the design, w and v of the fitter must match the term-by-term
    // reference byte for byte. This means that filling row by row changes no rounding.
    EXPECT_EQ(std::memcmp(&design.arrayData()[1][1], &fit.design->arrayData()[1][1],
                          sizeof(float) * size_t(npix) * nterms), 0);
    EXPECT_EQ(std::memcmp(&w.vectorData()[1], &fit.w->vectorData()[1], sizeof(float) * nterms), 0);
    EXPECT_EQ(std::memcmp(&v.arrayData()[1][1], &fit.v->arrayData()[1][1], sizeof(float) * nterms * nterms), 0);
}

TEST(LsqFitZern, FitterOutlivesItsBasis)
{
    Zernike* z = new Zernike(25);
    LsqFitZern fit(z, 0.0f, 4.0f, 6);
    // The basis is deleted before getFit, so the fit must rely only on what the constructor
    // stored.
    delete z;
    Array<float> a(-4, 4, -4, 4);
    a = 3.0f;
    Vector<float> out(1, 6);
    EXPECT_EQ(fit.getFit(a, 0, 0, &out), 0);
    // A constant surface of 3 maps entirely onto term 1, and the other terms come out near zero.
    EXPECT_NEAR(out[1], 3.0f, 1e-5);
    for (int j = 2; j <= 6; j++) EXPECT_NEAR(out[j], 0.0f, 1e-5);
}

TEST(ZernikeFit, FitsOverAFullDisc)
{
    Zernike z(25);
    Vector<float> wt(1, 10);
    for (int j = 1; j <= 10; j++) wt[j] = coefficient(j);
    Array<float> a(0, 40, 0, 40);
    // The disc of radius 15 around (20, 18) fits inside the array bounds 0..40.
    z.add(a, 20, 18, 0.0f, 15.0f, wt, 1, 10);
    Vector<float> out(1, 10);
    EXPECT_EQ(z.fitZern(a, 20, 18, 15.0f, 10, &out), 0);
    for (int j = 1; j <= 10; j++) EXPECT_NEAR(out[j], coefficient(j), 1e-4) << "term " << j;
    out = 5.0f;
    // A request for 40 terms exceeds the basis, so fitZern returns 1 and leaves out unchanged.
    EXPECT_EQ(z.fitZern(a, 20, 18, 15.0f, 40, &out), 1);
    EXPECT_EQ(out[1], 5.0f);
}

}  // namespace
