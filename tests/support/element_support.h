// element_support.h -- helpers for tests over the eight element types of libkel++.
//   KelElementTypes / KelElementTypeNames   testing::Types list and readable names for TYPED_TEST_SUITE
//   mk<T>(k)              a sample value, ordered like k (RGB (k, k, k); complex (k, k/2))
//   elemEq(a, b)          exact equality, also for RGB and Cmplx<float> (neither has ==)
//   EXPECT_ELEM_EQ(a, b)  that equality as an assertion printing both values
// RGB and Cmplx<float> print as RGB(r, g, b) and (re, im) in failure messages.
#pragma once
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <type_traits>
#include "vectors/KelMath.h"

inline void PrintTo(const RGB& p, std::ostream* os)
{
    *os << "RGB(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ")";
}
inline void PrintTo(const Cmplx<float>& z, std::ostream* os) { *os << "(" << z.re << ", " << z.im << ")"; }

using KelElementTypes = testing::Types<float, int, double, char, unsigned char, short, RGB, Cmplx<float>>;

struct KelElementTypeNames {
    template <class T>
    static std::string GetName(int)
    {
        if (std::is_same<T, float>::value) return "float";
        if (std::is_same<T, int>::value) return "int";
        if (std::is_same<T, double>::value) return "double";
        if (std::is_same<T, char>::value) return "char";
        if (std::is_same<T, unsigned char>::value) return "uchar";
        if (std::is_same<T, short>::value) return "short";
        if (std::is_same<T, RGB>::value) return "RGB";
        return "Cmplx";
    }
};

// Sample values: mk<T>(0) is the zero value and a larger k is larger in T's ordering (k >= 0).
template <class T> inline T mk(int k) { return T(k); }
template <> inline RGB mk<RGB>(int k) { return RGB{(unsigned char)k, (unsigned char)k, (unsigned char)k}; }
template <> inline Cmplx<float> mk<Cmplx<float>>(int k) { return Cmplx<float>{float(k), float(k) / 2.0f}; }

inline RGB rgb(int r, int g, int b) { return RGB{(unsigned char)r, (unsigned char)g, (unsigned char)b}; }
inline Cmplx<float> cf(float re, float im) { return Cmplx<float>{re, im}; }

template <class T> inline bool elemEq(const T& a, const T& b) { return a == b; }
inline bool elemEq(const RGB& a, const RGB& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
inline bool elemEq(const Cmplx<float>& a, const Cmplx<float>& b) { return a.re == b.re && a.im == b.im; }

template <class T>
testing::AssertionResult elemEqFormat(const char* ea, const char* eb, const T& a, const T& b)
{
    if (elemEq(a, b)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << ea << " is " << testing::PrintToString(a) << ", " << eb << " is "
                                       << testing::PrintToString(b);
}
#define EXPECT_ELEM_EQ(a, b) EXPECT_PRED_FORMAT2(elemEqFormat, a, b)
