// KelArray.cc -- named array objects: storage by element-type code, FITS input, template copies
// and the array words.
#include "tessel/KelArray.h"

#include <cstdio>
#include <cstring>
#include <string>
#include "methods/Mask.h"
#include "tessel/fitsRead.h"
#include "tessel/kelFormat.h"

KelHash KelArray::hash;
int KelArray::hash_defined = 0;

// ---------------------------------------------------------------------------------------------
// Storage by code

template <class T>
static KelArrayData adopt(int code, Array<T>* a)
{
    KelArrayData d;
    d.code = code;
    d.store = a;
    d.generic = a;
    return d;
}

KelArrayData kelNewArrayData(int code, int lo1, int hi1, int lo2, int hi2)
{
    KelArrayData d;
    d.code = code;
    if (lo1 > hi1 || lo2 > hi2) return d;   // the array constructors abort on an empty extent
    switch (code) {
    case VarInt: return adopt(code, new Array<int>(lo1, hi1, lo2, hi2));
    case VarShort: return adopt(code, new Array<short>(lo1, hi1, lo2, hi2));
    case VarFloat: return adopt(code, new Array<float>(lo1, hi1, lo2, hi2));
    case VarDouble: return adopt(code, new Array<double>(lo1, hi1, lo2, hi2));
    case VarUChar: return adopt(code, new Array<unsigned char>(lo1, hi1, lo2, hi2));
    case VarMask: return adopt<short>(code, new MaskArray(lo1, hi1, lo2, hi2));
    default: return d;
    }
}

void kelFreeArrayData(KelArrayData& d)
{
    delete d.store;
    d.store = nullptr;
    d.generic = nullptr;
}

// Calls f with the typed array of d (a mask as its Array<short>); false when d has none.
template <class F>
static bool visitArray(KelArrayData& d, F&& f)
{
    if (!d.store) return false;
    switch (d.code) {
    case VarInt: f(*static_cast<Array<int>*>(d.store)); return true;
    case VarShort:
    case VarMask: f(*static_cast<Array<short>*>(d.store)); return true;
    case VarFloat: f(*static_cast<Array<float>*>(d.store)); return true;
    case VarDouble: f(*static_cast<Array<double>*>(d.store)); return true;
    case VarUChar: f(*static_cast<Array<unsigned char>*>(d.store)); return true;
    default: return false;
    }
}

// Same bounds, so the two element blocks correspond position by position.
template <class TD, class TS>
static void convertBlock(Array<TD>& d, Array<TS>& s)
{
    TD* pd = static_cast<TD*>(d.data_start_address());
    const TS* ps = static_cast<const TS*>(s.data_start_address());
    long n = long(d.rowCount()) * d.colCount();
    for (long k = 0; k < n; ++k) pd[k] = kelFromDouble<TD>(kelToDouble(ps[k]));
}

// ---------------------------------------------------------------------------------------------
// Construction

KelArray::KelArray(Tcl_Interp* interp, const char* name, int code, int lo1, int hi1, int lo2, int hi2)
    : KelTclObject(interp, name, "KelArray"), kstatus(0)
{
    if (!hash_defined) initCommandHash();
    data = kelNewArrayData(code, lo1, hi1, lo2, hi2);
    if (lo1 > hi1 || lo2 > hi2) kstatus = 3;
    else if (!data.store) kstatus = 2;
}

KelArray::KelArray(Tcl_Interp* interp, const char* name, const char* file)
    : KelTclObject(interp, name, "KelArray"), path(file ? file : ""), kstatus(0)
{
    if (!hash_defined) initCommandHash();
    if (int rc = fitsReadImage(path.c_str(), header, data, why)) {
        kstatus = rc == 2 ? 1 : 4;
        std::fprintf(stderr, "KelArray: %s\n", why.c_str());
        std::fflush(stderr);
    }
}

KelArray::KelArray(Tcl_Interp* interp, const char* name, int code, KelArray* templ)
    : KelTclObject(interp, name, "KelArray"), kstatus(0)
{
    if (!hash_defined) initCommandHash();
    if (!templ || templ->status(0) || !templ->data.generic) {
        kstatus = 5;
        return;
    }
    ArrayGeneric* t = templ->data.generic;
    data = kelNewArrayData(code, t->rowLow(), t->rowHigh(), t->colLow(), t->colHigh());
    if (!data.store) {
        kstatus = 2;
        return;
    }
    if (kelArrayDataError(data)) return;    // allocation failed: status reports it
    visitArray(data, [&](auto& d) { visitArray(templ->data, [&](auto& s) { convertBlock(d, s); }); });
}

KelArray::~KelArray()
{
    kelFreeArrayData(data);
}

void KelArray::setData(Array<float>* a)
{
    kelFreeArrayData(data);
    data = adopt(VarFloat, a);
}

int kelArrayDataError(const KelArrayData& d)
{
    if (!d.store) return 1;
    switch (d.code) {
    case VarInt: return static_cast<const Vector<int>*>(static_cast<const Array<int>*>(d.store))->get_err();
    case VarShort:
    case VarMask: return static_cast<const Array<short>*>(d.store)->get_err();
    case VarFloat: return static_cast<const Array<float>*>(d.store)->get_err();
    case VarDouble: return static_cast<const Array<double>*>(d.store)->get_err();
    case VarUChar: return static_cast<const Array<unsigned char>*>(d.store)->get_err();
    default: return 1;
    }
}

int KelArray::status(int) const
{
    if (kstatus) return kstatus;
    if (int s = KelTclObject::status(0)) return s;
    if (!data.store) return 1;
    return kelArrayDataError(data);
}

Array<float>* KelArray::getFloatArray()
{
    return data.code == VarFloat ? static_cast<Array<float>*>(data.store) : nullptr;
}

MaskArray* KelArray::getMaskArray()
{
    return data.code == VarMask ? static_cast<MaskArray*>(data.store) : nullptr;
}

int KelArray::allocStorage(int lo1, int hi1, int lo2, int hi2)
{
    if (lo1 > hi1 || lo2 > hi2) return 3;
    if (!data.store || kelArrayDataError(data)) {   // none yet, or a failed re-dimensioning
        kelFreeArrayData(data);
        data = kelNewArrayData(data.code, lo1, hi1, lo2, hi2);
        if (!data.store) return 2;
        return kelArrayDataError(data);
    }
    int rc = 0;
    visitArray(data, [&](auto& a) { rc = a.realloc_Array(lo1, hi1, lo2, hi2); });
    if (rc) return rc;
    data.generic->assign(0.0);    // an equal element count keeps the old contents
    return 0;
}

int KelArray::info(char* buf, int len)
{
    if (!buf || len <= 0) return 1;
    int n;
    if (data.generic)
        n = std::snprintf(buf, len, "%s %s: type %d, rows %d..%d, columns %d..%d", classString(), getName(),
                          data.code, data.generic->rowLow(), data.generic->rowHigh(), data.generic->colLow(),
                          data.generic->colHigh());
    else
        n = std::snprintf(buf, len, "%s %s: type %d, no storage", classString(), getName(), data.code);
    if (n >= 0 && n < len && !path.empty())
        n += std::snprintf(buf + n, len - n, ", file %s", path.c_str());
    return n < 0 || n >= len ? 1 : 0;
}

KelTclProc* KelArray::get_action(const char* word)
{
    if (KelTclProc* p = hash.getProc(word)) return p;
    return KelTclObject::get_action(word);
}

int KelArray::listCommands(Tcl_Interp* interp)
{
    if (int rc = KelTclObject::listCommands(interp)) return rc;
    return appendCommandList(interp, "KelArray", hash);
}

// ---------------------------------------------------------------------------------------------
// Words

/* arrBounds -- "NAME bounds": "rowLo rowHi colLo colHi".
 * Results: KEL_RESULT_SET; 1 for an argument or an array without storage. */
static int arrBounds(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    (void)argv;
    KelArray* a = static_cast<KelArray*>(obj);
    if (argc != 2) return a->setErrMsg(interp, "bounds", "Expected 0 args");
    ArrayGeneric* g = a->getArray();
    if (!g) return a->setErrMsg(interp, "bounds", "the array has no storage");
    char text[4 * TCL_INTEGER_SPACE];
    std::snprintf(text, sizeof text, "%d %d %d %d", g->rowLow(), g->rowHigh(), g->colLow(), g->colHigh());
    int st = 0;
    return a->setReturn(interp, &st, static_cast<const char*>(text));
}

// Index arguments of get and set: integers within the bounds of a usable array.
static int arrIndex(Tcl_Interp* interp, KelArray* a, const char* cmd, const char* argv[], int* i, int* j)
{
    ArrayGeneric* g = a->getArray();
    if (!g || a->status(0)) return a->setErrMsg(interp, cmd, "the array is not usable");
    int st = 0;
    a->getInt(interp, &st, i, argv[2], cmd);
    a->getInt(interp, &st, j, argv[3], cmd);
    if (st) return st;
    if (*i < g->rowLow() || *i > g->rowHigh() || *j < g->colLow() || *j > g->colHigh()) {
        std::string msg = std::string("element (") + argv[2] + ", " + argv[3] + ") outside rows " +
                          std::to_string(g->rowLow()) + ".." + std::to_string(g->rowHigh()) + ", columns " +
                          std::to_string(g->colLow()) + ".." + std::to_string(g->colHigh());
        return a->setErrMsg(interp, cmd, msg.c_str());
    }
    return 0;
}

/* arrGet -- "NAME get i j": element (i, j) (row i, column j); integers as integers, reals in
 * their shortest exact form.
 * Results: KEL_RESULT_SET; 1 for a wrong count, bad or out-of-range indices. */
static int arrGet(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    KelArray* a = static_cast<KelArray*>(obj);
    if (argc != 4) return a->setErrMsg(interp, "get", "Expected 2 args: row column");
    int i, j;
    if (arrIndex(interp, a, "get", argv, &i, &j)) return 1;
    char text[KEL_NUMBER_SPACE];
    kelFormatNumber(text, a->getArray()->get_d(i, j), a->getType());
    int st = 0;
    return a->setReturn(interp, &st, static_cast<const char*>(text));
}

/* arrSet -- "NAME set i j value": element (i, j) becomes value converted to the element type.
 * Results: 0; 1 for a wrong count, bad or out-of-range indices, a value that is no number. */
static int arrSet(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    KelArray* a = static_cast<KelArray*>(obj);
    if (argc != 5) return a->setErrMsg(interp, "set", "Expected 3 args: row column value");
    int i, j, st = 0;
    double v;
    if (arrIndex(interp, a, "set", argv, &i, &j)) return 1;
    if (a->getFloat(interp, &st, &v, argv[4], "set")) return st;
    a->getArray()->setpixel(i, j, v);
    return 0;
}

/* arrHeader -- "NAME header KEY": the value text of the FITS header card KEY.
 * Results: KEL_RESULT_SET; 1 for a wrong count or a key the header lacks. */
static int arrHeader(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    KelArray* a = static_cast<KelArray*>(obj);
    if (argc != 3) return a->setErrMsg(interp, "header", "Expected 1 arg: keyword");
    const char* v = a->getFitsHeader().getValue(argv[2]);
    if (!v) {
        std::string msg = std::string("no keyword \"") + argv[2] + "\" in the header";
        return a->setErrMsg(interp, "header", msg.c_str());
    }
    int st = 0;
    return a->setReturn(interp, &st, v);
}

/* arrWriteFits -- "NAME writeFits PATH": writes the array as the primary image of a new FITS
 * file PATH (an existing file is replaced only once the new one is complete).
 * Results: 0; 1 for a wrong count, an unusable array or a failed write (CFITSIO's reason). */
static int arrWriteFits(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    KelArray* a = static_cast<KelArray*>(obj);
    if (argc != 3) return a->setErrMsg(interp, "writeFits", "Expected 1 arg: file name");
    if (!a->getArray() || a->status(0)) return a->setErrMsg(interp, "writeFits", "the array is not usable");
    KelArrayData d;
    d.code = a->getType();
    d.store = a->getStorage();
    d.generic = a->getArray();
    std::string why;
    if (fitsWriteImage(argv[2], d, a->getFitsHeader(), why)) return a->setErrMsg(interp, "writeFits", why.c_str());
    return 0;
}

void KelArray::initCommandHash()
{
    hash.addPointer("bounds", arrBounds);
    hash.addPointer("get", arrGet);
    hash.addPointer("set", arrSet);
    hash.addPointer("header", arrHeader);
    hash.addPointer("writeFits", arrWriteFits);
    hash_defined = 1;
}
