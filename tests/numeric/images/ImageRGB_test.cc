// ImageRGB_test.cc -- the colour image: channel fills (range, gamma, clamping, messages), the
// PPM file, the PostScript text and the RGB text form.  Rendering: ImageRender_test.cc.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "images/ImageRGB.h"
#include "support/array_support.h"
#include "support/tmpdir_support.h"

namespace {

// Exposes the protected err member so a test can put an image into an error state before calling
// its fills and writers.
class BrokenRGB : public KelRGBImage {
public:
    using KelRGBImage::KelRGBImage;
    void setErr(int e) { err = e; }
};

TEST(KelRGBImage, GreenOverTheDataRange)
{
    Array<float> src(0, 1, 0, 2);
    fill(src, {{2, 4, 6}, {8, 10, 12}});
    KelRGBImage im(0, 1, 0, 2);
    // Every pixel starts as {1, 2, 3}, so the loop can check that set_green writes only the green
    // byte.
    static_cast<Array<RGB>&>(im) = RGB{1, 2, 3};
    testing::internal::CaptureStdout();
    // The flag 1 takes the range from the data (2 to 12) and ignores the given limits; 100 and 200
    // are the output bytes for the range's ends.
    im.set_green(src, 0.0f, 0, 0, 1, 100, 200);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "KelRGBImage: setting to data range 2->12\n");
    for (int i = 0; i <= 1; ++i) {
        for (int j = 0; j <= 2; ++j) {
            double t = (src.get(i, j) - 2.0) / 10.0;
            // The expected byte is linear in the range: for 6, t = 0.4 and 0.4 * 100.99 + 100 =
            // 140.396, which gives 140.
            EXPECT_EQ(im.get(i, j).g, int(t * 100.99 + 100)) << i << "," << j;
            EXPECT_EQ(im.get(i, j).r, 1);
            EXPECT_EQ(im.get(i, j).b, 3);
        }
    }
    EXPECT_EQ(im.get(0, 0).g, 100);
    EXPECT_EQ(im.get(1, 2).g, 200);
}

TEST(KelRGBImage, RedReportsItsSteps)
{
    Array<float> src(0, 1, 0, 1);
    fill(src, {{1, 2}, {3, 5}});
    KelRGBImage im(0, 1, 0, 1);
    testing::internal::CaptureStdout();
    im.set_red(src, 1.0f, 0, 0, 1, 0, 255);
    // With the flag 0 the given 0 to 10 is used, so no min/max line is printed.
    im.set_red(src, 1.0f, 0.0f, 10.0f, 0, 0, 255);
    // A constant source has min equal to max, so set_red writes zero over the bytes left by the
    // earlier calls.
    src = 3.0f;
    im.set_red(src, 1.0f, 0, 0, 1, 0, 255);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "KelRGBImage: set_red\nKelRGBImage:: min = 1 max = 5\nKelRGBImage: setting to data range 1->5\n"
              "KelRGBImage: set_red\nKelRGBImage: setting to data range 0->10\n"
              "KelRGBImage: set_red\nKelRGBImage:: min = 3 max = 3\nKelRGBImage: setting to zero\n");
    for (int i = 0; i <= 1; ++i)
        for (int j = 0; j <= 1; ++j) EXPECT_EQ(im.get(i, j).r, 0);
}

TEST(KelRGBImage, ChannelBytesFollowTheGammaAndStayInRange)
{
    // Each byte is ((v - 0) / 10)^(1/gamma) * (c1 - c0 + 0.99) + c0, truncated. For example, {5,
    // 0.5, 0, 255} gives 0.25 * 255.99 = 63.99, so 63. With c0 above c1, {10, 1, 200, 150} gives 1
    // * (-49.01) + 200 = 150.99, so 150.
    struct Case {
        float v, gamma;
        unsigned char c0, c1;
        int byte;
    } cases[] = {
        {0, 1, 0, 255, 0},      {5, 1, 0, 255, 127},    {10, 1, 0, 255, 255},   {2.5f, 2, 0, 255, 127},
        {5, 0.5f, 0, 255, 63},  {5, 1, 50, 100, 75},    {10, 1, 200, 150, 150}, {10, 1, 250, 255, 255},
        {15, 1, 0, 255, 255},   // above the range: clamped, not wrapped to 127
        {-5, 1, 50, 255, 0},    // below the range: clamped, not wrapped to 204
        {-2, 1, 50, 255, 8},    // below, still positive: the formula
        {-5, 2, 0, 255, 0},     // below under a fractional exponent: 0
        {-5, 0.5f, 10, 255, 71}, // below under an integer exponent: the formula
        {NAN, 1, 10, 255, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "v " << c.v << " gamma " << c.gamma << " c " << int(c.c0) << ".."
                                        << int(c.c1));
        Array<float> src(0, 0, 0, 0);
        src = c.v;
        KelRGBImage im(0, 0, 0, 0);
        testing::internal::CaptureStdout();
        im.set_blue(src, c.gamma, 0.0f, 10.0f, 0, c.c0, c.c1);
        // The output is captured only to keep it off the console; only the byte is checked.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(im.get(0, 0).b, c.byte);
        EXPECT_EQ(im.get(0, 0).r, 0);
    }
}

TEST(KelRGBImage, SourceGapsReadZeroAndAnImageInErrorIsLeftAlone)
{
    // The source covers only (1, 1), so the image's other three pixels read 0 and map to c0 = 0.
    Array<float> src(1, 1, 1, 1);
    src = 10.0f;
    KelRGBImage im(0, 1, 0, 1);
    testing::internal::CaptureStdout();
    im.set_red(src, 1.0f, 0.0f, 10.0f, 0, 0, 255);
    BrokenRGB broken(0, 0, 0, 0);
    broken.setErr(1);
    broken.set_red(src, 1.0f, 0.0f, 10.0f, 0, 7, 255);
    broken.set_green(src, 1.0f, 0.0f, 10.0f, 0, 7, 255);
    std::string out = testing::internal::GetCapturedStdout();
    // Only the output's last 21 bytes are checked, and they must be one set_red line.
    EXPECT_EQ(out.substr(out.size() - 21), "KelRGBImage: set_red\n");
    EXPECT_EQ(im.get(1, 1).r, 255);
    EXPECT_EQ(im.get(0, 0).r, 0);
    EXPECT_EQ(im.get(0, 1).r, 0);
    // A gap reads 0, which would map to c0 = 7. The zeros show that the image in error was not
    // written.
    EXPECT_EQ(broken.get(0, 0).r, 0);
    EXPECT_EQ(broken.get(0, 0).g, 0);
    // A copy keeps the pixel bytes.
    KelRGBImage copy(im);
    EXPECT_EQ(copy.get(1, 1).r, 255);
}

TEST(KelRGBImage, TextForm)
{
    struct Case {
        RGB p;
        const char* text;
    } cases[] = {{{0, 15, 16}, "000f10"}, {{10, 16, 255}, "0a10ff"}, {{0, 0, 0}, "000000"}, {{255, 1, 170}, "ff01aa"}};
    for (const Case& c : cases) {
        std::ostringstream s;
        s << c.p;
        EXPECT_EQ(s.str(), c.text);
    }
}

// The image has 2 rows and 3 columns. Pixel (2, -1) is {80, 6, 248}.
KelRGBImage colourImage()   // rows 2..3, columns -1..1
{
    KelRGBImage im(2, 3, -1, 1);
    fillWith(im, [](int i, int j) { return RGB{(unsigned char)(i * 40), (unsigned char)(j + 7), (unsigned char)(250 - i)}; });
    return im;
}

TEST(KelRGBImageFiles, PpmHoldsThePixelsOverALongerFile)
{
    TempDir dir;
    KelRGBImage im = colourImage();
    std::string file = dir.file("c.ppm");
    // The file starts out longer than the PPM, so the equality check shows that write_pnm
    // truncates it.
    ASSERT_TRUE(writeFile(file, std::string(500, 'z')));
    im.write_pnm(file.c_str());
    // The header gives the width (3 columns) before the height (2 rows). The samples follow row by
    // row from the lowest row.
    std::string want = "P6\n3 2\n255\n";
    for (int i = 2; i <= 3; ++i)
        for (int j = -1; j <= 1; ++j) want += std::string{char(i * 40), char(j + 7), char(250 - i)};
    EXPECT_EQ(readFile(file), want);
    BrokenRGB broken(0, 0, 0, 0);
    // With err 2, neither writer creates a file, yet write_ps still returns 0.
    broken.setErr(2);
    broken.write_pnm(dir.file("e.ppm").c_str());
    EXPECT_EQ(broken.write_ps(dir.file("e.ps").c_str()), 0);
    EXPECT_EQ(fileSize(dir.file("e.ppm")), -1);
    EXPECT_EQ(fileSize(dir.file("e.ps")), -1);
}

TEST(KelRGBImageFiles, PostScript)
{
    TempDir dir;
    KelRGBImage im(0, 1, 0, 1);
    fill(im, {{RGB{0, 15, 16}, RGB{10, 16, 255}}, {RGB{1, 2, 3}, RGB{255, 255, 255}}});
    std::string file = dir.file("c.ps");
    EXPECT_EQ(im.write_ps(file.c_str()), 0);
    // The square picture is scaled to 425.2 points from (100, 100), so its far corner 525.2 rounds
    // up to 526. picstr holds one row's bytes, and the matrix flips the rows so the first row is
    // drawn on top.
    EXPECT_EQ(readFile(file),
              "%!PS-Adobe-2.0\n%%Creator: pravel\n%%BoundingBox: 100 100 526 526\n%%DocumentFonts:\n"
              "%%EndCommnts\n100 100 translate\n425.2 425.2 scale\n/picstr 2 string def\n2 2 8 [2 0 0 -2 0 2]\n"
              "{currentfile picstr readhexstring pop}\nfalse 3 colorimage\n000f100a10ff\n010203ffffff\n"
              "\n\nshowpage\n");
    KelRGBImage wide = colourImage();   // 2 rows x 3 columns
    EXPECT_EQ(wide.write_ps(file.c_str()), 0);
    std::string text = readFile(file);
    // The longer side spans 425.2 points, and the shorter side is scaled by 2/3: 100 + 283.47
    // rounds up to 384.
    EXPECT_NE(text.find("%%BoundingBox: 100 100 526 384\n"), std::string::npos);
    EXPECT_NE(text.find("/picstr 3 string def\n3 2 8 [3 0 0 -3 0 2]\n"), std::string::npos);

    std::string bad = dir.file("no/such.ps");
    testing::internal::CaptureStderr();
    // A path that cannot be opened returns 1 and prints the message on stderr.
    EXPECT_EQ(im.write_ps(bad.c_str()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Couldn`t open output stream " + bad + "\n");

    KelImage& base = im;   // the colour writers are not virtual: the base bodies answer
    // The base writers return 999 and leave the file as it was, which the next line checks.
    EXPECT_EQ(base.write_ps(file.c_str(), 8), 999);
    EXPECT_EQ(base.write_eps(file.c_str(), 8), 999);
    EXPECT_EQ(readFile(file), text);
}

}  // namespace
