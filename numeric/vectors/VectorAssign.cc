// VectorAssign.cc -- conversions between vectors of different element types.
#include "vectors/VectorAssign.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Element-by-element conversion over the common range; Conv turns one source element into one
// destination element.
template <class D, class S, class Conv>
Vector<D>& convert(Vector<D>& dst, const Vector<S>& src, Conv conv)
{
    // When the ranges are disjoint, hi < lo and the loop runs zero times.
    const int lo = std::max(dst.lbound(), src.lbound());
    const int hi = std::min(dst.ubound(), src.ubound());
    D* d = dst.vectorData();
    const S* s = src.vectorData();
    // Either vector without storage leaves dst untouched.
    if (!d || !s) return dst;
    for (int i = lo; i <= hi; ++i) d[i] = conv(s[i]);
    return dst;
}

[[noreturn]] void unsupportedPart(CmplxPart part)
{
    char msg[80];
    std::snprintf(msg, sizeof msg, "VectorAssign:: unable to handle complex part enum %d\n", int(part));
    kelAbort(msg);
}

bool emptyCommonRange(const VecBase& a, const VecBase& b)
{
    return std::max(a.lbound(), b.lbound()) > std::min(a.ubound(), b.ubound());
}

// Modulus with the root in double, as the scalar view of complex elements has it.
float modulus(const Cmplx<float>& z) { return float(std::sqrt(double(z.re * z.re + z.im * z.im))); }

}  // namespace

Vector<float>& assign(Vector<float>& dst, const Vector<char>& src)
{
    // The value goes through signed char, so the byte 255 reads as -1 whatever the signedness of
    // plain char.
    return convert(dst, src, [](char c) { return float(static_cast<signed char>(c)); });
}

Vector<float>& assign(Vector<float>& dst, const Vector<unsigned char>& src)
{
    return convert(dst, src, [](unsigned char c) { return float(c); });
}

Vector<float>& assign(Vector<float>& dst, const Vector<short>& src)
{
    return convert(dst, src, [](short v) { return float(v); });
}

Vector<float>& assign(Vector<float>& dst, const Vector<int>& src)
{
    return convert(dst, src, [](int v) { return float(v); });
}

Vector<short>& assign(Vector<short>& dst, const Vector<char>& src)
{
    return convert(dst, src, [](char c) { return short(static_cast<signed char>(c)); });
}

Vector<short>& assign(Vector<short>& dst, const Vector<unsigned char>& src)
{
    return convert(dst, src, [](unsigned char c) { return short(c); });
}

Vector<float>& assign(Vector<float>& dst, const Vector<Cmplx<float>>& src, CmplxPart part)
{
    // The range test comes before the switch, so a bad part with disjoint vectors returns dst
    // instead of aborting.
    if (emptyCommonRange(dst, src)) return dst;
    using C = Cmplx<float>;
    switch (part) {
    case CmplxAmplitude:
        return convert(dst, src, [](const C& z) { return modulus(z); });
    case CmplxPhase:
        return convert(dst, src, [](const C& z) { return float(std::atan2(double(z.im), double(z.re))); });
    case CmplxReal:
        return convert(dst, src, [](const C& z) { return z.re; });
    case CmplxImag:
        return convert(dst, src, [](const C& z) { return z.im; });
    case CmplxPower:
        return convert(dst, src, [](const C& z) { return z.re * z.re + z.im * z.im; });
    }
    // Reached only for a part value outside 0..4.
    unsupportedPart(part);
}

Vector<Cmplx<float>>& assign(Vector<Cmplx<float>>& dst, const Vector<float>& src, CmplxPart part)
{
    if (emptyCommonRange(dst, src)) return dst;
    using C = Cmplx<float>;
    const int lo = std::max(dst.lbound(), src.lbound());
    const int hi = std::min(dst.ubound(), src.ubound());
    C* d = dst.vectorData();
    const float* s = src.vectorData();
    switch (part) {
    case CmplxAmplitude:
        if (!d || !s) return dst;
        for (int i = lo; i <= hi; ++i) {
            // Scaling by s/m keeps the direction. For example, d = (3, 4) has m 5; with s 10, f is
            // 2 and the element becomes (6, 8).
            const float m = modulus(d[i]);
            if (m == 0.0f) {   // no phase to keep: take phase 0, as the phase view reads it
                d[i] = C{s[i], 0.0f};
            } else {
                const float f = s[i] / m;
                d[i] = C{d[i].re * f, d[i].im * f};
            }
        }
        return dst;
    case CmplxPhase:
        if (!d || !s) return dst;
        for (int i = lo; i <= hi; ++i) {
            // The existing modulus is kept and s is taken in radians. With m 2 and s 0 the element
            // becomes (2, 0).
            const double m = double(modulus(d[i]));
            d[i] = C{float(m * std::cos(double(s[i]))), float(m * std::sin(double(s[i])))};
        }
        return dst;
    case CmplxReal:
        return convert(dst, src, [](float v) { return C{v, 0.0f}; });
    case CmplxImag:
        return convert(dst, src, [](float v) { return C{0.0f, v}; });
    case CmplxPower:
        // CmplxPower breaks out of the switch and goes to the abort below.
        break;
    }
    unsupportedPart(part);
}
