// LsqFitZern.cc -- least-squares Zernike fit (see LsqFitZern.h) and Zernike::fitZern.
#include "methods/LsqFitZern.h"

#include <cmath>
#include <cstdio>

#include "methods/EventHandOff.h"
#include "methods/Zernike.h"
#include "methods/svd.h"

// The constructor counts the annulus pixels, allocates the matrices, fills the design matrix from
// the basis at each pixel's scaled radius and angle, then decomposes it. On a nonzero status it
// returns with the pointers still null, and the destructor's deletes accept those.
LsqFitZern::LsqFitZern(const Zernike* basis, float rIn, float rOut, int n)
    : status(0), npix(0), nterms(n), r_inner(rIn), r_inner_sq(rIn * rIn), r_outer(rOut),
      r_outer_sq(rOut * rOut), half_width(int(double(rOut) + 0.5)), design(nullptr), data(nullptr),
      v(nullptr), w(nullptr), solution(nullptr)
{
    if (nterms > basis->count) status = 1;
    const int hw = half_width;
    for (int dr = -hw; dr <= hw; dr++) {
        // Only rows whose offset is a multiple of 8 hand off events: for hw 10 these are dr -8, 0
        // and 8.
        if ((dr & 7) == 0) handOffEvent();
        for (int dc = -hw; dc <= hw; dc++) {
            float d2 = float(dr * dr) + float(dc * dc);
            if (r_inner_sq <= d2 && d2 <= r_outer_sq) npix++;
        }
    }
    if (npix <= 1) status = 2;
    if (status != 0) return;

    design = new Array<float>(1, npix, 1, nterms);
    v = new Array<float>(1, nterms, 1, nterms);
    w = new Vector<float>(1, nterms);
    data = new Vector<float>(1, npix);
    solution = new Vector<float>(1, nterms);

    // Radius and angle of every annulus pixel, once for all terms.
    Vector<float> rho(1, npix), theta(1, npix);
    if (design->get_err() || v->get_err() || w->get_err() || data->get_err() || solution->get_err() ||
        rho.get_err() || theta.get_err()) {
        status = 4;   // out of memory: nothing may be written into the arrays
        return;
    }
    float* pr = rho.vectorData();
    float* pt = theta.vectorData();
    int k = 0;
    for (int dr = -hw; dr <= hw; dr++) {
        for (int dc = -hw; dc <= hw; dc++) {
            float d2 = float(dr * dr) + float(dc * dc);
            if (!(r_inner_sq <= d2 && d2 <= r_outer_sq)) continue;
            k++;
            // The radius is scaled so that r_outer becomes 1: with r_outer 4, offset (3, 0) gets
            // rho 0.75.
            pr[k] = float(std::sqrt(double(d2)) / double(r_outer));
            // The angle is measured from the row axis. The centre pixel lies in the annulus only
            // when r_inner is 0, and it takes angle 0 instead of atan2(0, 0).
            pt[k] = (dr == 0 && dc == 0) ? 0.0f : float(std::atan2(double(dc), double(dr)));
        }
    }
    // The design row by row, in storage order, the pixels cut into nterms bands with one pending
    // event before each: as many hand-offs as one per term, spread as evenly over the work.
    float** d = design->arrayData();
    for (int band = 0; band < nterms; band++) {
        handOffEvent();
        // Bands split pixels 1..npix without gaps. For npix 10 and nterms 3 they are 1..3, 4..6
        // and 7..10. The product is taken in long so that it cannot overflow int.
        const int k0 = int(long(npix) * band / nterms) + 1, k1 = int(long(npix) * (band + 1) / nterms);
        // The coordinate and row-pointer arrays are offset by k0, so the basis sees the band's k1
        // - k0 + 1 pixels as its first entries.
        basis->evalZernTerms(nterms, k1 - k0 + 1, pr + k0, pt + k0, d + k0);
    }
    // The decomposition overwrites design with U, filling w and v. getFit back-substitutes against
    // these.
    svd(*design, *w, *v);
}

LsqFitZern::~LsqFitZern()
{
    delete design;
    delete v;
    delete w;
    delete data;
    delete solution;
}

// The annulus is walked in the constructor's order, so data[k] meets design row k.
int LsqFitZern::getFit(Array<float>& a, int xr, int xc, Vector<float>* out)
{
    if (status != 0) return status;
    const int hw = half_width;
    float* pd = data->vectorData();
    float* const* rows = a.arrayData();
    int found = 0;
    for (int dr = -hw; dr <= hw; dr++) {
        int row = xr + dr;
        bool rowInside = rows && a.rowLow() <= row && row <= a.rowHigh();
        const float* src = rowInside ? rows[row] : nullptr;
        for (int dc = -hw; dc <= hw; dc++) {
            float d2 = float(dr * dr) + float(dc * dc);
            if (!(r_inner_sq <= d2 && d2 <= r_outer_sq)) continue;
            found++;
            // Counting continues past npix so the mismatch can be reported, but data is never
            // written beyond its npix elements.
            if (found > npix) continue;
            int col = xc + dc;
            // Positions outside a, in row or column, read as 0.
            pd[found] = (src && a.colLow() <= col && col <= a.colHigh()) ? src[col] : 0.0f;
        }
    }
    int result = 0;
    if (found != npix) {
        std::printf("Incorrect number of pixels %d should be %d\n", found, npix);
        result = 3;
    }
    // The back-substitution runs even after a count mismatch, so result 3 still comes with a fit.
    svbacksub(*design, *w, *v, *data, *solution);
    *out = *solution;
    return result;
}

int Zernike::fitZern(Array<float>& a, int xr, int xc, float R, int nterms, Vector<float>* out) const
{
    LsqFitZern fit(this, 0.0f, R, nterms);
    return fit.getFit(a, xr, xc, out);
}
