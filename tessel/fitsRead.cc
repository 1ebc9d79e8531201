// fitsRead.cc -- FITS images in and out of array objects.
#include "tessel/fitsRead.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fitsio.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include "tessel/FitsHeader.h"
#include "tessel/KelArray.h"

static std::string fitsReason(const char* path, int status, const char* what)
{
    std::string msg = std::string("FITS file \"") + path + "\": ";
    if (what) return msg + what;
    char text[FLEN_STATUS];
    fits_get_errstatus(status, text);
    fits_clear_errmsg();
    return msg + text + " (CFITSIO status " + std::to_string(status) + ")";
}

// Element type for CFITSIO's equivalent image type (BSCALE and BZERO applied).
static void codeForImageType(int equiv, int* code, int* datatype)
{
    switch (equiv) {
    case BYTE_IMG: *code = VarUChar; *datatype = TBYTE; break;
    case SBYTE_IMG:
    case SHORT_IMG: *code = VarShort; *datatype = TSHORT; break;
    case USHORT_IMG:
    case LONG_IMG: *code = VarInt; *datatype = TINT; break;
    case FLOAT_IMG: *code = VarFloat; *datatype = TFLOAT; break;
    default: *code = VarDouble; *datatype = TDOUBLE; break;
    }
}

// True when the file holds every pixel that its header claims, so that a small file cannot make
// us allocate for a huge image; false with why set otherwise (or with *status for CFITSIO).
static bool fileHoldsPixels(fitsfile* f, const char* path, const long naxes[2], int* status, std::string& why)
{
    int bitpix = 0;
    LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
    fits_get_img_type(f, &bitpix, status);
    fits_get_hduaddrll(f, &headStart, &dataStart, &dataEnd, status);
    if (*status) return true;
    struct stat st;
    if (stat(path, &st) != 0) {
        why = std::string("cannot measure the file: ") + std::strerror(errno);
        return false;
    }
    const long long bytes = bitpix < 0 ? -bitpix / 8 : bitpix / 8;
    const long long room = st.st_size > dataStart ? (st.st_size - dataStart) / (bytes > 0 ? bytes : 1) : 0;
    if (naxes[0] <= room / naxes[1]) return true;
    why = "the header claims " + std::to_string(naxes[0]) + " x " + std::to_string(naxes[1]) +
          " pixels, but the file holds only " + std::to_string(room);
    return false;
}

int fitsReadImage(const char* path, FitsHeader& header, KelArrayData& out, std::string& why)
{
    header.clear();
    out = KelArrayData();
    if (!path || !*path) {
        why = "FITS file \"\": no file name";
        return 1;
    }
    fitsfile* f = nullptr;
    int status = 0, naxis = 0, equiv = 0, nkeys = 0;
    long naxes[2] = {0, 0};
    const char* ours = nullptr;
    bool noMemory = false;

    fits_open_diskfile(&f, path, READONLY, &status);
    fits_get_img_dim(f, &naxis, &status);
    std::string dims;
    if (status == 0 && naxis != 2) {
        dims = "not a 2-D image (NAXIS = " + std::to_string(naxis) + ")";
        ours = dims.c_str();
    }
    if (status == 0 && !ours) {
        fits_get_img_size(f, 2, naxes, &status);
        fits_get_img_equivtype(f, &equiv, &status);
        fits_get_hdrspace(f, &nkeys, nullptr, &status);
    }
    if (status == 0 && !ours && (naxes[0] < 1 || naxes[1] < 1)) ours = "the image has no pixels";
    if (status == 0 && !ours && (naxes[0] > INT_MAX / naxes[1])) ours = "the image is too large";
    std::string shortBy;
    if (status == 0 && !ours && !fileHoldsPixels(f, path, naxes, &status, shortBy)) ours = shortBy.c_str();
    for (int k = 1; status == 0 && !ours && k <= nkeys; ++k) {
        char key[FLEN_KEYWORD], value[FLEN_VALUE], comment[FLEN_COMMENT];
        fits_read_keyn(f, k, key, value, comment, &status);
        if (status == 0) header.addCard(key, value, comment);
    }
    if (status == 0 && !ours) {
        int code, datatype, anynul = 0;
        codeForImageType(equiv, &code, &datatype);
        out = kelNewArrayData(code, 1, int(naxes[1]), 1, int(naxes[0]));
        if (kelArrayDataError(out)) {
            ours = "not enough memory for the pixels";
            noMemory = true;
        } else {
            long first[2] = {1, 1};
            fits_read_pix(f, datatype, first, naxes[0] * naxes[1], nullptr, out.store->data_start_address(),
                          &anynul, &status);
        }
    }
    int closeStatus = 0;
    if (f) fits_close_file(f, &closeStatus);
    if (status == 0 && !ours) return 0;
    why = fitsReason(path, status, ours);
    kelFreeArrayData(out);
    header.clear();
    return noMemory ? 2 : 1;
}

static bool structural(const std::string& key)
{
    static const char* const keys[] = {"SIMPLE", "BITPIX", "EXTEND", "BZERO", "BSCALE", "BLANK", "END",
                                       "XTENSION", "PCOUNT", "GCOUNT", "CHECKSUM", "DATASUM"};
    for (const char* k : keys)
        if (strcasecmp(key.c_str(), k) == 0) return true;
    return strncasecmp(key.c_str(), "NAXIS", 5) == 0;
}

// Writes n bytes to a fresh file beside path and renames it over path.  Returns null, or the
// reason (errno's text) with nothing left behind.
static const char* writeBeside(const char* path, const char* bytes, size_t n)
{
    std::string tmp = std::string(path) + ".XXXXXX";
    int fd = mkstemp(&tmp[0]);
    if (fd < 0) return std::strerror(errno);
    mode_t mask = umask(0);   // mkstemp makes 0600; give the mode a new file would have
    umask(mask);
    int err = fchmod(fd, 0666 & ~mask) ? errno : 0;
    for (size_t done = 0; !err && done < n;) {
        ssize_t w = write(fd, bytes + done, n - done);
        if (w < 0 && errno != EINTR) err = errno;
        if (w > 0) done += size_t(w);
    }
    if (close(fd) && !err) err = errno;
    if (!err && std::rename(tmp.c_str(), path)) err = errno;
    if (err) {
        unlink(tmp.c_str());
        return std::strerror(err);
    }
    return nullptr;
}

// The memory file CFITSIO builds a FITS file in.  CFITSIO reads parts of it that it has not yet
// written (before it writes a header's END card it looks whether one is there already), so every
// byte it is handed is zero until written, at first and after each growth.  Its realloc is told
// only the new size, so each block keeps its own size just before the bytes CFITSIO sees.
static const size_t memHead = alignof(std::max_align_t);   // keeps those bytes aligned as malloc's
static_assert(memHead >= sizeof(size_t), "the block size must fit before the bytes");

// realloc for CFITSIO (also the first allocation, from null): the added bytes are zero.
static void* memGrow(void* bytes, size_t size)
{
    char* block = bytes ? static_cast<char*>(bytes) - memHead : nullptr;
    size_t had = 0;
    if (block) std::memcpy(&had, block, sizeof had);
    if (size > SIZE_MAX - memHead) return nullptr;
    block = static_cast<char*>(std::realloc(block, memHead + size));
    if (!block) return nullptr;
    if (size > had) std::memset(block + memHead + had, 0, size - had);
    std::memcpy(block, &size, sizeof size);
    return block + memHead;
}

static void memFree(void* bytes)
{
    if (bytes) std::free(static_cast<char*>(bytes) - memHead);
}

int fitsWriteImage(const char* path, const KelArrayData& data, const FitsHeader& header, std::string& why)
{
    if (!path || !*path) {
        why = "FITS file \"\": no file name";
        return 1;
    }
    if (!data.store || !data.generic) {
        why = fitsReason(path, 0, "the array has no storage");
        return 1;
    }
    int bitpix, datatype;
    switch (data.code) {
    case VarInt: bitpix = LONG_IMG; datatype = TINT; break;
    case VarShort:
    case VarMask: bitpix = SHORT_IMG; datatype = TSHORT; break;
    case VarFloat: bitpix = FLOAT_IMG; datatype = TFLOAT; break;
    case VarDouble: bitpix = DOUBLE_IMG; datatype = TDOUBLE; break;
    case VarUChar: bitpix = BYTE_IMG; datatype = TBYTE; break;
    default: why = fitsReason(path, 0, "no FITS pixel type for the element type"); return 1;
    }
    // CFITSIO builds the file in memory and never sees a file name (it would trim blanks and read
    // its own syntax in it); we write the bytes under a fresh name beside path and rename that
    // over path once complete, so path is either replaced whole or left alone, and nothing else
    // stays behind.
    size_t size = 2880;
    void* buffer = memGrow(nullptr, size);
    if (!buffer) {
        why = fitsReason(path, 0, "not enough memory to build the file");
        return 1;
    }
    fitsfile* f = nullptr;
    int status = 0;
    long naxes[2] = {data.generic->colCount(), data.generic->rowCount()};
    fits_create_memfile(&f, &buffer, &size, 2880, memGrow, &status);
    fits_create_img(f, bitpix, 2, naxes, &status);
    for (const FitsHeader::Card& c : header.getCards()) {
        if (status) break;
        if (structural(c.key)) continue;
        if (strcasecmp(c.key.c_str(), "COMMENT") == 0) {
            fits_write_comment(f, c.comment.c_str(), &status);
        } else if (strcasecmp(c.key.c_str(), "HISTORY") == 0) {
            fits_write_history(f, c.comment.c_str(), &status);
        } else if (!c.key.empty() && !c.value.empty()) {
            char card[FLEN_CARD];
            fits_make_key(const_cast<char*>(c.key.c_str()), const_cast<char*>(c.value.c_str()),
                          const_cast<char*>(c.comment.c_str()), card, &status);
            fits_write_record(f, card, &status);
        }
    }
    fits_write_img(f, datatype, 1, naxes[0] * naxes[1], data.store->data_start_address(), &status);
    LONGLONG headStart = 0, dataStart = 0, end = 0;   // end of the padded data: the file's length
    fits_get_hduaddrll(f, &headStart, &dataStart, &end, &status);
    int closeStatus = 0;
    if (f) fits_close_file(f, &closeStatus);
    if (status == 0) status = closeStatus;
    if (status == 0 && size_t(end) > size) status = MEMORY_ALLOCATION;
    if (status) {
        memFree(buffer);
        why = fitsReason(path, status, nullptr);
        return 1;
    }
    const char* reason = writeBeside(path, static_cast<const char*>(buffer), size_t(end));
    memFree(buffer);
    if (reason) {
        why = fitsReason(path, 0, reason);
        return 1;
    }
    return 0;
}
