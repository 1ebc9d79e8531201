// LsqFitZern.h -- least-squares fit of Zernike terms 1..nterms over an annulus of a float array.
// The annulus holds the pixels at offset (dr, dc) with r_inner^2 <= dr^2 + dc^2 <= r_outer^2 (both
// radii included, the sum in single precision), visited row by row (dr, then dc, each from
// -half_width to half_width); r_outer maps to the unit radius of the basis.  The design matrix
// (term j at annulus pixel k) is built and decomposed once, by the constructor; each getFit is one
// pass over the annulus and one back-substitution, so a fitter is reused for as many arrays as
// wanted.  The basis is read only during construction.
//
// status: 0 usable; 1 more terms asked for than the basis holds; 2 fewer than 2 pixels in the
// annulus; 4 a matrix or vector could not be allocated (the vector reports it on stderr).
// Nothing more is printed; the owned objects are usable only with status 0.  More terms
// than pixels end the process in the decomposition (svd.h).
//
// The constructor hands pending events to Tcl (handOffEvent, EventHandOff.h: Tcl_DoOneEvent(-1),
// never waits; safe in a host that has not started Tcl) before each row of the pixel count whose
// offset is a multiple of 8, before building each term's column, and inside the decomposition; a
// handler must not use the fitter under construction.  getFit hands no events.
#pragma once
#include "arrays/ArrayT.h"
#include "vectors/VectorT.h"

class Zernike;

class LsqFitZern {
public:
    LsqFitZern(const Zernike* basis, float r_inner, float r_outer, int nterms);
    ~LsqFitZern();
    LsqFitZern(const LsqFitZern&) = delete;
    LsqFitZern& operator=(const LsqFitZern&) = delete;

    // Fits the annulus around element (xr, xc) of a (pixels outside a read 0) and assigns the
    // coefficients to *out (vector assignment: common index range).  Returns 0; status 1, 2 or 4
    // without touching out; or 3 after printing "Incorrect number of pixels <found> should be
    // <npix>\n" on stdout, the fit still made.
    int getFit(Array<float>& a, int xr, int xc, Vector<float>* out);

    int status;
    int npix;
    int nterms;
    float r_inner;
    float r_inner_sq;
    float r_outer;
    float r_outer_sq;
    int half_width;             // r_outer + 0.5, truncated
    Array<float>* design;       // 1..npix x 1..nterms; U of the decomposition
    Vector<float>* data;        // 1..npix: the annulus values being fitted
    Array<float>* v;            // 1..nterms x 1..nterms
    Vector<float>* w;           // 1..nterms: singular values
    Vector<float>* solution;    // 1..nterms: fitted coefficients
};
