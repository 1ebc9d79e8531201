// ImageGray_test.cc -- the gray image: range tracking, assignments, coordinates, the bitmap fills
// for each display depth, and the PGM, PostScript and EPS texts.  Rendering: ImageRender_test.cc.
#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "images/ImageGray.h"
#include "images/ImageRGB.h"
#include "methods/Mask.h"
#include "support/array_support.h"
#include "support/tmpdir_support.h"

namespace {

// An image whose error state the test can set (its pixels stay allocated).
class BrokenGray : public KelGrayImage {
public:
    using KelGrayImage::KelGrayImage;
    // The writers below check err: with it nonzero, write_pnm makes no file and write_ps returns 0
    // without writing.
    void setErr(int e) { err = e; }
};

unsigned currentUmask()
{
    // The umask can only be read by setting it, so it is set to 0 and put straight back.
    mode_t m = ::umask(0);
    ::umask(m);
    return unsigned(m);
}

unsigned fileMode(const std::string& file)
{
    struct stat st;
    // Only the permission bits are returned, and 0 when the file cannot be stat'ed.
    return ::stat(file.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}

// Rows -1..1, columns 5..8: twelve distinct values 3 .. 14 (not starting at 0).
KelGrayImage smallImage()
{
    // Pixel (i, j) holds 3 + 4(i + 1) + (j - 5), so (-1, 5) holds 3 and (1, 8) holds 14.
    KelGrayImage im(-1, 1, 5, 8);
    fillWith(im, [](int i, int j) { return float(3 + (i + 1) * 4 + (j - 5)); });
    // This also ranges the transform, so later transforms use 3..14.
    im.set_min_max();
    return im;
}

TEST(KelGrayImage, RangeFollowsSetMinMaxAndCopiesStartAfresh)
{
    KelGrayImage im(0, 1, 0, 2);
    fill(im, {{4, -2, 7}, {1, 0, 3}});
    // Filling pixels leaves the transform unranged; only set_min_max sets its range.
    EXPECT_EQ(im.transform.range, 0.0f);
    im.set_min_max();
    EXPECT_EQ(im.min, -2.0f);
    EXPECT_EQ(im.max, 7.0f);
    EXPECT_EQ(im.transform.min, -2.0f);
    // The range is max minus min: 7 - (-2) = 9.
    EXPECT_EQ(im.transform.range, 9.0f);
    im.transform.setTransform("log");
    // The copy keeps the pixels but not the ranging. Its transform is back to type 0 rather than
    // log, with range 0 and min and max 0.
    KelGrayImage copy(im);
    EXPECT_EQ(contents(copy), contents(im));
    EXPECT_EQ(copy.transform.type, 0);
    EXPECT_EQ(copy.transform.range, 0.0f);
    EXPECT_EQ(copy.min, 0.0f);
    EXPECT_EQ(copy.max, 0.0f);

    im.assign(5.0f);   // constant: min and max follow, the transform keeps its range
    // min keeps -2 until set_min_max is called again.
    EXPECT_EQ(im.min, -2.0f);
    im.set_min_max();
    EXPECT_EQ(im.min, 5.0f);
    EXPECT_EQ(im.max, 5.0f);
    // A constant image would give a zero range, which set_min_max refuses, so the transform keeps
    // -2..7 from the earlier call.
    EXPECT_EQ(im.transform.min, -2.0f);
    EXPECT_EQ(im.transform.max, 7.0f);
    KelGrayImage flat(0, 2, 0, 2);   // constant and never ranged: one defined value, no NaN
    flat.assign(3.0f);
    flat.set_min_max();
    // The transform was never given a range, so scale stays 0 and each pixel maps to 0.
    for (int i = 0; i <= 2; ++i) EXPECT_EQ(flat.transform.transform(flat.get(i, i)), 0.0f);
}

TEST(KelGrayImage, TestPattern)
{
    KelGrayImage im(2, 4, 1, 5);
    im.set_test_pattern();
    // The checked pixels fit i + j*sqrt(j - 1). (2, 1) gives 2, and (4, 5) gives 4 + 5*2 = 14, the
    // maximum, which the middle element (3, 3) also holds.
    EXPECT_EQ(im.get(2, 1), 2.0f);
    EXPECT_EQ(im.get(4, 3), float(4 + 3 * std::sqrt(2.0)));
    EXPECT_EQ(im.get(2, 5), float(2 + 5 * std::sqrt(4.0)));
    EXPECT_EQ(im.min, 2.0f);
    EXPECT_EQ(im.max, float(4 + 5 * 2.0));
    EXPECT_EQ(im.get(3, 3), im.max);   // the middle element
    EXPECT_EQ(im.transform.min, 2.0f);
    EXPECT_EQ(im.transform.max, 14.0f);
    KelGrayImage one(-3, -3, -3, -3);   // its integer middle (-2, -2) lies outside: skipped
    one.set_test_pattern();
    EXPECT_EQ(one.get(-3, -3), -3.0f);
}

TEST(KelGrayImage, AssignFromEachArrayType)
{
    Array<float> part(0, 1, 0, 1);   // covers the corner of a 0..2 x 0..2 image only
    fill(part, {{-4.5f, 2}, {3, 6.25f}});
    KelGrayImage im(0, 2, 0, 2);
    // Only the overlapping corner is copied and the rest becomes 0. min, max and range then cover
    // the whole image: 6.25 - (-4.5) = 10.75.
    im.assign(part);
    EXPECT_EQ(contents(im), (std::vector<std::vector<float>>{{-4.5f, 2, 0}, {3, 6.25f, 0}, {0, 0, 0}}));
    EXPECT_EQ(im.min, -4.5f);
    EXPECT_EQ(im.max, 6.25f);
    EXPECT_EQ(im.transform.range, 10.75f);

    Array<int> ints(1, 2, 1, 2);   // lower bounds above the image's: its first element is 0
    fill(ints, {{7, -9}, {11, 5}});
    im.assign(ints);
    // Elements land at their own indices, converted to float, and row 0 and column 0 become 0.
    EXPECT_EQ(contents(im), (std::vector<std::vector<float>>{{0, 0, 0}, {0, 7, -9}, {0, 11, 5}}));
    EXPECT_EQ(im.min, -9.0f);
    EXPECT_EQ(im.max, 11.0f);

    Array<unsigned char> bytes(0, 2, 0, 2);
    fillWith(bytes, [](int i, int j) { return (unsigned char)(200 + i * 3 + j); });
    im.assign(bytes);
    // The byte at (2, 2) holds 200 + 2*3 + 2 = 208.
    EXPECT_EQ(im.get(2, 2), 208.0f);
    EXPECT_EQ(im.min, 200.0f);

    Array<short> shorts(0, 2, 0, 2);
    fillWith(shorts, [](int i, int j) { return short(-300 * i + j); });
    im.assign(shorts);
    // short(-300*2 + 1) = -599. The minimum is -600 at (2, 0) and the maximum 2 at (0, 2).
    EXPECT_EQ(im.get(2, 1), -599.0f);
    EXPECT_EQ(im.min, -600.0f);
    EXPECT_EQ(im.max, 2.0f);

    MaskArray mask(0, 2, 0, 2);
    mask.set_oblong(1, 1, 1, 1, 4);
    im.assign(mask);
    // The mask's 4s land at rows 1..2, columns 1..2, and become pixel values.
    EXPECT_EQ(contents(im), (std::vector<std::vector<float>>{{0, 0, 0}, {0, 4, 4}, {0, 4, 4}}));
    EXPECT_EQ(im.max, 4.0f);

    KelRGBImage colour(0, 2, 0, 2);
    im.assign(colour);   // nothing
    EXPECT_EQ(im.get(1, 1), 4.0f);
}

TEST(KelGrayImage, CoordinatesTakeTheAxesInOppositeOrders)
{
    KelGrayImage im(0, 9, 0, 19);
    im.set(2, 10, 42.0f);
    float x = 0, y = 0, v = 0;
    // The first fraction runs along the 10 rows and the second along the 20 columns. 0.2*10 = 2
    // comes back as x and 0.5*20 = 10 as y, and the value is pixel (2, 10).
    im.getValueAndCoord(0.2f, 0.5f, &x, &y, &v, nullptr);
    EXPECT_FLOAT_EQ(x, 2.0f);
    EXPECT_EQ(y, 10.0f);
    EXPECT_EQ(v, 42.0f);
    im.getValueAndCoord(1.2f, 0.5f, &x, &y, &v, "");
    // 1.2*10 is row 12, outside 0..9, so the value reads 0.
    EXPECT_EQ(v, 0.0f);   // row 12 does not exist
    im.getValueAndCoord(1e30f, -1e30f, &x, &y, &v, "");
    EXPECT_EQ(v, 0.0f);

    testing::internal::CaptureStdout();
    // setValue takes the fractions the other way round: 0.5*20 is column 10 and 0.2*10 is row 2.
    // It prints "(column,row)" and sets pixel (2, 10).
    im.setValue(0.5f, 0.2f, 7.0f, nullptr);
    im.setValue(-0.5f, 0.2f, 9.0f, nullptr);   // column -10: printed, nothing set
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "(10,2)\n(-10,2)\n");
    EXPECT_EQ(im.get(2, 10), 7.0f);
}

// Colour table 0..n-1 holding base + k, so a pixel names its index.
template <class C>
Vector<C> table(int n, int base)
{
    // The table runs from index 0, which the colour lookups require, as the death test shows.
    Vector<C> colours(0, n - 1);
    for (int k = 0; k < n; ++k) colours[k] = C(base + k);
    return colours;
}

TEST(KelGrayImage, CentredBitmapAtZoomOneAndTwo)
{
    KelGrayImage im(0, 39, 0, 59);
    fillWith(im, [](int i, int j) { return float(i * 60 + j); });
    im.set_min_max();
    Vector<int> colours = table<int>(256, 0);
    Array<unsigned char> bitmap(0, 99, 0, 99);
    // At zoom 1, bitmap (r, c) shows image row 20 + (c - 50) and image column 30 + (50 - r). The
    // centre (50, 50) is pixel (20, 30), and (49, 51) is pixel (21, 31).
    ASSERT_EQ(im.get_bitmap(20.0f, 30.0f, 1.0f, 1.0f, bitmap, colours), 0);
    // The expected colour index is the intensity times the table size 256, truncated.
    auto index = [&](int i, int j) { return int(im.transform.transform(im.get(i, j)) * 256.0f); };
    EXPECT_EQ(bitmap.get(50, 50), index(20, 30));
    EXPECT_EQ(bitmap.get(49, 51), index(21, 31));
    EXPECT_EQ(bitmap.get(0, 0), 0);                    // image column 80: the whole row colours[0]
    EXPECT_EQ(bitmap.get(99, 60), 0);                  // image column -19 alike
    // Row 30 shows column 50 and column 69 shows row 39, the last image row.
    EXPECT_EQ(bitmap.get(30, 69), index(39, 50));
    EXPECT_EQ(bitmap.get(30, 70), 0);                  // image row 40: colours[0]
    EXPECT_EQ(bitmap.get(30, 30), index(0, 50));
    EXPECT_EQ(bitmap.get(60, 60), index(30, 20));

    ASSERT_EQ(im.get_bitmap(20.0f, 30.0f, 2.0f, 2.0f, bitmap, colours), 0);
    EXPECT_EQ(bitmap.get(50, 50), index(20, 30));
    EXPECT_EQ(bitmap.get(46, 53), index(22, 32));   // 1.5 and 2 rounded away from zero
    EXPECT_EQ(bitmap.get(47, 53), index(22, 32));
    // Five bitmap rows up is 2.5 image columns, rounded away from zero to 3, giving column 33.
    EXPECT_EQ(bitmap.get(45, 53), index(22, 33));
}

// Every pixel of a window fill against the source mapping worked out here.
template <class P, class C, class Fill>
void checkWindowFill(Fill fill, int base)
{
    KelGrayImage im = smallImage();   // rows -1..1, columns 5..8
    im.transform.setTransform("sqrt");
    Vector<C> colours = table<C>(16, base);
    Array<P> bitmap(10, 17, -2, 9);
    // Every pixel starts at 77, so any pixel the fill leaves alone is still 77.
    bitmap = P(77);
    // Row origin -1 + 0 * 3, step 0.125 * 3; column origin 5 + 1 * 4, step 0.25 * 4 per bitmap row.
    ASSERT_EQ(fill(im, 0.0f, 1.0f, 0.125f, 0.25f, 0.25f, 0.0f, 0.5f, 1.0f, bitmap, colours, 0), 0);
    for (int r = 10; r <= 17; ++r) {
        for (int c = -2; c <= 9; ++c) {
            SCOPED_TRACE(testing::Message() << "bitmap " << r << "," << c);
            P want = P(77);
            // The expected source pixel uses the absolute bitmap indices times the steps, with
            // kelRoundToInt's rounding. For example, c = 4 gives i = round(-1 + 1.5) = 1. Pixels
            // outside the image or the window must stay 77.
            int j = kelRoundToInt(9.0f - float(r) * 1.0f), i = kelRoundToInt(-1.0f + float(c) * 0.375f);
            bool inWindow = r >= 12 && r <= 14;   // 10 + 0.25 * 8 .. 10 + 0.75 * 8
            if (inWindow && j >= 5 && j <= 8 && i >= -1 && i <= 1)
                want = P(base + int(im.transform.transform(im.get(i, j)) * 16.0f));
            EXPECT_EQ(bitmap.get(r, c), want);
        }
    }
}

TEST(KelGrayImage, WindowBitmapForEachDisplayDepth)
{
    checkWindowFill<unsigned char, int>(
        [](const KelGrayImage& im, float a, float b, float c, float d, float e, float f, float g, float h,
           Array<unsigned char>& bm, const Vector<int>& col, int dither) {
            return im.getBitmap(a, b, c, d, e, f, g, h, bm, col, dither);
        },
        0x1200);   // 8-bit pixels keep the low byte
    // The negative base -700 checks that 16-bit pixels take the table entries as they are.
    checkWindowFill<short, short>(
        [](const KelGrayImage& im, float a, float b, float c, float d, float e, float f, float g, float h,
           Array<short>& bm, const Vector<short>& col, int dither) {
            return im.getBitmap16True(a, b, c, d, e, f, g, h, bm, col, dither);
        },
        -700);
    // Bases of 0xab0000 and 0x10203 check that the int pixels keep all the bits of each entry.
    checkWindowFill<int, int>(
        [](const KelGrayImage& im, float a, float b, float c, float d, float e, float f, float g, float h,
           Array<int>& bm, const Vector<int>& col, int dither) {
            return im.getBitmap24True(a, b, c, d, e, f, g, h, bm, col, dither);
        },
        0xab0000);
    checkWindowFill<int, int>(
        [](const KelGrayImage& im, float a, float b, float c, float d, float e, float f, float g, float h,
           Array<int>& bm, const Vector<int>& col, int dither) {
            const KelImage& base = im;   // through the interface
            return base.getBitmap32True(a, b, c, d, e, f, g, h, bm, col, dither);
        },
        0x10203);
}

TEST(KelGrayImage, DitherCarriesTheErrorAlongTheRow)
{
    KelGrayImage im(0, 3, 0, 3);
    im.assign(5.0f);
    // t = 0.5 times 4 entries is exactly index 2.
    im.transform.set_min_max(0.0f, 10.0f);   // t = 0.5 everywhere
    Vector<int> colours = table<int>(4, 100);
    Array<int> bitmap(0, 3, 0, 5);
    ASSERT_EQ(im.getBitmap24True(0, 0, 0.25f, -0.25f, 0, 0, 1, 1, bitmap, colours, 1), 0);
    for (int r = 0; r <= 3; ++r) {
        // With dither on, each bitmap row alternates entries 1 and 2, which average to the 2 that
        // t gives.
        EXPECT_EQ(bitmap.get(r, 0), 101) << r;
        EXPECT_EQ(bitmap.get(r, 1), 102) << r;
        EXPECT_EQ(bitmap.get(r, 2), 101) << r;
        EXPECT_EQ(bitmap.get(r, 3), 102) << r;
        EXPECT_EQ(bitmap.get(r, 4), 0) << r;   // image row 4 does not exist: left alone
    }
    ASSERT_EQ(im.getBitmap24True(0, 0, 0.25f, -0.25f, 0, 0, 1, 1, bitmap, colours, 0), 0);
    // Without dither, every pixel takes entry 2.
    for (int c = 0; c <= 3; ++c) EXPECT_EQ(bitmap.get(2, c), 102) << c;
}

TEST(KelGrayImage, WindowPastTheBitmapWritesNothing)
{
    KelGrayImage im = smallImage();
    Vector<short> colours = table<short>(8, 1);
    Array<short> bitmap(0, 3, 0, 3);
    bitmap = short(-1);
    // The window starts past the bitmap's last row, and past its last column.
    EXPECT_EQ(im.getBitmap16True(0, 0, 0.1f, 0.1f, 1.5f, 0.0f, 0.5f, 1.0f, bitmap, colours, 0), 0);
    EXPECT_EQ(im.getBitmap16True(0, 0, 0.1f, 0.1f, 0.0f, 2.0f, 1.0f, 1.0f, bitmap, colours, 1), 0);
    // Both fills must leave every pixel at -1.
    for (int r = 0; r <= 3; ++r)
        for (int c = 0; c <= 3; ++c) EXPECT_EQ(bitmap.get(r, c), -1) << r << "," << c;
}

TEST(KelGrayImageDeathTest, ColourTablesMustStartAtZero)
{
    KelGrayImage im = smallImage();
    Vector<int> colours(1, 4);
    Array<unsigned char> bitmap(0, 3, 0, 3);
    // The table starts at 1, so the lookup of entry 0 aborts with the vector's range error rather
    // than reading outside the table.
    EXPECT_EXIT(im.get_bitmap(0, 6, 1, 1, bitmap, colours), testing::KilledBySignal(SIGABRT),
                "VectorT::qget range error");
    EXPECT_EXIT(im.getBitmap(0, 0, 0.25f, 0.25f, 0, 0, 1, 1, bitmap, colours, 0),
                testing::KilledBySignal(SIGABRT), "VectorT::qget range error");
}

// ---------------------------------------------------------------- PGM

std::string pgmHeader(int w, int h) { return "P5\n" + std::to_string(w) + " " + std::to_string(h) + " 255\n"; }

TEST(KelGrayImagePnm, TwoByTwo)
{
    TempDir dir;
    KelGrayImage im(0, 1, 0, 1);
    fill(im, {{0, 1}, {2, 3}});
    im.set_min_max();
    std::string file = dir.file("a.pgm");
    // 0..3 over range 3 gives bytes trunc(t*255.999): 1/3 gives 85 (0x55) and 3 gives the cap,
    // 255. The file is created with mode 0644 under the umask.
    im.write_pnm(file.c_str(), 0);
    EXPECT_EQ(readFile(file), pgmHeader(2, 2) + std::string("\x00\x55\xaa\xff", 4));
    EXPECT_EQ(fileMode(file), 0644u & ~currentUmask());
}

TEST(KelGrayImagePnm, EveryPixelReadsBackThroughTheTransformOverALongerFile)
{
    TempDir dir;
    KelGrayImage im = smallImage();   // 3 rows x 4 columns
    im.transform.setTransform("log");
    im.transform.setGamma(1.7f);
    std::string file = dir.file("b.pgm");
    // The 1000-byte file checks that the writer truncates an existing file rather than writing
    // over its start.
    ASSERT_TRUE(writeFile(file, std::string(1000, 'x')));
    im.write_pnm(file.c_str(), 0);
    std::string got = readFile(file);
    std::string head = pgmHeader(4, 3);
    ASSERT_EQ(got.size(), head.size() + 12);   // the old tail is gone
    EXPECT_EQ(got.substr(0, head.size()), head);
    size_t k = head.size();
    for (int i = -1; i <= 1; ++i) {
        for (int j = 5; j <= 8; ++j, ++k) {
            double t = im.transform.transform(im.get(i, j));
            // Scaling by 255.999 lets the cap reach 255 but never 256.
            EXPECT_EQ((unsigned char)got[k], int(t * 255.999)) << i << "," << j;
        }
    }
    EXPECT_EQ((unsigned char)got[head.size()], 0);
    EXPECT_EQ((unsigned char)got[k - 1], 255);
}

TEST(KelGrayImagePnm, NothingForAnImageInErrorOrAnUnopenableFile)
{
    TempDir dir;
    BrokenGray im(0, 1, 0, 1);
    // With err set, write_pnm creates no file. An unopenable path likewise fails with no output
    // and no message.
    im.setErr(1);
    std::string file = dir.file("c.pgm");
    im.write_pnm(file.c_str(), 0);
    EXPECT_EQ(fileSize(file), -1);
    KelGrayImage ok(0, 1, 0, 1);
    ok.write_pnm(dir.file("no/such/dir.pgm").c_str(), 0);   // silent
    EXPECT_EQ(fileSize(dir.file("no/such/dir.pgm")), -1);
}

// ---------------------------------------------------------------- PostScript

const char* const kBody2x2 =
    "%\n% Gray scale image output\n%\n/picstr 2 string def\n2 2 8 [2 0 0 -2 0 2]\n"
    "{currentfile picstr readhexstring pop}\n%%BeginData: 16 Hex Bytes\nimage\n5500ffaa\n%%EndData\n";

TEST(KelGrayImagePostScript, FilesOfATwoByTwoImage)
{
    TempDir dir;
    KelGrayImage im(0, 1, 0, 1);
    fill(im, {{0, 1}, {2, 3}});
    im.set_min_max();
    std::string ps = dir.file("a.ps"), eps = dir.file("a.eps");
    ASSERT_TRUE(writeFile(ps, std::string(5000, 'x')));
    EXPECT_EQ(im.write_ps(ps.c_str(), 8), 0);
    // The hex 5500ffaa is row 0 and then row 1, each with its columns from last to first: 0x55 for
    // value 1 comes before 0x00 for value 0.
    EXPECT_EQ(readFile(ps), std::string("%!PS-Adobe-2.0\n%%Creator: pravel\n%%BoundingBox: 100 100 526 526\n"
                                        "%%DocumentFonts:\n%%EndCommnts\n100 100 translate\n425.2 425.2 scale\n") +
                                kBody2x2 + "\n\nshowpage\n%%Trailer\n%%EOF\n");
    KelImage& base = im;   // the file writers through the interface
    EXPECT_EQ(base.write_eps(eps.c_str(), 8), 0);
    const std::string epsHead =
        "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: pravel\n%%BoundingBox: 0 0 425 425\n%%DocumentData: Clean7Bit\n"
        "%%LanguageLevel: 1\n%%EndComments\n%%BeginProlog\n%%EndProlog\n425 425 scale\n";
    EXPECT_EQ(readFile(eps), epsHead + kBody2x2 + "%%Trailer\n%%EOF\n");

    // Depth 0 writes the EPS header and trailer with no picture, and depth -8 also leaves out the
    // image.
    EXPECT_EQ(im.write_eps(eps.c_str(), 0), 0);   // depth 0: the page without a picture
    EXPECT_EQ(readFile(eps), epsHead + "%%Trailer\n%%EOF\n");
    EXPECT_EQ(im.write_ps(ps.c_str(), -8), 0);
    EXPECT_EQ(readFile(ps).find("image"), std::string::npos);

    // The EPS file is created with 0664, unlike the 0644 of the PGM file.
    EXPECT_EQ(fileMode(eps), 0664u & ~currentUmask());
}

// Lines of text between "image\n" and "%%EndData\n".
std::vector<std::string> hexLines(const std::string& body)
{
    std::vector<std::string> lines;
    // The 6 skips "image\n" itself.
    size_t p = body.find("image\n") + 6, end = body.find("%%EndData\n");
    while (p < end) {
        size_t nl = body.find('\n', p);
        lines.push_back(body.substr(p, nl - p));
        p = nl + 1;
    }
    return lines;
}

std::string bodyOf(KelGrayImage& im, const TempDir& dir, int bits)
{
    std::string file = dir.file("body.ps");
    {
        std::ofstream os(file);
        // The stream form writes only the gray body, or nothing for a refused depth or an image in
        // error.
        im.write_eps(os, bits);
    }
    return readFile(file);
}

TEST(KelGrayImagePostScript, DepthsDigitsAndLineBreaks)
{
    TempDir dir;
    KelGrayImage im(3, 4, -10, 19);   // 2 rows x 30 columns
    fillWith(im, [](int i, int j) { return float((i * 37 + j * 11) % 50); });
    im.set_min_max();
    struct Case {
        int bits, digits, perLine;
    } cases[] = {{4, 1, 72}, {8, 2, 36}, {12, 3, 24}, {16, 4, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        std::string body = bodyOf(im, dir, c.bits);
        const std::string operands =
            "30 2 " + std::to_string(c.bits) + " [30 0 0 -30 0 2]\n";   // one PostScript row per image row
        EXPECT_NE(body.find("/picstr 2 string def\n" + operands), std::string::npos);
        // The hex digit count is 2 rows × 30 samples × bits / 4, rounded up: 180 at 12 bits.
        long digits = (2L * 30 * c.bits + 3) / 4;
        // The announced byte count adds one newline per started 72-digit line. At 8 bits that is
        // 120 + 2 + 7 = 129, just as 8 + 1 + 7 = 16 in kBody2x2.
        std::string count = "%%BeginData: " + std::to_string(digits + (digits + 71) / 72 + 7) + " Hex Bytes\n";
        EXPECT_NE(body.find(count), std::string::npos);
        std::vector<std::string> lines = hexLines(body);
        std::string all;
        for (size_t k = 0; k < lines.size(); ++k) {
            if (k + 1 < lines.size()) {
                EXPECT_EQ(lines[k].size(), size_t(c.perLine * c.digits)) << k;
            }
            all += lines[k];
        }
        ASSERT_EQ(long(all.size()), digits);
        // Row 3 first, its columns from 19 down to -10.
        float m = float(std::ldexp(1.0, c.bits) - 0.001);
        int k = 0;
        for (int i = 3; i <= 4; ++i) {
            for (int j = 19; j >= -10; --j, ++k) {
                unsigned want = unsigned(int(im.transform.transform(im.get(i, j)) * m));
                EXPECT_EQ(std::stoul(all.substr(size_t(k * c.digits), size_t(c.digits)), nullptr, 16), want)
                    << i << "," << j;
            }
        }
    }
}

TEST(KelGrayImagePostScript, NonSquareOperandsAndBox)
{
    TempDir dir;
    KelGrayImage tall(0, 3, 0, 1);   // 4 rows x 2 columns
    tall.set_test_pattern();
    std::string body = bodyOf(tall, dir, 8);
    // The operands are width (columns), then height (rows). picstr and the matrix take the row
    // count.
    EXPECT_NE(body.find("/picstr 4 string def\n2 4 8 [4 0 0 -4 0 4]\n"), std::string::npos);
    std::string file = dir.file("tall.ps");
    ASSERT_EQ(tall.write_ps(file.c_str(), 8), 0);
    // The longer side gets the full 425.2 points, and the shorter one 2/4 of it, 212.6, which ends
    // at 313.
    EXPECT_NE(readFile(file).find("%%BoundingBox: 100 100 313 526\n"), std::string::npos);
    KelGrayImage wide(0, 2, 0, 5);   // 3 rows x 6 columns
    body = bodyOf(wide, dir, 16);
    EXPECT_NE(body.find("/picstr 3 string def\n6 3 16 [6 0 0 -6 0 3]\n"), std::string::npos);
    ASSERT_EQ(wide.write_ps(file.c_str(), 16), 0);
    EXPECT_NE(readFile(file).find("%%BoundingBox: 100 100 526 313\n"), std::string::npos);
}

TEST(KelGrayImagePostScript, RefusedDepthsWriteNoFile)
{
    TempDir dir;
    KelGrayImage odd(0, 2, 0, 2);   // rows of 3 samples: 12 or 4 bits leave half a byte
    odd.set_test_pattern();
    struct Case {
        int bits;
        const char* text;
    } cases[] = {{7, "7-bit samples in rows of 3"}, {12, "12-bit samples in rows of 3"},
                 {4, "4-bit samples in rows of 3"}, {24, "24-bit samples in rows of 3"},
                 {1, "1-bit samples in rows of 3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        std::string ps = dir.file("r.ps"), eps = dir.file("r.eps");
        testing::internal::CaptureStderr();
        // Each refused depth returns 2 with the message on stderr, and neither file is created.
        EXPECT_EQ(odd.write_ps(ps.c_str(), c.bits), 2);
        EXPECT_EQ(odd.write_eps(eps.c_str(), c.bits), 2);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("KelGrayImage::write_ps; cannot draw ") + c.text + "\nKelGrayImage::write_eps; cannot draw " +
                      c.text + "\n");
        EXPECT_EQ(fileSize(ps), -1);
        EXPECT_EQ(fileSize(eps), -1);
        EXPECT_EQ(bodyOf(odd, dir, c.bits), "");
    }
}

TEST(KelGrayImagePostScript, OpenFailureAndImageInError)
{
    TempDir dir;
    KelGrayImage im(0, 1, 0, 1);
    std::string bad = dir.file("no/such.ps");
    testing::internal::CaptureStderr();
    // An open failure returns 1 and names the path on stderr.
    EXPECT_EQ(im.write_ps(bad.c_str(), 8), 1);
    EXPECT_EQ(im.write_eps(bad.c_str(), 8), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "KelGrayImage::write_ps; Couldn`t open output stream " + bad +
                  "\nKelGrayImage::write_eps; Couldn`t open output stream " + bad + "\n");
    BrokenGray broken(0, 1, 0, 1);
    broken.setErr(3);
    std::string file = dir.file("e.ps");
    // An image in error returns 0, unlike an open failure, and writes no file.
    EXPECT_EQ(broken.write_ps(file.c_str(), 8), 0);
    EXPECT_EQ(broken.write_eps(file.c_str(), 8), 0);
    EXPECT_EQ(fileSize(file), -1);
    EXPECT_EQ(bodyOf(broken, dir, 8), "");
}

TEST(KelGrayImagePostScript, MapOfAWindow)
{
    TempDir dir;
    KelGrayImage im(0, 15, 0, 7);
    fillWith(im, [](int i, int j) { return float(i * 8 + j); });
    im.set_min_max();
    std::string file = dir.file("map.ps");
    {
        std::ofstream os(file);
        // Rows 0..9 (9/16 of 16 rows), columns 0..2 (a quarter of 8).
        EXPECT_EQ(im.getPSmap(0.0f, 0.0f, 0.5625f, 0.25f, os, 8), 0);
    }
    std::string text = readFile(file);
    // Unlike write_eps, the map gives the rows as the width and the columns as the height, and
    // sends its data column by column. 80 = 72 digits + 1 newline + 7.
    EXPECT_EQ(text.substr(0, text.find("image\n")),
              "%\n% Gray scale image output\n%\n/picstr 36 string def\n10 3 8 [ 0 3 10 0 0 0 ]\n"
              "{currentfile picstr readhexstring pop}\n%%BeginData: 80 Hex Bytes\n");
    std::vector<std::string> lines = hexLines(text);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 72u);
    // Thirty samples fill 60 digits, and the single line is padded with zeros to 72.
    EXPECT_EQ(lines[0].substr(60), "000000000000");
    int k = 0;
    for (int j = 0; j <= 2; ++j) {   // column by column, rows within
        for (int i = 0; i <= 9; ++i, ++k) {
            // The map rounds t*255 almost to nearest (+0.4999), while the PGM writer truncates
            // t*255.999.
            int want = int(double(im.transform.transform(im.get(i, j)) * 255.0f) + 0.4999);
            EXPECT_EQ(std::stoi(lines[0].substr(size_t(2 * k), 2), nullptr, 16), want) << i << "," << j;
        }
    }
    EXPECT_EQ(text.substr(text.size() - 10), "%%EndData\n");

    std::ofstream os(dir.file("none.ps"));   // other depths, an empty window: nothing
    // Any depth but 8, a window starting past the image, or a negative extent returns 2 and writes
    // nothing, so the file stays empty.
    EXPECT_EQ(im.getPSmap(0, 0, 0.5f, 0.5f, os, 16), 2);
    EXPECT_EQ(im.getPSmap(0, 0, 0.5f, 0.5f, os, 4), 2);
    EXPECT_EQ(im.getPSmap(1.5f, 0, 0.5f, 0.5f, os, 8), 2);
    EXPECT_EQ(im.getPSmap(0, 0, 0.5f, -0.5f, os, 8), 2);
    os.close();
    EXPECT_EQ(fileSize(dir.file("none.ps")), 0);
}

}  // namespace
