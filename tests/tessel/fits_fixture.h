// fits_fixture.h -- FITS files for tests, written straight through CFITSIO (not through the
// framework under test).  Pixels are given in file order (NAXIS1 fastest) as doubles and
// written with CFITSIO's scaling; "u16" writes unsigned 16-bit pixels (BITPIX 16, BZERO 32768).
#pragma once
#include <string>
#include <utility>
#include <vector>

struct FitsCard {
    std::string key;
    std::string value;   // a number is written as a number, anything else (and any value
                         // starting with "s:", without those two characters) as a string
};

// bitpix: "8", "16", "u16", "32", "-32", "-64", "64".  Replaces path.  Returns 0, or 1 with err.
int writeFitsFixture(const std::string& path, const std::string& bitpix, const std::vector<long>& naxes,
                     const std::vector<double>& pixels, const std::vector<FitsCard>& cards, std::string& err);

// Uniformly bright disc: level where (row - xc)^2 + (col - yc)^2 < r^2, background elsewhere,
// plus uniform noise in [-noise, noise] from a fixed generator seeded by seed; rows 1..nrows,
// columns 1..ncols, in file order.
std::vector<double> discPixels(long ncols, long nrows, double r, double xc, double yc, double background,
                               double level, double noise, unsigned seed);
