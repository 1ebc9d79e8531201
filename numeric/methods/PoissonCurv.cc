// PoissonCurv.cc -- PoissonVq, the curvature solver.
#include "methods/PoissonCurv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

PoissonVq::PoissonVq(int lo, int hi, const MaskArray& m)
    : iterations(5),
      debug(0),
      mask(m),
      curvature(m.rowLow(), m.rowHigh(), m.colLow(), m.colHigh()),
      grad_row(lo, hi, lo, hi),
      grad_col(lo, hi, lo, hi),
      work(lo, hi, lo, hi),
      result(lo, hi, lo, hi),
      u_squared(lo, hi, lo, hi),
      unitRow(lo, hi, lo, hi),
      unitCol(lo, hi, lo, hi)
{
    init_u_squared();
    init_units();
}

void PoissonVq::init_units()
{
    float** ur = unitRow.arrayData();
    float** uc = unitCol.arrayData();
    if (!ur || !uc) return;
    for (int r = unitRow.rowLow(); r <= unitRow.rowHigh(); ++r)
        for (int c = unitRow.colLow(); c <= unitRow.colHigh(); ++c) {
            const int d2 = r * r + c * c;
            if (d2 == 0) continue;
            const float rho = float(std::sqrt(double(d2)));
            ur[r][c] = float(r) / rho;
            uc[r][c] = float(c) / rho;
        }
}

void PoissonVq::init_u_squared()
{
    float** u = u_squared.arrayData();
    if (!u) return;
    const int lo = u_squared.rowLow(), hi = u_squared.rowHigh();
    const int n = hi - lo + 1;
    const float s = float(double(-(n * n)) * 0.025330295910584444);   // -N^2 / (4 pi^2)
    // A zero sum of squares (only on tiny or off-centre grids) leaves the entry 0, like the
    // zero frequency, rather than an infinity.
    auto q = [s](int sumsq) { return sumsq != 0 ? s / float(sumsq) : 0.0f; };

    // Pair columns: row frequency = row index, column frequency kc; row by row, in storage order.
    for (int r = lo; r <= hi; ++r) {
        float* ur = u[r] + lo;
        for (int i = 1; i < n - 1; i += 2) {
            const int kc = (i + 2) / 2;
            ur[i] = ur[i + 1] = q(r * r + kc * kc);
        }
    }
    // Column 0, packed along the rows: frequency kr in rows lo + 2kr - 1 and lo + 2kr.
    for (int i = lo + 1; i <= hi - 1; i += 2) {
        const int kr = (i - lo + 1) / 2;
        u[i][lo] = u[i + 1][lo] = q(kr * kr);
    }
    if (lo != -hi) {   // the last column, packed like column 0 (even N on a centred grid)
        u[hi][lo] = q((hi + 1) * (hi + 1));
        u[lo][hi] = q(hi * hi);
        for (int i = lo + 1; i <= hi - 1; i += 2) {
            const int kr = (i - lo + 1) / 2;
            u[i][hi] = u[i + 1][hi] = q(hi * hi + kr * kr);
        }
        u[hi][hi] = q(hi * hi + (hi + 1) * (hi + 1));
    }
}

void PoissonVq::setCurvature(const Array<float>& c)
{
    curvature = c;
    if (debug) curvature.write("pcurv");
}

void PoissonVq::set_grads()
{
    const short* const* m = mask.arrayData();
    const float* const* w = work.arrayData();
    float** gr = grad_row.arrayData();
    float** gc = grad_col.arrayData();
    const float* const* ur = unitRow.arrayData();
    const float* const* uc = unitCol.arrayData();
    if (!m || !w || !gr || !gc || !ur || !uc) return;
    // The mask's row bounds serve for both coordinates; positions are kept inside the mask and
    // away from the grid's last row and column, whose forward differences would leave the grid.
    const int lo = std::max(mask.rowLow(), work.rowLow());
    const int rHi = std::min(mask.rowHigh(), work.rowHigh() - 1);
    const int cLo = std::max(lo, mask.colLow());
    const int cHi = std::min({mask.rowHigh(), mask.colHigh(), work.colHigh() - 1});
    for (int r = lo; r <= rHi; ++r) {
        const short* mr = m[r];
        const float* w0 = w[r];
        const float* w1 = w[r + 1];
        const float* urr = ur[r];
        const float* ucr = uc[r];
        for (int c = cLo; c <= cHi; ++c) {
            if (mr[c] <= 0 || (r == 0 && c == 0)) continue;
            const float gCol = w0[c + 1] - w0[c];
            const float gRow = w1[c] - w0[c];
            const float rr = urr[c], cr = ucr[c];
            const float t = gCol * rr - gRow * cr;
            gr[r][c] = -t * cr;
            gc[r][c] = t * rr;
        }
    }
}

void PoissonVq::dump(const char* name, int pass)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, name, pass);
    work.write(buf);
}

void PoissonVq::spectralSolve(int dumps)
{
    work.fft_forward();
    if (dumps) dump("PoissonVq:laplft-iter0", 0);
    work.mul(work, u_squared);
    if (dumps) dump("PoissonVq:lapl-iter0", 0);
    work.fft_inverse();
    if (dumps) dump("PoissonVq:result-iter0", 0);
}

void PoissonVq::solve()
{
    work = curvature;
    mask.apply(work, 2);
    spectralSolve(debug);

    for (int pass = 1; pass <= iterations; ++pass) {
        if (debug) std::cout << "Iteration " << pass << "\n";
        set_grads();
        if (debug) dump("PoissonVq:result-iter%d", pass);
        work.laplacian(0);
        if (debug) dump("PoissonVq:lapl-iter%d", pass);
        if (mask.rowLow() < work.rowLow() || mask.rowHigh() > work.rowHigh())
            kelAbort("PoissonVq: mask must be no larger than working array\n");

        const short* const* m = mask.arrayData();
        float** w = work.arrayData();
        const float* const* gr = grad_row.arrayData();
        const float* const* gc = grad_col.arrayData();
        const float* const* cv = curvature.arrayData();   // the mask's bounds
        if (m && w && gr && gc && cv) {
            // The last two rows and columns of the mask are never rebuilt.
            const int rLo = mask.rowLow() + 1, rHi = mask.rowHigh() - 2;
            const int cLo = std::max(rLo, mask.colLow()), cHi = std::min(rHi, mask.colHigh());
            for (int r = rLo; r <= rHi; ++r) {
                const short* mr = m[r];
                float* wr = w[r];
                for (int c = cLo; c <= cHi; ++c) {
                    const short code = mr[c];
                    if (code == 2 || code == 4)
                        wr[c] = cv[r][c];
                    else if (code == 1 || code == 3)
                        wr[c] = ((gr[r][c] - gr[r - 1][c]) + gc[r][c]) - gc[r][c - 1];
                }
            }
        }
        if (debug) dump("PoissonVq:modCurv-iter%d", pass);
        spectralSolve(0);
    }
    result = work;
}
