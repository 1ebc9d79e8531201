// Poisson.h -- Poisson: a relaxation solver of the discrete Poisson equation (five-point Laplace
// operator of u = source) on the rectangle rowLo..rowHi x colLo..colHi.  The solver is itself the
// float array u: read the solution from its elements.  Two boundary treatments:
//   sor_with_fixed_values_bc      the points of mask1 are held at zero, the edges are extrapolated
//                                 so the operator vanishes next to them, and the relaxation starts
//                                 from a spectral solution on a grid four times as large;
//   sor_with_directional_grad_bc  the edges replicate their inner neighbours, the mean is removed
//                                 after each sweep (remove_mean), and on mask2 the source is
//                                 rebuilt from the radial gradient of the current solution.
// The fixed-value solver compares the source with the quarter-scaled operator (get_curvature),
// the directional one with the unscaled operator.  Usual order: construct, set_curvature,
// optionally set_boundary_to_radial_gradient, then one solver.  Nothing here hands events to Tcl.
//
// Output (stdout; floats printed with the stream's default six digits):
//   "Relax to error <tol>\n" when the fixed-value solver starts, and its line
//   "Poisson::sor_with_fixed_values_bc <iter> <err> <change>\n" at the end (and, with debug, every
//   32 iterations); "Poisson::sor_with_directional_grad_bc <iter> <previous ratio>\n" at the start
//   of every directional iteration.
// Files, always in the working directory (raw floats "<base>_f_<rows>_<cols>.d", masks
// "<base>_m_<rows>_<cols>.d"): the fixed-value solver always writes the operator of its start as
// "icurv1"; with debug set, set_curvature writes "pcurv", the fixed-value solver "sol" every 32
// iterations and "mask1" at the end, the directional solver "curv", "bc1", "mask1" and "mask2" at
// its end.  debug is 1 for a new solver (it also turns on the base array's traces): clear it with
// set_debug(0) for quiet work.
//
// Limits: both solvers need at least 3 rows and 3 columns; a smaller solver prints "Poisson:
// relaxation needs at least 3 rows and 3 columns\n" on stderr and returns with a zero solution.
// The fixed-value start transforms a square grid of 4 x the rows: a solver whose row and column
// bounds differ ends the process in the array transform or access, as fft_with_no_bc does.
#pragma once
#include "arrays/ArrayT.h"
#include "methods/Mask.h"

class Poisson : public Array<float> {
public:
    // Solver and members with these bounds, zero-filled; omega 1.7, remove_mean 1, debug 1.
    Poisson(int rowLo, int rowHi, int colLo, int colHi);
    ~Poisson() override;

    void set_debug(int d) { debug = d; }
    int q_debug() const { return debug; }

    // Zeroes the solution, the radial vectors, boundary_grad, both masks and curvature.
    void reset_all();
    // Copies c into curvature when c is congruent with the solver; otherwise nothing at all.
    void set_curvature(const Array<float>& c);
    // When m has the solver's bounds: mask1 takes m's codes, boundary_grad takes g (common
    // rectangle), radial_row/radial_col the unit vector from (rc, cc) at each nonzero code (the
    // point at the centre itself keeps its old vector), and mask2 is rebuilt from scratch: 1 where
    // a point of mask1 has its four neighbours in mask1.  Other bounds: nothing changes.
    void set_boundary_to_radial_gradient(float rc, float cc, const MaskArray& m, const Array<float>& g);
    // Replaces the square array a (equal row and column bounds, any start) by the spectral inverse
    // of the quarter-scaled operator with source a: forward packed transform, division by the
    // true squared frequency of each packed element scaled by -(N-1)^2/pi^2 (zero frequency 0),
    // inverse transform.  Does not touch the solver.  A non-square array is refused by the
    // transform (message, exit -1); column bounds differing from the row bounds abort through
    // "ArrayT::qget range violation"; an array in error is left alone.
    void fft_with_no_bc(Array<float>& a);
    // Relaxes until err (sum of |operator - source| over a sweep) < tol after at least 100
    // sweeps, or maxIter sweeps, with relaxation factor omega (stored); alternate sweeps run
    // downward and upward.  maxIter <= 0 only computes the start.
    Poisson& sor_with_fixed_values_bc(float tol, int maxIter, float omega);
    // Relaxes with the stored omega until err / (err of the first sweep) <= tol or maxIter
    // iterations; tol >= 1 runs none.  Overwrites curvature on mask2.
    Poisson& sor_with_directional_grad_bc(float tol, int maxIter);

    float omega;
    int remove_mean;
    MaskArray mask1;            // nonzero: the point carries a boundary condition
    Array<float> radial_row;    // unit radial vector on mask1, row component
    MaskArray mask2;            // 1: a point of mask1 whose four neighbours are in mask1
    Array<float> radial_col;    // unit radial vector on mask1, column component
    Array<float> boundary_grad; // kept for the caller; nothing reads it
    Array<float> curvature;     // the source

private:
    int tooSmall();
    void traceFixed(int iter, float err, float change) const;
};

// out becomes the quarter-scaled five-point operator of u on out's inner points,
// 0.25 * (((u(r+1,c) + u(r-1,c)) + u(r,c+1)) + u(r,c-1) - 4 u(r,c)), with u read as 0 outside its
// bounds; out's edges become 0.  Returns out.
Array<float>& get_curvature(Array<float>& out, const Array<float>& u);
