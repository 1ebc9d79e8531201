// point_list3d.cc -- PointList3D (see point_list3d.h).
#include "point_list3d.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

PointList3D::PointList3D(int n_) : n(std::max(n_, 0)), pts(new HVec4<float>[std::max(n_, 0) + 1]) {}

PointList3D::PointList3D(const PointList3D& o) : n(o.n), pts(new HVec4<float>[o.n + 1])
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
