// PoissonCurv.h -- PoissonVq: the curvature solver of the wavefront sensor.  Solves "five-point
// Laplace operator of the wavefront = curvature" on the square grid lo..hi x lo..hi by a spectral
// inverse (2-D FFT, multiplication by u_squared, inverse FFT), then refines the solution
// `iterations` times, each pass rebuilding the source from the mask's codes and the current
// estimate:
//   2 and 4   signal region: the measured curvature;
//   1 and 3   outer and inner boundary rings: the divergence of the tangential part of the
//             estimate's gradient;
//   others    (0 outside the pupil): the operator of the estimate itself.
// The array indices are the coordinates: the pupil centre is element (0, 0) and the grid runs
// from -N/2, so a pair column's row index in the packed spectrum is its row frequency.  The mask
// is square (its row bounds serve for both coordinates) and must lie within lo..hi; elements of
// positive code on the grid's last row or column have no forward difference and get no gradient.
// The solution has zero mean.  The solver owns all its arrays; nothing here hands events to Tcl.
//
// Failures: a mask whose rows reach beyond the working grid prints "PoissonVq: mask must be no
// larger than working array\n" on stderr and aborts, in the first refinement pass (so never with
// iterations 0).
//
// Debug (debug != 0): setCurvature writes `curvature` as "pcurv"; solve prints "Iteration <pass>\n"
// on stdout and writes `work` at each step as "PoissonVq:laplft-iter0", "PoissonVq:lapl-iter0",
// "PoissonVq:result-iter0", then per pass "PoissonVq:result-iter<p>", "PoissonVq:lapl-iter<p>",
// "PoissonVq:modCurv-iter<p>" -- raw float files "<name>_f_<rows>_<cols>.d" in the working
// directory (Array<float>::write).
#pragma once
#include "arrays/ArrayT.h"
#include "methods/Mask.h"

class PoissonVq {
public:
    // Copies the mask; `curvature` takes its bounds, the other arrays lo..hi in both directions.
    // lo > hi aborts in the array constructor.
    PoissonVq(int lo, int hi, const MaskArray& mask);

    void setCurvature(const Array<float>& c);   // Array<float> assignment (common rectangle)
    void solve();                               // into `result`
    void set_grads();                           // tangential gradient of `work`
    void init_u_squared();                      // the spectral multiplier (constructor)

    int iterations;             // refinement passes after the first solution; 5 initially
    int debug;                  // 0 initially
    MaskArray mask;
    Array<float> curvature;     // the mask's bounds
    Array<float> grad_row;      // tangential gradient, row component
    Array<float> grad_col;      // tangential gradient, column component
    Array<float> work;          // spectrum and current estimate
    Array<float> result;
    // Packed-spectrum multiplier, s / (row frequency^2 + column frequency^2) with s =
    // -N^2/(4 pi^2), inverting the operator for the inverse FFT that divides by N^2; 0 at the
    // zero frequency.  The even-side last column takes hi^2 as its squared column frequency.
    Array<float> u_squared;

private:
    // The radial unit vector (r / rho, c / rho) at each grid element, rho = |(r, c)| (0 at the
    // centre), made once for set_grads with the very operations it would repeat every pass.
    Array<float> unitRow, unitCol;
    void init_units();
    void spectralSolve(int dumps);
    void dump(const char* name, int pass);
};
