// fitsRead.h -- FITS input and output of array objects, over CFITSIO.
// Both chain their CFITSIO calls on one status and give one message naming the file, of the
// form "FITS file \"PATH\": REASON" (CFITSIO's text and status number, or ours).  Paths are
// taken literally (no CFITSIO extended file-name syntax).
#pragma once
#include <string>

class FitsHeader;
struct KelArrayData;

// Reads the primary HDU of path, which must be a 2-D image of at least one pixel: every header
// card into header (cleared first), the pixels into a new array in out (rows 1..NAXIS2, columns
// 1..NAXIS1, file order; element type as KelArray.h tells).  Returns 0, or 1 with why set and
// out without storage (2 when the pixels could not be allocated).  A header that claims more
// pixels than the file holds is refused before anything is allocated.
int fitsReadImage(const char* path, FitsHeader& header, KelArrayData& out, std::string& why);

// Writes the array as the primary image of a new file path (BITPIX from the element type:
// int 32, short and mask 16, float -32, double -64, unsigned char 8), then the header's cards
// other than the structural ones (SIMPLE, BITPIX, NAXIS*, EXTEND, BZERO, BSCALE, BLANK, ...).
// The file is written under a temporary name beside path and renamed over it when complete.
// Returns 0, or 1 with why set (path then unchanged).
int fitsWriteImage(const char* path, const KelArrayData& data, const FitsHeader& header, std::string& why);
