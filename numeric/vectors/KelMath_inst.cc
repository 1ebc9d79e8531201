// KelMath_inst.cc -- integer powers and absolute values for every element type but RGB.
#include "vectors/KelMath.h"

#include <cstdio>
#include <ostream>

namespace {

// Used by powBySquaring to spot a zero base before taking its reciprocal; the complex overload
// needs both parts to be 0.
template <class T> bool isZero(const T& x) { return x == T(0); }
bool isZero(const Cmplx<float>& x) { return x.isZero(); }

template <class T> T one() { return T(1); }
template <> Cmplx<float> one<Cmplx<float>>() { return {1.0f, 0.0f}; }

// Repeated squaring in the type's own arithmetic; integers go through 32-bit wrapping products
// and are cut to their width at the end.
template <class T, class W>
T powBySquaring(T x, int n)
{
    // A negative power inverts x once and then squares with |n|. Integer reciprocals truncate, so
    // ipow<int>(2, -3) takes 1/2 = 0 and gives 0. A zero base is not inverted: it stays 0, so 0
    // raised to any nonzero |n| returns 0.
    if (n < 0) {
        if (isZero(x)) {
            std::fputs("ipow: Negative power of Zero undefined, returning 0\n", stderr);
        } else {
            x = T(one<T>() / x);
        }
        n = -n;
    }
    W result = W(one<T>());
    W base = W(x);
    unsigned m = unsigned(n);
    // The bits of m are read from the low end. For n = 5 (binary 101), result takes x, base steps
    // through x^2 and x^4, and the third bit makes result x * x^4 = x^5.
    while (m) {
        if (m & 1u) result = W(result * base);
        base = W(base * base);
        m >>= 1;
    }
    return T(result);
}

// 32-bit products that wrap instead of overflowing.
struct Wrap32 {
    // Held as unsigned so products wrap modulo 2^32 rather than overflowing an int.
    unsigned v;
    Wrap32(int x = 0) : v(unsigned(x)) {}
    Wrap32 operator*(Wrap32 o) const { Wrap32 r; r.v = v * o.v; return r; }
    operator int() const { return int(v); }
};

}   // namespace

template <> float ipow<float>(float x, int n) { return powBySquaring<float, float>(x, n); }
template <> double ipow<double>(double x, int n) { return powBySquaring<double, double>(x, n); }
template <> Cmplx<float> ipow<Cmplx<float>>(Cmplx<float> x, int n) { return powBySquaring<Cmplx<float>, Cmplx<float>>(x, n); }
template <> int ipow<int>(int x, int n) { return powBySquaring<int, Wrap32>(x, n); }
// short, char and unsigned char are widened to int, raised with wrapping 32-bit products, then cut
// to their width. For example, ipow<unsigned char>(2, 9) computes 512 and returns 512 mod 256 = 0.
template <> short ipow<short>(short x, int n) { return short(powBySquaring<int, Wrap32>(x, n)); }
template <> char ipow<char>(char x, int n) { return char(powBySquaring<int, Wrap32>(x, n)); }
template <> unsigned char ipow<unsigned char>(unsigned char x, int n)
{
    return (unsigned char)powBySquaring<int, Wrap32>(x, n);
}

template <> float mabs<float>(float x) { return std::fabs(x); }
template <> double mabs<double>(double x) { return std::fabs(x); }
// The negation is done unsigned, so the most negative int wraps to itself instead of overflowing.
template <> int mabs<int>(int x) { return x < 0 ? int(0u - unsigned(x)) : x; }
template <> short mabs<short>(short x) { return x < 0 ? short(-x) : x; }
template <> char mabs<char>(char x) { return x < 0 ? char(-x) : x; }
template <> unsigned char mabs<unsigned char>(unsigned char x) { return x; }
template <> Cmplx<float> mabs<Cmplx<float>>(Cmplx<float> x) { return x.modsq() > 0.0f ? x : -x; }

std::ostream& operator<<(std::ostream& s, const RGB& p)
{
    // Eight bytes hold the six digits plus the terminator. Each channel is at most 255, so %02x
    // always writes exactly two digits, for example r 10, g 16, b 255 gives 0a10ff.
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", p.r, p.g, p.b);
    return s << text;
}
