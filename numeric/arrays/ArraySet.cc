// ArraySet.cc -- the array setters: circular transfer function and fringes.
#include "arrays/ArraySet.h"

#include <cmath>

template <class T>
Array<T>& set_circular_mtf(Array<T>& a, int rc, int cc, T R)
{
    T** rows = a.arrayData();
    // Without a row table there is nothing to write, so the array is returned untouched.
    if (!rows) return a;
    const T R2 = R * R;
    for (int i = a.rowLow(); i <= a.rowHigh(); ++i) {
        T* row = rows[i];
        const double di2 = double((i - rc) * (i - rc));
        for (int j = a.colLow(); j <= a.colHigh(); ++j) {
            // Squared distances are compared to skip sqrt outside the disc. With R = 3, an offset
            // (2, 2) gives 8 <= 9, so mtf_circ gets sqrt(8) ≈ 2.83. An offset (3, 1) gives 10 and
            // the element becomes 0.
            const double d2 = di2 + double((j - cc) * (j - cc));
            row[j] = d2 > double(R2) ? T(0) : mtf_circ<T>(R, T(std::sqrt(d2)));
        }
    }
    return a;
}

template <class T>
Array<T>& set_fringe(Array<T>& a, double p, double phase, double period)
{
    T** rows = a.arrayData();
    if (!rows) return a;
    // The constant is 2 pi, so k = 2 pi cos(p), computed once for every element.
    const double k = std::cos(p) * 6.283185307179586;
    for (int i = a.rowLow(); i <= a.rowHigh(); ++i) {
        T* row = rows[i];
        for (int j = a.colLow(); j <= a.colHigh(); ++j)
            row[j] = T(std::cos((double(j) - p * double(i)) * k / period + phase));
    }
    return a;
}

// These explicit instantiations are the only element types linked.
template Array<float>& set_circular_mtf(Array<float>&, int, int, float);
template Array<double>& set_circular_mtf(Array<double>&, int, int, double);
template Array<float>& set_fringe(Array<float>&, double, double, double);
