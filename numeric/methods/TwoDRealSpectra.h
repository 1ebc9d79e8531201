// TwoDRealSpectra.h -- TwoDRealSpectra<float>: an Array<float> with a Gaussian low-pass filter
// through its packed two-dimensional spectrum (the layout of Array<float>::fft_forward).
// Instantiated for float.
//
// gaussFilter(sigma) transforms the array forward in place, writes the spectrum to the raw file
// "td.before_f_R_C.d" in the working directory, multiplies frequency (fr, fc) by
// exp(-(fr^2 + fc^2) / sigma^2) (frequencies in cycles per array side), writes "td.after_f_R_C.d"
// and transforms back (the inverse divides by N*N, so an unweighted round trip is the identity).
// The row frequency of the pair columns is taken from the row index itself, so the weights fit an
// array whose rows run from -N/2 (the sensor's grids); the caller chooses the bounds.  The DC
// term is never weighted.  Non-square arrays end the process through fft_forward (message on
// stdout, exit -1); a dump that cannot be written is not reported.  Both dump files are
// rewritten on every call.  Nothing here hands events to Tcl.
#pragma once
#include "arrays/ArrayT.h"

template <class T>
class TwoDRealSpectra : public Array<T> {
public:
    explicit TwoDRealSpectra(const Array<T>& a);   // deep copy: bounds and values
    TwoDRealSpectra(int lo, int hi);               // rows lo..hi, the single column 0
    TwoDRealSpectra(const TwoDRealSpectra<T>& s);
    ~TwoDRealSpectra() override;

    void gaussFilter(float sigma);
};
