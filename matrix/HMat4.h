// HMat4.h -- HMat<T, N>: homogeneous N x N transform (element (N, N) the scale); HMat4<T>: the
// 4 x 4 transform of 3-D points written as row vectors, p' = p . M, translation in row 4.
//
// propagateScale divides every element by element (N, N) unless it is 0 or 1 (through its
// reciprocal, formed in double), so that the scale becomes 1.
// isOnlyTranslateAndScale(tol) is 1 when no element of rows 1..N-1 off the diagonal exceeds tol
// in magnitude, except that an exchange of x and y is allowed: (2, 1) when |(1, 1)| < tol and
// (1, 2) when |(2, 2)| < tol; row N and the diagonal are not examined; a matrix holding a NaN
// anywhere gives 0.
// setToRotation(axis, angle) rotates points by +angle (radians, right-hand rule) about the axis
// through the origin (the axis' coordinates as stored, made unit length); it prints
// "n1 <u1> n2 <u2> n3 <u3> c <cos> s <sin>" on stdout on every call.  setToScale gives the
// diagonal (sx, sy, sz, sw), setToTranslate the identity with row 4 = (tx, ty, tz, 1).
//
// Instances: HMat<float, 4>, HMat4<float>.
#pragma once
#include "HVec4.h"
#include "NMatT.h"

template <class T, int N>
class HMat : public NMat<T, N> {
public:
    HMat();   // zero but for (N, N) = 1
    using NMat<T, N>::operator=;
    void propagateScale();
    int isOnlyTranslateAndScale(float tol) const;
};

template <class T>
class HMat4 : public HMat<T, 4> {
public:
    HMat4();   // identity
    void setToRotation(const HVec4<T>& axis, float angle);
    void setToScale(float sx, float sy, float sz, float sw);
    void setToTranslate(float tx, float ty, float tz);
    HMat4& operator=(T v);   // v times the identity
    int state() const { return 0; }
};
