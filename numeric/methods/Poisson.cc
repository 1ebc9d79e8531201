// Poisson.cc -- Poisson, the relaxation solver, and get_curvature (see Poisson.h).
#include "methods/Poisson.h"

#include <cmath>
#include <iostream>

// The member arrays are all built with the solver's own bounds, so the congruence checks in
// set_curvature and set_boundary_to_radial_gradient compare against the solution array itself.
Poisson::Poisson(int rLo, int rHi, int cLo, int cHi)
    : Array<float>(rLo, rHi, cLo, cHi),
      omega(1.7f),
      remove_mean(1),
      mask1(rLo, rHi, cLo, cHi),
      radial_row(rLo, rHi, cLo, cHi),
      mask2(rLo, rHi, cLo, cHi),
      radial_col(rLo, rHi, cLo, cHi),
      boundary_grad(rLo, rHi, cLo, cHi),
      curvature(rLo, rHi, cLo, cHi)
{
    // debug is set in the body rather than in the initialiser list because it belongs to the base
    // array, and C++ only lets a constructor initialise its own members there.
    debug = 1;
}

Poisson::~Poisson() {}

void Poisson::reset_all()
{
    Array<float>::operator=(0.0f);
    radial_row = 0.0f;
    radial_col = 0.0f;
    boundary_grad = 0.0f;
    // The short(0) argument picks the mask's own fill assignment rather than the float fill.
    mask1 = short(0);
    mask2 = short(0);
    curvature = 0.0f;
}

void Poisson::set_curvature(const Array<float>& c)
{
    // A source with other bounds is ignored without any message, so the previous curvature stays
    // in force.
    if (!congruent(c)) return;
    curvature = c;
    if (debug) curvature.write("pcurv");
}

void Poisson::set_boundary_to_radial_gradient(float rc, float cc, const MaskArray& m, const Array<float>& g)
{
    if (!mask1.congruent(m)) return;
    mask1 = m;
    boundary_grad = g;
    const short* const* m1 = mask1.arrayData();
    float** rr = radial_row.arrayData();
    float** rcol = radial_col.arrayData();
    for (int r = rowLo; r <= rowHi; ++r)
        for (int c = colLo; c <= colHi; ++c) {
            // Points outside mask1 keep whatever radial vectors they had before, because nothing
            // here clears them.
            if (m1[r][c] == 0) continue;
            const float dr = float(r) - rc, dc = float(c) - cc;
            // This skips the centre point, where rho would be 0. For example, with centre (2, 2)
            // and point (5, 6), dr is 3, dc is 4 and rho is 5, giving the vector (0.6, 0.8).
            if (dr == 0.0f && dc == 0.0f) continue;
            const float rho = float(std::sqrt(double(dr * dr + dc * dc)));
            rr[r][c] = dr / rho;
            rcol[r][c] = dc / rho;
        }
    // Rebuilt from scratch: interior points of an earlier boundary must not keep rebuilding the
    // source once the boundary has moved.
    mask2 = short(0);
    short** m2 = mask2.arrayData();
    // The edge rows and columns are skipped, so the four neighbour reads stay inside the mask and
    // edge points never enter mask2.
    for (int r = rowLo + 1; r <= rowHi - 1; ++r)
        for (int c = colLo + 1; c <= colHi - 1; ++c)
            if (m1[r][c] && m1[r + 1][c] && m1[r - 1][c] && m1[r][c + 1] && m1[r][c - 1]) m2[r][c] = 1;
}

namespace {

// a(r, c) *= f through the aborting access: a column outside a's columns ends the process.
inline void scaleAt(Array<float>& a, int r, int c, float f) { a.qset(r, c, a.qget(r, c) * f); }

}  // namespace

void Poisson::fft_with_no_bc(Array<float>& a)
{
    // An array with no row table is left untouched, before any transform is done.
    if (!a.hasRowTable()) return;
    a.fft_forward();
    const int lo = a.rowLow(), hi = a.rowHigh(), n = hi - lo + 1, half = n / 2;
    // For rows -4..3 this is (-7) * 7 * 0.1013..., about -4.96.
    const float s = float(double((a.rowLow() - a.rowHigh()) * (a.colHigh() - a.colLow())) *
                          0.10132118364233778);   // -(N-1)^2 / pi^2
    // Packed layout (see ArrayT.h): pair columns (lo+2k-1, lo+2k) hold column frequency k with
    // the row frequencies centred (row r: r - lo - N/2); column lo, and for even N column hi,
    // hold frequencies 0 and N/2 packed along the rows (rows lo+2k-1, lo+2k: row frequency k,
    // row hi for even N: N/2).  Every term below is the true squared frequency, whatever lo is.
    for (int i = 1; i < hi - lo; i += 2) {
        // k is the squared column frequency of the pair: i = 1 gives 1 and i = 3 gives 4.
        const int k = ((i + 2) / 2) * ((i + 2) / 2);
        for (int r = lo; r <= hi; ++r) {
            // The row frequencies are centred. With N = 8 and lo = -4, row -4 has frequency -4 and
            // row 3 has frequency 3.
            const int fr = r - lo - half;
            const float f = s / float(fr * fr + k);
            scaleAt(a, r, lo + i, f);
            scaleAt(a, r, lo + i + 1, f);
        }
    }
    // The zero-frequency term is set to 0, which gives the result zero mean instead of dividing by
    // zero.
    a.qset(lo, lo, 0.0f);
    for (int r = lo + 1; r <= hi - 1; r += 2) {
        const int k = (r - lo + 1) / 2;
        const float f = s / float(k * k);
        scaleAt(a, r, lo, f);
        scaleAt(a, r + 1, lo, f);
    }
    if (n % 2 == 0) {   // the last column packed like the first, column frequency N/2
        const int h2 = half * half;
        // Element (hi, lo) holds row frequency N/2 at column frequency 0, and element (lo, hi)
        // holds column frequency N/2 at row frequency 0, so both are divided by half squared.
        a.qset(hi, lo, a.qget(hi, lo) * s / float(h2));
        scaleAt(a, lo, hi, s / float(h2));
        for (int r = lo + 1; r <= hi - 1; r += 2) {
            const int k = (r - lo + 1) / 2;
            const float f = s / float(h2 + k * k);
            scaleAt(a, r, hi, f);
            scaleAt(a, r + 1, hi, f);
        }
        scaleAt(a, hi, hi, s / float(h2 + h2));
    }
    a.fft_inverse();
}

Array<float>& get_curvature(Array<float>& out, const Array<float>& u)
{
    // Zeroing first is what leaves out's edges at 0, because the loop below only writes inner
    // points.
    out = 0.0f;
    float** o = out.arrayData();
    if (!o) return out;
    for (int r = out.rowLow() + 1; r <= out.rowHigh() - 1; ++r)
        for (int c = out.colLow() + 1; c <= out.colHigh() - 1; ++c) {
            const float sum = ((u.get(r + 1, c) + u.get(r - 1, c)) + u.get(r, c + 1)) + u.get(r, c - 1);
            o[r][c] = float(0.25 * (double(sum) - 4.0 * double(u.get(r, c))));
        }
    return out;
}

int Poisson::tooSmall()
{
    // A solver without row storage counts as too small, just like one with fewer than three rows
    // or columns.
    if (rowHi - rowLo >= 2 && colHi - colLo >= 2 && rows) return 0;
    Array<float>::operator=(0.0f);
    std::cerr << "Poisson: relaxation needs at least 3 rows and 3 columns\n";
    return 1;
}

void Poisson::traceFixed(int iter, float err, float change) const
{
    std::cout << "Poisson::sor_with_fixed_values_bc " << iter << " " << err << " " << change << "\n";
}

Poisson& Poisson::sor_with_fixed_values_bc(float tol, int maxIter, float omegaIn)
{
    if (tooSmall()) return *this;
    Array<float>::operator=(0.0f);
    omega = omegaIn;
    int iter = 0;
    float prev = tol, err = tol + tol, change = 1.0f;
    {
        // The rows run 4*rowLo..4*rowHi+3, which is four times as many as the solver has: rows
        // -4..3 become -16..15. The block scope frees both temporaries before relaxation begins.
        Array<float> start(4 * rowLo, 4 * rowHi + 3, 4 * colLo, 4 * colHi + 3);
        Array<float> startCurv(rowLo, rowHi, colLo, colHi);
        std::cout << "Relax to error " << tol << "\n";
        start = curvature;
        fft_with_no_bc(start);
        // The spectral solution on the larger grid becomes the starting estimate.
        Array<float>::operator=(start);
        get_curvature(startCurv, *this);
        startCurv.write("icurv1");
    }

    // The relaxation updates the base array's rows in place, so each update is seen immediately by
    // the neighbours that follow in the same sweep.
    float** u = rows;
    const float* const* src = curvature.arrayData();
    const short* const* hold = mask1.arrayData();
    const int r0 = rowLo, r1 = rowHi, c0 = colLo, c1 = colHi;
    // err starts at 2*tol, so the first test passes. The iter <= 99 term forces at least 100
    // sweeps whenever maxIter allows them.
    while (iter < maxIter && (err >= tol || iter <= 99)) {
        err = 0.0f;
        const bool down = iter % 2 == 0;
        for (int k = r0 + 1; k <= r1 - 1; ++k) {
            // On even iterations both loops run in reverse, so successive sweeps alternate
            // direction.
            const int r = down ? r0 + r1 - k : k;
            float* ur = u[r];
            const float* up = u[r - 1];
            const float* dn = u[r + 1];
            const float* sr = src[r];
            const short* hr = hold[r];
            for (int j = c0 + 1; j <= c1 - 1; ++j) {
                const int c = down ? c0 + c1 - j : j;
                const float sum = ((dn[c] + up[c]) + ur[c + 1]) + ur[c - 1];
                const float lap = float(0.25 * (double(sum) - 4.0 * double(ur[c])));
                const float d = lap - sr[c];
                // Held points are reset to zero, but their residual still adds to err.
                if (hr[c] != 0)
                    ur[c] = 0.0f;
                else
                    ur[c] = ur[c] + omega * d;
                err = float(double(err) + std::fabs(d));
            }
        }
        // Edges chosen so that the operator vanishes at the adjacent inner point; corners stay.
        for (int r = r0 + 1; r <= r1 - 1; ++r) {
            // These values make 4*u(r, c0+1) equal to the sum of its four neighbours, so the
            // operator is zero there. Column c0 at rows r-1 and r+1 is not read.
            u[r][c0] = ((4.0f * u[r][c0 + 1] - u[r][c0 + 2]) - u[r - 1][c0 + 1]) - u[r + 1][c0 + 1];
            u[r][c1] = ((4.0f * u[r][c1 - 1] - u[r][c1 - 2]) - u[r - 1][c1 - 1]) - u[r + 1][c1 - 1];
        }
        for (int c = c0 + 1; c <= c1 - 1; ++c) {
            u[r0][c] = ((4.0f * u[r0 + 1][c] - u[r0 + 2][c]) - u[r0 + 1][c - 1]) - u[r0 + 1][c + 1];
            u[r1][c] = ((4.0f * u[r1 - 1][c] - u[r1 - 2][c]) - u[r1 - 1][c - 1]) - u[r1 - 1][c + 1];
        }
        // change is the gap between the error sums of successive sweeps and is only printed. It
        // stays at 1 after the first sweep.
        if (iter != 0) change = float(std::fabs(double(prev) - double(err)));
        prev = err;
        ++iter;
        if (debug && iter % 32 == 0) {
            traceFixed(iter, err, change);
            write("sol");
        }
    }
    traceFixed(iter, err, change);
    if (debug) mask1.write("mask1");
    return *this;
}

Poisson& Poisson::sor_with_directional_grad_bc(float tol, int maxIter)
{
    if (tooSmall()) return *this;
    Array<float>::operator=(0.0f);
    int iter = 0;
    // ratio starts at 1, so the loop only runs when tol is below 1.
    float ratio = tol / tol, first = tol;

    float** u = rows;
    float** src = curvature.arrayData();
    const short* const* inner = mask2.arrayData();
    const float* const* rr = radial_row.arrayData();
    const float* const* rc = radial_col.arrayData();
    const int r0 = rowLo, r1 = rowHi, c0 = colLo, c1 = colHi;
    // count includes the edge and corner elements, although sum covers only inner points.
    const float count = float((r1 - r0 + 1) * (c1 - c0 + 1));
    while (!(ratio <= tol) && iter < maxIter) {
        ++iter;
        std::cout << "Poisson::sor_with_directional_grad_bc " << iter << " " << ratio << "\n";
        float err = 0.0f, sum = 0.0f;
        for (int r = r0 + 1; r <= r1 - 1; ++r) {
            float* ur = u[r];
            const float* up = u[r - 1];
            const float* dn = u[r + 1];
            const float* sr = src[r];
            for (int c = c0 + 1; c <= c1 - 1; ++c) {
                const float s = ((dn[c] + up[c]) + ur[c + 1]) + ur[c - 1];
                // The residual uses the unscaled operator here, and the stored omega from the
                // constructor or the last fixed-value run.
                const float d = float(0.25 * (double(s - sr[c]) - 4.0 * double(ur[c])));
                ur[c] = ur[c] + omega * d;
                sum = sum + ur[c];
                err = float(double(err) + std::fabs(d));
            }
        }
        for (int r = r0 + 1; r <= r1 - 1; ++r) {
            // Copying the inner neighbour gives a zero normal difference at each edge. The corners
            // are never written.
            u[r][c0] = u[r][c0 + 1];
            u[r][c1] = u[r][c1 - 1];
        }
        for (int c = c0 + 1; c <= c1 - 1; ++c) {
            u[r0][c] = u[r0 + 1][c];
            u[r1][c] = u[r1 - 1][c];
        }
        // The mean of the inner sum over every element, edges and corners included.
        const float mean = sum / count;
        if (remove_mean) sub(*this, mean);
        for (int r = r0 + 1; r <= r1 - 1; ++r)
            for (int c = c0 + 1; c <= c1 - 1; ++c) {
                // mask2 points are interior, so every neighbour read below stays in bounds. The
                // source is rebuilt from the solution after the mean has been removed.
                if (inner[r][c] == 0) continue;
                const float a = (u[r + 1][c] - u[r][c]) * rr[r][c];
                const float b = (u[r][c + 1] - u[r][c]) * rc[r][c];
                // The backward differences are projected onto the neighbour's radial vector, for
                // example rr at r-1, not onto the vector of the point itself.
                const float cc = (u[r][c] - u[r - 1][c]) * rr[r - 1][c];
                const float d = (u[r][c] - u[r][c - 1]) * rc[r][c - 1];
                src[r][c] = ((cc - a) + (d - b)) * 0.25f;
            }
        // The first sweep's error is the reference, so the ratio is exactly 1 after iteration 1
        // unless that error is 0.
        if (iter == 1) first = err;
        ratio = err / first;
    }
    if (debug) {
        curvature.write("curv");
        radial_row.write("bc1");
        mask1.write("mask1");
        mask2.write("mask2");
    }
    return *this;
}
