// HMat4_inst.cc -- HMat and HMat4 (see HMat4.h).  Ends with the instantiations.
#include "HMat4.h"

#include <cmath>
#include <iostream>

// The zero matrix from NMat's constructor gets its homogeneous scale set to 1, so a fresh HMat
// maps points to themselves only in their scale.
template <class T, int N> HMat<T, N>::HMat() { this->set(N, N, T(1)); }

template <class T, int N> void HMat<T, N>::propagateScale()
{
    T m = this->qget(N, N);
    if (m == T(0) || m == T(1)) return;
    // Scaling goes through NMat's operator*=(T): with (4, 4) = 2, r = 0.5, every element is halved
    // and (4, 4) becomes 1.
    T r = T(1.0 / double(m));
    *this *= r;
}

template <class T, int N> int HMat<T, N>::isOnlyTranslateAndScale(float tol) const
{
    double t = tol;
    // NaNs are screened over every element first, because the test below, !(e > t), would let a
    // NaN pass as small.
    for (int i = 1; i <= N; i++)
        for (int j = 1; j <= N; j++)
            if (std::isnan(double(this->qget(i, j)))) return 0;
    for (int i = 1; i < N; i++)
        for (int j = 1; j <= N; j++) {
            if (j == i) continue;
            double e = std::fabs(double(this->qget(i, j)));
            // An element exactly equal to tol also counts as small.
            if (!(e > t)) continue;
            // x and y may be exchanged.
            if (i == 2 && j == 1 && std::fabs(double(this->qget(1, 1))) < t) continue;
            if (i == 1 && j == 2 && std::fabs(double(this->qget(2, 2))) < t) continue;
            return 0;
        }
    return 1;
}

template <class T> HMat4<T>::HMat4() { *this = T(1); }

template <class T> void HMat4<T>::setToRotation(const HVec4<T>& axis, float angle)
{
    HVec4<T> u;
    direction_vector(u, axis);
    T u1 = u.qget(1), u2 = u.qget(2), u3 = u.qget(3);
    T s = T(std::sin(double(angle))), c = T(std::cos(double(angle)));
    std::cout << "n1 " << u1 << " n2 " << u2 << " n3 " << u3 << " c " << c << " s " << s << "\n";
    T oc = T(1) - c;
    // The rows are laid out for p' = p . M: with u = (0, 0, 1) and angle pi/2, row 1 is (0, 1, 0,
    // 0), so (1, 0, 0) goes to (0, 1, 0).
    const T m[4][4] = {{u1 * u1 + (T(1) - u1 * u1) * c, u1 * u2 * oc + u3 * s, u1 * u3 * oc - u2 * s, T(0)},
                       {u1 * u2 * oc - u3 * s, u2 * u2 + (T(1) - u2 * u2) * c, u2 * u3 * oc + u1 * s, T(0)},
                       {u1 * u3 * oc + u2 * s, u2 * u3 * oc - u1 * s, u3 * u3 + (T(1) - u3 * u3) * c, T(0)},
                       {T(0), T(0), T(0), T(1)}};
    for (int i = 1; i <= 4; i++)
        for (int j = 1; j <= 4; j++) this->set(i, j, m[i - 1][j - 1]);
}

template <class T> void HMat4<T>::setToScale(float sx, float sy, float sz, float sw)
{
    *this = T(0);
    this->set(1, 1, T(sx));
    this->set(2, 2, T(sy));
    this->set(3, 3, T(sz));
    this->set(4, 4, T(sw));
}

template <class T> void HMat4<T>::setToTranslate(float tx, float ty, float tz)
{
    *this = T(1);
    this->set(4, 1, T(tx));
    this->set(4, 2, T(ty));
    this->set(4, 3, T(tz));
}

template <class T> HMat4<T>& HMat4<T>::operator=(T v)
{
    assign(*this, v);
    return *this;
}

template class HMat<float, 4>;
template class HMat4<float>;
