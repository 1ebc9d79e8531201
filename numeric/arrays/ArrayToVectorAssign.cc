// ArrayToVectorAssign.cc -- a column or a row of a float array into a float vector.
#include "arrays/ArrayToVectorAssign.h"

#include <iostream>

Vector<float>& assign(Vector<float>& v, int start, int n, const Array<float>& a, int r, int c, int which)
{
    if (which != 1 && which != 2) {
        std::cerr << "assign array to vector, bad dimension " << which << "\n";
        return v;
    }
    float* pv = v.vectorData();
    if (!pv) return v;
    const int last = which == 1 ? n - 1 : n;   // a row takes one value more
    for (int k = 0; k <= last; ++k) {
        const int at = start + k;
        if (v.bounds_check(at)) pv[at] = which == 1 ? a.get(r + k, c) : a.get(r, c + k);
    }
    return v;
}
