// ImageGray.h -- KelGrayImage: a float Array that presents itself through its pixel transform as
// display bitmaps, raw PGM files and PostScript / EPS programs.  N1 = rowHi - rowLo + 1 rows (the
// first index), N2 = colHi - colLo + 1 columns.
//
// Construction and copies build the array part as Array<float> does (zero-filled; copies deep)
// and start the image part afresh: linear transform, no gamma, no range.  The transform range and
// min / max change only through set_min_max, assign from an array and set_test_pattern; element
// writes (setValue included) leave them stale, so refresh with set_min_max before drawing.
//
// An image without a row table (in error) holds no pixel: lookups read 0, the bitmap fills treat
// every position as outside, the file writers write nothing (result 0, no file) and getPSmap
// writes nothing.  Bitmaps without a row table are left alone.
//
// Bitmap fills (get_bitmap, getBitmap*): colour tables start at index 0.  get_bitmap and getBitmap*
// without dither read the table by qget: an index outside it prints "VectorT::qget range error\n"
// on stderr and aborts; with dither an index outside gives the pixel 0.
//
// Files.  write_pnm: raw PGM "P5\n" "N2 N1 255\n" then trunc(t * 255.999) per pixel, row by row,
// mode 0644, truncated; an open failure is silent.  write_ps / write_eps(file): 0 written (or
// image in error), 1 file cannot be opened ("KelGrayImage::write_ps; Couldn`t open output stream
// <file>\n" on stderr, write_eps alike), 2 sample depth refused (kelImageBitsWritable with width
// N2; "KelGrayImage::write_ps; cannot draw <bits>-bit samples in rows of <N2>\n" on stderr), with
// no file in either failure.  Depth 0 or less writes the page without a picture.  The drawing body
// puts row rowLo at the top and column colHi at the left, one PostScript row per image row, the
// picture N2/L wide and N1/L high in the unit square (L the larger count).  Nothing here hands
// events to Tcl.
#pragma once
#include <iosfwd>
#include "vectors/VectorT.h"
#include "arrays/ArrayT.h"
#include "methods/Mask.h"
#include "images/ImageArrays.h"

class KelRGBImage;

class KelGrayImage : public Array<float>, public KelImage {
public:
    KelGrayImage(int rowLo, int rowHi, int colLo, int colHi);
    KelGrayImage(const KelGrayImage& im);
    ~KelGrayImage() override;

    // min and max = smallest and largest element (strict comparisons from the first element),
    // then the transform's range; a constant image keeps the previous transform range.
    void set_min_max() override;
    // [r][c] = r + c * sqrt(c - colLo); min = rowLo, max = rowHi + colHi * sqrt(colHi - colLo),
    // also stored at the middle element [(rowLo + rowHi + 1)/2][(colLo + colHi + 1)/2].
    void set_test_pattern() override;
    // Every element from src[r][c], 0 where src lacks the index; min / max follow every stored
    // value and set the transform range.
    void assign(const Array<float>& src) override;
    void assign(const MaskArray& src);
    void assign(const Array<unsigned char>& src);
    void assign(const Array<short>& src);
    void assign(const Array<int>& src);
    void assign(float v);                  // every element; min, max and transform untouched
    void assign(const KelRGBImage&) {}     // nothing
    using Array<float>::assign;            // assign(double) stays callable; it fills as assign(float)

    // *x = rowLo + fx * N1, *y = colLo + fy * N2; *value = the element at the rounded position,
    // 0 outside.  The last argument is not read.
    void getValueAndCoord(float fx, float fy, float* x, float* y, float* value, const char*) override;
    // Column colLo + fx * N2 and row rowLo + fy * N1 (column first!), rounded; prints "(col,row)\n"
    // on stdout and sets the element when it is inside.
    void setValue(float fx, float fy, float value, const char*) override;

    // Centred view: bitmap centre (cr, cc) = ((bRowLo + bRowHi + 1)/2, (bColLo + bColHi + 1)/2)
    // shows (cx, cy) at zoom (zx, zy); bitmap columns run along image rows, bitmap rows backwards
    // along image columns.  Every bitmap pixel is written; outside the image it takes colours[0].
    int get_bitmap(float cx, float cy, float zx, float zy, Array<unsigned char>& bitmap,
                   const Vector<int>& colours) const;
    // Window view: image position (rowLo + x0 * N1 + c * dx * N1, colLo + y0 * N2 - r * dy * N2) for
    // bitmap pixel (r, c), written only in the window of fractions (bx, by, bw, bh) of the bitmap
    // and where the image has the pixel.  Dither carries the error of the table index along each
    // bitmap row.  getBitmap stores the low byte of the colour; all return 0.
    int getBitmap(float x0, float y0, float dx, float dy, float bx, float by, float bw, float bh,
                  Array<unsigned char>& bitmap, const Vector<int>& colours, int dither) const override;
    int getBitmap16True(float x0, float y0, float dx, float dy, float bx, float by, float bw, float bh,
                        Array<short>& bitmap, const Vector<short>& colours, int dither) const override;
    int getBitmap24True(float x0, float y0, float dx, float dy, float bx, float by, float bw, float bh,
                        Array<int>& bitmap, const Vector<int>& colours, int dither) const override;
    int getBitmap32True(float x0, float y0, float dx, float dy, float bx, float by, float bw, float bh,
                        Array<int>& bitmap, const Vector<int>& colours, int dither) const override;

    void write_pnm(const char* file, int) override;
    int write_ps(const char* file, int bits) override;
    int write_eps(const char* file, int bits) override;
    // The drawing body alone; nothing for depth 0 or less or a depth kelImageBitsWritable refuses.
    void write_eps(std::ofstream& os, int bits) override;
    // PostScript drawing code for the window of fractions (x0 along rows, y0 along columns, w, h),
    // 8-bit samples, one PostScript row per image column, matrix [0 H W 0 0 0]; the caller places
    // it.  Returns 0; a depth other than 8, an empty window or an image without pixels write
    // nothing and return 2.
    int getPSmap(float x0, float y0, float w, float h, std::ofstream& os, int bits) const override;

private:
    template <class S> void assignFrom(const Array<S>& src);
    template <class P, class C>
    int fillWindow(float x0, float y0, float dx, float dy, float bx, float by, float bw, float bh,
                   Array<P>& bitmap, const Vector<C>& colours, int dither) const;
    int writePostScript(const char* file, int bits, int eps);
};
