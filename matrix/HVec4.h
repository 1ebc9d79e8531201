// HVec4.h -- HVec4<T>: the homogeneous 3-D point (x, y, z, w), standing for (x/w, y/w, z/w), with
// a text form; and the products of vectors and points with matrices.
//
// HVec4(), HVec4(T) and HVec4(int) are all (0, 0, 0, 1): the value is not used.  Assigning a
// value sets x, y and z to it with w = 1 (HVec::operator=).  HVec4(text) reads up to four numbers
// x, y, z, w: leading blanks and "{" are skipped, numbers are separated by blanks, commas, colons,
// "{" or "}" ("{ 1, 2, 3 }" and "1:2:3:2" both read); a null or empty text gives (0, 0, 0, 1),
// missing numbers keep these values.  sprint(buf) writes "{ x/w, y/w, z/w }" with "%g" and needs
// a buffer of 64 bytes.
//
// Products (Vector_general.h declares the members): v *= M and v * M multiply a row vector by a
// matrix.  A point times an HMat, row form dot(r, a, M) (p . M) or column form dot(r, M, a)
// (M . p), sums a as stored and then divides the result's coordinates by its scale unless that is
// 0 or 1, giving w = 1 (a result of scale 0 keeps its coordinates).
//
// Instance: HVec4<float>.
#pragma once
#include "Vector_general.h"

template <class T>
class HVec4 : public HVec<T, 4> {
public:
    HVec4() {}
    HVec4(T v);
    HVec4(int v);
    HVec4(T x, T y, T z, T w);
    HVec4(const char* text);
    HVec4(const HVec<T, 4>& p);   // all four elements as they are, like the copy constructor
    using HVec<T, 4>::operator=;
    char* sprint(char* buf) const;
};

template <class T, int N> HVec<T, N>& dot(HVec<T, N>& r, HVec<T, N>& a, const HMat<T, N>& M);   // a . M
template <class T, int N> HVec<T, N>& dot(HVec<T, N>& r, const HMat<T, N>& M, HVec<T, N>& a);   // M . a
