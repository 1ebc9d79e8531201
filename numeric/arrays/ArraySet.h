// ArraySet.h -- fields computed into arrays: the diffraction-limited transfer function of a
// circular aperture and interference fringes.  Positions are the array's own indices (row first).
// The setters write every element of the array and return it; an array without a row table is
// left alone.  Nothing here hands events to Tcl.
#pragma once
#include "arrays/ArrayT.h"

// Transfer function of a circular aperture of radius R at radius r, nu = r / (2R):
// 1 for r <= 0, 0 for nu >= 1, else (2/pi)(acos nu - nu sqrt(1 - nu^2)) in double precision.
// float and double only (KelMath_specials.cc).
template <class T> T mtf_circ(T R, T r);
template <> float mtf_circ<float>(float R, float r);
template <> double mtf_circ<double>(double R, double r);

// Element (i, j) becomes mtf_circ(R, d) where d = distance from (rc, cc) is at most R, 0 beyond:
// the values drop from about 0.391 at d = R to 0 there, not at 2R.  float and double.
template <class T> Array<T>& set_circular_mtf(Array<T>& a, int rc, int cc, T R);

// Element (i, j) becomes cos((j - p i) k / period + phase) with k = 2 pi cos(p), in double
// precision.  float only.
template <class T> Array<T>& set_fringe(Array<T>& a, double p, double phase, double period);
