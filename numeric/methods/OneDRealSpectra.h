// OneDRealSpectra.h -- OneDRealSpectra<float>: a Vector<float> holding the packed spectrum of a
// real sequence as the vector FFT leaves it, with views of its parts.  Instantiated for float.
//
// Layout, N = to - from + 1: element `from` the DC term; pair j (j = 1, 2, ...) real part at
// from + 2j - 1, imaginary part at from + 2j; for even N the Nyquist term (real) on `to`.
// Frequency k of get() is an index of the vector's own index space: k = from is DC, from + j is
// pair j (the Nyquist term when its real part falls on `to`); anything else reads 0.
//
// The views write out[out.from] (DC), out[out.from + j] (pair j, j = 1..n) and, with the Nyquist
// flag, out[out.from + n + 1], where intersection_of_psp gives n and the flag; nothing else of out
// changes, and out must hold at least one element.  Squares and sums are float arithmetic; phases
// and pair amplitudes pass through double.
//
// Failures: get() with a part outside 0..4 on an in-range frequency prints
// "OneDRealSpectra::get(int,CmplxPart), invalid CmplxPart, logic error <part>\n" on stderr and
// aborts.  logResample() with a factor that is not above 1 (or not a number) prints
// "OneDRealSpectra::logResample, factor must be greater than 1, got <factor>\n" on stderr and
// leaves out unchanged.  Nothing here hands events to Tcl.
#pragma once
#include "vectors/KelMath.h"
#include "vectors/VectorT.h"

template <class T>
class OneDRealSpectra : public Vector<T> {
public:
    OneDRealSpectra(int lo, int hi);
    OneDRealSpectra(const OneDRealSpectra<T>& s);
    ~OneDRealSpectra() override;

    // (N + 1) / 2 for odd N, N / 2 for even N.
    int spectrum_len() const;
    // *n = min(out's length, spectrum_len()) - 1 pairs to transfer; *nyquist = 1 when N is even
    // and out reaches index out.from + N/2.  Returns 0.
    int intersection_of_psp(const VecBase& out, int* n, int* nyquist) const;

    Vector<T>& set_vec_to_power(Vector<T>& out) const;   // DC^2, re^2 + im^2, x^2
    Vector<T>& add_power_to_vec(Vector<T>& out) const;   // adds the same
    Vector<T>& set_vec_to_real(Vector<T>& out) const;    // DC, re, x
    Vector<T>& set_vec_to_imag(Vector<T>& out) const;    // 0, im, 0
    Vector<T>& set_vec_to_phase(Vector<T>& out) const;   // 0, atan2(im, re), 0
    Vector<Cmplx<T>>& assign_to(Vector<Cmplx<T>>& out) const;   // (DC, 0), (re, im), (x, 0)

    // One part of frequency k (see the layout above).
    T get(int k, CmplxPart part) const;
    // Averages get(k, part) for k = 0 .. N/2 - 1 into bins whose upper edges grow by `factor`
    // from 1 (the first bin holds k 0 and 1); bin b goes to out[out.from + b] while out lasts, an
    // empty bin repeats the previous value.  k starts at 0 whatever `from` is.  Returns out.
    Vector<T>& logResample(Vector<T>& out, float factor, CmplxPart part) const;

private:
    template <class Op> void view(Vector<T>& out, Op op) const;
};
