// NVec2_inst.cc -- Vec2 (see NVec2.h).  Ends with the instantiation.
#include "NVec2.h"

// NVec's default constructor zeroes elem[0..2], so this gives (0, 0) with nothing more to do.
template <class T> Vec2<T>::Vec2() {}

template <class T> Vec2<T>::Vec2(T x, T y)
{
    this->elem[1] = x;
    this->elem[2] = y;
}

template <class T> void Vec2<T>::set(T x, T y)
{
    this->elem[1] = x;
    this->elem[2] = y;
}

template <class T> Vec2<T>& Vec2<T>::operator=(T v)
{
    this->elem[1] = this->elem[2] = v;
    return *this;
}

// Only double is instantiated.
template class Vec2<double>;
