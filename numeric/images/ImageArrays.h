// ImageArrays.h -- the pixel transform that maps data values onto display intensities in [0, 1),
// and KelImage, the interface shared by the gray (ImageGray.h) and colour (ImageRGB.h) images.
//
// KelImagePixelTransform: linear, square root, logarithmic or hyperbolic tangent over the data
// interval min..max, then the gamma power.  Every result lies in [0, 0.99999899] (the float
// nearest 0.999999): values at or above the top, a NaN, and a gamma power or float rounding that
// would reach 1.0 are all capped there, so trunc(t * K) always indexes a table of K entries.
// Before the first accepted set_min_max the scale is 0 and every value transforms to 0 (a NaN or
// infinite one to the cap); a refused range keeps the previous one.
//
// KelImage: the transform, the data minimum and maximum found by the last operation that set them,
// and the virtual operations the image classes override.  The base bodies do nothing: the file
// writers return 999, the bitmap fills and getPSmap return 0.
//
// The writers' sample depth: the gray PostScript writers take 4, 8, 12 or 16 bits whose rows fill
// whole bytes (kelImageBitsWritable); 0 or less writes the page without a picture.
#pragma once
#include <iosfwd>
#include "vectors/VectorT.h"
#include "arrays/ArrayT.h"

class KelImagePixelTransform {
public:
    KelImagePixelTransform() : type(0), gexp(1.0f), min(0.0f), max(0.0f), range(0.0f), scale(0.0f) {}

    // Unless a < b: returns 1 and changes nothing.  Else min = a, max = b, range = b - a,
    // scale = 1/range (double, stored as float); returns 0.
    int set_min_max(float a, float b);
    float transform(float v) const;
    // By the first one or two characters: "s..." square root, "t..." tanh, "li..." linear,
    // "lo..." log: 0.  Refusals leave the type: 1 null pointer, 2 "l" alone, 4 "l" and another
    // letter, 3 any other first character.
    int setTransform(const char* word);
    // "linear", "sqrt", "log", "tanh", or "unknown" for a type outside 0..3 (which acts linear).
    const char* getTransform() const;
    // g not greater than 0 (or NaN): returns 1, nothing changes.  Else gexp = 1/g, returns 0.
    int setGamma(float g);

    int type;      // 0 linear, 1 square root, 2 logarithmic, 3 hyperbolic tangent
    float gexp;    // gamma exponent applied last, 1/gamma; 1.0 means none
    float min, max, range, scale;
};

class KelImage {
public:
    virtual ~KelImage() {}
    virtual void set_min_max() {}
    virtual void write_pnm(const char*, int) {}
    virtual int write_ps(const char*, int) { return 999; }
    virtual void write_eps(std::ofstream&, int) {}
    virtual int write_eps(const char*, int) { return 999; }
    virtual void set_test_pattern() {}
    virtual void assign(const Array<float>&) {}
    virtual void getValueAndCoord(float, float, float*, float*, float*, const char*) {}
    virtual void setValue(float, float, float, const char*) {}
    virtual int getBitmap16True(float, float, float, float, float, float, float, float, Array<short>&,
                                const Vector<short>&, int) const
    {
        return 0;
    }
    virtual int getBitmap24True(float, float, float, float, float, float, float, float, Array<int>&,
                                const Vector<int>&, int) const
    {
        return 0;
    }
    virtual int getBitmap32True(float, float, float, float, float, float, float, float, Array<int>&,
                                const Vector<int>&, int) const
    {
        return 0;
    }
    virtual int getBitmap(float, float, float, float, float, float, float, float, Array<unsigned char>&,
                          const Vector<int>&, int) const
    {
        return 0;
    }
    virtual int getPSmap(float, float, float, float, std::ofstream&, int) const { return 0; }

    KelImagePixelTransform transform;
    float min = 0.0f;   // data range found by set_min_max, assign or set_test_pattern
    float max = 0.0f;
};

// Rounding half away from zero (v > 0: trunc(v + 0.5), else trunc(v - 0.5)) and truncation, both
// in double, saturated to the int range (a NaN gives INT_MIN) so a wild fraction only lands
// outside every image.
int kelRoundToInt(double v);
int kelTruncToInt(double v);

// 1 when the gray PostScript writers can draw samples of this depth in rows of `width` samples:
// bits 4, 8, 12 or 16 and width * bits a whole number of bytes (PostScript pads every row to a
// byte, the hex body does not).  Other depths draw nothing an interpreter accepts.
int kelImageBitsWritable(int bits, long width);

// Opens a PNM file write-only, created with mode 0644 and truncated; -1 on failure.
int kelImageOpenPnm(const char* file);

// Creates (mode 0664) or truncates a PostScript file and opens os on it: 0.  On failure prints
// who, "Couldn`t open output stream ", the file name and "\n" on stderr and returns 1.
int kelImageOpenPostScript(std::ofstream& os, const char* file, const char* who);

// "%%BoundingBox: x0 y0 x1 y1\n" of a picture drawn by the image matrix [L 0 0 -L 0 rows] in the
// unit square, the square placed at (origin, origin) and scaled by `size`: the smallest integer
// box that holds the picture, width cols/L and height rows/L of the square.
void kelImageBoundingBox(std::ostream& os, double origin, double size, int rows, int cols);
