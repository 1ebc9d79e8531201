// ImageRGB.cc -- KelRGBImage: channel fills and file writers (ImageRGB.h).
#include "images/ImageRGB.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <unistd.h>

KelRGBImage::KelRGBImage(int rLo, int rHi, int cLo, int cHi) : Array<RGB>(rLo, rHi, cLo, cHi), KelImage() {}

// The copy takes the pixels only, as the gray image's does.
KelRGBImage::KelRGBImage(const KelRGBImage& im) : Array<RGB>(im), KelImage() {}

KelRGBImage::~KelRGBImage() {}

namespace {

// A channel byte from pow(t, exponent) * span + base: clamped to 0..255, and 0 when the power has
// no real value (a NaN, from a value below the range under a fractional exponent).
unsigned char channelByte(double v)
{
    // A NaN fails v > 0.0 just as zero and negative values do, so all three give 0.
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    // The value is truncated: 254.99 gives 254.
    return (unsigned char)int(v);
}

}  // namespace

// Shared body of set_red, set_green and set_blue. The member pointer picks which byte of each RGB
// is written, and the other two bytes are left as they were.
void KelRGBImage::setChannel(unsigned char RGB::*channel, int verbose, const Array<float>& src, float gamma,
                             float lo, float hi, int useDataRange, unsigned char c0, unsigned char c1)
{
    if (verbose) std::cout << "KelRGBImage: set_red\n";
    if (err) return;
    float mn = lo, mx = hi;
    if (useDataRange) {
        // The data range replaces lo and hi.
        src.min_max(mn, mx);
        if (verbose) std::cout << "KelRGBImage:: min = " << mn << " max = " << mx << "\n";
    }
    // An empty range would make scale divide by zero, so the channel is zeroed instead; lo equal
    // to hi takes this path too.
    if (mn == mx) {
        if (verbose) std::cout << "KelRGBImage: setting to zero\n";
        for (int r = rowLo; rows && r <= rowHi; ++r)
            for (int c = colLo; c <= colHi; ++c) rows[r][c].*channel = 0;
        return;
    }
    const float scale = float(1.0 / double(mx - mn));
    const float base = float(c0);
    // Adding 0.99 lets t = 1 reach c1 after truncation: c0 = 0 and c1 = 255 give span 255.99, and
    // t = 1 gives byte 255.
    float span = float((c1 - c0) + 0.99);
    if (double(base) + double(span) > 255.99) span = float(255.99 - base);
    // gamma 2 gives exponent 0.5, so t = 0.25 becomes 0.5 and the low end is brightened.
    const double exponent = gamma == 0.0f ? 1.0 : 1.0 / double(gamma);
    std::cout << "KelRGBImage: setting to data range " << mn << "->" << mx << "\n";
    for (int r = rowLo; rows && r <= rowHi; ++r) {
        for (int c = colLo; c <= colHi; ++c) {
            // t is 0 at mn and 1 at mx; values outside the range land below 0 or above 1 and are
            // handled by channelByte.
            float t = (src.get(r, c) - mn) * scale;
            rows[r][c].*channel = channelByte(std::pow(double(t), exponent) * span + base);
        }
    }
}

void KelRGBImage::set_red(const Array<float>& src, float gamma, float lo, float hi, int useDataRange,
                          unsigned char c0, unsigned char c1)
{
    setChannel(&RGB::r, 1, src, gamma, lo, hi, useDataRange, c0, c1);
}

void KelRGBImage::set_green(const Array<float>& src, float gamma, float lo, float hi, int useDataRange,
                            unsigned char c0, unsigned char c1)
{
    setChannel(&RGB::g, 0, src, gamma, lo, hi, useDataRange, c0, c1);
}

void KelRGBImage::set_blue(const Array<float>& src, float gamma, float lo, float hi, int useDataRange,
                           unsigned char c0, unsigned char c1)
{
    setChannel(&RGB::b, 0, src, gamma, lo, hi, useDataRange, c0, c1);
}

void KelRGBImage::write_pnm(const char* file)
{
    if (err || !rows) return;
    int fd = kelImageOpenPnm(file);
    if (fd < 0) return;
    char head[64];
    int n = std::snprintf(head, sizeof head, "P6\n%d %d\n%d\n", colCount(), rowCount(), 255);
    // The pixel bytes follow only if the whole header was written, and the descriptor is closed
    // either way.
    if (::write(fd, head, size_t(n)) == n) VecBase::write(fd);
    ::close(fd);
}

void KelRGBImage::write_eps(std::ofstream& os)
{
    if (err || !rows) return;
    const int n1 = rowCount(), n2 = colCount(), side = std::max(n1, n2);
    os << "/picstr " << n2 << " string def\n";
    // Square pixels, row rowLo on top (a square image reads "N N 8 [N 0 0 -N 0 N]").
    os << n2 << " " << n1 << " 8 [" << side << " 0 0 " << -side << " 0 " << n1 << "]\n";
    os << "{currentfile picstr readhexstring pop}\n";
    // false 3 colorimage reads one data source with r, g and b interleaved per pixel.
    os << "false 3 colorimage\n";
    for (int r = rowLo; r <= rowHi; ++r) {
        // Each pixel goes through RGB's stream operator, with one text line per image row.
        for (int c = colLo; c <= colHi; ++c) os << rows[r][c];
        os << "\n";
    }
}

int KelRGBImage::write_ps(const char* file)
{
    if (err || !rows) return 0;
    std::ofstream os;
    if (kelImageOpenPostScript(os, file, "")) return 1;
    os << "%!PS-Adobe-2.0\n%%Creator: pravel\n";
    kelImageBoundingBox(os, 100.0, 425.2, rowCount(), colCount());
    os << "%%DocumentFonts:\n%%EndCommnts\n";
    os << 100.0 << " " << 100.0 << " translate\n" << 425.2 << " " << 425.2 << " scale\n";
    write_eps(os);
    os << "\n\nshowpage\n";
    return 0;
}
