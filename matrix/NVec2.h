// NVec2.h -- Vec2<T>: the two-element NVec (x, y), elements 1 and 2.  Instance Vec2<double>.
#pragma once
#include "Vector_general.h"

template <class T>
class Vec2 : public NVec<T, 2> {
public:
    Vec2();   // (0, 0)
    Vec2(T x, T y);
    void set(T x, T y);   // hides NVec::set: set(1, 2) stores (1, 2)
    Vec2& operator=(T v);   // both elements v
};
