// ArrayT.h -- Array<T>: two-dimensional typed array with inclusive bounds rowLo..rowHi (first
// index, the row) and colLo..colHi (second index, the column) that may start anywhere.
//
// Storage: the Vector<T> part holds the R x C elements row-major and gap-free in one zero-filled
// block with vector bounds 0..R*C-1 (owned, or a private mapping of a raw data file); element
// (i, j) is block element (i - rowLo) * C + (j - colLo).  `rows` is the row table, offset by
// rowLo, so rows[i][j] is element (i, j) with one look-up and no multiplication.  Copies are
// deep; nothing throws.  Instantiated for float, int, double, char, unsigned char, short, RGB and
// Cmplx<float>.
//
// Errors: an array whose construction failed is in error (err != 0) with bounds 0 and no row
// table; one whose re-dimensioning failed keeps its old bounds and loses its row table.  Every
// operation treats an array without a row table as empty: no element is read or written
// (bounds_check is false everywhere, whole-array loops visit nothing).  Construction failures
// report through VecBase on stderr; an empty extent (R or C of 0 or less) aborts in the sizing
// constructor with "VecBase: from must be less or equal to to\n".
//
// Element access: get/set/add ignore an index outside the bounds (get gives the zero value);
// qget/qset/qadd print "ArrayT::q... range violation\n" on stderr and abort; none consults err.
// Whole-array loops run flat over the block when the operands are congruent (same bounds, both
// err 0) and through the row tables otherwise.  No loop of this class hands events to Tcl.
#pragma once
#include <iosfwd>
#include "vectors/KelMath.h"
#include "vectors/VecBase.h"
#include "vectors/VectorT.h"
#include "arrays/ArrayGeneric.h"

// Names the type T in a parameter without letting that parameter take part in deduction, so
// add(out, a, 2.0) works on a float array.
template <class T> struct KelSameType { using type = T; };

template <class T>
class Array : public Vector<T>, public ArrayGeneric {
public:
    // Zero-filled array of the given bounds.
    Array(int rowLo, int rowHi, int colLo, int colHi);
    // Maps a raw data file: element (i, j) is read at byte offset + ((i-rowLo)*C + (j-colLo)) *
    // sizeof(T), machine order; changes stay private.  A missing or short file leaves the array
    // in error (message from VecBase).
    Array(const char* file, unsigned offset, int rowLo, int rowHi, int colLo, int colHi);
    // Deep copy; a copy of a mapped array owns ordinary storage.  With debug set it prints
    // "Initialising Array_type from same\n" on stdout.
    Array(const Array<T>& a);
    // With debug set prints "Array destructer called for address <row table>\n" on stdout.
    ~Array() override;
    // New bounds; the contents are zero afterwards unless the element count is unchanged, in
    // which case the block stays and is read row-major under the new bounds.  Returns err; an
    // array in error is refused (VecBase message) and keeps its bounds.
    int realloc_Array(int rowLo, int rowHi, int colLo, int colHi);

    // 1 when both arrays have err 0 and the same four bounds.  The VecBase form compares the
    // element blocks only.
    using VecBase::congruent;
    int congruent(const Array<T>& a) const
    {
        return this->err == 0 && a.err == 0 && similar(a);
    }
    // Congruent arrays: copies the block (nothing for self-assignment).  Otherwise copies the
    // common rectangle element by element, silently nothing when it is empty; the target keeps
    // its bounds and every element outside the rectangle.
    Array<T>& operator=(const Array<T>& a);
    Array<T>& operator=(T v);
    // 1 where the row index equals the column index (by value, not position), 0 elsewhere.
    Array<T>& identityMatrix();

    // Element access.
    int bounds_check(int i, int j) const
    {
        return rows != nullptr && rowLo <= i && i <= rowHi && colLo <= j && j <= colHi;
    }
    T get(int i, int j) const { return bounds_check(i, j) ? rows[i][j] : kelZero<T>(); }
    void set(int i, int j, T v) { if (bounds_check(i, j)) rows[i][j] = v; }
    void add(int i, int j, T v) { if (bounds_check(i, j)) rows[i][j] = kelAdd(rows[i][j], v); }
    T qget(int i, int j) const { return *checkedAt(i, j, "ArrayT::qget range violation\n"); }
    void qset(int i, int j, T v) { *checkedAt(i, j, "ArrayT::qset range violation\n") = v; }
    void qadd(int i, int j, T v)
    {
        T* e = checkedAt(i, j, "ArrayT::qadd range violation\n");
        *e = kelAdd(*e, v);
    }
    // Element as a double: the value, RGB gray(), complex modulus; 0.0 outside.
    double get_d(int i, int j) const override { return bounds_check(i, j) ? kelToDouble(rows[i][j]) : 0.0; }
    // Element = v converted to T (kelFromDouble) when err is 0 and (i, j) is inside; returns err.
    int setpixel(int i, int j, double v) override;

    // Largest (smallest) element in the element type's order and its indices; among equal
    // extremes the first in row-major order.  An array without a row table leaves the three
    // outputs alone.
    void find_max(T* value, int* row, int* col) const;
    void find_min(T* value, int* row, int* col) const;
    // In-place transposition; bounds differing between rows and columns print "Can only
    // self-fortranize a square array\n" on stderr and abort.
    Array<T>& fortranise() override;
    T** arrayData() { return rows; }              // offset row table: rows[i][j]
    T* const* arrayData() const { return rows; }
    void sneak(int* rLo, int* rHi, int* cLo, int* cHi, T*** r)
    {
        *rLo = rowLo; *rHi = rowHi; *cLo = colLo; *cHi = colHi; *r = rows;
    }
    int hasRowTable() const { return rows != nullptr; }

    // The untyped interface.
    // Raw elements to "%s_%s_%d_%d.d" (base, type word, R, C); returns VecBase::write's result
    // (0, 1 cannot open, 2 short write, err for an array in error); 1 also when the composed
    // name does not fit in 1024 bytes (nothing written).  The file maps back with offset 0.
    int write(const char* base) const override;
    int write(int fd) const override { return VecBase::write(fd); }
    Array<T>& byteswap() override;
    Array<T>& assign(double v) override;                      // every element; err not consulted
    Array<T>& floor(double threshold, double value) override; // Vector<T>::floor on the block
    Array<T>& ceil(double threshold, double value) override;  // Vector<T>::ceil on the block
    // copy_sub_array(*this, row, col, src, r0, r1, c0, c1); a src that is not an Array<T> is
    // ignored.
    Array<T>& subarray(int row, int col, ArrayGeneric* src, int r0, int r1, int c0, int c1) override;
    Array<T>& log(double base) override;   // vecLog on the block: base <= 1 aborts
    Array<T>& sqrt() override;
    double sum_d() const override;         // scalar views summed in double
    double sumsq_d() const override;       // dot product of the block with itself in T, as double
    Array<T>& sub_d(double v) override;    // block minus v converted to T
    Array<T>& add_d(double v) override;
    Array<T>& mul_d(double v) override;
    Array<T>& div_d(double v) override;    // no zero test: see Vector<T>::div
    int state() const override { return VecBase::state(); }
    // The section as doubles (scalar views) into out[from..to] (the bounds of out in the first
    // form).  A temporary Vector<T>(from, to) is made: from > to ends the process through it.
    Vector<double>& section_d(Vector<double>& out, float x0, float y0, float x1, float y1,
                              float width, int unit) const override;
    Vector<double>& section_d(Vector<double>& out, int from, int to, float x0, float y0, float x1,
                              float y1, float width, int unit) const override;

    // Member arithmetic: the Vector<T> operations on the element blocks, this array the target.
    // Blocks pair in storage order whatever the bounds (vector intersection rule); a 2 x 3 and
    // a 3 x 2 array combine their six elements pairwise.  The scalar division has no zero test.
    Array<T>& add(Array<T>& a, Array<T>& b);
    Array<T>& sub(Array<T>& a, Array<T>& b);
    Array<T>& mul(Array<T>& a, Array<T>& b);
    Array<T>& div(Array<T>& a, Array<T>& b);   // a zero divisor element gives the zero value
    Array<T>& add(Array<T>& a, T s);
    Array<T>& sub(Array<T>& a, T s);
    Array<T>& mul(Array<T>& a, T s);
    Array<T>& div(Array<T>& a, T s);
    Array<T>& add_d(Array<T>& a, double v);
    Array<T>& sub_d(Array<T>& a, double v);
    Array<T>& mul_d(Array<T>& a, double v);
    Array<T>& div_d(Array<T>& a, double v);
    Array<T>& operator+=(T s) { return add(*this, s); }
    Array<T>& operator-=(T s) { return sub(*this, s); }
    Array<T>& operator*=(T s) { return mul(*this, s); }
    Array<T>& operator/=(T s) { return div(*this, s); }
    Array<T>& operator+=(Array<T>& b) { return add(*this, b); }
    Array<T>& operator-=(Array<T>& b) { return sub(*this, b); }
    Array<T>& operator*=(Array<T>& b) { return mul(*this, b); }
    Array<T>& operator/=(Array<T>& b) { return div(*this, b); }

    // Sampling.  Positions (x, y) run along the first and second index; element (i, j) sits at
    // (i, j); positions outside the array read as zero; output indices outside the output
    // vector are skipped.  Nothing here consults err.
    //
    // Value at a fractional position: the mean of a linear interpolation along x between the
    // pair means of the two rows and one along y between those of the two columns -- not
    // bilinear: at a whole position (i, j) it gives (2*a(i,j) + a(i,j+1) + a(i+1,j)) / 4, and a
    // constant array gives half its value at (rowHi, colHi).  Four corner reads, no allocation.
    T get(float x, float y) const;
    // Line section into out[from..to]: along the second index when x0 == x1, along the first when
    // y0 == y1 (each when the span matches to - from or unit is set), else along the line (unit
    // steps when unit is set, else from (x0, y0) to (x1, y1)); width > 1 sums (never averages)
    // across the line.  from == to prints "Tries to take section into destination of single
    // length vector\n" on stderr and aborts.  The second form takes from and to from out.
    Vector<T>& section(Vector<T>& out, int from, int to, float x0, float y0, float x1, float y1,
                       float width, int unit) const;
    Vector<T>& section(Vector<T>& out, float x0, float y0, float x1, float y1, float width,
                       int unit) const;
    // Mean per radius bin b (distances (b - 0.5) .. (b + 0.5) * binWidth from (xc, yc), strictly
    // inside radius) of the elements whose angle atan2(j - yc, i - xc) lies in [a0, a1] (every
    // angle when a1 - a0 >= 2 pi; no wrapping at +-pi).  out is zeroed first and holds the
    // profile; a bin without elements gives 0.  Returns a copy of out.
    Vector<T> ang_section(Vector<T>& out, float xc, float yc, float radius, float binWidth, float a0,
                          float a1);
    // Row `index` from column `start` (which 1) or column `index` from row `start` (which 2) into
    // v[v.from..v.to], zero where the array has no element.  Any other which prints "get vector
    // from array, unclear which index to sum over\n" on stderr and leaves v unchanged.
    Vector<T>& get(Vector<T>& v, int which, int index, int start) const;

    // Forward difference in place along the first index (direction 1) or the second (any other);
    // the last element of each line becomes zero (periodic 0) or first - last (otherwise).
    void grad(int direction, int periodic);
    // Five-point operator -4c + left + right + up + down in place.  periodic 0: edges copy their
    // inner neighbours, corners their diagonal inner element; nothing is allocated.  Otherwise the
    // array wraps in both directions (two row buffers).  RGB works on gray values, complex values
    // on moduli.  Arrays of fewer than two rows or columns are left unchanged.
    void laplacian(int periodic);
    // Element-wise median of list[lo..hi] into this array, through Vector<T>::median on the
    // element blocks (members compare as vectors: same element count, row-major order).
    using Vector<T>::median;
    Array<T>& median(Array<T>** list, int lo, int hi, int mode);

    // Two-dimensional transforms in place, square arrays only (ArrayT_specials.cc).  float keeps
    // the packed real layout: rows packed first, then column 0 (and the last column for an even
    // side) packed again along the rows, and each column pair (2k-1, 2k) transformed as complex
    // values with the row frequencies centred, so on rows from -N/2 a pair column's row index is
    // its row frequency.  Cmplx<float>: one value per element, both directions centred.  Forward
    // unscaled, inverse divides by N*N (libfft), so forward then inverse is the identity.  A
    // non-square float array prints "Sorry Can only FT square arrays\n", a complex one "FFT only
    // implemented for square arrays!\n", on stdout, then exit -1; the other element types print
    // the vector message ("fft not implemented for int vector type\n") and exit -1.  An array
    // without a row table is left alone.
    void fft_forward();
    void fft_inverse();

protected:
    T** rows;   // row table offset by rowLo; null for an array in error

private:
    T* checkedAt(int i, int j, const char* msg) const
    {
        if (!bounds_check(i, j)) kelAbort(msg);
        return rows[i] + j;
    }
    void fillRows(T** table, int rLo, int rHi, int cLo, int cHi);   // table over the block, bounds
    void dropRows();
    long blockCount() const { return rows ? long(this->to) - this->from + 1 : 0; }
    T* block() { return this->typedData + this->from; }
    const T* block() const { return this->typedData + this->from; }
};

// Copies rows r0..r1, columns c0..c1 of src (src's own indices) to dst displaced by (dr, dc);
// positions outside dst are skipped, positions outside src give the zero value.  Elements go one
// at a time in row-major order, so overlapping rectangles of one array see earlier writes.
// Either array's state() not 0 prints "copy_sub_array: Array error <dst state> <src state>\n" on
// stderr and changes nothing.  Returns dst.
template <class T>
Array<T>& copy_sub_array(Array<T>& dst, int dr, int dc, const Array<T>& src, int r0, int r1, int c0,
                         int c1);
// The same placement, adding src(r, c) where it exists and leaving other positions alone; the
// message starts "add_sub_array: Array error ".
template <class T>
Array<T>& add_sub_array(Array<T>& dst, int dr, int dc, const Array<T>& src, int r0, int r1, int c0,
                        int c1);

// out = a op b (or a op k) element-wise.  All inputs congruent with out: one flat loop over the
// block.  Otherwise the common rectangle of out and the inputs; an empty one prints
// "ArrayGeneric:: Arrays have no intersection\n" on stdout and leaves out unchanged.  div of two
// arrays gives the zero value where the divisor element is zero; div by a zero constant (RGB:
// gray() 0) prints "Array<T>::div attempted divide by zero constant\n" on stderr and aborts.
template <class T> Array<T>& add(Array<T>& out, Array<T>& a, Array<T>& b);
template <class T> Array<T>& sub(Array<T>& out, Array<T>& a, Array<T>& b);
template <class T> Array<T>& mul(Array<T>& out, Array<T>& a, Array<T>& b);
template <class T> Array<T>& div(Array<T>& out, Array<T>& a, Array<T>& b);
template <class T> Array<T>& add(Array<T>& out, Array<T>& a, typename KelSameType<T>::type k);
template <class T> Array<T>& sub(Array<T>& out, Array<T>& a, typename KelSameType<T>::type k);
template <class T> Array<T>& mul(Array<T>& out, Array<T>& a, typename KelSameType<T>::type k);
template <class T> Array<T>& div(Array<T>& out, Array<T>& a, typename KelSameType<T>::type k);
// a += b * w (w 0: nothing; w 1, not for complex: a += b).  Arrays that are not congruent print
// "accumulate vectors are not congruent\n" on stderr and exit -1.
template <class T> Array<T>& accumulate(Array<T>& a, Array<T>& b, typename KelSameType<T>::type w);

// Products.  out[j] = sum over rows i of v[i] * m(i, j); out[i] = sum over columns j of m(i, j) *
// v[j]; out = a b.  Elements of out outside the array's range keep their values.  A vector that
// does not cover the array's bounds prints "Vector Array dot product, one of the vectors is to
// small\n" on stderr and aborts; unfitting arrays print "Array Array dot product, one of the arrays
// is incorrectly sized\n" on stderr and exit -1.  An out that shares storage with an input gets
// the result a separate output would.
template <class T> Vector<T>& dot(Vector<T>& out, const Vector<T>& v, const Array<T>& m);
template <class T> Vector<T>& dot(Vector<T>& out, const Array<T>& m, const Vector<T>& v);
template <class T> Array<T>& dot(Array<T>& out, const Array<T>& a, const Array<T>& b);

// Row i of a copied from column colLo of a into v[v.from..] (which 1), or column i from row rowLo
// (which 2), only when the array line is at least as long as v and i exists; otherwise nothing.
// Any other which prints "get vector from array, unclear which index to sum over\n" on stderr.
template <class T> Vector<T>& get(Vector<T>& v, int which, int index, const Array<T>& a);

// Text form: "{", the rows as "{e,e,...}" joined by "\n," (each row after the first starts its
// line with the comma), "}", no line end.  Elements: float and double as doubles, int and short as
// numbers, char and unsigned char as the character, RGB as six hex digits, complex as "{re,im}".
// An array in error writes "Array<> <<: Array contains an error\n" instead.
template <class T> std::ostream& operator<<(std::ostream& os, const Array<T>& a);

// The transforms of the element types without one: Vector<T>'s refusal (message, exit -1).
template <class T> void Array<T>::fft_forward() { Vector<T>::fft_forward(); }
template <class T> void Array<T>::fft_inverse() { Vector<T>::fft_inverse(); }
template <> void Array<float>::fft_forward();
template <> void Array<float>::fft_inverse();
template <> void Array<Cmplx<float>>::fft_forward();
template <> void Array<Cmplx<float>>::fft_inverse();
