// Moments.h -- Moments2d: weighted moments of points (i, j) with weight d, orders 1..N.
// sx[k] = sum d i^k, sy[k] = sum d j^k, sd[k] = sum d^k (double), with the data range min..max.
// of_array reads a window of any array through ArrayGeneric::get_d (elements outside the array
// read 0); it clears first, and a window of no rows or columns leaves the accumulator empty.
// Moments of order k: along i sx[k]/sd[1] and along j sy[k]/sd[1], of the data sd[k]/n; for
// k > 1 each minus the k-th power of its mean (order 1: the weighted centroid and the mean value;
// order 2: the variances; higher orders are not central moments).  get_mom and get_minmax return
// 1 and leave their outputs alone when empty (or k outside 1..N); null output pointers are
// skipped.  The text forms write "mom %d %g %g %g" (buf of 58 bytes) and "min %g max %g"
// (35 bytes).  N < 1 aborts (the vector's empty-range abort).
#pragma once
#include "vectors/VectorT.h"

class ArrayGeneric;

class Moments2d {
public:
    explicit Moments2d(int N);

    Moments2d& clear();
    Moments2d& add_data_point(int i, int j, double d);
    Moments2d& of_array(const ArrayGeneric& a, int i0, int j0, int ni, int nj);

    int get_mom(double* m1, double* m2, double* md, int k) const;
    int get_minmax(double* min, double* max) const;
    char* get_mom(char* buf, int k) const;
    char* get_minmax(char* buf) const;

    int n;              // points accumulated
    int N;              // highest order
    Vector<double> sx;  // 1..N
    Vector<double> sy;  // 1..N
    Vector<double> sd;  // 1..N
    double min;
    double max;
};
