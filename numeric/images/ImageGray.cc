// ImageGray.cc -- KelGrayImage: range tracking, bitmap fills and file writers (ImageGray.h).
#include "images/ImageGray.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

// Array<float> builds the pixel grid and KelImage supplies the transform and range; set_min_max
// must run before drawing to give the transform a range.
KelGrayImage::KelGrayImage(int rLo, int rHi, int cLo, int cHi) : Array<float>(rLo, rHi, cLo, cHi), KelImage() {}

// The copy takes the pixels only: its transform and range start afresh.
KelGrayImage::KelGrayImage(const KelGrayImage& im) : Array<float>(im), KelImage() {}

KelGrayImage::~KelGrayImage() {}

// Scans the storage as one run of to - from + 1 elements starting at typedData + from, instead of
// going row by row.
void KelGrayImage::set_min_max()
{
    // Without a row table there is nothing to scan, and min, max and the transform range stay as
    // they were.
    if (!rows) return;
    const float* p = typedData + from;
    long n = long(to) - from + 1;
    // Seeding lo and hi with the first element lets the loop start at k = 1; a 2 x 2 image takes
    // three further comparisons.
    float lo = p[0], hi = p[0];
    for (long k = 1; k < n; ++k) {
        if (p[k] < lo) lo = p[k];
        if (p[k] > hi) hi = p[k];
    }
    min = lo;
    max = hi;
    transform.set_min_max(min, max);   // a constant image keeps the previous range
}

// Example: rows 0..1 and columns 0..4 give [1][4] = 1 + 4 * sqrt(4) = 9, which is max, and 9 is
// then also stored at the middle element [1][2].
void KelGrayImage::set_test_pattern()
{
    if (!rows) return;
    for (int r = rowLo; r <= rowHi; ++r)
        for (int c = colLo; c <= colHi; ++c) rows[r][c] = float(r + c * std::sqrt(double(c - colLo)));
    // min is the formula at [rowLo][colLo], where c - colLo is 0; max is the formula at
    // [rowHi][colHi].
    min = float(rowLo);
    max = float(rowHi + colHi * std::sqrt(double(colHi - colLo)));
    // The integer halves fall outside a one-row (or one-column) image below 0: set() skips them.
    set((rowLo + rowHi + 1) / 2, (colLo + colHi + 1) / 2, max);
    transform.set_min_max(min, max);
}

// Walks this image's own index ranges and reads src through get, so src may have other bounds; min
// and max track the values after conversion to float.
template <class S>
void KelGrayImage::assignFrom(const Array<S>& src)
{
    if (!rows) return;
    // lo and hi stay 0 only if the loops never run; otherwise the first stored value seeds both.
    float lo = 0.0f, hi = 0.0f;
    bool first = true;
    for (int r = rowLo; r <= rowHi; ++r) {
        float* out = rows[r];
        for (int c = colLo; c <= colHi; ++c) {
            float v = float(src.get(r, c));   // the zero value where src lacks (r, c)
            out[c] = v;
            if (first) {
                lo = hi = v;
                first = false;
            }
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        }
    }
    min = lo;
    max = hi;
    transform.set_min_max(min, max);
}

void KelGrayImage::assign(const Array<float>& src) { assignFrom(src); }
// MaskArray values go through the Array<short> body.
void KelGrayImage::assign(const MaskArray& src) { assignFrom<short>(src); }
void KelGrayImage::assign(const Array<unsigned char>& src) { assignFrom(src); }
void KelGrayImage::assign(const Array<short>& src) { assignFrom(src); }
void KelGrayImage::assign(const Array<int>& src) { assignFrom(src); }
// Only the elements change, so a later draw uses the old range until set_min_max runs.
void KelGrayImage::assign(float v) { Array<float>::operator=(v); }

// fx and fy are fractions of the extents: fx = 0.5 on rows 0..9 gives *x = 5 and reads row 5.
void KelGrayImage::getValueAndCoord(float fx, float fy, float* x, float* y, float* value, const char*)
{
    *x = float(rowLo) + fx * float(rowCount());
    *y = float(colLo) + fy * float(colCount());
    *value = get(kelRoundToInt(*x), kelRoundToInt(*y));
}

// Here fx scales columns and fy rows, the other way round from getValueAndCoord. Example: columns
// 0..3, rows 0..7, fx = 0.5, fy = 0.5 give j = 2, i = 4 and print "(2,4)".
void KelGrayImage::setValue(float fx, float fy, float value, const char*)
{
    int j = kelRoundToInt(float(colLo) + fx * float(colCount()));
    int i = kelRoundToInt(float(rowLo) + fy * float(rowCount()));
    std::printf("(%d,%d)\n", j, i);
    set(i, j, value);
}

// ---------------------------------------------------------------- bitmaps

int KelGrayImage::get_bitmap(float cx, float cy, float zx, float zy, Array<unsigned char>& bitmap,
                             const Vector<int>& colours) const
{
    // A bitmap without a row table is left unwritten; an image without rows still fills every
    // pixel with colours[0].
    if (!bitmap.hasRowTable()) return 0;
    // (cr, cc) is the bitmap's centre, rounded up on even sizes: rows 0..99 give cr = 50.
    const int cr = (bitmap.rowLow() + bitmap.rowHigh() + 1) / 2;
    const int cc = (bitmap.colLow() + bitmap.colHigh() + 1) / 2;
    // A transform result t maps to table index int(t * k): t = 0.5 with a table of 256 colours
    // gives index 128.
    const float k = float(colours.ubound() + 1);
    // At unit zoom the offsets are whole numbers, so the centre is truncated once and each offset
    // added, with no per-pixel rounding.
    const bool unit = zx == 1.0f && zy == 1.0f;
    // Zooms at or below 1e-5 use a step of 100000 image pixels per bitmap pixel instead of
    // dividing by almost zero.
    const float sx = zx > 1e-5 ? 1.0f / zx : 100000.0f;
    const float sy = zy > 1e-5 ? 1.0f / zy : 100000.0f;
    const long ti = kelTruncToInt(cx), tj = kelTruncToInt(cy);
    unsigned char* const* out = bitmap.arrayData();
    for (int r = bitmap.rowLow(); r <= bitmap.rowHigh(); ++r) {
        // The image column depends only on the bitmap row, so it and its range test are computed
        // once per row; as r grows, j falls.
        long j = unit ? long(cr - r) + tj : kelRoundToInt(float(cr - r) * sy + cy);
        bool colInside = rows && colLo <= j && j <= colHi;
        for (int c = bitmap.colLow(); c <= bitmap.colHigh(); ++c) {
            long i = unit ? long(c - cc) + ti : kelRoundToInt(float(c - cc) * sx + cx);
            int idx = 0;
            // idx stays 0 outside the image, so those pixels take colours[0].
            if (colInside && rowLo <= i && i <= rowHi) idx = int(transform.transform(rows[i][j]) * k);
            out[r][c] = (unsigned char)colours.qget(idx);
        }
    }
    return 0;
}

// Shared body of the four getBitmap variants, with P the bitmap's pixel type and C the colour
// table's element type.
template <class P, class C>
int KelGrayImage::fillWindow(float x0, float y0, float dx, float dy, float bx, float by, float bw, float bh,
                             Array<P>& bitmap, const Vector<C>& colours, int dither) const
{
    if (!rows || !bitmap.hasRowTable()) return 0;
    const float n1 = float(rowCount()), n2 = float(colCount());
    // sr and sc are the image position for bitmap index 0, and each bitmap column adds sri image
    // rows. Example: rows 0..99, x0 = 0.25 and dx = 0.01 give sr = 25 and sri = 1, so c = 10 reads
    // row 35.
    const float sr = float(rowLo) + x0 * n1, sri = dx * n1;
    const float sc = float(colLo) + y0 * n2, scj = dy * n2;
    const int bRowLo = bitmap.rowLow(), bRowHi = bitmap.rowHigh();
    const int bColLo = bitmap.colLow(), bColHi = bitmap.colHigh();
    const float m1 = float(bitmap.rowCount()), m2 = float(bitmap.colCount());
    // The window is the fractions bx..bx+bw and by..by+bh of the bitmap, clipped to it, with r1
    // and c1 held at least r0 and c0. Example: bitmap rows 0..199, bx = 0.5 and bw = 0.25 give
    // rows 100..150.
    const int r0 = std::max(bRowLo, kelTruncToInt(float(bRowLo) + bx * m1));
    const int r1 = std::max(r0, std::min(bRowHi, kelTruncToInt(float(bRowLo) + (bx + bw) * m1)));
    const int c0 = std::max(bColLo, kelTruncToInt(float(bColLo) + by * m2));
    const int c1 = std::max(c0, std::min(bColHi, kelTruncToInt(float(bColLo) + (by + bh) * m2)));
    // A window starting past the bitmap's end would otherwise be raised onto pixels it lacks.
    if (r0 > bRowHi || c0 > bColHi) return 0;
    // top is the last table index: dither scales by top, the plain path by top + 1.
    const int top = colours.ubound();
    const float topF = float(top), k = float(top + 1);
    P* const* out = bitmap.arrayData();
    for (int r = r0; r <= r1; ++r) {
        // The image column is fixed for each bitmap row; a row whose column falls outside the
        // image is skipped, and its pixels keep what they held.
        const int j = kelRoundToInt(sc - float(r) * scj);
        if (j < colLo || j > colHi) continue;
        // The dither error is carried along one bitmap row and restarts at 0 on each row.
        float e = 0.0f;
        for (int c = c0; c <= c1; ++c) {
            const int i = kelRoundToInt(sr + float(c) * sri);
            if (i < rowLo || i > rowHi) continue;
            const float t = transform.transform(rows[i][j]);
            if (dither) {
                // The fraction lost by truncating is added to the next pixel's index. Example: 2.4
                // gives index 2 and error 0.4, so a following 2.7 becomes 3.1, which gives index 3
                // and error 0.1.
                const float f = e + t * topF;
                int idx = int(f);
                if (idx > top) idx = top;
                out[r][c] = P(colours.get(idx));   // the zero value outside the table
                e = f - float(idx);
            } else {
                out[r][c] = P(colours.qget(int(t * k)));
            }
        }
    }
    return 0;
}

int KelGrayImage::getBitmap(float x0, float y0, float dx, float dy, float bx, float by, float bw, float bh,
                            Array<unsigned char>& bitmap, const Vector<int>& colours, int dither) const
{
    return fillWindow(x0, y0, dx, dy, bx, by, bw, bh, bitmap, colours, dither);
}

int KelGrayImage::getBitmap16True(float x0, float y0, float dx, float dy, float bx, float by, float bw,
                                  float bh, Array<short>& bitmap, const Vector<short>& colours,
                                  int dither) const
{
    return fillWindow(x0, y0, dx, dy, bx, by, bw, bh, bitmap, colours, dither);
}

int KelGrayImage::getBitmap24True(float x0, float y0, float dx, float dy, float bx, float by, float bw,
                                  float bh, Array<int>& bitmap, const Vector<int>& colours,
                                  int dither) const
{
    return fillWindow(x0, y0, dx, dy, bx, by, bw, bh, bitmap, colours, dither);
}

int KelGrayImage::getBitmap32True(float x0, float y0, float dx, float dy, float bx, float by, float bw,
                                  float bh, Array<int>& bitmap, const Vector<int>& colours,
                                  int dither) const
{
    // 32-bit pixels are filled exactly as 24-bit ones, through the same int bitmap and table.
    return getBitmap24True(x0, y0, dx, dy, bx, by, bw, bh, bitmap, colours, dither);
}

// ---------------------------------------------------------------- files

void KelGrayImage::write_pnm(const char* file, int)
{
    // An image in error or without rows writes no file, and no write failure is reported to the
    // caller.
    if (err || !rows) return;
    int fd = kelImageOpenPnm(file);
    if (fd < 0) return;
    char head[64];
    // The PGM header gives the width first: N2 columns, then N1 rows, then maxval 255.
    int n = std::snprintf(head, sizeof head, "P5\n%d %d %d\n", colCount(), rowCount(), 255);
    // ok stops the row loop at the first short or failed write, and the descriptor is closed
    // either way.
    bool ok = ::write(fd, head, size_t(n)) == n;
    // One N2-byte buffer is reused so that each image row goes out in a single write.
    std::vector<unsigned char> line(static_cast<size_t>(colCount()));
    for (int r = rowLo; ok && r <= rowHi; ++r) {
        // Scaling by 255.999 lets a result just under 1 reach 255: 0.9999 gives 255 and 0.5 gives
        // 127.
        for (int c = colLo; c <= colHi; ++c)
            line[size_t(c - colLo)] = (unsigned char)int(double(transform.transform(rows[r][c])) * 255.999);
        ok = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    }
    ::close(fd);
}

void KelGrayImage::write_eps(std::ofstream& os, int bits)
{
    // This repeats writePostScript's depth check, so a direct call with a refused depth writes
    // nothing.
    if (err || !rows || bits <= 0 || !kelImageBitsWritable(bits, colCount())) return;
    // side is the larger count, so the matrix fits the picture into the unit square without
    // stretching it.
    const int n1 = rowCount(), n2 = colCount(), side = std::max(n1, n2);
    os << "%\n% Gray scale image output\n%\n";
    os << "/picstr " << n1 << " string def\n";
    // One PostScript row per image row, so the width is the column count; the matrix keeps the
    // pixels square (a square image reads "N N bits [N 0 0 -N 0 N]").
    os << n2 << " " << n1 << " " << bits << " [" << side << " 0 0 " << -side << " 0 " << n1 << "]\n";
    os << "{currentfile picstr readhexstring pop}\n";
    // c counts the hex digits for the whole picture. Example: 10 x 10 at 8 bits gives c = 200,
    // declared as 200 + 3 line breaks + 7 = 210.
    long long c = ((long long)n1 * n2 * bits + 3) / 4;
    os << "%%BeginData: " << c + (c + 71) / 72 + 7 << " Hex Bytes\n";
    os << "image\n";
    // This is the number of hex digits per sample: 8 bits give 2, 12 give 3 and 1 gives 1.
    const int digits = (bits - 1) / 4 + 1;
    // m sits just under 2^bits, so a result near 1 truncates to the top sample; 8 bits give about
    // 255.999.
    const float m = float(std::ldexp(1.0, bits) - 0.001);
    std::string text;
    char hex[16];
    int count = 0;
    for (int r = rowLo; r <= rowHi; ++r) {
        // Columns run from colHi downwards, so colHi comes first in each PostScript row.
        for (int col = colHi; col >= colLo; --col) {
            unsigned s = unsigned(int(transform.transform(rows[r][col]) * m));
            std::snprintf(hex, sizeof hex, "%0*x", digits, s);
            text += hex;
            count += digits;
            // At 2 digits per sample the break comes once count reaches 72; count carries across
            // image rows, so a line break can fall mid-row.
            if (count > 72 - digits) {
                text += '\n';
                count = 0;
            }
        }
        os << text;
        text.clear();
    }
    // This ends the last partial line.
    if (count != 0) os << "\n";
    os << "%%EndData\n";
}

// Shared body of write_ps (eps 0) and write_eps (eps 1). It checks the image and depth, opens the
// file, writes the header, calls the drawing body and then writes the trailer.
int KelGrayImage::writePostScript(const char* file, int bits, int eps)
{
    const char* who = eps ? "KelGrayImage::write_eps; " : "KelGrayImage::write_ps; ";
    // An image in error returns 0 before the depth is checked, and no file is made.
    if (err || !rows) return 0;
    // Depths of 0 or less pass this check; write_eps then draws nothing, which leaves a page
    // without a picture.
    if (bits > 0 && !kelImageBitsWritable(bits, colCount())) {
        std::fprintf(stderr, "%scannot draw %d-bit samples in rows of %d\n", who, bits, colCount());
        return 2;
    }
    std::ofstream os;
    if (kelImageOpenPostScript(os, file, who)) return 1;
    if (eps) {
        os << "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: pravel\n%%BoundingBox: 0 0 425 425\n"
              "%%DocumentData: Clean7Bit\n%%LanguageLevel: 1\n%%EndComments\n%%BeginProlog\n"
              "%%EndProlog\n";
        // The unit-square picture is scaled to 425 points, matching the BoundingBox line.
        os << 425.0 << " " << 425.0 << " scale\n";
        write_eps(os, bits);   // through the virtual interface: a derived body replaces it
        os << "%%Trailer\n%%EOF\n";
    } else {
        os << "%!PS-Adobe-2.0\n%%Creator: pravel\n";
        kelImageBoundingBox(os, 100.0, 425.2, rowCount(), colCount());
        os << "%%DocumentFonts:\n%%EndCommnts\n";
        // The page form shifts the origin by 100 points before scaling by 425.2.
        os << 100.0 << " " << 100.0 << " translate\n" << 425.2 << " " << 425.2 << " scale\n";
        write_eps(os, bits);
        os << "\n\nshowpage\n%%Trailer\n%%EOF\n";
    }
    return 0;
}

int KelGrayImage::write_ps(const char* file, int bits) { return writePostScript(file, bits, 0); }
int KelGrayImage::write_eps(const char* file, int bits) { return writePostScript(file, bits, 1); }

// a and b are the image row and column where the window starts: x0 = 0.5 on rows 0..99 gives row
// 50.
int KelGrayImage::getPSmap(float x0, float y0, float w, float h, std::ofstream& os, int bits) const
{
    // The samples are 8-bit whatever the depth: any other depth would mis-pack them.
    if (!rows || bits != 8) return 2;
    const float n1 = float(rowCount()), n2 = float(colCount());
    const float a = float(rowLo) + x0 * n1, b = float(colLo) + y0 * n2;
    // The window is clipped to the image, and a window wholly outside leaves i1 < i0 or j1 < j0.
    const int i0 = std::max(rowLo, kelTruncToInt(a)), i1 = std::min(rowHi, kelTruncToInt(a + w * n1));
    const int j0 = std::max(colLo, kelTruncToInt(b)), j1 = std::min(colHi, kelTruncToInt(b + h * n2));
    if (i1 < i0 || j1 < j0) return 2;
    // wide counts image rows and high counts image columns, because the window is emitted one
    // image column at a time.
    const long wide = long(i1) - i0 + 1, high = long(j1) - j0 + 1;
    os << "%\n% Gray scale image output\n%\n";
    os << "/picstr " << 36 << " string def\n";
    os << wide << " " << high << " " << bits << " [ 0 " << high << " " << wide << " 0 0 0 ]\n";
    os << "{currentfile picstr readhexstring pop}\n";
    // There are two hex digits per sample. Example: a 10 x 10 window gives c = 200, padded to 216
    // and declared as 216 + 3 + 7 = 226.
    long long c = ((long long)wide * high * bits + 3) / 4;
    if (c % 72 != 0) c += 72 - c % 72;   // whole strings: picstr is read 72 digits at a time
    os << "%%BeginData: " << c + (c + 71) / 72 + 7 << " Hex Bytes\n";
    os << "image\n";
    std::string text;
    char hex[16];
    int count = 0;
    for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
            // Adding 0.4999 rounds to nearest with exact halves going down: t = 0.5 gives 127.5,
            // written as 127.
            unsigned s = unsigned(int(double(transform.transform(rows[i][j]) * 255.0f) + 0.4999));
            std::snprintf(hex, sizeof hex, "%02x", s);
            text += hex;
            count += 2;
            // The line breaks after 72 digits, the length of one picstr read.
            if (count > 70) {
                text += '\n';
                count = 0;
            }
        }
        os << text;
        text.clear();
    }
    // The last line is padded with zero digits up to 72, so the final picstr read finds a full
    // string.
    if (count != 0) os << std::string(size_t(72 - count), '0') << "\n";
    os << "%%EndData\n";
    return 0;
}
