// KelTclVector.h -- named one-dimensional vector object: a Vector<T> of the element-type code
// (3 int, 4 short, 5 float, 6 double, 8 unsigned char) with bounds lo..hi, zero-filled, owned by
// the object.  Another code, or lo > hi, leaves the object without a vector and status() 1.
// Words: "bounds" ("lo hi"), "get i", "set i value", besides those of every object.
#pragma once
#include "tessel/KelTclObject.h"
#include "vectors/VectorT.h"

class KelTclVector : public KelTclObject {
public:
    KelTclVector(Tcl_Interp* interp, const char* name, int code, int lo, int hi);
    ~KelTclVector() override;

    KelTclProc* get_action(const char* word) override;
    int status(int level) const override;          // 0 usable; 1 no vector; else its error
    int listCommands(Tcl_Interp* interp) override;

    int getType() const { return code; }
    VecBase* getVector() { return vec; }
    // The Vector<float> for code 5, else null.
    virtual Vector<float>* getFloatVector();

private:
    int code;
    VecBase* vec;
    static KelHash hash;
    static int hash_defined;
    static void initCommandHash();
};
