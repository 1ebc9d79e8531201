// Moments.cc -- weighted two-dimensional moments (see Moments.h).
#include "methods/Moments.h"

#include <cstdio>

#include "arrays/ArrayGeneric.h"
#include "vectors/KelMath.h"

// The three sums are sized 1..N, and clear zeroes them and the range.
Moments2d::Moments2d(int N_) : n(0), N(N_), sx(1, N_), sy(1, N_), sd(1, N_), min(0.0), max(0.0) { clear(); }

Moments2d& Moments2d::clear()
{
    n = 0;
    sx = 0.0;
    sy = 0.0;
    sd = 0.0;
    min = max = 0.0;
    return *this;
}

Moments2d& Moments2d::add_data_point(int i, int j, double d)
{
    // The first point sets both ends of the range, so the initial 0 never counts as data.
    if (n == 0) min = max = d;
    if (d > max) max = d;
    if (d < min) min = d;
    double* px_ = sx.vectorData();
    double* py_ = sy.vectorData();
    double* pd_ = sd.vectorData();
    double px = 1.0, py = 1.0, pd = 1.0;
    // The powers build up term by term. For i 2 and d 3, sx gains 6 and then 12, while sd gains 3
    // and then 9.
    for (int k = 1; k <= N; k++) {
        px *= i;
        py *= j;
        px_[k] += d * px;
        pd *= d;
        py_[k] += d * py;
        pd_[k] += pd;
    }
    n++;
    return *this;
}

Moments2d& Moments2d::of_array(const ArrayGeneric& a, int i0, int j0, int ni, int nj)
{
    clear();
    // The window covers rows i0..i0 + ni - 1 and columns j0..j0 + nj - 1.
    for (int i = i0; i < i0 + ni; i++)
        for (int j = j0; j < j0 + nj; j++) add_data_point(i, j, a.get_d(i, j));
    return *this;
}

int Moments2d::get_mom(double* m1, double* m2, double* md, int k) const
{
    if (n < 1 || k < 1 || k > N) return 1;
    const double* px = sx.vectorData();
    const double* py = sy.vectorData();
    const double* pd = sd.vectorData();
    // Positions are weighted by d and normalised by sd[1]. For weights 1 at i 1 and i 3: order 1
    // gives 4 / 2 = 2, and order 2 gives 10 / 2 - 2^2 = 1.
    double a = px[k] / pd[1], b = py[k] / pd[1], c = pd[k] / n;
    if (k > 1) {
        a -= ipow<double>(px[1] / pd[1], k);
        b -= ipow<double>(py[1] / pd[1], k);
        c -= ipow<double>(pd[1] / n, k);
    }
    if (m1) *m1 = a;
    if (m2) *m2 = b;
    if (md) *md = c;
    return 0;
}

int Moments2d::get_minmax(double* lo, double* hi) const
{
    if (n < 1) return 1;
    if (lo) *lo = min;
    if (hi) *hi = max;
    return 0;
}

char* Moments2d::get_mom(char* buf, int k) const
{
    double a, b, c;
    // On failure buf is returned unwritten, with whatever it already held.
    if (get_mom(&a, &b, &c, k) == 0) std::snprintf(buf, 58, "mom %d %g %g %g", k, a, b, c);
    return buf;
}

char* Moments2d::get_minmax(char* buf) const
{
    // An empty accumulator leaves buf unwritten.
    if (n >= 1) std::snprintf(buf, 35, "min %g max %g", min, max);
    return buf;
}
