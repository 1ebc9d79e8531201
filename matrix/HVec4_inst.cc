// HVec4_inst.cc -- HVec4, and the products of vectors and points with matrices (see HVec4.h).
// Ends with the instantiations.
#include "HVec4.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "HMat4.h"

template <class T> HVec4<T>::HVec4(T) {}

template <class T> HVec4<T>::HVec4(int) {}

template <class T> HVec4<T>::HVec4(T x, T y, T z, T w)
{
    this->elem[1] = x;
    this->elem[2] = y;
    this->elem[3] = z;
    this->elem[4] = w;
}

template <class T> HVec4<T>::HVec4(const char* text)
{
    if (!text) return;
    // strtok_r writes into what it scans, so the const text is tokenised through a copy.
    std::string copy(text);
    char* s = &copy[0];
    while (*s == ' ' || *s == '{') s++;
    if (!*s) return;
    char* save = nullptr;
    // Only the first token may end at a newline or tab; later tokens end at blanks, commas, colons
    // or braces, and atof reads the leading number of each, giving 0 for a token without one.
    char* tok = strtok_r(s, ", :}\n\t", &save);
    for (int i = 1; i <= 4 && tok; i++) {
        this->elem[i] = T(std::atof(tok));
        tok = strtok_r(nullptr, "{, :}", &save);
    }
}

template <class T> HVec4<T>::HVec4(const HVec<T, 4>& p) : HVec<T, 4>(p) {}

template <class T> char* HVec4<T>::sprint(char* buf) const
{
    const T* e = this->elem;
    // The point is printed divided through by w: "1:2:3:2" prints "{ 0.5, 1, 1.5 }".
    std::sprintf(buf, "{ %g, %g, %g }", double(e[1] / e[4]), double(e[2] / e[4]), double(e[3] / e[4]));
    return buf;
}

template <class T, int N> NVec<T, N>& NVec<T, N>::operator*=(const NMat<T, N>& M)
{
    // The result is written into *this through the row-form product.
    return ::dot(*this, *this, M);
}

template <class T, int N> NVec<T, N> NVec<T, N>::operator*(const NMat<T, N>& M) const
{
    // The copy gives the product a non-const operand, since *this is const here.
    NVec v(*this), r;
    return ::dot(r, v, M);
}

template <class T, int N> HVec<T, N>& HVec<T, N>::operator*=(const HMat<T, N>& M)
{
    return ::dot(*this, *this, M);
}

namespace {

// The last step of both transforms: t's coordinates over its scale unless that is 0 or 1, into
// r with scale 1.
template <class T, int N> HVec<T, N>& normalisedInto(HVec<T, N>& r, const T (&t)[N + 1])
{
    bool divide = t[N] != T(0) && t[N] != T(1);
    // For example t = (2, 4, 6, 2) gives r = (1, 2, 3, 1).
    for (int i = 1; i < N; i++) r[i] = divide ? t[i] / t[N] : t[i];
    r[N] = T(1);
    return r;
}

}  // namespace

template <class T, int N> HVec<T, N>& dot(HVec<T, N>& r, HVec<T, N>& a, const HMat<T, N>& M)
{
    // Sums go to a local array before r is written, because r and a are the same object when
    // called from operator*=, and writing r early would corrupt later sums.
    T t[N + 1];
    for (int j = 1; j <= N; j++) {
        T sum = T(0);
        // Row form: column j of M weighted by the coordinates of a.
        for (int i = 1; i <= N; i++) sum += a.qget(i) * M.qget(i, j);
        t[j] = sum;
    }
    return normalisedInto<T, N>(r, t);
}

template <class T, int N> HVec<T, N>& dot(HVec<T, N>& r, const HMat<T, N>& M, HVec<T, N>& a)
{
    T t[N + 1];
    for (int i = 1; i <= N; i++) {
        T sum = T(0);
        // Column form: row i of M against a.
        for (int j = 1; j <= N; j++) sum += M.qget(i, j) * a.qget(j);
        t[i] = sum;
    }
    return normalisedInto<T, N>(r, t);
}

template class HVec4<float>;

// The vector products are instantiated for the same two sizes as the NMat instances.
#define MATRIX_PRODUCTS(T, N)                                                              \
    template NVec<T, N>& NVec<T, N>::operator*=(const NMat<T, N>&);                        \
    template NVec<T, N> NVec<T, N>::operator*(const NMat<T, N>&) const;
MATRIX_PRODUCTS(float, 4)
MATRIX_PRODUCTS(double, 3)

template HVec<float, 4>& HVec<float, 4>::operator*=(const HMat<float, 4>&);
template HVec<float, 4>& dot<float, 4>(HVec<float, 4>&, HVec<float, 4>&, const HMat<float, 4>&);
template HVec<float, 4>& dot<float, 4>(HVec<float, 4>&, const HMat<float, 4>&, HVec<float, 4>&);
