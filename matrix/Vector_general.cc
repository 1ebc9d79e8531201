// Vector_general.cc -- bodies of NVec and HVec, their free templates, and LeviCiveta (see
// Vector_general.h).  Ends with the instantiations.
#include "Vector_general.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// The message goes to stderr and the process then aborts. [[noreturn]] lets callers continue as if
// the check passed.
[[noreturn]] void fail(const char* msg)
{
    std::fputs(msg, stderr);
    std::abort();
}

}  // namespace

// ---- NVec

template <class T, int N> NVec<T, N>::NVec()
{
    // The loop starts at 0, so the spare slot is zeroed as well, and out-of-range get and
    // operator[] read that slot.
    for (int i = 0; i <= N; i++) elem[i] = T(0);
}

template <class T, int N> NVec<T, N>::NVec(T v)
{
    // The spare slot is set to 0 whatever v is.
    elem[0] = T(0);
    for (int i = 1; i <= N; i++) elem[i] = v;
}

template <class T, int N> NVec<T, N>::NVec(const NVec& o)
{
    // o's spare slot is not copied, and the copy's spare slot starts at 0.
    elem[0] = T(0);
    for (int i = 1; i <= N; i++) elem[i] = o.elem[i];
}

template <class T, int N> NVec<T, N>& NVec<T, N>::set(const char* s)
{
    // A null or empty text leaves every element as it was.
    if (!s || !*s) return *this;
    // For "{ 1 2 3 }" the copy is " 1 2 3 }", which gives the tokens "1", "2" and "3". Only the
    // first token's delimiters leave out "{".
    std::string text(s + 1);   // tokenised on a copy: the caller's text stays as it was
    char* save = nullptr;
    char* tok = strtok_r(&text[0], " }", &save);
    for (int i = 1; i <= N && tok; i++) {
        // atof gives 0 for a token with no number in it, so that element becomes 0 rather than
        // keeping its value.
        elem[i] = T(std::atof(tok));
        tok = strtok_r(nullptr, " }{", &save);
    }
    return *this;
}

template <class T, int N> int NVec<T, N>::getInt(int i) const
{
    // An out-of-range index returns the spare slot's value converted to int.
    if (!inRange(i)) return int(elem[0]);
    T v = elem[i];
    // 0.4999 rather than 0.5: exact halves go toward 0.
    return v > T(0) ? int(v + 0.4999) : int(v - 0.4999);
}

template <class T, int N> NVec<T, N>& NVec<T, N>::operator=(T v)
{
    for (int i = 1; i <= N; i++) elem[i] = v;
    return *this;
}

template <class T, int N> NVec<T, N>& NVec<T, N>::operator=(const NVec& o)
{
    for (int i = 1; i <= N; i++) elem[i] = o.elem[i];
    return *this;
}

template <class T, int N> NVec<T, N>& NVec<T, N>::operator+=(T v)
{
    for (int i = 1; i <= N; i++) elem[i] += v;
    return *this;
}

template <class T, int N> NVec<T, N>& NVec<T, N>::operator-=(T v)
{
    for (int i = 1; i <= N; i++) elem[i] -= v;
    return *this;
}

template <class T, int N> NVec<T, N>& NVec<T, N>::operator*=(T v)
{
    for (int i = 1; i <= N; i++) elem[i] *= v;
    return *this;
}

template <class T, int N> NVec<T, N>& NVec<T, N>::operator/=(T v)
{
    if (v == T(0)) return *this;
    // This uses one division and then N multiplications, so a result can differ in the last bit
    // from dividing each element.
    T r = T(1) / v;
    for (int i = 1; i <= N; i++) elem[i] *= r;
    return *this;
}

template <class T, int N> NVec<T, N>& NVec<T, N>::operator+=(const NVec& b)
{
    for (int i = 1; i <= N; i++) elem[i] += b.elem[i];
    return *this;
}

template <class T, int N> NVec<T, N>& NVec<T, N>::operator-=(const NVec& b)
{
    for (int i = 1; i <= N; i++) elem[i] -= b.elem[i];
    return *this;
}

template <class T, int N> T NVec<T, N>::operator*=(const NVec& b) const
{
    // Despite the operator's name this method is const and returns the scalar product of the two
    // vectors.
    return dot(*this, b);
}

template <class T, int N> NVec<T, N>& NVec<T, N>::add(const NVec& a, const NVec& b)
{
    // Each index is read before the same index is written, so a or b may be *this.
    for (int i = 1; i <= N; i++) elem[i] = a.elem[i] + b.elem[i];
    return *this;
}

template <class T, int N> NVec<T, N>& NVec<T, N>::sub(const NVec& a, const NVec& b)
{
    for (int i = 1; i <= N; i++) elem[i] = a.elem[i] - b.elem[i];
    return *this;
}

template <class T, int N> NVec<T, N>& NVec<T, N>::add(const NVec& a, T s)
{
    for (int i = 1; i <= N; i++) elem[i] = a.elem[i] + s;
    return *this;
}

template <class T, int N> NVec<T, N>& NVec<T, N>::sub(const NVec& a, T s)
{
    for (int i = 1; i <= N; i++) elem[i] = a.elem[i] - s;
    return *this;
}

template <class T, int N> NVec<T, N>& NVec<T, N>::mul(const NVec& a, T s)
{
    for (int i = 1; i <= N; i++) elem[i] = a.elem[i] * s;
    return *this;
}

template <class T, int N> NVec<T, N>& NVec<T, N>::div(const NVec& a, T s)
{
    if (s == T(0)) return *this;
    // For a float vector the product is formed in double and then converted back to T.
    double r = 1.0 / double(s);
    for (int i = 1; i <= N; i++) elem[i] = T(a.elem[i] * r);
    return *this;
}

template <class T, int N> NVec<T, N>& NVec<T, N>::neg(const NVec& a)
{
    for (int i = 1; i <= N; i++) elem[i] = -a.elem[i];
    return *this;
}

template <class T, int N> T dot(const NVec<T, N>& a, const NVec<T, N>& b)
{
    T sum = T(0);
    // Elements 1..N are summed and the spare slot is left out.
    for (int i = 1; i <= N; i++) sum += a.qget(i) * b.qget(i);
    return sum;
}

template <class T, int N> std::ostream& operator<<(std::ostream& s, const NVec<T, N>& v)
{
    s << "{ ";
    for (int i = 1; i <= N; i++) {
        if (i > 1) s << ",";
        // Values are written as double, so float and double vectors print the same way.
        s << double(v.qget(i));
    }
    return s << " }";
}

// ---- HVec

template <class T, int N> HVec<T, N>::HVec() { this->elem[N] = T(1); }

// The argument is ignored, so HVec(5) is also (0, ..., 0, 1).
template <class T, int N> HVec<T, N>::HVec(T) { this->elem[N] = T(1); }

// Unlike assign, this copies w unchanged, so a point that is not normalised stays that way.
template <class T, int N> HVec<T, N>::HVec(const HVec& o) : NVec<T, N>(o) {}

template <class T, int N> void HVec<T, N>::norm()
{
    T w = this->elem[N];
    // A scale of 0 marks a direction and is never divided by, and a scale of 1 needs no work. (2,
    // 4, 6, 2) becomes (1, 2, 3, 1).
    if (w == T(0) || w == T(1)) return;
    for (int i = 1; i < N; i++) this->elem[i] /= w;
    this->elem[N] = T(1);
}

// Stored values are compared, so (1, 2, 3, 1) and (2, 4, 6, 2) count as unequal even though they
// stand for the same point.
template <class T, int N> int HVec<T, N>::operator==(const HVec& b) const { return equivalence(*this, b); }

template <class T, int N> int HVec<T, N>::operator!=(const HVec& b) const { return !equivalence(*this, b); }

template <class T, int N> HVec<T, N>& HVec<T, N>::operator=(T v) { return ::assign(*this, v); }

template <class T, int N> HVec<T, N>& HVec<T, N>::operator=(const HVec& a) { return ::assign(*this, a); }

template <class T, int N> HVec<T, N> HVec<T, N>::operator-() const
{
    // neg normalises its operand in place, so a copy is passed to keep this const object
    // unchanged.
    HVec a(*this), r;
    return ::neg(r, a);
}

template <class T, int N> T HVec<T, N>::operator*(const HVec& b) const { return ::dot(*this, b); }

// The :: prefix selects the free templates below rather than NVec's members of the same names.
// Here r and a are both *this.
template <class T, int N> HVec<T, N>& HVec<T, N>::operator*=(T s) { return ::mul(*this, *this, s); }

template <class T, int N> HVec<T, N>& HVec<T, N>::operator/=(T s) { return ::div(*this, *this, s); }

template <class T, int N> HVec<T, N>& HVec<T, N>::operator+=(HVec& b) { return ::add(*this, *this, b); }

template <class T, int N> HVec<T, N>& HVec<T, N>::operator-=(HVec& b) { return ::sub(*this, *this, b); }

template <class T, int N> HVec<T, N>& add(HVec<T, N>& r, HVec<T, N>& a, HVec<T, N>& b)
{
    // Both operands are normalised in the caller's objects. A direction (w = 0) keeps its
    // coordinates and the result gets w = 1.
    a.norm();
    b.norm();
    for (int i = 1; i < N; i++) r[i] = a[i] + b[i];
    r[N] = T(1);
    return r;
}

template <class T, int N> HVec<T, N>& sub(HVec<T, N>& r, HVec<T, N>& a, HVec<T, N>& b)
{
    a.norm();
    b.norm();
    for (int i = 1; i < N; i++) r[i] = a[i] - b[i];
    r[N] = T(1);
    return r;
}

template <class T, int N> HVec<T, N>& mul(HVec<T, N>& r, HVec<T, N>& a, T s)
{
    a.norm();
    for (int i = 1; i < N; i++) r[i] = a[i] * s;
    r[N] = T(1);
    return r;
}

template <class T, int N> HVec<T, N>& div(HVec<T, N>& r, HVec<T, N>& a, T s)
{
    a.norm();
    // a has already been normalised by the time a zero divisor aborts.
    if (s == T(0)) fail("HVecT: div; division by zero\n");
    for (int i = 1; i < N; i++) r[i] = a[i] / s;
    r[N] = T(1);
    return r;
}

template <class T, int N> HVec<T, N>& neg(HVec<T, N>& r, HVec<T, N>& a)
{
    a.norm();
    for (int i = 1; i < N; i++) r[i] = -a[i];
    r[N] = T(1);
    return r;
}

template <class T, int N> HVec<T, N>& assign(HVec<T, N>& r, const HVec<T, N>& a)
{
    // The point a stands for: its coordinates over its scale, unless it is a direction.
    T w = a.qget(N);
    // (2, 4, 6, 2) becomes (1, 2, 3, 1), and the direction (1, 0, 0, 0) becomes (1, 0, 0, 1).
    bool divide = w != T(0) && w != T(1);
    for (int i = 1; i < N; i++) r[i] = divide ? a.qget(i) / w : a.qget(i);
    r[N] = T(1);
    return r;
}

template <class T, int N> HVec<T, N>& assign(HVec<T, N>& r, T v)
{
    for (int i = 1; i < N; i++) r[i] = v;
    r[N] = T(1);
    return r;
}

template <class T, int N> T dot(const HVec<T, N>& a, const HVec<T, N>& b)
{
    T sum = T(0);
    for (int i = 1; i < N; i++) sum += a.qget(i) * b.qget(i);
    // With a = (1, 2, 3, 1) and b = (2, 4, 6, 2), sum = 2 + 8 + 18 = 28 and ww = 2, which gives
    // 14, the product of the points (1, 2, 3) with themselves.
    T ww = a.qget(N) * b.qget(N);
    if (ww == T(0)) fail("HVec:: dot, zero normalizer\n");
    return sum / ww;
}

template <class T, int N> int equivalence(const HVec<T, N>& a, const HVec<T, N>& b)
{
    // The scale element N is compared too.
    for (int i = 1; i <= N; i++)
        if (!(a.qget(i) == b.qget(i))) return 0;
    return 1;
}

template <class T, int N> HVec<T, N>& direction_vector(HVec<T, N>& r, const HVec<T, N>& a)
{
    for (int i = 1; i < N; i++) r[i] = a.qget(i);   // as stored: a's scale is not divided out
    r[N] = T(1);
    // r has w = 1, so dot(r, r) is the squared length. (3, 4, 0) has length 5 and becomes (0.6,
    // 0.8, 0, 1).
    T len = T(std::sqrt(double(dot(r, r))));
    if (len > T(0)) div(r, r, len);   // a NaN length is not above 0 either
    return r;
}

// ---- LeviCiveta

int LeviCiveta(int n, int* p)
{
    // When n is 1 or less no pass compares anything, and the result is 1.
    if (n > 1024) {
        std::printf("LeviCiveta:: dimension greater than 1024 %d Surely not?\n", n);
        std::fflush(stdout);
        return 0;
    }
    int sign = 1, swaps = 0;
    bool exchanged = true;
    // This is a bubble sort. Each swap exchanges two adjacent values, so an even swap count means
    // an even permutation. {2, 0, 1} takes two swaps and gives +1.
    while (exchanged && sign != 0) {
        exchanged = false;
        for (int i = 1; i < n; i++) {
            if (p[i - 1] == p[i]) {
                // Setting sign to 0 ends the loop after this pass, but the pass still finishes its
                // swaps.
                sign = 0;   // a repeated value; this pass is the last
            } else if (p[i - 1] > p[i]) {
                int t = p[i - 1];
                p[i - 1] = p[i];
                p[i] = t;
                swaps++;
                exchanged = true;
            }
        }
    }
    // A sign of 0 gives 0 either way, since -0 is 0.
    return swaps % 2 == 0 ? sign : -sign;
}

#define MATRIX_NVEC(T, N)                                                        \
    template class NVec<T, N>;                                                   \
    template T dot<T, N>(const NVec<T, N>&, const NVec<T, N>&);                  \
    template std::ostream& operator<< <T, N>(std::ostream&, const NVec<T, N>&);
// Only these sizes are instantiated, so other NVec and HVec sizes have no bodies to link against.
MATRIX_NVEC(float, 4)
MATRIX_NVEC(double, 2)
MATRIX_NVEC(double, 3)

#define MATRIX_HVEC(T, N)                                                                  \
    template class HVec<T, N>;                                                             \
    template HVec<T, N>& add<T, N>(HVec<T, N>&, HVec<T, N>&, HVec<T, N>&);                 \
    template HVec<T, N>& sub<T, N>(HVec<T, N>&, HVec<T, N>&, HVec<T, N>&);                 \
    template HVec<T, N>& mul<T, N>(HVec<T, N>&, HVec<T, N>&, T);                           \
    template HVec<T, N>& div<T, N>(HVec<T, N>&, HVec<T, N>&, T);                           \
    template HVec<T, N>& neg<T, N>(HVec<T, N>&, HVec<T, N>&);                              \
    template HVec<T, N>& assign<T, N>(HVec<T, N>&, const HVec<T, N>&);                     \
    template HVec<T, N>& assign<T, N>(HVec<T, N>&, T);                                     \
    template T dot<T, N>(const HVec<T, N>&, const HVec<T, N>&);                            \
    template int equivalence<T, N>(const HVec<T, N>&, const HVec<T, N>&);                  \
    template HVec<T, N>& direction_vector<T, N>(HVec<T, N>&, const HVec<T, N>&);
MATRIX_HVEC(float, 4)
