// KelMath.h -- the element types of libkel++ and the small per-element helpers the containers use.
// RGB: three unsigned bytes, channel arithmetic modulo 256, scalar view gray() = (r+g+b)/3,
//      ordered by r+g+b.  Cmplx<float>: {re, im}, ordered by re^2+im^2, scalar view the modulus.
// ipow / mabs exist for every element type but RGB.  KEL_ELEMENT_TYPES(X) expands X once per
// element type in the fixed order float, int, double, char, unsigned char, short, RGB, Cmplx<float>.
#pragma once
#include <cmath>
#include <iosfwd>

struct RGB {
    unsigned char r, g, b;

    RGB& operator=(int v)
    {
        unsigned char c = v < 0 ? 0 : v > 255 ? 255 : (unsigned char)v;
        r = g = b = c;
        return *this;
    }
    RGB& operator=(double v)
    {
        unsigned char c = 0;            // NaN compares neither way and gives 0
        if (v > 255.0) c = 255;
        else if (v >= 0.0) c = (unsigned char)v;
        r = g = b = c;
        return *this;
    }
    int gray() const { return (r + g + b) / 3; }
    int channelSum() const { return r + g + b; }

    RGB operator+(const RGB& o) const { return {(unsigned char)(r + o.r), (unsigned char)(g + o.g), (unsigned char)(b + o.b)}; }
    RGB operator-(const RGB& o) const { return {(unsigned char)(r - o.r), (unsigned char)(g - o.g), (unsigned char)(b - o.b)}; }
    RGB operator*(const RGB& o) const { return {(unsigned char)(r * o.r), (unsigned char)(g * o.g), (unsigned char)(b * o.b)}; }
    // Channel by channel, unsigned, truncating; a channel divided by 0 gives 0 rather than a trap.
    RGB operator/(const RGB& o) const { return {quot(r, o.r), quot(g, o.g), quot(b, o.b)}; }
    RGB operator/(int d) const { return {quot(r, d), quot(g, d), quot(b, d)}; }
    RGB& operator+=(const RGB& o) { return *this = *this + o; }
    RGB& operator-=(const RGB& o) { return *this = *this - o; }
    RGB& operator*=(const RGB& o) { return *this = *this * o; }
    RGB& operator/=(const RGB& o) { return *this = *this / o; }
    RGB operator-() const { return RGB{0, 0, 0} - *this; }

    bool operator<(const RGB& o) const { return channelSum() < o.channelSum(); }
    bool operator>(const RGB& o) const { return channelSum() > o.channelSum(); }
    bool operator<=(const RGB& o) const { return channelSum() <= o.channelSum(); }
    bool operator>=(const RGB& o) const { return channelSum() >= o.channelSum(); }

private:
    static unsigned char quot(unsigned a, unsigned d) { return (unsigned char)(d ? a / d : 0); }
};

// Six lowercase hexadecimal digits, two per channel, r g b: 0a10ff.
std::ostream& operator<<(std::ostream& s, const RGB& p);

template <class F>
struct Cmplx {
    F re, im;

    Cmplx operator+(const Cmplx& o) const { return {re + o.re, im + o.im}; }
    Cmplx operator-(const Cmplx& o) const { return {re - o.re, im - o.im}; }
    Cmplx operator*(const Cmplx& o) const { return {re * o.re - im * o.im, re * o.im + im * o.re}; }
    Cmplx operator/(const Cmplx& o) const
    {
        F d = o.re * o.re + o.im * o.im;
        return {(re * o.re + im * o.im) / d, (im * o.re - re * o.im) / d};
    }
    Cmplx operator/(F d) const { return {re / d, im / d}; }
    Cmplx& operator+=(const Cmplx& o) { return *this = *this + o; }
    Cmplx& operator-=(const Cmplx& o) { return *this = *this - o; }
    Cmplx& operator*=(const Cmplx& o) { return *this = *this * o; }
    Cmplx& operator/=(const Cmplx& o) { return *this = *this / o; }
    Cmplx operator-() const { return {-re, -im}; }

    F modsq() const { return re * re + im * im; }
    bool isZero() const { return re == F(0) && im == F(0); }
    bool operator<(const Cmplx& o) const { return modsq() < o.modsq(); }
    bool operator>(const Cmplx& o) const { return modsq() > o.modsq(); }
    bool operator<=(const Cmplx& o) const { return modsq() <= o.modsq(); }
    bool operator>=(const Cmplx& o) const { return modsq() >= o.modsq(); }
};
// libfft (fft/fft.h) only declares Cmplx and takes Cmplx<float> arrays as (re, im) float pairs.
static_assert(sizeof(Cmplx<float>) == 2 * sizeof(float), "Cmplx<float> must be an (re, im) pair");

// Selects the real view of a complex value.
enum CmplxPart { CmplxAmplitude = 0, CmplxPhase = 1, CmplxReal = 2, CmplxImag = 3, CmplxPower = 4 };

#define KEL_ELEMENT_TYPES(X) \
    X(float) X(int) X(double) X(char) X(unsigned char) X(short) X(RGB) X(Cmplx<float>)

// Per-element views shared by the containers (vectors, arrays, methods).
//   kelZero<T>()       the zero value (RGB all channels 0, complex (0, 0))
//   kelIsZero(v)       v is the zero value
//   kelToDouble(v)     scalar view: the value, RGB gray(), complex modulus (float sum, double root)
//   kelFromDouble<T>() double to T: nearest float; integers truncate and keep their low bits;
//                      RGB clamps into a gray pixel; complex (v, 0)
template <class T> inline T kelZero() { return T(); }
template <> inline RGB kelZero<RGB>() { return RGB{0, 0, 0}; }
template <> inline Cmplx<float> kelZero<Cmplx<float>>() { return Cmplx<float>{0.0f, 0.0f}; }

template <class T> inline bool kelIsZero(const T& v) { return v == T(0); }
inline bool kelIsZero(const RGB& v) { return v.r == 0 && v.g == 0 && v.b == 0; }
inline bool kelIsZero(const Cmplx<float>& v) { return v.isZero(); }

template <class T> inline double kelToDouble(const T& v) { return double(v); }
inline double kelToDouble(const RGB& v) { return double(v.gray()); }
inline double kelToDouble(const Cmplx<float>& v) { return double(float(std::sqrt(double(v.modsq())))); }

template <class T> inline T kelFromDouble(double v) { return T((long long)v); }
template <> inline float kelFromDouble<float>(double v) { return float(v); }
template <> inline double kelFromDouble<double>(double v) { return v; }
template <> inline RGB kelFromDouble<RGB>(double v) { RGB p; p = v; return p; }
template <> inline Cmplx<float> kelFromDouble<Cmplx<float>>(double v) { return Cmplx<float>{float(v), 0.0f}; }

// Element arithmetic of the containers.  int wraps at 32 bits (done unsigned, so it is defined);
// the narrower integers wrap when cut back to their width; an integer divided by 0 gives 0.
template <class T> inline T kelAdd(T a, T b) { return T(a + b); }
template <class T> inline T kelSub(T a, T b) { return T(a - b); }
template <class T> inline T kelMul(T a, T b) { return T(a * b); }
template <class T> inline T kelDiv(T a, T b) { return T(a / b); }
inline int kelAdd(int a, int b) { return int(unsigned(a) + unsigned(b)); }
inline int kelSub(int a, int b) { return int(unsigned(a) - unsigned(b)); }
inline int kelMul(int a, int b) { return int(unsigned(a) * unsigned(b)); }
inline int kelDiv(int a, int b) { return b == 0 ? 0 : b == -1 ? kelSub(0, a) : a / b; }
inline short kelDiv(short a, short b) { return short(b == 0 ? 0 : a / b); }
inline char kelDiv(char a, char b) { return char(b == 0 ? 0 : a / b); }
inline unsigned char kelDiv(unsigned char a, unsigned char b) { return (unsigned char)(b == 0 ? 0 : a / b); }

// Tests of a scalar operand for 0 and 1: RGB by its gray value, complex both parts.
template <class T> inline bool kelScalarIsZero(const T& v) { return kelIsZero(v); }
inline bool kelScalarIsZero(const RGB& v) { return v.gray() == 0; }
template <class T> inline bool kelScalarIsOne(const T& v) { return v == T(1); }
inline bool kelScalarIsOne(const RGB& v) { return v.gray() == 1; }
inline bool kelScalarIsOne(const Cmplx<float>&) { return false; }

// A sum divided by an element count, as mean() needs it.
template <class T> inline T kelDivCount(T s, int n) { return T(s / T(n)); }
inline int kelDivCount(int s, int n) { return s / n; }
inline short kelDivCount(short s, int n) { return short(s / n); }
inline char kelDivCount(char s, int n) { return char(s / n); }
inline unsigned char kelDivCount(unsigned char s, int n) { return (unsigned char)(s / n); }
inline RGB kelDivCount(RGB s, int n) { return s / n; }
inline Cmplx<float> kelDivCount(Cmplx<float> s, int n) { return s / float(n); }

// Integer power by repeated squaring; zero to a negative power reports and gives 0.
template <class T> T ipow(T x, int n);
// Absolute value: sign cleared for float and double, x < 0 ? -x : x for the signed integers,
// x itself for unsigned char, and for complex x when re^2+im^2 > 0, else -x.
template <class T> T mabs(T x);
#define KEL_DECLARE_POW_ABS(T) template <> T ipow<T>(T, int); template <> T mabs<T>(T);
KEL_DECLARE_POW_ABS(float) KEL_DECLARE_POW_ABS(int) KEL_DECLARE_POW_ABS(double) KEL_DECLARE_POW_ABS(char)
KEL_DECLARE_POW_ABS(unsigned char) KEL_DECLARE_POW_ABS(short) KEL_DECLARE_POW_ABS(Cmplx<float>)
#undef KEL_DECLARE_POW_ABS
