// ImageRender_test.cc -- the PostScript and EPS files of the images rendered by Ghostscript
// (gs, installed by scripts/install-deps): each must render without a message, and every image
// pixel must show at its place with its value; the picture must lie inside the BoundingBox and
// keep its shape.  A missing gs fails these tests.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "images/ImageGray.h"
#include "images/ImageRGB.h"
#include "support/array_support.h"
#include "support/tmpdir_support.h"

namespace {

// A rendered PGM or PPM page; at(x, y) reads the device pixel holding the PostScript point (x, y)
// at 72 dpi (y upwards from the page's foot).
struct Page {
    int width = 0, height = 0, channels = 0;
    std::string data;
    int at(double x, double y, int ch = 0) const
    {
        int col = int(std::floor(x)), row = int(std::floor(height - y));
        if (col < 0 || col >= width || row < 0 || row >= height) return -1;
        return (unsigned char)data[(size_t(row) * width + col) * channels + ch];
    }
};

// The header's four fields (comment lines allowed, as Ghostscript writes one), one white-space
// byte, then the samples.
Page readPnm(const std::string& file)
{
    Page p;
    std::string bytes = readFile(file);
    std::string field[4];
    size_t pos = 0;
    for (std::string& f : field) {
        while (pos < bytes.size() && (std::isspace((unsigned char)bytes[pos]) || bytes[pos] == '#')) {
            if (bytes[pos] == '#') pos = bytes.find('\n', pos);
            else ++pos;
        }
        while (pos < bytes.size() && !std::isspace((unsigned char)bytes[pos])) f += bytes[pos++];
    }
    p.channels = field[0] == "P6" ? 3 : field[0] == "P5" ? 1 : 0;
    if (p.channels == 0 || field[3] != "255" || pos >= bytes.size()) return Page();
    p.width = std::atoi(field[1].c_str());
    p.height = std::atoi(field[2].c_str());
    p.data = bytes.substr(pos + 1);
    if (p.data.size() != size_t(p.width) * p.height * p.channels) return Page();
    return p;
}

std::string shellQuoted(const std::string& path) { return "'" + path + "'"; }

// Renders `input` with Ghostscript into a page; fails the test when gs is missing, exits with an
// error or prints anything.
Page render(const TempDir& dir, const std::string& input, bool colour, bool eps)
{
    std::string out = dir.file("render.pnm"), log = dir.file("gs.log");
    std::string cmd = std::string("gs -q -dSAFER -dBATCH -dNOPAUSE -r72 ") +
                      (colour ? "-sDEVICE=ppmraw " : "-sDEVICE=pgmraw ") + (eps ? "-dEPSCrop " : "-g612x792 ") +
                      "-sOutputFile=" + shellQuoted(out) + " " + shellQuoted(input) + " >" + shellQuoted(log) + " 2>&1";
    int status = std::system(cmd.c_str());
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EXPECT_NE(code, 127) << "Ghostscript (gs) is needed: run scripts/install-deps";
    EXPECT_EQ(code, 0) << cmd << "\n" << readFile(log);
    EXPECT_EQ(readFile(log), "") << input;
    Page page = readPnm(out);
    EXPECT_GT(page.width, 0) << "no page rendered from " << input;
    return page;
}

struct Box {
    long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

Box boundingBox(const std::string& text)
{
    Box b;
    size_t p = text.find("%%BoundingBox: ");
    if (p != std::string::npos) std::istringstream(text.substr(p + 15)) >> b.x0 >> b.y0 >> b.x1 >> b.y1;
    return b;
}

// Every non-white device pixel lies inside the box (the page being white elsewhere).
void expectInkInside(const Page& page, const Box& b)
{
    int outside = 0;
    for (int row = 0; row < page.height; ++row)
        for (int col = 0; col < page.width; ++col) {
            double x = col + 0.5, y = page.height - row - 0.5;
            bool ink = false;
            for (int ch = 0; ch < page.channels; ++ch) ink = ink || page.at(x, y, ch) != 255;
            if (ink && (x < b.x0 || x > b.x1 || y < b.y0 || y > b.y1)) ++outside;
        }
    EXPECT_EQ(outside, 0) << "pixels outside the BoundingBox";
}

// Distinct values growing along both axes, so orientation and order show.
KelGrayImage grayImage(int rows, int cols)
{
    KelGrayImage im(-2, rows - 3, 3, cols + 2);
    fillWith(im, [cols](int i, int j) { return float((i + 2) * cols + (j - 3)); });
    im.set_min_max();
    return im;
}

// Checks each image pixel at the centre of its cell: row rowLo on top, column colHi on the left,
// the picture N2/L wide and N1/L high in the square of side `size` at `origin`.
void expectGrayPicture(const Page& page, const KelGrayImage& im, int bits, double origin, double size)
{
    const int n1 = im.rowCount(), n2 = im.colCount(), side = std::max(n1, n2);
    const double cell = size / side, top = (1ull << bits) - 1;
    const float m = float(std::ldexp(1.0, bits) - 0.001);
    for (int i = im.rowLow(); i <= im.rowHigh(); ++i) {
        for (int j = im.colLow(); j <= im.colHigh(); ++j) {
            int k = i - im.rowLow(), p = im.colHigh() - j;
            double x = origin + (p + 0.5) * cell, y = origin + (n1 - k - 0.5) * cell;
            int sample = int(im.transform.transform(im.get(i, j)) * m);
            EXPECT_NEAR(page.at(x, y), sample / top * 255.0, 2.0) << "pixel " << i << "," << j;
        }
    }
    // Above a wide picture and right of a tall one the square stays white: no stretching.
    if (n1 < side) {
        EXPECT_EQ(page.at(origin + size / 2, origin + n1 * cell + 2), 255);
    }
    if (n2 < side) {
        EXPECT_EQ(page.at(origin + n2 * cell + 2, origin + size / 2), 255);
    }
}

TEST(ImageRender, GrayPostScriptAndEpsDrawTheImage)
{
    struct Case {
        int rows, cols, bits;
    } cases[] = {{8, 8, 8}, {4, 8, 8}, {8, 5, 16}, {6, 6, 12}, {5, 4, 4}, {3, 10, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols << " at " << c.bits << " bits");
        TempDir dir;
        KelGrayImage im = grayImage(c.rows, c.cols);
        std::string ps = dir.file("g.ps"), eps = dir.file("g.eps");
        ASSERT_EQ(im.write_ps(ps.c_str(), c.bits), 0);
        Page page = render(dir, ps, false, false);
        expectGrayPicture(page, im, c.bits, 100.0, 425.2);
        expectInkInside(page, boundingBox(readFile(ps)));
        ASSERT_EQ(im.write_eps(eps.c_str(), c.bits), 0);
        page = render(dir, eps, false, true);
        EXPECT_EQ(page.width, 425);
        EXPECT_EQ(page.height, 425);
        expectGrayPicture(page, im, c.bits, 0.0, 425.0);
    }
}

TEST(ImageRender, GradientAndCornerMarker)
{
    TempDir dir;
    KelGrayImage im(0, 5, 0, 9);   // 6 x 10, brighter towards higher columns, marker at (0, 0)
    fillWith(im, [](int, int j) { return float(j); });
    im.set(0, 0, 20.0f);
    im.set_min_max();
    std::string ps = dir.file("m.ps");
    ASSERT_EQ(im.write_ps(ps.c_str(), 8), 0);
    Page page = render(dir, ps, false, false);
    const double cell = 42.52;
    double rowY = 100 + 6 * cell - 1.5 * cell;   // the second row from the top
    int last = 256;
    for (double x = 101; x < 525; x += 7) {   // darker to the right: column 9 is drawn leftmost
        int v = page.at(x, rowY);
        EXPECT_LE(v, last) << x;
        last = v;
    }
    EXPECT_EQ(page.at(525.2 - cell / 2, 100 + 6 * cell - cell / 2), 255);   // the marker, top right
    EXPECT_EQ(page.at(525.2 - cell / 2, 100 + cell / 2), 0);                // column 0 at the foot
}

TEST(ImageRender, ColourPostScriptDrawsTheImage)
{
    TempDir dir;
    KelRGBImage im(1, 4, -3, 2);   // 4 x 6
    fillWith(im, [](int i, int j) {
        return RGB{(unsigned char)(60 * (i - 1)), (unsigned char)(40 * (j + 3)), (unsigned char)(255 - 30 * i)};
    });
    std::string ps = dir.file("c.ps");
    ASSERT_EQ(im.write_ps(ps.c_str()), 0);
    Page page = render(dir, ps, true, false);
    const double cell = 425.2 / 6;
    for (int i = 1; i <= 4; ++i) {
        for (int j = -3; j <= 2; ++j) {   // row 1 on top, column -3 on the left
            double x = 100 + (j + 3 + 0.5) * cell, y = 100 + (4 - i + 0.5) * cell;
            RGB want = im.get(i, j);
            EXPECT_NEAR(page.at(x, y, 0), want.r, 2) << i << "," << j;
            EXPECT_NEAR(page.at(x, y, 1), want.g, 2) << i << "," << j;
            EXPECT_NEAR(page.at(x, y, 2), want.b, 2) << i << "," << j;
        }
    }
    EXPECT_EQ(page.at(300, 100 + 4 * cell + 2, 0), 255);   // nothing above the wide picture
    expectInkInside(page, boundingBox(readFile(ps)));
}

TEST(ImageRender, WindowMapOnACallersPage)
{
    TempDir dir;
    KelGrayImage im = grayImage(16, 8);   // rows -2..13, columns 3..10
    std::string ps = dir.file("map.ps");
    {
        std::ofstream os(ps);
        os << "%!PS-Adobe-2.0\n50 60 translate\n300 200 scale\n";
        // Rows 2..11 of the image (10), columns 5..7 (3).
        ASSERT_EQ(im.getPSmap(0.25f, 0.25f, 0.5625f, 0.25f, os, 8), 0);
        os << "showpage\n";
    }
    Page page = render(dir, ps, false, false);
    for (int j = 5; j <= 7; ++j) {
        for (int i = 2; i <= 11; ++i) {   // rows run up the page, columns across it
            double x = 50 + (j - 5 + 0.5) / 3 * 300, y = 60 + (i - 2 + 0.5) / 10 * 200;
            int want = int(double(im.transform.transform(im.get(i, j)) * 255.0f) + 0.4999);
            EXPECT_NEAR(page.at(x, y), want, 2) << i << "," << j;
        }
    }
}

}  // namespace
