// Zernike.h -- Zernike polynomials of the unit disc in Noll order (term j = 1, 2, 3, ...).
// Term j with radial order n and azimuthal order m >= 0 is
//     Z_j(r, t) = norm[j] * sum_k coef[j][k] r^k * A(t),   k = n, n-2, ..., m,
// with A = 1 for m = 0, cos(m t) for even j and sin(m t) for odd j; norm is sqrt(n+1) for m = 0
// and sqrt(2(n+1)) otherwise.  Terms are numbered by increasing n, then increasing m; a pair
// with m > 0 takes two numbers (even cos, odd sin).  r is the radius on the unit disc and t the
// angle from the row direction (first index, x = r cos t) towards the column direction (second
// index, y = r sin t).
//
// Zernike(T) computes terms 1..T, and T+1 when term T opens a pair (Zernike(25) has count 26).
// Coefficients above 2^31 - 1 print "zernike: Coeficient overflows largest integer at noll<j>"
// (from term 436 on); above 256 times that "zernike: Coeficient too big for reasonable accuracy
// at noll<j>" too, and that term fails (from term 631 on): `error` becomes 1 and the terms up to
// the failing pair remain usable.  All reports go to stderr; none ends the process.
//
// The array operations take the centre (xr, xc) as array indices and R the radius in elements
// that maps to r = 1; they touch only elements inside the array.  Term numbers out of range print
// a message on stderr and change nothing (evalZern gives 0).  grad and jacobian know the closed
// forms of terms 1..24 only (result 1 and zero outputs for others).  Members are public: the
// tables are read by the fitter and the sensor.
#pragma once
#include <iosfwd>
#include "arrays/ArrayT.h"
#include "vectors/VectorT.h"

class Zernike {
public:
    explicit Zernike(int T);
    // When T > count: regrows the tables for T+1 terms and recomputes them all.
    void realloc_Zernike(int T);
    // Assigns (n, m) and computes terms 1.. while the index stays below J (a pair started at
    // J-1 is completed); sets error and count.
    void init_zern(int J);
    // coef row j and norm[j] from the stored (n, m) of term j; 0, or 1 when a coefficient is too
    // big to be stored.
    int find_zernike(int j);

    // Value of normalised term j at radius r (unit disc) and angle t.
    float evalZern(int j, float r, float t) const;
    // evalZern of terms 1..last at npts points (r[i], t[i]) into out[i][1..last], the very floats
    // (terms beyond count print evalZern's message and give 0); the two terms of a pair share
    // their radial sum.
    void evalZernTerms(int last, int npts, const float* r, const float* t, float* const* out) const;
    // Writes w * term j over the disc of radius R around (xr, xc) (elements with d^2 <= R^2 + 0.5)
    // and 0 in the rest of its bounding square.
    void set_single(Array<float>& a, int xr, int xc, float R, int j, float w) const;
    // Adds w * term j over the annulus rIn <= d <= R (both included).
    void add_single(Array<float>& a, int xr, int xc, float rIn, float R, int j, float w) const;
    // Adds sum of wt[j] * term j, j = first..last, over the annulus rIn <= d <= R.  first and last
    // must lie in wt's bounds, first > 0 and last <= count.
    void add(Array<float>& a, int xr, int xc, float rIn, float R, const Vector<float>& wt, int first,
             int last) const;
    // Least-squares fit of terms 1..nterms over the disc of radius R around (xr, xc) into *out
    // (see LsqFitZern::getFit, whose result it returns).
    int fitZern(Array<float>& a, int xr, int xc, float R, int nterms, Vector<float>* out) const;

    // One line per term: "4\t(n=2,m=0) = 1.73205*(2r^2-1)", "5\t(n=2,m=2) = 2.44949*(1r^2)*sin(2*t)".
    void print(std::ostream& os) const;
    // LaTeX table of terms from..to (to lowered to count); a pair takes one row.
    void printTex(std::ostream& os, int from, int to) const;

    // Gradient (d/dx, d/dy) of normalised term j at (x, y); 0, or 1 for j outside 1..24.
    int grad(int j, float x, float y, float* gx, float* gy) const;
    // Laplacian and Hessian determinant of normalised term j at (x, y); 0, or 1 for j outside 1..24.
    int jacobian(int j, float x, float y, float* lap, float* det) const;
    // Both at once, with the same values as grad and jacobian, the closed form evaluated once.
    int gradJacobian(int j, float x, float y, float* gx, float* gy, float* lap, float* det) const;
    // The same over count points (x[i], y[i]) into gx[i], gy[i], lap[i], det[i], i = 0..count-1,
    // each the very float the single-point form gives; j outside 1..24 gives 1 and zeros.  The
    // output arrays must not overlap the inputs or each other.
    int gradJacobian(int j, int count, const float* x, const float* y, float* gx, float* gy, float* lap,
                     float* det) const;
    // Adds term j with coefficient c to nsum (1 or 2) running sums at count points (x[i], y[i]):
    // with gx, gy, lap, det the very floats gradJacobian gives at the point, sum k of scale g[k] gets
    //     sx[k][i] += (g[k] gx) c,  sy[k][i] += (g[k] gy) c,
    //     sj[k][i] += (c g[k]) lap + (c c g[k] g[k]) det,
    // each product and sum in single precision, left to right (the mapping's displacement and area
    // change).  0; 1 and nothing added for j outside 1..24 or nsum outside 1..2.  The sums must
    // not overlap the inputs or each other.
    int accumulateGradJacobian(int j, float c, int count, const float* x, const float* y, int nsum, const float* g,
                               float* const* sx, float* const* sy, float* const* sj) const;
    // Terms j and j + 1 with coefficients c[0] and c[1], exactly as the two calls, j's first, would
    // add them, in one pass over the points; 1 and nothing added for j outside 1..23 or nsum
    // outside 1..2.
    int accumulateGradJacobianPair(int j, const float* c, int count, const float* x, const float* y, int nsum,
                                   const float* g, float* const* sx, float* const* sy, float* const* sj) const;

    // Terms j and i have the same order, norm and radial coefficients.
    bool sameTerm(int j, int i) const;

    Vector<int> radial_order;      // n of each term, 1..T+1
    Vector<int> azimuthal_order;   // m of each term, 1..T+1
    Vector<double> norm;           // 1..T+1
    Array<double> coef;            // rows 1..T+1, columns 0..kmax: coef[j][k] multiplies r^k
    int error;                     // 1 when initialisation failed
    int count;                     // highest initialised term
};
