// KelMath_specials.cc -- scalar functions of the array setters that exist for float and double
// only: the transfer function of a circular aperture.
#include "arrays/ArraySet.h"

#include <cmath>

namespace {
const double twoOverPi = 0.6366197723675814;
}

template <>
float mtf_circ<float>(float R, float r)
{
    if (!(r > 0.0f)) return 1.0f;
    const float nu = float(double(r) / (2.0 * double(R)));
    if (nu >= 1.0f) return 0.0f;
    const float nu2 = nu * nu;
    const double n = nu;
    return float(twoOverPi * (std::acos(n) - n * std::sqrt(1.0 - double(nu2))));
}

template <>
double mtf_circ<double>(double R, double r)
{
    if (!(r > 0.0)) return 1.0;
    const double nu = r / (2.0 * R);
    if (nu >= 1.0) return 0.0;
    return twoOverPi * (std::acos(nu) - nu * std::sqrt(1.0 - nu * nu));
}
