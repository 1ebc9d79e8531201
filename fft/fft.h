// fft.h -- libfft: the four in-place FFTs that libkel++ calls, on contiguous storage, one array
// at a time or a run of them.
//   r1dfft(a, n)   forward real transform of n floats into the packed layout:
//                  a[0] = F(0); a[2k-1], a[2k] = Re, Im F(k) for k = 1..(n-1)/2;
//                  a[n-1] = F(n/2) (real) when n is even.
//   ri1dfft(a, n)  its inverse.
//   fft(a, n)      forward complex transform of n (re, im) pairs, spectrum in centred order:
//                  position m holds frequency m - n/2 (n/2 rounded down).
//   ifft(a, n)     its inverse, taking the centred order.
// Sign: the forward transforms share FFTW's convention, F(k) = sum x(j) exp(-2 pi i jk/n).
// Normalisation: forward is unscaled, the inverses divide by n, so forward then inverse is the
// identity.  Plans are made once per size and direction and reused; plans and working storage are
// the process's, so one thread at a time may transform (threads may take turns).
// n < 1, or working storage that cannot be allocated, leaves a unchanged.
// Cmplx<float> is libkel++'s complex element (vectors/KelMath.h): only declared here, so this
// layer stands below the numeric library, and taken as n (re, im) pairs of floats in a row, the
// layout of fftwf_complex (KelMath.h asserts its size).
#pragma once

template <class F> struct Cmplx;

void r1dfft(float* a, int n);
void ri1dfft(float* a, int n);
void fft(Cmplx<float>* a, int n);
void ifft(Cmplx<float>* a, int n);

// The same over count arrays of n elements lying one after the other (a, a + n, ...), with one
// look-up of the plans: each array gets the very result of its own single call.  count < 1 does
// nothing.
void r1dfft_many(float* a, int n, int count);
void ri1dfft_many(float* a, int n, int count);
void fft_many(Cmplx<float>* a, int n, int count);
void ifft_many(Cmplx<float>* a, int n, int count);
