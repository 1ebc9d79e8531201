// ImageRGB.h -- KelRGBImage: an RGB Array whose channels are filled from float arrays, written as
// a raw PPM file or a PostScript colorimage program.  N1 rows (first index), N2 columns.
//
// Construction and copies as KelGrayImage (ImageGray.h); set_min_max does nothing.  The writers are
// ordinary members: called through KelImage they reach the base bodies.  An image in error writes
// nothing (write_ps returns 0, no file).
//
// write_pnm: "P6\n" "N2 N1\n" "255\n" then the pixels r, g, b row by row; mode 0644, truncated;
// an open failure is silent.  write_ps: 0 written, 1 when the file cannot be opened ("Couldn`t open
// output stream <file>\n" on stderr, no file).  The drawing body puts row rowLo at the top and
// column colLo at the left, the picture N2/L wide and N1/L high in the unit square (L the larger
// count).
//
// set_red / set_green / set_blue(src, gamma, lo, hi, useDataRange, c0, c1) fill one channel from
// src (0 where src lacks the pixel) over the range src.min_max() (useDataRange not 0) or lo..hi:
// byte = trunc(pow((v - min) / (max - min), 1/gamma) * span + c0), span = c1 - c0 + 0.99 kept to
// c0 + span <= 255.99, gamma 0 meaning 1.  Bytes are clamped to 0..255; a value whose power has no
// real result (below the range under a fractional exponent, or NaN) gives 0.  An empty range sets
// the channel to 0.  Progress lines go to stdout; an image in error is left alone.
#pragma once
#include <iosfwd>
#include "vectors/KelMath.h"
#include "arrays/ArrayT.h"
#include "images/ImageArrays.h"

class KelRGBImage : public Array<RGB>, public KelImage {
public:
    KelRGBImage(int rowLo, int rowHi, int colLo, int colHi);
    KelRGBImage(const KelRGBImage& im);
    ~KelRGBImage() override;

    void set_min_max() override {}
    void set_red(const Array<float>& src, float gamma, float lo, float hi, int useDataRange,
                 unsigned char c0, unsigned char c1);
    void set_green(const Array<float>& src, float gamma, float lo, float hi, int useDataRange,
                   unsigned char c0, unsigned char c1);
    void set_blue(const Array<float>& src, float gamma, float lo, float hi, int useDataRange,
                  unsigned char c0, unsigned char c1);

    void write_pnm(const char* file);
    int write_ps(const char* file);
    void write_eps(std::ofstream& os);   // the drawing body alone
    // KelImage's writers with a depth stay callable: their base bodies, as through KelImage.
    using KelImage::write_pnm;
    using KelImage::write_ps;
    using KelImage::write_eps;

private:
    void setChannel(unsigned char RGB::*channel, int verbose, const Array<float>& src, float gamma,
                    float lo, float hi, int useDataRange, unsigned char c0, unsigned char c1);
};
