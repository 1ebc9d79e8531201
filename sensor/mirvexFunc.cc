// mirvexFunc.cc -- the work of Mirvex: geometry, masks and the configuration check; the signal,
// its integration into a wavefront and the Zernike fit.
//
// Grids: every sub-array is centred on element (0, 0).  The pupil-sized arrays (im1, im2, sum,
// signal, mask, pupil_mask) run over -half..half, half = int(R maskRad[3]) + 2 taken when R is
// set; the full-size arrays (wavefront, subwave) and the solver's grid over origin..origin +
// arraySize - 1, arraySize the smallest 2-3-5-7 number not below 5 R.
#include "mirvex.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>
#include "methods/LsqFitZern.h"
#include "methods/Mask.h"
#include "methods/Moments.h"
#include "methods/PoissonCurv.h"
#include "methods/TwoDRealSpectra.h"
#include "methods/Zernike.h"
#include "methods/nearestPrimeProd.h"
#include "vqimage.h"
#include "vqimageMapShared.h"

// int(v) for a product of radii; values no int can hold are pinned far outside every grid.
static int truncRadius(double v)
{
    if (!(v > -1.0e9)) return -1000000000;
    if (!(v < 1.0e9)) return 1000000000;
    return int(v);
}

// ---------------------------------------------------------------------------------------------
// Geometry and masks

int Mirvex::setWavefrontRad(int R)
{
    // Cleared first, so a call that succeeds leaves no message from an earlier failure in errText.
    errText.clear();
    if (R != wavefrontRad_) {
        // Example from the grid rule above: R = 30 gives 5 R = 150 = 2 x 3 x 5 x 5, so size = 150,
        // origin = -75 and top = 74.
        const int size = NearestPrimeProd(4).above(int(5.0 * R));
        const int org = -(size / 2);
        const int top = org + size - 1;
        const float outer = float(R) * maskRad[3];
        // With R = 30 and maskRad[3] = 1.3 the product is 39, so the pupil arrays run over
        // -41..41, well inside -75..74. A NaN product fails both tests in truncRadius, is pinned
        // negative, and so is refused below.
        const int h = truncRadius(outer) + 2;
        // The solver works on origin..top and refuses a mask that reaches beyond it.
        if (h < 0)
            return fail(MirvexGridTooSmall, mirvexFormat("the fourth mask radius %g leaves no pupil arrays; set "
                                                         "other mask radii first",
                                                         double(maskRad[3])));
        // Testing top alone is enough: origin = -(size / 2) is never above -top, so h <= top also
        // keeps -h within the grid.
        if (h > top)
            return fail(MirvexGridTooSmall,
                        mirvexFormat("the fourth mask radius %g makes the pupil arrays -%d..%d, which must lie "
                                     "within the working grid %d..%d of radius %d; set smaller mask radii first",
                                     double(maskRad[3]), h, h, org, top, R));
        // The fitter check comes before any member changes, so a refused radius leaves the sensor
        // exactly as it was.
        if (int rc = checkFitterFits(R, obscurationRatio_, numZern_)) return rc;
        // The old geometry is saved so that an allocation failure can restore it.
        const int oldR = wavefrontRad_, oldSize = arraySize_, oldOrigin = origin, oldHalf = half;
        wavefrontRad_ = R;
        radiusChanged = 1;
        arraySize_ = size;
        origin = org;
        half = h;
        // allocSpace reads these flags: reallocArrays re-dimensions the pupil and wavefront
        // arrays, and radiusChanged rebuilds the gradient arrays, fitter and masks.
        reallocArrays = 1;
        if (int rc = allocSpace()) {
            // Out of memory: back to the old radius with its arrays, fitter and solver (the
            // arrays' contents are lost; the configuration and coefficients stay).
            const std::string why = errText;
            wavefrontRad_ = oldR;
            arraySize_ = oldSize;
            origin = oldOrigin;
            half = oldHalf;
            if (oldR > 0) {
                radiusChanged = reallocArrays = 1;
                // Its result is not checked; the message reported is the first failure's, saved in
                // why before this call could replace errText.
                allocSpace();
            } else {   // never sized before: back to a new sensor's 2 x 2 arrays, no fitter or solver
                // All three flags are cleared so that a later allocSpace does no work for the
                // abandoned radius. Each array drops to 0..1 in both directions, the size a new
                // sensor has.
                radiusChanged = reallocArrays = basisChanged = 0;
                delete fitter;
                delete solver;
                fitter = nullptr;
                solver = nullptr;
                KelArray* arrays[] = {signal, im1, im2, sum, wavefront, mask, pupilMask,
                                      gradx, grady, first, second, subwave};
                for (KelArray* a : arrays)
                    if (a) a->allocStorage(0, 1, 0, 1);
            }
            return fail(rc, why);
        }
        return 0;
    }
    // With the radius unchanged, only work still flagged (for example a basis change from
    // numZern_, or a step that failed earlier) is done.
    return allocSpace();
}

// Re-dimensions array a (zero-filled); 0, or MirvexNoMemory with a message naming it.
int Mirvex::sizeArray(KelArray* a, int lo, int hi)
{
    // The same bounds are used for rows and columns, so every array made here is square and
    // zero-filled.
    if (a->allocStorage(lo, hi, lo, hi) == 0) return 0;
    return fail(MirvexNoMemory, mirvexFormat("not enough memory for the array %s (%d x %d elements)", a->getName(),
                                             hi - lo + 1, hi - lo + 1));
}

// Flags are consumed in order. reallocArrays is cleared as soon as its arrays exist; radiusChanged
// and basisChanged are cleared only at the end. An early return therefore leaves them set, and the
// next call retries the remaining work.
int Mirvex::allocSpace()
{
    const int R = wavefrontRad_;
    int rebuild = 0;
    if (reallocArrays) {
        KelArray* pupil[] = {im1, im2, sum, signal, mask, pupilMask};
        for (KelArray* a : pupil)
            if (int rc = sizeArray(a, -half, half)) return rc;
        if (int rc = sizeArray(wavefront, origin, origin + arraySize_ - 1)) return rc;
        reallocArrays = 0;
        rebuild = 1;
    }
    if (radiusChanged) {
        // Only the raw-wavefront mode ('w') uses the gradient arrays and subwave. Their half-width
        // comes from the third mask radius: R = 30 with maskRad[2] = 1.1 gives 33 + 2 = 35.
        if (correctionMode == 'w') {
            const int h2 = truncRadius(float(R) * maskRad[2]) + 2;
            KelArray* grads[] = {gradx, grady, first, second};
            for (KelArray* a : grads)
                if (int rc = sizeArray(a, -h2, h2)) return rc;
            if (int rc = sizeArray(subwave, origin, origin + arraySize_ - 1)) return rc;
        }
        rebuild = 1;
    }
    if (radiusChanged || basisChanged) {
        // The new basis and fitter are made before the old ones go, so that a failure leaves
        // the coefficients and the fitter as they were.
        Zernike* z = zernike;
        // When only the radius changed, the current basis and vectors are reused and nothing here
        // is replaced.
        Vector<float>* newFit = fit;
        Vector<float>* newCorrected = corrected;
        if (basisChanged) {
            z = new Zernike(numZern_);
            newFit = new Vector<float>(1, numZern_);
            newCorrected = new Vector<float>(1, numZern_);
            if (newFit->get_err() || newCorrected->get_err()) {
                delete z;
                delete newFit;
                delete newCorrected;
                return fail(MirvexNoMemory, mirvexFormat("not enough memory for %d Zernike coefficients", numZern_));
            }
        }
        // The fitter's construction hands events: nobody may reach the old one meanwhile.
        LsqFitZern* old = fitter;
        fitter = nullptr;
        LsqFitZern* made = nullptr;
        const float e = obscurationRatio_;
        // With R = 0, or a configuration the fitter check refuses, made stays null: the fitter
        // ends up null and zernikeFit reports an internal error until a valid radius is set.
        if (R > 0 && checkFitterFits(R, e, numZern_) == 0) {
            made = new LsqFitZern(z, float(R) * e, float(R), numZern_);
            // Status 4 is handled as an allocation failure. npix is read before the delete for the
            // message, and the old fitter and basis are put back.
            if (made->status == 4) {
                const int npix = made->npix;
                delete made;
                fitter = old;
                if (basisChanged) {
                    delete z;
                    delete newFit;
                    delete newCorrected;
                }
                return fail(MirvexNoMemory,
                            mirvexFormat("not enough memory for the Zernike fit of %d terms over the %d pixels "
                                         "of the pupil of radius %d",
                                         numZern_, npix, R));
            }
        }
        // The old fitter goes only once the new one has been built, or when none can be built at
        // all.
        delete old;
        fitter = made;
        if (basisChanged) {
            delete zernike;
            delete fit;
            delete corrected;
            zernike = z;
            fit = newFit;
            corrected = newCorrected;
        }
        // Marks the pupil disc of radius R in pupilMask. When rebuild is set, generateMask below
        // clears it and redraws it with the obscuration.
        maskOf(pupilMask).set_circular(0.0f, 0.0f, 0.0f, float(R), 1);
    }
    radiusChanged = 0;
    basisChanged = 0;
    if (rebuild) {
        // A rebuild restores the default mask radii for this R and obscuration, replacing any set
        // by the four-argument setMaskRad.
        setMaskRad();
        return generateMask();
    }
    return 0;
}

int Mirvex::setMaskRad()
{
    const int R = wavefrontRad_;
    const float e = obscurationRatio_;
    // Example with e = 0.3 and R = 30: maskRad[1] = 0.2, maskRad[0] = 0.2 - 3.1 / 30 ≈ 0.097.
    // Without an obscuration both inner radii are 0.
    maskRad[3] = 1.3f;
    maskRad[2] = 1.1f;
    if (e > 0.0f) {
        maskRad[1] = float(double(e) - 0.1);
        // With R = 0 the 3.1 / R term cannot be formed, so a fraction of e is used instead.
        maskRad[0] = R != 0 ? float(double(maskRad[1]) - 3.1 / R) : float(double(e) * 0.66);
        if (maskRad[1] < 0.0f) maskRad[1] = 0.0f;
        if (maskRad[0] < 0.0f) maskRad[0] = 0.0f;
    } else {
        maskRad[0] = maskRad[1] = 0.0f;
    }
    return 0;
}

// Radii are stored in order until the first one smaller than its predecessor. For example (0.2,
// 0.1, ...) stores only maskRad[0] = 0.2 and returns 1, leaving the other three as they were.
int Mirvex::setMaskRad(float a, float b, float c, float d)
{
    maskRad[0] = a;
    if (b < a) return 1;
    maskRad[1] = b;
    if (c < b) return 1;
    maskRad[2] = c;
    if (d < c) return 1;
    maskRad[3] = d;
    return 0;
}

// Mask values: 3 for the band b..h inside the obscuration, 2 for h..maskRad[2] R, and 1 for
// maskRad[2] R..maskRad[3] R. Region 2 is the signal region for clipImage and the inner part in
// signalRms.
int Mirvex::generateMask()
{
    const float R = float(wavefrontRad_);
    const float e = obscurationRatio_;
    MaskArray& mk = maskOf(mask);
    mk = short(0);
    float h = maskRad[1] * R;
    // h is kept at least 2 pixels inside the obscuration edge R e, and b at least 2 pixels inside
    // h. Example: R = 30, e = 0.3 gives h = 6 (limit 7) and b ≈ 2.9 (limit 4), so both stand. With
    // e = 0, h would be -2 and is raised to 0, and region 2 starts at the centre.
    if (double(h) > double(R * e) - 2.0) {
        h = R * e - 2.0f;
        if (!(h > 0.0f)) h = 0.0f;
    }
    float b = maskRad[0] * R;
    if (double(b) > double(h) - 2.0) {
        b = h - 2.0f;
        if (!(b > 0.0f)) b = 0.0f;
    }
    if (e > 0.0f) mk.set_circular(0.0f, 0.0f, b, h, 3);
    mk.set_circular(0.0f, 0.0f, h, maskRad[2] * R, 2);
    mk.set_circular(0.0f, 0.0f, maskRad[2] * R, maskRad[3] * R, 1);

    // The old solver is dropped before the new one is built. If the new one fails, solver stays
    // null and solvePoisson refuses until a mask is generated again.
    PoissonVq* old = solver;
    solver = nullptr;
    delete old;
    MaskArray& pm = maskOf(pupilMask);
    pm = short(0);
    pm.set_circular(0.0f, 0.0f, R * e, R, 1);
    // Before the radius is set there is no grid to solve on; solvePoisson then refuses.
    if (arraySize_ > 0) {
        PoissonVq* made = new PoissonVq(origin, origin + arraySize_ - 1, mk);
        // Each of the solver's arrays is checked for an allocation error, and a partly built
        // solver is deleted.
        if (made->mask.get_err() || made->curvature.get_err() || made->grad_row.get_err() ||
            made->grad_col.get_err() || made->work.get_err() || made->result.get_err() || made->u_squared.get_err()) {
            delete made;
            return fail(MirvexNoMemory, mirvexFormat("not enough memory for the curvature solver on %d x %d elements",
                                                     arraySize_, arraySize_));
        }
        solver = made;
        solver->iterations = 3;
    }
    return 0;
}

int Mirvex::focusOf(int n, float* focus)
{
    // Any n other than 1 selects image2.
    VqImage* im = n == 1 ? image1 : image2;
    int rc = im->getFocus(focus);
    // A return of 1 means the header has no FOCUS value. Any other non-zero return, or a
    // non-finite value, is reported as unreadable, with the raw header text.
    if (rc == 1)
        return fail(MirvexNoFocus, mirvexFormat("image %d (%s) has no \"FOCUS\" value in its header, so its "
                                                "defocus is unknown",
                                                n, im->getName()));
    if (rc != 0 || !std::isfinite(*focus))
        return fail(MirvexNoFocus, mirvexFormat("image %d (%s) has a \"FOCUS\" value that is no finite number "
                                                "(\"%s\"), so its defocus is unknown",
                                                n, im->getName(), im->getFitsHeader().getValue("FOCUS")));
    return 0;
}

float Mirvex::defocusRadius(float focus) const
{
    // Radius in pixels = |FOCUS - zero| x |encoderScale| / (2 pixelSize fRatio). Example: 1000
    // encoder units x 1e-6 m = 1e-3 m; over 2 x 1e-5 m x 10 that gives 5 pixels. A zero pixelSize
    // or fRatio gives inf or NaN, which callers test for.
    const float d = focus - focusEncoderZero_;
    return float(std::fabs(double(d)) * std::fabs(double(focusEncoderScale_)) /
                 (2.0 * double(pixelSize_) * double(fRatio_)));
}

void Mirvex::defocusRadii(float focus1, float focus2, float* r1, float* r2) const
{
    // In this mode both images get the same radius, and the FOCUS values are not used for it.
    if (independentPupilDiam) {
        *r1 = *r2 = vqPupilRad / pixelSize_;
    } else {
        *r1 = defocusRadius(focus1);
        *r2 = defocusRadius(focus2);
    }
}

int Mirvex::refuseRadius(const char* what, float r, float focus1, float focus2)
{
    if (independentPupilDiam)
        return fail(MirvexBadScale, mirvexFormat("the defocused pupil radius vqPupilRad / pixelSize is %g pixels: set "
                                                 "both to positive values",
                                                 double(r)));
    // The message lists every input of defocusRadius, because any of them can make the radius 0 or
    // non-finite.
    return fail(MirvexBadScale,
                mirvexFormat("%s is %g pixels, so the transfer scale cannot be formed: the FOCUS values (%g, %g) "
                             "must differ from encoderZero (%g), and encoderScale (%g), pixelSize (%g) and fRatio "
                             "(%g) must be set",
                             what, double(r), double(focus1), double(focus2), double(focusEncoderZero_),
                             double(focusEncoderScale_), double(pixelSize_), double(fRatio_)));
}

int Mirvex::checkGradientScale(int n, float focus)
{
    const float D = telescopeDiam_;
    // Only the finiteness of the gradient scale is tested here; its value is not kept.
    if (std::isfinite(defocusGradientScale(fRatio_, focus, focusEncoderZero_, focusEncoderScale_, D))) return 0;
    const float l = (focus - focusEncoderZero_) * focusEncoderScale_;   // the defocus, for the message
    return fail(MirvexBadScale, mirvexFormat("image %d (%s): the corrections cannot be applied, as its gradient scale "
                                             "needs a telescope diameter (%g m) and a defocus (FOCUS - encoderZero) "
                                             "x encoderScale (%g m) that are not 0",
                                             n, getImage(n)->getName(), double(D), double(l)));
}

int Mirvex::propagateConfig()
{
    errText.clear();
    int code = 0;
    // Both tests run, so with both values bad the code is 14. These codes are returned without
    // fail, so errText stays empty for them.
    if (pixelSize_ <= 0.0f) code = 10;
    if (fRatio_ < 1.0f) code = 14;
    if (code == 0) {
        // Images are checked in order. A missing image stops the loop with MirvexConfigBase + n,
        // and a bad FOCUS returns at once with the focusOf code.
        for (int n = 1; n <= 2 && code == 0; ++n) {
            if (!(n == 1 ? image1 : image2)) {
                code = MirvexConfigBase + n;
                break;
            }
            float r;
            if (independentPupilDiam) {
                r = vqPupilRad / pixelSize_;
            } else {
                float focus;
                if (int rc = focusOf(n, &focus)) return rc;
                r = defocusRadius(focus);
            }
            (n == 1 ? defocusRad1 : defocusRad2) = r;
        }
    }
    // This consistency warning runs even when a code was set above, using whatever radii are
    // stored. Example: radii 50 and 50 with e = 0.3 give 91; against image radii summing to 100, q
    // = 0.91, within the 0.2 tolerance. A NaN q never warns.
    if (image1 && image2) {
        const float e = obscurationRatio_;
        const float q = (defocusRad1 + defocusRad2) * (1.0f - e * e) / (image1->getRad() + image2->getRad());
        if (std::fabs(1.0f - q) > 0.2f) {
            std::fputs("WARNING PUPIL RADIUS DISAGREEMENT\n", stderr);
            std::fflush(stderr);
        }
    }
    return code;
}

// ---------------------------------------------------------------------------------------------
// Signal, integration and fit

int Mirvex::computeSignal()
{
    errText.clear();
    float focus1, focus2;
    if (int rc = focusOf(1, &focus1)) return rc;
    if (int rc = focusOf(2, &focus2)) return rc;

    // Everything that can fail is checked before the sensor changes.
    float r1, r2;
    // The two radii are averaged into g. Example: 48 and 52 give g = 50, so with R = 30 both
    // images get the transfer scale 0.6.
    defocusRadii(focus1, focus2, &r1, &r2);
    const float g = float(double(r1 + r2) * 0.5);
    if (!(g > 0.0f) || !std::isfinite(g)) return refuseRadius("the mean defocused pupil radius", g, focus1, focus2);
    // The feedback is added to a copy, so a refused gradient scale leaves corrected unchanged.
    Vector<float> next(*corrected);
    feedBack(&next);
    if (int rc = checkCorrections(next, focus1, focus2)) return rc;

    *corrected = next;
    defocusRad1 = r1;
    defocusRad2 = r2;
    // The order matters: scales first, then mapping into im1 and im2, then the tilt shift, then
    // the signal built from the mapped images.
    setTransferScales(float(wavefrontRad_) / g);
    mapImages();
    if (rejectCommonModeTilt) rejectTilt(g);
    return formSignal();
}

void Mirvex::feedBack(Vector<float>* next) const
{
    // Feedback covers terms 1..nfb. Example: lastCorrectedZern_ = 10, numZern_ = 36 and a fit of
    // 36 terms give terms 1..10, each increased by its fitted value times the gain.
    const int nfb = std::min({lastCorrectedZern_, numZern_, fit->ubound()});
    for (int i = 1; i <= nfb; ++i) (*next)[i] += (*fit)[i] * feedbackGain_;
}

int Mirvex::checkCorrections(const Vector<float>& next, float focus1, float focus2)
{
    // The corrections displace the sampling by a gradient scale that needs a telescope diameter
    // and a defocus; without them every corrected pixel would be NaN.
    bool corrections = false;
    // Only non-zero terms 2..min(lastCorrectedZern_, 24) require the gradient scale. A correction
    // in term 1 alone, or beyond 24, passes without it.
    for (int G = 2; G <= std::min(lastCorrectedZern_, 24); ++G)
        if (next.get(G) != 0.0f) corrections = true;
    if (!corrections) return 0;
    if (int rc = checkGradientScale(1, focus1)) return rc;
    return checkGradientScale(2, focus2);
}

void Mirvex::setTransferScales(float ts)
{
    // A zero scale (R = 0) or a NaN is ignored, and the images keep their previous transfer
    // scales.
    if (!(ts > 0.0f)) return;
    image1->setTransferScale(ts);
    image2->setTransferScale(ts);
}

void Mirvex::mapImages()
{
    const int R = wavefrontRad_;
    // The mapping half-width is the outer mask radius in pixels: 39 for R = 30 and maskRad[3] =
    // 1.3.
    const int a = truncRadius(float(R) * maskRad[3]);
    const float N = fRatio_, z = focusEncoderZero_, s = focusEncoderScale_, D = telescopeDiam_;
    const float e = obscurationRatio_;
    int count1, count2;
    mapImagePair(*image1, floats(im1), *image2, floats(im2), a, N, R, z, s, D, *zernike, *corrected, lastCorrectedZern_, e,
                 maskOf(mask), &count1, &count2);
}

void Mirvex::rejectTilt(float g)
{
    const int R = wavefrontRad_;
    // Adding 0.5 before truncation rounds the half-width, so 39.0 stays 39.
    const int S = truncRadius(double(float(R) * maskRad[3]) + 0.5);
    Moments2d mom(1);
    double rr1 = 0.0, cc1 = 0.0, rr2 = 0.0, cc2 = 0.0;
    mom.of_array(floats(im1), -S, -S, 2 * S, 2 * S);
    // One Tcl event is handled between the heavy steps so the interface stays responsive.
    Tcl_DoOneEvent(-1);
    mom.get_mom(&rr1, &cc1, nullptr, 1);
    mom.of_array(floats(im2), -S, -S, 2 * S, 2 * S);
    Tcl_DoOneEvent(-1);
    mom.get_mom(&rr2, &cc2, nullptr, 1);
    // The mean centroid of the two mapped images is multiplied by k = g / (2 R). Example: g = 50
    // and R = 30 give k ≈ 0.83, so a mean centroid of 2 becomes a shift of about 1.67.
    const double k = double(g) * 0.5 / R;
    const float dx = float((rr1 + rr2) * 0.5 * k);
    const float dy = float((cc1 + cc2) * 0.5 * k);
    // Dark mapped images have no centroid; their centres stay (the clip in formSignal fails).
    if (std::isfinite(dx) && std::isfinite(dy)) {
        image1->shiftCenter(dx, dy);
        image2->shiftCenter(dx, dy);
    }
}

int Mirvex::formSignal()
{
    add(floats(sum), floats(im1), floats(im2));
    // The sum is clipped before it becomes the divisor. If the clip fails, signal keeps its
    // previous contents.
    if (int code = clipImage(&floats(sum))) return code;
    sub(floats(signal), floats(im1), floats(im2));
    div(floats(signal), floats(signal), floats(sum));
    return 0;
}

void rawWavefrontMaps(const Array<float>& S, int R, Array<float>& gx, Array<float>& gy, Array<float>& first,
                      Array<float>& second)
{
    const float* const* s = S.arrayData();
    float** x = gx.arrayData();
    float** y = gy.arrayData();
    float** f1 = first.arrayData();
    float** f2 = second.arrayData();
    // Every element reads its four neighbours, so S must extend at least one element beyond gx on
    // every side; checkRawGrid ensures this.
    for (int i = gx.rowLow(); i <= gx.rowHigh(); ++i) {
        const float* up = s[i - 1];
        const float* c = s[i];
        const float* dn = s[i + 1];
        for (int j = gx.colLow(); j <= gx.colHigh(); ++j) {
            // Central differences: x runs along rows (i), y along columns (j).
            x[i][j] = float(0.5 * double(dn[j] - up[j]));
            y[i][j] = float(0.5 * double(c[j + 1] - c[j - 1]));
            // f1 is the five-point Laplacian (sum of the four neighbours minus 4 c).
            f1[i][j] = -(4.0f * c[j] - up[j] - dn[j] - c[j - 1] - c[j + 1]);
            const float m = float(0.25 * double((dn[j + 1] - up[j + 1]) - (dn[j - 1] - up[j - 1])));
            // f2 is the Hessian determinant w_xx w_yy - w_xy². The mixed term m is the four-corner
            // difference divided by 4.
            f2[i][j] = (up[j] + dn[j] - 2.0f * c[j]) * (c[j - 1] + c[j + 1] - 2.0f * c[j]) - m * m;
        }
    }
    // Differences per grid pixel to derivatives per unit pupil radius.
    const float fR = float(R), R2 = float(R * R);
    // Example: a slope of 0.01 per grid pixel with R = 30 becomes 0.3 per pupil radius. The second
    // derivatives scale by R² = 900, and the determinant, a product of two of them, by R⁴.
    gx *= fR;
    gy *= fR;
    first *= R2;
    second *= R2 * R2;
}

int Mirvex::checkRawGrid()
{
    if (wavefrontRad_ <= 0)
        return fail(MirvexRawGrid, "the pupil radius is not set, so there are no arrays to take the wavefront's "
                                   "differences on: set wavefrontRad first");
    const Array<float>& sw = floats(subwave);
    const Array<float>& gx = floats(gradx);
    const int lo = sw.rowLow(), hi = sw.rowHigh();
    if (!sw.similar(floats(wavefront)) || sw.colLow() != lo || sw.colHigh() != hi)
        return fail(MirvexRawGrid, mirvexFormat("the arrays %s and %s must have the same square bounds",
                                                subwave->getName(), wavefront->getName()));
    for (KelArray* a : {grady, first, second})
        if (!floats(a).similar(gx))
            return fail(MirvexRawGrid, mirvexFormat("the array %s must have the bounds of %s", a->getName(),
                                                    gradx->getName()));
    // Example for R = 30 and maskRad[2] = 1.1: the gradient arrays cover -35..35, so subwave must
    // cover -36..36; the grid -75..74 does.
    if (gx.rowLow() - 1 < lo || gx.rowHigh() + 1 > hi || gx.colLow() - 1 < lo || gx.colHigh() + 1 > hi)
        return fail(MirvexRawGrid,
                    mirvexFormat("the gradient arrays run over %d..%d, and their differences need %s over %d..%d, "
                                 "but it runs over %d..%d: the third mask radius in force when the radius was set "
                                 "was too large; set a smaller one and the radius again",
                                 gx.rowLow(), gx.rowHigh(), subwave->getName(), gx.rowLow() - 1, gx.rowHigh() + 1,
                                 lo, hi));
    return 0;
}

int Mirvex::computeSignalUsingRawWavefront()
{
    errText.clear();
    const int R = wavefrontRad_;
    if (int rc = checkRawGrid()) return rc;
    float focus1, focus2;
    if (int rc = focusOf(1, &focus1)) return rc;
    if (int rc = focusOf(2, &focus2)) return rc;

    // Everything that can fail is checked before the sensor changes.  A radius of 0 (a FOCUS at
    // the encoder zero) would give the transfer scale R / 0 = inf.
    float r1, r2;
    defocusRadii(focus1, focus2, &r1, &r2);
    // Each image gets its own scale here, unlike computeSignal's common one. Example: R = 30 and
    // r1 = 50 give 0.6, while r1 = 0 gives inf and is refused.
    const float ts1 = float(R) / r1, ts2 = float(R) / r2;
    if (!(ts1 > 0.0f) || !std::isfinite(ts1)) return refuseRadius("the defocused pupil radius of image 1", r1, focus1, focus2);
    if (!(ts2 > 0.0f) || !std::isfinite(ts2)) return refuseRadius("the defocused pupil radius of image 2", r2, focus1, focus2);
    // The maps are always applied, so the gradient scales must exist (0 x inf is NaN).
    if (int rc = checkGradientScale(1, focus1)) return rc;
    if (int rc = checkGradientScale(2, focus2)) return rc;

    // The last wavefront, smoothed, times the gain joins the corrections.
    Array<float>& sw = floats(subwave);
    // The last wavefront is smoothed and scaled by the gain, then accumulated into subwave.
    // Subwave thus sums every earlier step's contribution until reset zeroes it.
    TwoDRealSpectra<float> smooth(floats(wavefront));
    smooth.write("spec1");
    smooth.gaussFilter(2.0f);
    smooth.write("spec3");
    smooth *= feedbackGain_;
    sw += smooth;

    // The maps are taken from the accumulated subwave, not from the last wavefront alone.
    rawWavefrontMaps(sw, R, floats(gradx), floats(grady), floats(first), floats(second));
    floats(wavefront).write("wavefront");
    floats(gradx).write("xgrad");
    floats(grady).write("ygrad");
    floats(first).write("first");
    floats(second).write("second");

    // Nothing in the sensor's stored radii or scales changes until every check above has passed.
    defocusRad1 = r1;
    defocusRad2 = r2;
    image1->setTransferScale(ts1);
    image2->setTransferScale(ts2);
    const int a = truncRadius(float(R) * maskRad[3]);
    const float N = fRatio_, z = focusEncoderZero_, s = focusEncoderScale_, D = telescopeDiam_;
    int count1, count2;
    mapGradPair(*image1, floats(im1), *image2, floats(im2), a, N, R, z, s, D, floats(gradx), floats(grady),
                floats(first), floats(second), maskOf(mask), &count1, &count2);

    add(floats(sum), floats(im1), floats(im2));
    Tcl_DoOneEvent(-1);
    const int code = clipImage(&floats(sum));
    Tcl_DoOneEvent(-1);
    // As in formSignal, a failed clip leaves signal unchanged and returns the clip's code.
    if (code == 0) {
        sub(floats(signal), floats(im1), floats(im2));
        div(floats(signal), floats(signal), floats(sum));
    }
    Tcl_DoOneEvent(-1);
    return code;
}

int Mirvex::clipImage(Array<float>* sumImage)
{
    // Only region 2 pixels of the sum are used. A null result (an empty region) returns
    // MirvexFailed with no errText message.
    Vector<float>* v = maskOf(mask).extract_to_vector(*sumImage, 2);
    if (!v) {
        std::fputs("mirvex::clipImage; couldn't find any pixels in vq image mask\n", stderr);
        std::fflush(stderr);
        return MirvexFailed;
    }
    const int lo = v->lbound(), hi = v->ubound();
    const float* p = v->vectorData();
    for (int i = lo; i <= hi; ++i)
        if (!std::isfinite(p[i])) {
            delete v;
            return fail(MirvexNoLight, "the sum image is not finite in the signal region (NaN or infinite "
                                       "pixels in the images?), so the signal cannot be formed");
        }
    // The median by selection, on a copy: for finite values it is the very value the full sort
    // puts at the lower middle.  Only a zero may differ, in its sign (+0 and -0 compare equal and
    // each method places ties its own way), so a zero median is taken from the full sort of v.
    const int mid = lo + (hi - lo) / 2;
    std::vector<float> sel(p + lo, p + hi + 1);
    std::nth_element(sel.begin(), sel.begin() + (mid - lo), sel.end());
    float m = sel[size_t(mid - lo)];
    if (m == 0.0f) {
        v->sort();
        m = (*v)[mid];
    }
    delete v;
    // Without light in the pupil the clip would replace everything by 0 and the signal be 0 / 0.
    if (!(m > 0.0f))
        return fail(MirvexNoLight, mirvexFormat("no light in the pupil: the median of the sum image over the "
                                                "signal region is %g, so the signal cannot be formed",
                                                double(m)));
    // The sum is bounded using the median: the lower argument is m x signalSumClipLevel_, the
    // upper 1.5 m.
    sumImage->floor(double(m) * double(signalSumClipLevel_), double(m) * 1.5);
    return 0;
}

int Mirvex::solvePoisson()
{
    errText.clear();
    if (!solver) {
        std::fputs("solvePoisson::Tried to do integration before defining mask\n", stderr);
        std::fflush(stderr);
        return fail(MirvexNoSolver, "solvePoisson::Tried to do integration before defining mask");
    }
    float focus1, focus2;
    if (int rc = focusOf(1, &focus1)) return rc;
    if (int rc = focusOf(2, &focus2)) return rc;

    // Physical scale, formed first: a zero, negative or infinite one would make the wavefront
    // meaningless.
    const double a = std::fabs(double(focusEncoderScale_));
    const float d = std::fabs(focus1 - focus2);
    const float l = float(a * 0.5 * double(d));
    const float D = telescopeDiam_, N = fRatio_;
    const double num = double(D) * 0.25 * double(l);
    const float den = (N * D - l) * N;
    const float scale = float(num / double(den));
    if (!(scale > 0.0f) || !std::isfinite(scale))
        return fail(MirvexBadScale,
                    mirvexFormat("the physical scale D l / (4 N (N D - l)) cannot be formed (it is %g): "
                                 "telescopeDiam D %g m and fRatio N %g must be set, and l = |FOCUS 1 - FOCUS 2| "
                                 "x encoderScale / 2 = %g m must be above 0 and below N D",
                                 double(scale), double(D), double(N), double(l)));

    const int R = wavefrontRad_;
    // The solver reads the signal, which must already have been formed by one of the computeSignal
    // methods.
    solver->setCurvature(floats(signal));
    Tcl_DoOneEvent(-1);
    solver->solve();
    Array<float>& w = floats(wavefront);
    w = solver->result;
    // The result is divided by R² (900 for R = 30) before the physical scale is applied.
    w /= float(R * R);
    w *= scale;
    // Only in Zernike mode is the wavefront restricted to the pupil mask's region 1.
    if (correctionMode == 'z') maskOf(pupilMask).apply(w, 1);
    return 0;
}

int Mirvex::zernikeFit()
{
    errText.clear();
    // In 'w' mode no fit is done here; getZernikeFit fits on demand instead.
    if (correctionMode == 'w') return 0;
    // This refusal returns MirvexFailed without setting errText.
    if (!fitter || fitter->status != 0) {
        std::fputs("Mirvex::zernikeFit; internal error (null object)\n", stderr);
        std::fflush(stderr);
        return MirvexFailed;
    }
    fitter->getFit(floats(wavefront), 0, 0, fit);
    Tcl_DoOneEvent(-1);
    return 0;
}

int Mirvex::signalRms(float* inner, float* outer)
{
    const MaskArray& mk = maskOf(mask);
    Array<float>& sg = floats(signal);
    *inner = mk.sumsq(sg, 2);
    Tcl_DoOneEvent(-1);
    *outer = mk.sumsq(sg, 3);
    Tcl_DoOneEvent(-1);
    *outer += mk.sumsq(sg, 1);
    Tcl_DoOneEvent(-1);
    const int c2 = mk.area(2);
    // An empty region leaves its sum undivided.
    if (c2 > 0) *inner /= float(c2);
    const int c1 = mk.area(1), c3 = mk.area(3);
    if (c1 + c3 > 0) *outer /= float(c1 + c3);
    Tcl_DoOneEvent(-1);
    return 0;
}

void Mirvex::reset()
{
    *corrected = 0.0f;
    *fit = 0.0f;
    // In 'w' mode subwave holds the accumulated smoothed wavefronts, so it is cleared along with
    // the coefficients.
    if (correctionMode == 'w') floats(subwave) = 0.0f;
}

Vector<float>* Mirvex::getZernikeFit()
{
    // In raw-wavefront mode the residual is the fit of the last wavefront alone: the images were
    // mapped through subwave, so the wavefront is what remains beyond it, and the measured
    // wavefront is this residual plus the fit of subwave (getZernikeCorrected), counted once.
    if (correctionMode != 'w' || !fitter || busy) return fit;
    fitter->getFit(floats(wavefront), 0, 0, fit);
    return fit;
}

Vector<float>* Mirvex::getZernikeCorrected()
{
    if (correctionMode != 'w' || !fitter || busy) return corrected;
    // In 'w' mode corrected is overwritten by the fit of subwave, replacing the coefficients that
    // computeSignal accumulates in the other modes.
    fitter->getFit(floats(subwave), 0, 0, corrected);
    return corrected;
}
