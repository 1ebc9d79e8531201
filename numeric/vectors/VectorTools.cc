// VectorTools.cc -- functions over whole complex vectors.
#include "vectors/VectorTools.h"

#include <algorithm>
#include <cstdio>

Vector<float>& modsq(Vector<float>& out, Vector<Cmplx<float>>& in)
{
    const int eOut = out.state();   // both, so each vector in error prints its line
    const int eIn = in.state();
    if (eOut || eIn) {
        std::fprintf(stderr, "modsq() one of the arrays had an error %d %d\n", eOut, eIn);
        return out;
    }
    const int lo = std::max(out.lbound(), in.lbound());
    const int hi = std::min(out.ubound(), in.ubound());
    float* d = out.vectorData();
    const Cmplx<float>* s = in.vectorData();
    for (int i = lo; i <= hi; ++i)
        d[i] = s[i].re * s[i].re + s[i].im * s[i].im;
    return out;
}
