// KelArray.h -- named two-dimensional array object: an Array<T> of the element-type code
// (3 int, 4 short, 5 float, 6 double, 8 unsigned char, 16 MaskArray), owned by the object, with
// the FITS header it came with (empty for arrays made from bounds or a template).
//
// Construction never aborts and never throws; status(0) tells the outcome:
//   0 usable; 1 storage could not be had (also for a FITS file's pixels, statusText() then
//   saying so; or the command could not be created); 2 an unknown
//   element-type code; 3 bounds without elements (lo > hi); 4 the FITS file could not be read
//   (statusText() says why; the reason also goes to stderr as "KelArray: FITS file ...");
//   5 the template array is missing or unusable; other values the array's own error state.
// FITS input: the primary HDU, which must be a 2-D image; rows 1..NAXIS2 and columns
// 1..NAXIS1 in file order.  BSCALE and BZERO are applied, so the element type follows the
// pixels' true values: BITPIX 8 -> code 8, 16 -> 4 (unsigned 16-bit, BZERO 32768, -> 3),
// 32 -> 3, -32 -> 5, scaled integers -> 5, everything else (-64, 64, unsigned 32-bit) -> 6.
//
// Words: "bounds" ("rowLo rowHi colLo colHi"), "get i j", "set i j value", "header KEY" (the
// header's value text), "writeFits PATH" (a FITS file of the element type, replacing PATH, with
// the header's non-structural cards), besides those of every object.
#pragma once
#include <string>
#include "arrays/ArrayT.h"
#include "tessel/FitsHeader.h"
#include "tessel/KelTclObject.h"

class MaskArray;

// The storage of an array object: the element-type code, the array as VecBase (for deletion and
// the element block) and as ArrayGeneric (for untyped access).  Both null when there is none.
struct KelArrayData {
    int code = 0;
    VecBase* store = nullptr;
    ArrayGeneric* generic = nullptr;
};

// A new zero-filled array of the code and bounds; store null for an unknown code or bounds
// without elements.  The caller owns it (kelFreeArrayData).
KelArrayData kelNewArrayData(int code, int lo1, int hi1, int lo2, int hi2);
void kelFreeArrayData(KelArrayData& d);
// The array's error state (1 for none), read without state()'s report on stdout.
int kelArrayDataError(const KelArrayData& d);

class KelArray : public KelTclObject {
public:
    KelArray(Tcl_Interp* interp, const char* name, int code, int lo1, int hi1, int lo2, int hi2);
    KelArray(Tcl_Interp* interp, const char* name, const char* path);
    // A copy of templ's elements converted to the code (same bounds).
    KelArray(Tcl_Interp* interp, const char* name, int code, KelArray* templ);
    ~KelArray() override;

    using KelTclObject::info;
    KelTclProc* get_action(const char* word) override;
    int status(int level) const override;
    int listCommands(Tcl_Interp* interp) override;
    // "KelArray NAME: type CODE, rows LO..HI, columns LO..HI" (and ", file PATH"); 0, or 1 when
    // it does not fit in len bytes (buf then holds a truncated text) or buf is null.
    virtual int info(char* buf, int len);

    int getType() const { return data.code; }
    ArrayGeneric* getArray() { return data.generic; }
    VecBase* getStorage() { return data.store; }
    Array<float>* getFloatArray();           // code 5, else null
    MaskArray* getMaskArray();               // code 16, else null
    FitsHeader& getFitsHeader() { return header; }
    const char* getPath() const { return path.c_str(); }   // FITS file, "" for none
    const char* statusText() const { return why.c_str(); }

    // Re-dimensions the array, zero-filled, keeping its code; returns 0 or an error code (3 for
    // bounds without elements, which changes nothing).
    int allocStorage(int lo1, int hi1, int lo2, int hi2);

protected:
    // Makes a (owned from now on) the object's data, code 5; the old data are deleted.
    void setData(Array<float>* a);

private:
    KelArrayData data;
    FitsHeader header;
    std::string path;
    std::string why;     // reason of a failed FITS read
    int kstatus;
    static KelHash hash;
    static int hash_defined;
    static void initCommandHash();
};
