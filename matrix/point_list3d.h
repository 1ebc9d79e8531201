// point_list3d.h -- PointList3D: a fixed number of homogeneous 3-D points, pts[1..n], transformed
// as a whole.
//
// A new list holds n points (0, 0, 0, 1).  A count below 0, a count of INT_MAX (loops count up
// to n in an int) and a count of more points than memory holds all give an empty list (n = 0),
// silently and without throwing; so does copying a list whose points cannot be had again.  An
// empty list still has pts[0] (null only when not even one point could be had).  Copies are deep
// and, like assignment and set, store the point each one stands for (coordinates over the scale,
// scale 1).  Assigning a list of another length prints "PointList3D: assign; lists of different
// length" on stderr and aborts.  set(i, p) prints "Setting point <i> to { x,y,z,w }" on stdout;
// set and get out of 1..n print nothing: set does nothing, get gives (0, 0, 0, 1).
#pragma once
#include "HMat4.h"

class PointList3D {
public:
    explicit PointList3D(int n);
    PointList3D(const PointList3D& o);
    ~PointList3D();

    void dot(const HMat4<float>& M);   // every p = p . M, normalised
    PointList3D& operator=(const PointList3D& b);
    PointList3D& set(int i, const HVec4<float>& p);
    HVec4<float>& get(int i, HVec4<float>& out) const;

    int n;               // number of points
    HVec4<float>* pts;   // pts[1..n]; pts[0] unused
};
