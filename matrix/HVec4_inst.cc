// HVec4_inst.cc -- HVec4 (see HVec4.h).  Ends with the instantiation.
#include "HVec4.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
    std::string copy(text);
    char* s = &copy[0];
    while (*s == ' ' || *s == '{') s++;
    if (!*s) return;
    char* save = nullptr;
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
    std::sprintf(buf, "{ %g, %g, %g }", double(e[1] / e[4]), double(e[2] / e[4]), double(e[3] / e[4]));
    return buf;
}

template class HVec4<float>;
