// point_list3d.cc -- PointList3D (see point_list3d.h).
#include "point_list3d.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>

namespace {

// The block pts[0..n] for a list of n points; n becomes 0 (one spare point, pts[0]) when it is
// negative, when it is INT_MAX (the loops run i up to n, so i++ would overflow) or when the
// block cannot be had.  Null only if not even that one point can be had, and pts is never read
// in an empty list.
HVec4<float>* allocatePoints(int& n)
{
    if (n < 0 || n == INT_MAX) n = 0;
    if (HVec4<float>* p = new (std::nothrow) HVec4<float>[std::size_t(n) + 1]) return p;
    n = 0;
    return new (std::nothrow) HVec4<float>[1];
}

}  // namespace

PointList3D::PointList3D(int n_) : n(n_), pts(allocatePoints(n)) {}

PointList3D::PointList3D(const PointList3D& o) : n(o.n), pts(allocatePoints(n))
{
    for (int i = 1; i <= n; i++) assign(pts[i], o.pts[i]);
}

PointList3D::~PointList3D() { delete[] pts; }

void PointList3D::dot(const HMat4<float>& M)
{
    for (int i = 1; i <= n; i++) ::dot(pts[i], pts[i], M);
}

PointList3D& PointList3D::operator=(const PointList3D& b)
{
    if (b.n != n) {
        std::fputs("PointList3D: assign; lists of different length\n", stderr);
        std::abort();
    }
    for (int i = 1; i <= n; i++) assign(pts[i], b.pts[i]);
    return *this;
}

PointList3D& PointList3D::set(int i, const HVec4<float>& p)
{
    if (i < 1 || i > n) return *this;
    std::cout << "Setting point " << i << " to " << p << "\n";
    assign(pts[i], p);
    return *this;
}

HVec4<float>& PointList3D::get(int i, HVec4<float>& out) const
{
    if (i < 1 || i > n) {
        out = HVec4<float>(0.0f, 0.0f, 0.0f, 1.0f);
        return out;
    }
    assign(out, pts[i]);
    return out;
}
