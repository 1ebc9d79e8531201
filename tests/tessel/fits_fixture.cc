// fits_fixture.cc -- FITS files for tests.
#include "fits_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fitsio.h>
#include <random>
#include <unistd.h>

// Writes test FITS images straight through CFITSIO and builds pixel values for them.
// writeFitsFixture maps the bitpix text to a CFITSIO image type; an unknown one returns 1 before
// the file is touched. It then removes any existing file, creates the image, and writes each card
// as a double when the whole value parses as a number, otherwise as a string. Pixels are written
// last, as doubles. A status from before the close is reported in preference to the close status,
// and any error returns 1 with the path and CFITSIO's message in err. discPixels makes a vector in
// file order that can be passed as those pixels.
int writeFitsFixture(const std::string& path, const std::string& bitpix, const std::vector<long>& naxes,
                     const std::vector<double>& pixels, const std::vector<FitsCard>& cards, std::string& err)
{
    int imgType;
    if (bitpix == "8") imgType = BYTE_IMG;
    else if (bitpix == "16") imgType = SHORT_IMG;
    else if (bitpix == "u16") imgType = USHORT_IMG;
    else if (bitpix == "32") imgType = LONG_IMG;
    else if (bitpix == "-32") imgType = FLOAT_IMG;
    else if (bitpix == "-64") imgType = DOUBLE_IMG;
    else if (bitpix == "64") imgType = LONGLONG_IMG;
    else {
        err = "unknown BITPIX " + bitpix;
        return 1;
    }
    unlink(path.c_str());
    fitsfile* f = nullptr;
    int status = 0;
    std::vector<long> axes(naxes);
    fits_create_diskfile(&f, path.c_str(), &status);
    fits_create_img(f, imgType, int(axes.size()), axes.data(), &status);
    for (const FitsCard& c : cards) {
        char* end = nullptr;
        double v = std::strtod(c.value.c_str(), &end);
        bool text = c.value.compare(0, 2, "s:") == 0;
        std::string s = text ? c.value.substr(2) : c.value;
        if (!text && !c.value.empty() && end && *end == '\0')
            fits_write_key(f, TDOUBLE, c.key.c_str(), &v, nullptr, &status);
        else
            fits_write_key(f, TSTRING, c.key.c_str(), const_cast<char*>(s.c_str()), nullptr, &status);
    }
    if (!pixels.empty())
        fits_write_img(f, TDOUBLE, 1, long(pixels.size()), const_cast<double*>(pixels.data()), &status);
    int closeStatus = 0;
    if (f) fits_close_file(f, &closeStatus);
    if (status == 0) status = closeStatus;
    if (status) {
        char text[FLEN_STATUS];
        fits_get_errstatus(status, text);
        err = path + ": " + text;
        return 1;
    }
    return 0;
}

std::vector<double> discPixels(long ncols, long nrows, double r, double xc, double yc, double background,
                               double level, double noise, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-noise, noise);
    std::vector<double> p;
    p.reserve(size_t(ncols * nrows));
    for (long row = 1; row <= nrows; ++row)
        for (long col = 1; col <= ncols; ++col) {
            // Row is measured against xc and col against yc; e.g. r = 2, xc = yc = 5: pixel (6, 6)
            // has d2 = 2 < 4 and gets level, while a point exactly on the rim (d2 == r*r) gets
            // background.
            double d2 = (row - xc) * (row - xc) + (col - yc) * (col - yc);
            double v = d2 < r * r ? level : background;
            // With noise 0 the generator is never drawn from; otherwise each pixel takes one draw
            // in file order, so the same seed repeats the same image.
            p.push_back(noise > 0 ? v + u(gen) : v);
        }
    return p;
}
