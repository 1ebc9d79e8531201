// KelTclVector.cc -- named vector objects and their words.
#include "tessel/KelTclVector.h"

#include <cstdio>
#include <string>
#include "tessel/kelFormat.h"

KelHash KelTclVector::hash;
int KelTclVector::hash_defined = 0;

KelTclVector::KelTclVector(Tcl_Interp* interp, const char* name, int code_, int lo, int hi)
    : KelTclObject(interp, name, "KelTclVector"), code(code_), vec(nullptr)
{
    if (!hash_defined) initCommandHash();
    if (lo > hi) return;   // the vector constructors abort on that
    switch (code) {
    case VarInt: vec = new Vector<int>(lo, hi); break;
    case VarShort: vec = new Vector<short>(lo, hi); break;
    case VarFloat: vec = new Vector<float>(lo, hi); break;
    case VarDouble: vec = new Vector<double>(lo, hi); break;
    case VarUChar: vec = new Vector<unsigned char>(lo, hi); break;
    default: break;
    }
}

KelTclVector::~KelTclVector()
{
    delete vec;
}

int KelTclVector::status(int) const
{
    if (int s = KelTclObject::status(0)) return s;
    if (!vec) return 1;
    return vec->state();
}

Vector<float>* KelTclVector::getFloatVector()
{
    return code == VarFloat ? static_cast<Vector<float>*>(vec) : nullptr;
}

KelTclProc* KelTclVector::get_action(const char* word)
{
    if (KelTclProc* p = hash.getProc(word)) return p;
    return KelTclObject::get_action(word);
}

int KelTclVector::listCommands(Tcl_Interp* interp)
{
    if (int rc = KelTclObject::listCommands(interp)) return rc;
    return appendCommandList(interp, "KelTclVector", hash);
}

/* vecBounds -- "NAME bounds": "lo hi".
 * Results: KEL_RESULT_SET; 1 for an argument or a vector that does not exist. */
static int vecBounds(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    (void)argv;
    KelTclVector* v = static_cast<KelTclVector*>(obj);
    if (argc != 2) return v->setErrMsg(interp, "bounds", "Expected 0 args");
    if (!v->getVector()) return v->setErrMsg(interp, "bounds", "the vector has no storage");
    char text[2 * TCL_INTEGER_SPACE];
    std::snprintf(text, sizeof text, "%d %d", v->getVector()->lbound(), v->getVector()->ubound());
    int st = 0;
    return v->setReturn(interp, &st, static_cast<const char*>(text));
}

// Index argument of get and set: an integer within the bounds.
static int vecIndex(Tcl_Interp* interp, KelTclVector* v, const char* cmd, const char* text, int* i)
{
    int st = 0;
    if (!v->getVector()) return v->setErrMsg(interp, cmd, "the vector has no storage");
    if (v->getInt(interp, &st, i, text, cmd)) return st;
    VecBase* vec = v->getVector();
    if (*i < vec->lbound() || *i > vec->ubound()) {
        std::string msg = std::string("index ") + text + " outside " + std::to_string(vec->lbound()) +
                          ".." + std::to_string(vec->ubound());
        return v->setErrMsg(interp, cmd, msg.c_str());
    }
    return 0;
}

/* vecGet -- "NAME get i": element i, integers as integers, reals in their shortest exact form.
 * Results: KEL_RESULT_SET; 1 for a wrong count, a bad or out-of-range index. */
static int vecGet(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    KelTclVector* v = static_cast<KelTclVector*>(obj);
    if (argc != 3) return v->setErrMsg(interp, "get", "Expected 1 arg: index");
    int i;
    if (vecIndex(interp, v, "get", argv[2], &i)) return 1;
    char text[KEL_NUMBER_SPACE];
    kelFormatNumber(text, v->getVector()->vecGet_d(i), v->getType());
    int st = 0;
    return v->setReturn(interp, &st, static_cast<const char*>(text));
}

/* vecSet -- "NAME set i value": element i becomes value, converted to the element type.
 * Results: 0; 1 for a wrong count, a bad or out-of-range index, a value that is no number. */
static int vecSet(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    KelTclVector* v = static_cast<KelTclVector*>(obj);
    if (argc != 4) return v->setErrMsg(interp, "set", "Expected 2 args: index value");
    int i, st = 0;
    double x;
    if (vecIndex(interp, v, "set", argv[2], &i)) return 1;
    if (v->getFloat(interp, &st, &x, argv[3], "set")) return st;
    v->getVector()->vecSet_d(i, x);
    return 0;
}

void KelTclVector::initCommandHash()
{
    hash.addPointer("bounds", vecBounds);
    hash.addPointer("get", vecGet);
    hash.addPointer("set", vecSet);
    hash_defined = 1;
}
