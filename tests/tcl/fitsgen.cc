// fitsgen.cc -- writes the FITS fixtures of the Tcl tests.
//   fitsgen PATH BITPIX DIMS PATTERN [KEY=VALUE ...]
//     BITPIX   8 16 u16 32 -32 -64 64
//     DIMS     NAXIS1xNAXIS2[x...] (columns first, as in the file), e.g. 64x48, 100, 8x8x3
//     KEY=VALUE a header card: a number, or a string (VALUE "s:TEXT" forces the string TEXT)
//     PATTERN  ramp:A:B:C    pixel(row i, column j) = A + B*i + C*j (every plane alike)
//              disc:R:XC:YC:BG:LEVEL:NOISE:SEED   a uniformly bright disc centred on row XC,
//                            column YC (see fits_fixture.h)
//   fitsgen PATH text        a file that is not FITS
// Exit status 0, or 1 with a message on stderr.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include "tessel/fits_fixture.h"

static std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string item;
    while (std::getline(ss, item, sep)) out.push_back(item);
    return out;
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[2]) == "text") {
        FILE* f = std::fopen(argv[1], "w");
        if (!f) return 1;
        std::fputs("this is not a FITS file\n", f);
        return std::fclose(f) ? 1 : 0;
    }
    if (argc < 5) {
        std::fprintf(stderr, "usage: fitsgen PATH BITPIX DIMS PATTERN [KEY=VALUE ...]\n");
        return 1;
    }
    std::vector<long> naxes;
    long count = 1;
    for (const std::string& d : split(argv[3], 'x')) {
        naxes.push_back(std::atol(d.c_str()));
        count *= naxes.back();
    }
    long ncols = naxes[0], nrows = naxes.size() > 1 ? naxes[1] : 1;
    std::vector<std::string> pat = split(argv[4], ':');
    std::vector<double> a;
    for (size_t k = 1; k < pat.size(); ++k) a.push_back(std::atof(pat[k].c_str()));
    std::vector<double> pixels;
    if (pat[0] == "ramp" && a.size() == 3) {
        for (long k = 0; k < count; ++k) {
            long plane = k % (ncols * nrows);
            long row = plane / ncols + 1, col = plane % ncols + 1;
            pixels.push_back(a[0] + a[1] * row + a[2] * col);
        }
    } else if (pat[0] == "disc" && a.size() == 7 && naxes.size() == 2) {
        pixels = discPixels(ncols, nrows, a[0], a[1], a[2], a[3], a[4], a[5], unsigned(a[6]));
    } else {
        std::fprintf(stderr, "fitsgen: bad pattern %s\n", argv[4]);
        return 1;
    }
    std::vector<FitsCard> cards;
    for (int k = 5; k < argc; ++k) {
        std::string kv = argv[k];
        size_t eq = kv.find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "fitsgen: bad card %s\n", argv[k]);
            return 1;
        }
        cards.push_back(FitsCard{kv.substr(0, eq), kv.substr(eq + 1)});
    }
    std::string err;
    if (writeFitsFixture(argv[1], argv[2], naxes, pixels, cards, err)) {
        std::fprintf(stderr, "fitsgen: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
