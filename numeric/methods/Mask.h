// Mask.h -- MaskArray: an Array<short> of region codes laid over the grid of the float arrays it
// works with.  Code 0 is outside every region; the region operations (discs, rings, rectangles,
// ring segments) and the assignments only ever overwrite codes, so later calls win.  The first
// coordinate (xr, x) runs along the row index, the second (xc, y) along the column index;
// coordinates and radii are in element units and may be fractional.  Storage, error state,
// element access and the text form are those of Array<short>; a mask without a row table (in
// error) holds no element and reads as code 0 everywhere.  Nothing here hands events to Tcl.
#pragma once
#include "vectors/KelMath.h"
#include "vectors/VectorT.h"
#include "arrays/ArrayT.h"
#include "arrays/ArrayAssign.h"

class MaskArray : public Array<short> {
public:
    MaskArray(int rowLo, int rowHi, int colLo, int colHi);                  // every code 0
    MaskArray(const char* file, unsigned header, int rowLo, int rowHi, int colLo, int colHi);
    MaskArray(const MaskArray& m) : Array<short>(m) {}
    ~MaskArray() override;

    // Codes from the values of an array of the same four bounds (error states not tested), in
    // storage order: negative (or not a number) gives 0, above 255 gives 255, float truncates.
    // Different bounds change nothing and report nothing.
    MaskArray& operator=(const Array<unsigned char>& a);
    MaskArray& operator=(const Array<char>& a);
    MaskArray& operator=(const Array<short>& a);
    MaskArray& operator=(const Array<int>& a);
    MaskArray& operator=(const Array<float>& a);
    // All codes, when both masks are usable and have the same bounds; otherwise nothing.
    MaskArray& operator=(const MaskArray& m);
    MaskArray& operator=(short v);

    int area(short v) const;   // number of elements holding v
    // Codes v into rows trunc(x)..trunc(x + w), columns trunc(y)..trunc(y + h), both ends
    // included, clipped to the mask; nothing for a mask in error or x > rowHi or y > colHi.
    MaskArray& set_oblong(float x, float y, float w, float h, short v);
    // Codes v where rIn^2 <= (r - xr)^2 + (c - xc)^2 < rOut^2 (single precision): a disc for
    // rIn 0, inner radius included, outer excluded.
    MaskArray& set_circular(float xr, float xc, float rIn, float rOut, short v);
    // The ring of set_circular limited to a0 <= theta < a1, theta = atan2(c - xc, r - xr) + pi in
    // [0, 2 pi] (the centre element has theta 0).  a0 is first brought into [0, 2 pi) by one turn
    // either way (a1 moved alike); a1 beyond 2 pi wraps past the angle 0.
    MaskArray& set_annular_segment(float xr, float xc, float rIn, float rOut, float a0, float a1,
                                   short v);
    // Raw native-order codes to "%s_m_%d_%d.d" (name, rows, columns); returns VecBase::write's
    // result, or 1 when the name does not fit in 1024 bytes.
    int write(const char* name) const override;

    // Zeroes every element of a whose code is not v.  Blocks congruent as vectors pair by
    // storage position; otherwise positions are a's own, and a position outside the mask has
    // code 0 (so v 0 keeps them, any other v zeroes them).  The mask form compares the masks'
    // bounds instead of their blocks.
    Array<float>& apply(Array<float>& a, short v) const;
    Array<Cmplx<float>>& apply(Array<Cmplx<float>>& a, short v) const;
    MaskArray& apply(MaskArray& m, short v) const;
    // The values of a at the elements coded v, row-major, in a new Vector<float> 1..n owned by
    // the caller (0 where a lacks the position); null when v occurs nowhere.
    Vector<float>* extract_to_vector(Array<float>& a, short v) const;
    // Single-precision sums of a (of its squares) where the code is v.  Blocks not congruent as
    // vectors print "MaskArray::sum arrays must have smae size\n" on stderr and exit -1.
    float sum(const Array<float>& a, short v) const;
    float sumsq(const Array<float>& a, short v) const;
    // out[code] += a at each storage position whose code lies within out's bounds; out is not
    // cleared.  Blocks not congruent print "MaskArray::sum_to_vec arrays must have smae size\n"
    // on stderr and exit -1.
    Vector<float>& sum_to_vector(Vector<float>& out, const Array<float>& a) const;
    // niter + 1 in-place passes (none for niter < 0) replacing the elements of a at nonzero codes
    // by the mean of their neighbours: interior (4), side columns, top and bottom rows (3),
    // corners (2).  Positions are the mask's; a is read as 0 and not written outside its bounds.
    // A mask in error or an a whose state() is not 0 prints "MaskArray::apply arrays must have
    // smae size\n" on stderr and exits -1.
    Array<float>& interpolate(Array<float>& a, int niter) const;
};

// The assign() conversions of arrays/ArrayAssign.h from a mask: each is the Array<short> one on
// the codes (a float or a complex part takes the code, a short the code as it is).  Declared
// here, beside the mask, so that arrays/ stays below methods/.
Array<float>& assign(Array<float>& d, const MaskArray& s, int whole);
Array<short>& assign(Array<short>& d, const MaskArray& s, int whole);
Array<Cmplx<float>>& assign(Array<Cmplx<float>>& d, const MaskArray& s, CmplxPart part, int whole);
