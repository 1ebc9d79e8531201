// ArrayAssign.h -- conversions between arrays of different element types or sizes.
// Every function returns its first argument, consults no error state and changes no bounds.
// Source positions outside the source read as 0; destination positions outside the destination
// are skipped.  An array without a row table (in error) is treated as empty.  char is signed.
// Only the pairs declared here exist.
#pragma once
#include "vectors/KelMath.h"
#include "arrays/ArrayT.h"

// Block copy: d(dr + i, dc + j) = s(sr + i, sc + j) as float for i < nrows, j < ncols.
Array<float>& assign(Array<float>& d, int dr, int dc, int nrows, int ncols, const Array<char>& s, int sr, int sc);
Array<float>& assign(Array<float>& d, int dr, int dc, int nrows, int ncols, const Array<short>& s, int sr, int sc);

// Element-type conversion.  whole != 0: every element of d (0 where s has none); whole 0: the
// common rectangle of s and d, and when it is empty "ArrayGeneric:: Arrays have no
// intersection\n" then "Array Assign: No intersection\n" on stdout, d unchanged.  float takes
// the value (int to the nearest float); short takes char sign-extended, unsigned char
// zero-extended, short as it is, float truncated toward zero and cut to 16 bits.  The MaskArray
// conversions (methods/Mask.h) are these on the mask's codes.
Array<float>& assign(Array<float>& d, const Array<char>& s, int whole);
Array<float>& assign(Array<float>& d, const Array<unsigned char>& s, int whole);
Array<float>& assign(Array<float>& d, const Array<short>& s, int whole);
Array<float>& assign(Array<float>& d, const Array<int>& s, int whole);
Array<short>& assign(Array<short>& d, const Array<unsigned char>& s, int whole);
Array<short>& assign(Array<short>& d, const Array<char>& s, int whole);
Array<short>& assign(Array<short>& d, const Array<float>& s, int whole);
Array<short>& assign(Array<short>& d, const Array<short>& s, int whole);

// The real view `part` of each complex element (range as above, but an empty rectangle prints
// only the intersection line): amplitude (root in double), phase (atan2 in double), real,
// imaginary, power (re^2 + im^2 in float).  A part outside 0..4 prints "Array<?> assign::
// unanble to handle complex part enum <part>\n" on stderr and aborts, once the range has an
// element.
Array<float>& assign(Array<float>& d, const Array<Cmplx<float>>& s, CmplxPart part, int whole);
// Sets the view `part` of each complex element to x = the source value as float: amplitude keeps
// the phase (a zero element becomes not-a-number), phase keeps the modulus (trigonometry in
// double), real gives (x, 0), imaginary (0, x).  A part outside 0..3 prints "Array<Cmplx<?> >
// assign:: unanble to handle complex part enum <part>\n" on stderr and aborts, once the range has
// an element.
Array<Cmplx<float>>& assign(Array<Cmplx<float>>& d, const Array<short>& s, CmplxPart part, int whole);
Array<Cmplx<float>>& assign(Array<Cmplx<float>>& d, const Array<float>& s, CmplxPart part, int whole);

// Resamples rows sr0..sr1, columns sc0..sc1 of s onto rows r0..r1, columns c0..c1 of d.  More
// destination rows than source rows: the fractional read of s at (sr0 + (i - r0) * SR/R, sc0 +
// (j - c0) * SC/C), in float.  Otherwise block sums (not means) over blocks of SR/R x SC/C
// elements, accumulated in double; when either count does not divide, d is left unchanged.  A
// rectangle with a count of 0 or less is refused (d unchanged).  No message in any case.
Array<float>& assign(Array<float>& d, int r0, int c0, int r1, int c1, const Array<float>& s, int sr0, int sc0,
                     int sr1, int sc1);
