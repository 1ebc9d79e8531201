// Zernike.cc -- Zernike basis in Noll order (see Zernike.h).  fitZern lives with the fitter.
#include "methods/Zernike.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <utility>
#include <vector>

#include "vectors/KelClones.h"
#include "vectors/KelMath.h"

namespace {

// Highest coefficient column for T+1 terms, (T+1)^(10/17): above the radial order of every term.
int kmaxFor(int T) { return int(std::exp(std::log(T + 1.0) * 0.5882352941176471)); }

// The radial polynomial of row j, n down to 0, as "2r^2-1" (tex: "2r^{2}-1").
void writePolynomial(std::ostream& os, const Array<double>& coef, int j, int n, bool tex)
{
    bool first = true;
    for (int k = n; k >= 0; k--) {
        double c = coef.get(j, k);
        if (c == 0.0) continue;
        if (c > 0.0 && !first) os << "+";
        os << (long long)c;
        if (k > 0) {
            if (tex) os << "r^{" << k << "}";
            else os << "r^" << k;
        }
        first = false;
    }
}

// The radial polynomial of coefficient row c (order n) at r > 0, in double: p = (r^2)^(n/2), times
// r for odd n, r^2 formed in single precision; the terms k = n, n-2, ... until the first zero
// coefficient, p multiplied by 1/r^2 from one term to the next.
double radialSum(const double* c, int n, float r)
{
    double r2 = double(r * r);
    double p = ipow<double>(r2, n / 2);
    if (n % 2) p *= r;
    double q = 1.0 / r2;
    double sum = 0.0;
    for (int k = n; k >= 0; k -= 2) {
        if (c[k] == 0.0) break;
        sum += p * c[k];
        p *= q;
    }
    return sum;
}

// Closed forms of terms 1..24 without their norm, x along rows and y along columns, in single
// precision: first derivatives, the Laplacian as tabulated, and the three second derivatives.
struct Derivatives {
    float zx, zy, lap, xx, yy, xy;
};

// Always inlined: the batched form calls it with a constant j, which leaves one case and no
// branch in its loop.
__attribute__((always_inline)) inline Derivatives closedForm(int j, float x, float y)
{
    const float x2 = x * x, y2 = y * y, xy = x * y;
    const float x3 = x2 * x, y3 = y2 * y, x4 = x2 * x2, y4 = y2 * y2, x5 = x4 * x, y5 = y4 * y;
    Derivatives d = {0, 0, 0, 0, 0, 0};
    switch (j) {
    case 1:
        break;
    case 2:
        d.zx = 1;
        break;
    case 3:
        d.zy = 1;
        break;
    case 4:   // 2x^2 + 2y^2 - 1
        d = {4 * x, 4 * y, 8, 4, 4, 0};
        break;
    case 5:   // 2xy
        d = {2 * y, 2 * x, 0, 0, 0, 2};
        break;
    case 6:   // x^2 - y^2
        d = {2 * x, -2 * y, 0, 2, -2, 0};
        break;
    case 7:   // 3x^2y + 3y^3 - 2y
        d = {6 * xy, 3 * x2 + 9 * y2 - 2, 24 * y, 6 * y, 18 * y, 6 * x};
        break;
    case 8:   // 3x^3 + 3xy^2 - 2x
        d = {9 * x2 + 3 * y2 - 2, 6 * xy, 24 * x, 18 * x, 6 * x, 6 * y};
        break;
    case 9:   // 3x^2y - y^3
        d = {6 * xy, 3 * x2 - 3 * y2, 0, 6 * y, -6 * y, 6 * x};
        break;
    case 10:   // x^3 - 3xy^2
        d = {3 * x2 - 3 * y2, -6 * xy, 0, 6 * x, -6 * x, -6 * y};
        break;
    case 11:   // 6x^4 + 12x^2y^2 + 6y^4 - 6x^2 - 6y^2 + 1
        d = {24 * x3 + 24 * x * y2 - 12 * x, 24 * x2 * y + 24 * y3 - 12 * y, 96 * x2 + 96 * y2 - 24,
             72 * x2 + 24 * y2 - 12, 24 * x2 + 72 * y2 - 12, 48 * xy};
        break;
    case 12:   // 4x^4 - 4y^4 - 3x^2 + 3y^2
        d = {16 * x3 - 6 * x, -16 * y3 + 6 * y, 48 * x2 - 48 * y2, 48 * x2 - 6, -48 * y2 + 6, 0};
        break;
    case 13:   // 8x^3y + 8xy^3 - 6xy
        d = {24 * x2 * y + 8 * y3 - 6 * y, 8 * x3 + 24 * x * y2 - 6 * x, 96 * xy, 48 * xy, 48 * xy,
             24 * x2 + 24 * y2 - 6};
        break;
    case 14:   // x^4 - 6x^2y^2 + y^4
        d = {4 * x3 - 12 * x * y2, -12 * x2 * y + 4 * y3, 0, 12 * x2 - 12 * y2, -12 * x2 + 12 * y2, -24 * xy};
        break;
    case 15:   // 4x^3y - 4xy^3
        d = {12 * x2 * y - 4 * y3, 4 * x3 - 12 * x * y2, 0, 24 * xy, -24 * xy, 12 * x2 - 12 * y2};
        break;
    case 16:   // 10x^5 + 20x^3y^2 + 10xy^4 - 12x^3 - 12xy^2 + 3x
        d = {50 * x4 + 60 * x2 * y2 + 10 * y4 - 36 * x2 - 12 * y2 + 3, 40 * x3 * y + 40 * x * y3 - 24 * xy,
             240 * x3 + 240 * x * y2 - 96 * x, 200 * x3 + 120 * x * y2 - 72 * x, 40 * x3 + 120 * x * y2 - 24 * x,
             120 * x2 * y + 40 * y3 - 24 * y};
        break;
    case 17:   // 10x^4y + 20x^2y^3 + 10y^5 - 12x^2y - 12y^3 + 3y
        d = {40 * x3 * y + 40 * x * y3 - 24 * xy, 10 * x4 + 60 * x2 * y2 + 50 * y4 - 12 * x2 - 36 * y2 + 3,
             240 * x2 * y + 240 * y3 - 96 * y, 120 * x2 * y + 40 * y3 - 24 * y, 120 * x2 * y + 200 * y3 - 72 * y,
             40 * x3 + 120 * x * y2 - 24 * x};
        break;
    case 18:   // 5x^5 - 10x^3y^2 - 15xy^4 - 4x^3 + 12xy^2
        d = {25 * x4 - 30 * x2 * y2 - 15 * y4 - 12 * x2 + 12 * y2, -20 * x3 * y - 60 * x * y3 + 24 * xy,
             80 * x3 - 240 * x * y2, 100 * x3 - 60 * x * y2 - 24 * x, -20 * x3 - 180 * x * y2 + 24 * x,
             -60 * x2 * y - 60 * y3 + 24 * y};
        break;
    case 19:   // 15x^4y + 10x^2y^3 - 5y^5 - 12x^2y + 4y^3
        d = {60 * x3 * y + 20 * x * y3 - 24 * xy, 15 * x4 + 30 * x2 * y2 - 25 * y4 - 12 * x2 + 12 * y2,
             240 * x2 * y - 80 * y3, 180 * x2 * y + 20 * y3 - 24 * y, 60 * x2 * y - 100 * y3 + 24 * y,
             60 * x3 + 60 * x * y2 - 24 * x};
        break;
    case 20:   // x^5 - 10x^3y^2 + 5xy^4
        d = {5 * x4 - 30 * x2 * y2 + 5 * y4, -20 * x3 * y + 20 * x * y3, 0, 20 * x3 - 60 * x * y2,
             -20 * x3 + 60 * x * y2, -60 * x2 * y + 20 * y3};
        break;
    case 21:   // 5x^4y - 10x^2y^3 + y^5
        d = {20 * x3 * y - 20 * x * y3, 5 * x4 - 30 * x2 * y2 + 5 * y4, 0, 60 * x2 * y - 20 * y3,
             -60 * x2 * y + 20 * y3, 20 * x3 - 60 * x * y2};
        break;
    case 22:   // 20x^6 + 60x^4y^2 + 60x^2y^4 + 20y^6 - 30x^4 - 60x^2y^2 - 30y^4 + 12x^2 + 12y^2 - 1
        d = {120 * x5 + 240 * x3 * y2 + 120 * x * y4 - 120 * x3 - 120 * x * y2 + 24 * x,
             120 * x4 * y + 240 * x2 * y3 + 120 * y5 - 120 * x2 * y - 120 * y3 + 24 * y,
             720 * x4 + 1440 * x2 * y2 + 720 * y4 - 480 * x2 - 480 * y2 + 48,
             600 * x4 + 720 * x2 * y2 + 120 * y4 - 360 * x2 - 120 * y2 + 24,
             120 * x4 + 720 * x2 * y2 + 600 * y4 - 120 * x2 - 360 * y2 + 24,
             480 * x3 * y + 480 * x * y3 - 240 * xy};
        break;
    case 23:   // 30x^5y + 60x^3y^3 + 30xy^5 - 40x^3y - 40xy^3 + 12xy
        d = {150 * x4 * y + 180 * x2 * y3 + 30 * y5 - 120 * x2 * y - 40 * y3 + 12 * y,
             30 * x5 + 180 * x3 * y2 + 150 * x * y4 - 40 * x3 - 120 * x * y2 + 12 * x,
             960 * x3 * y + 960 * x * y3 - 480 * xy,
             600 * x3 * y + 360 * x * y3 - 240 * xy,
             360 * x3 * y + 600 * x * y3 - 240 * xy,
             150 * x4 + 540 * x2 * y2 + 150 * y4 - 120 * x2 - 120 * y2 + 12};
        break;
    case 24:   // 15x^6 + 15x^4y^2 - 15x^2y^4 - 15y^6 - 20x^4 + 20y^4 + 6x^2 - 6y^2
        d = {90 * x5 + 60 * x3 * y2 - 30 * x * y4 - 80 * x3 + 12 * x,
             30 * x4 * y - 60 * x2 * y3 - 90 * y5 + 80 * y3 - 12 * y,
             480 * x4 - 480 * y4 - 240 * x2 + 240 * y2,
             450 * x4 + 180 * x2 * y2 - 30 * y4 - 240 * x2 + 12,
             30 * x4 - 180 * x2 * y2 - 450 * y4 + 240 * y2 - 12,
             120 * x3 * y - 120 * x * y3};
        break;
    }
    return d;
}

}  // namespace

Zernike::Zernike(int T)
    : radial_order(1, T + 1), azimuthal_order(1, T + 1), norm(1, T + 1), coef(1, T + 1, 0, kmaxFor(T)),
      error(0), count(0)
{
    init_zern(T + 1);
}

void Zernike::realloc_Zernike(int T)
{
    if (T <= count) return;
    radial_order.realloc_Vector(1, T + 1);
    azimuthal_order.realloc_Vector(1, T + 1);
    norm.realloc_Vector(1, T + 1);
    coef.realloc_Array(1, T + 1, 0, kmaxFor(T));
    init_zern(T + 1);
}

void Zernike::init_zern(int J)
{
    if (radial_order.state() || azimuthal_order.state() || norm.state() || coef.state()) {
        std::fputs("Zernike:init_zern cant initialise 1 or more errors\n", stderr);
        error = 1;
        return;
    }
    error = 0;
    int j = 1;
    for (int n = 0; j < J && !error; n++) {
        for (int m = n % 2; m <= n && j < J && !error; m += 2) {
            radial_order.set(j, n);
            azimuthal_order.set(j, m);
            error = find_zernike(j);
            j++;
            if (m > 0 && j <= J) {   // the sin partner shares everything with its cos term
                for (int k = 0; k <= n; k++) coef.set(j, k, coef.get(j - 1, k));
                radial_order.set(j, n);
                azimuthal_order.set(j, m);
                norm.set(j, norm.get(j - 1));
                j++;
            }
        }
    }
    count = j - 1;
}

int Zernike::find_zernike(int j)
{
    int n = radial_order.get(j), m = azimuthal_order.get(j);
    if ((n - m) % 2 != 0 || m > n) return 0;
    bool failed = false;
    for (int s = 0; s <= (n - m) / 2; s++) {
        double c = 1.0;
        for (int i = 1; i <= n - s; i++) {
            c *= i;
            if (i <= s) c /= i;
            if (i <= (n + m) / 2 - s) c /= i;
            if (i <= (n - m) / 2 - s) c /= i;
        }
        if (c > 2147483647.0) {
            std::fprintf(stderr, "zernike: Coeficient overflows largest integer at noll%d\n", j);
            if (c > 549755813632.0) {
                std::fprintf(stderr, "zernike: Coeficient too big for reasonable accuracy at noll%d\n", j);
                failed = true;
            }
        }
        if (!failed) coef.set(j, n - 2 * s, s % 2 == 0 ? c : -c);
    }
    norm.set(j, m != 0 ? std::sqrt(2.0 * (n + 1)) : std::sqrt(double(n + 1)));
    return failed ? 1 : 0;
}

float Zernike::evalZern(int j, float r, float t) const
{
    if (j < 1 || j > count) {
        std::fputs("Zernike::eval_zern; zernike out of range\n", stderr);
        return 0.0f;
    }
    int n = radial_order.qget(j), m = azimuthal_order.qget(j);
    double nj = norm.qget(j);
    if (r == 0.0f) return float(nj * coef.qget(j, 0));
    double v = radialSum(coef.arrayData()[j], n, r) * nj;
    if (m > 0) {
        float mt = float(m) * t;
        v *= (j % 2) ? std::sin(double(mt)) : std::cos(double(mt));
    }
    return float(v);
}

namespace {

// One radial sum of evalZernTerms: term j alone, or j and its partner j + 1 (a pair: cos in j,
// sin in j + 1), or an m = 0 term.
struct RadialTerm {
    int j, n, m;
    const double* c;
    double norm;
    bool pair;
};

// Points are taken in chunks of this many, so that the per-point tables stay in the first cache.
const int kChunk = 128;

}  // namespace

void Zernike::evalZernTerms(int last, int npts, const float* r, const float* t, float* const* out) const
{
    // The radial sums to form, and which sines and cosines of m t and powers (r^2)^e they read.
    const int top = std::min(last, count);
    std::vector<RadialTerm> terms;
    int emax = 0, mmax = 0;
    for (int j = 1; j <= top; j++) {
        const int n = radial_order.qget(j), m = azimuthal_order.qget(j);
        const bool pair = j % 2 == 0 && j < top && m > 0 && sameTerm(j, j + 1);
        terms.push_back({j, n, m, coef.arrayData()[j], norm.qget(j), pair});
        emax = std::max(emax, n / 2);
        mmax = std::max(mmax, m);
        if (pair) j++;
    }
    std::vector<char> needCos(size_t(mmax) + 1, 0), needSin(size_t(mmax) + 1, 0);
    for (const RadialTerm& rt : terms) {
        if (rt.m == 0) continue;
        if (rt.pair || rt.j % 2 == 0) needCos[size_t(rt.m)] = 1;
        if (rt.pair || rt.j % 2 == 1) needSin[size_t(rt.m)] = 1;
    }
    // Per chunk: r^2, 1/r^2, the powers, cos and sin of m t by m, and the running sum and power.
    const size_t C = kChunk;
    std::vector<double> store(C * (2 + (size_t(emax) + 1) + 2 * (size_t(mmax) + 1) + 2));
    double* r2 = store.data();
    double* q = r2 + C;
    double* pw = q + C;                          // pw[e * C + i] = (r^2)^e
    double* cs = pw + (size_t(emax) + 1) * C;    // cs[m * C + i] = cos(m t)
    double* sn = cs + (size_t(mmax) + 1) * C;    // sn[m * C + i] = sin(m t)
    double* sum = sn + (size_t(mmax) + 1) * C;
    double* p = sum + C;

    for (int i0 = 0; i0 < npts; i0 += kChunk) {
        const int nc = std::min(kChunk, npts - i0);
        const float* rc = r + i0;
        const float* tc = t + i0;
        float* const* oc = out + i0;
        // Each value below is the very call, on the very argument, that radialSum and evalZern
        // make for the point; formed once, it serves every term that reads it.
        for (int i = 0; i < nc; i++) {
            r2[i] = double(rc[i] * rc[i]);
            q[i] = 1.0 / r2[i];
        }
        for (int e = 0; e <= emax; e++)
            for (int i = 0; i < nc; i++) pw[size_t(e) * C + i] = ipow<double>(r2[i], e);
        for (int m = 1; m <= mmax; m++) {
            if (!needCos[size_t(m)] && !needSin[size_t(m)]) continue;
            for (int i = 0; i < nc; i++) {
                const double mt = double(float(m) * tc[i]);
                if (needCos[size_t(m)]) cs[size_t(m) * C + i] = std::cos(mt);
                if (needSin[size_t(m)]) sn[size_t(m) * C + i] = std::sin(mt);
            }
        }
        for (const RadialTerm& rt : terms) {
            // radialSum across the chunk: the terms k = n, n-2, ... until the first zero coefficient.
            const double* pe = pw + size_t(rt.n / 2) * C;
            for (int i = 0; i < nc; i++) {
                p[i] = rt.n % 2 ? pe[i] * rc[i] : pe[i];
                sum[i] = 0.0;
            }
            for (int k = rt.n; k >= 0; k -= 2) {
                const double ck = rt.c[k];
                if (ck == 0.0) break;
                for (int i = 0; i < nc; i++) {
                    sum[i] += p[i] * ck;
                    p[i] *= q[i];
                }
            }
            const int j = rt.j;
            if (rt.m == 0) {
                for (int i = 0; i < nc; i++) oc[i][j] = float(sum[i] * rt.norm);
                continue;
            }
            const double* cm = cs + size_t(rt.m) * C;
            const double* sm = sn + size_t(rt.m) * C;
            if (rt.pair) {
                for (int i = 0; i < nc; i++) {
                    const double v = sum[i] * rt.norm;
                    oc[i][j] = float(v * cm[i]);
                    oc[i][j + 1] = float(v * sm[i]);
                }
            } else {
                const double* a = j % 2 ? sm : cm;
                for (int i = 0; i < nc; i++) oc[i][j] = float(sum[i] * rt.norm * a[i]);
            }
        }
        // The centre, and terms beyond count, as evalZern gives them.
        for (int i = 0; i < nc; i++)
            for (int j = rc[i] == 0.0f ? 1 : top + 1; j <= last; j++) oc[i][j] = evalZern(j, rc[i], tc[i]);
    }
}

bool Zernike::sameTerm(int j, int i) const
{
    const int n = radial_order.qget(j);
    if (radial_order.qget(i) != n || azimuthal_order.qget(i) != azimuthal_order.qget(j) ||
        norm.qget(i) != norm.qget(j))
        return false;
    const double *cj = coef.arrayData()[j], *ci = coef.arrayData()[i];
    for (int k = 0; k <= n; k++)
        if (ci[k] != cj[k]) return false;
    return true;
}

void Zernike::set_single(Array<float>& a, int xr, int xc, float R, int j, float w) const
{
    if (j < 1 || j > count) {
        std::fputs("Zernike::set_single; too many terms for zernike list\n", stderr);
        return;
    }
    int n = radial_order.qget(j), m = azimuthal_order.qget(j);
    double nj = norm.qget(j);
    const double* c = coef.arrayData()[j];
    const float R2 = R * R;
    const int h = int(R + 0.5);
    const int L = int(R2 + 0.5);
    const int r0 = std::max(xr - h, a.rowLow()), r1 = std::min(xr + h, a.rowHigh());
    const int c0 = std::max(xc - h, a.colLow()), c1 = std::min(xc + h, a.colHigh());
    float** rows = a.arrayData();
    if (!rows) return;
    for (int row = r0; row <= r1; row++) {
        float* out = rows[row];
        int dr = row - xr;
        for (int col = c0; col <= c1; col++) {
            int dc = col - xc;
            int d2 = dr * dr + dc * dc;
            if (d2 > L) {
                out[col] = 0.0f;
                continue;
            }
            if (d2 == 0) {
                out[col] = float(w * nj * coef.qget(j, 0));
                continue;
            }
            float u = float(d2) / R2;
            float p = ipow<float>(u, n / 2);
            if (n % 2) p *= std::sqrt(u);
            float sum = 0.0f;
            for (int k = n; k >= 0; k -= 2) {
                if (c[k] == 0.0) break;
                sum += p * float(c[k]);
                p /= u;
            }
            double v = sum * (w * nj);
            if (m > 0) {
                double ang = m * std::atan2(double(dc), double(dr));
                v *= (j % 2) ? std::sin(ang) : std::cos(ang);
            }
            out[col] = float(v);
        }
    }
}

void Zernike::add_single(Array<float>& a, int xr, int xc, float rIn, float R, int j, float w) const
{
    if (j < 1 || j > count) {
        std::fprintf(stderr, "Zernike::add_single; too many terms for zernike list %d\n", j);
        return;
    }
    int n = radial_order.qget(j), m = azimuthal_order.qget(j);
    Vector<double> poly(0, n);
    coef.get(poly, 1, j, 0);
    double scale = w * norm.qget(j);
    double* pc = poly.vectorData();
    for (int k = 0; k <= n; k++) pc[k] *= scale;

    const int h = int(R + 0.5);
    const int r0 = std::max(xr - h, a.rowLow()), r1 = std::min(xr + h, a.rowHigh());
    const int c0 = std::max(xc - h, a.colLow()), c1 = std::min(xc + h, a.colHigh());
    float** rows = a.arrayData();
    if (!rows) return;
    for (int row = r0; row <= r1; row++) {
        float* out = rows[row];
        int dr = row - xr;
        for (int col = c0; col <= c1; col++) {
            int dc = col - xc;
            double rho = std::sqrt(double(dr * dr + dc * dc));
            if (rho > R || rho < rIn) continue;
            // The polynomial in rho/R, skipping zero coefficients as the vector evaluation does.
            double u = rho / R, p = 1.0, v = 0.0;
            for (int k = 0; k <= n; k++) {
                if (pc[k] != 0.0) v += p * pc[k];
                p *= u;
            }
            if (m >= 1 && rho > 0.0) {
                double ang = m * std::atan2(double(dc), double(dr));
                v *= (j % 2) ? std::sin(ang) : std::cos(ang);
            }
            out[col] += float(v);
        }
    }
}

void Zernike::add(Array<float>& a, int xr, int xc, float rIn, float R, const Vector<float>& wt, int first,
                  int last) const
{
    if (!(wt.bounds_check(first) && wt.bounds_check(last) && last <= count && first > 0)) {
        std::fputs("Zernike::add too many terms for wt vector or zernike list\n", stderr);
        return;
    }
    const int N = radial_order.qget(last);
    const int P = N + 1;   // powers u^0..u^N
    // Polynomials by angular order: row 0 for m = 0, rows 2m-1 (cos m t) and 2m (sin m t).
    Vector<double> table(0, (2 * N + 1) * P - 1);
    if (table.get_err()) return;
    double* tab = table.vectorData();
    for (int j = first; j <= last; j++) {
        int n = radial_order.qget(j), m = azimuthal_order.qget(j);
        double f = wt[j] * norm.qget(j);
        double* dst = tab + (m == 0 ? 0 : (j % 2 ? 2 * m : 2 * m - 1)) * P;
        const double* c = coef.arrayData()[j];
        for (int k = 0; k <= n; k++) dst[k] += c[k] * f;
    }
    Vector<double> powers(0, N);
    if (powers.get_err()) return;
    double* pw = powers.vectorData();

    const int h = int(R + 0.5);
    const int r0 = std::max(xr - h, a.rowLow()), r1 = std::min(xr + h, a.rowHigh());
    const int c0 = std::max(xc - h, a.colLow()), c1 = std::min(xc + h, a.colHigh());
    float** rows = a.arrayData();
    if (!rows) return;
    for (int row = r0; row <= r1; row++) {
        float* out = rows[row];
        int dr = row - xr;
        for (int col = c0; col <= c1; col++) {
            int dc = col - xc;
            double rho = std::sqrt(double(dr * dr + dc * dc));
            if (rho > R || rho < rIn) continue;
            double u = rho / R;
            pw[0] = 1.0;
            for (int k = 1; k <= N; k++) pw[k] = pw[k - 1] * u;
            double v = 0.0;
            for (int k = 0; k <= N; k++) v += tab[k] * pw[k];
            if (rho > 0.0) {
                double ct = dr / rho, st = dc / rho;
                double cm = ct, sm = st;
                for (int m = 1; m <= N; m++) {
                    const double* cosRow = tab + (2 * m - 1) * P;
                    const double* sinRow = tab + 2 * m * P;
                    double vc = 0.0, vs = 0.0;
                    for (int k = 0; k <= N; k++) {
                        vc += cosRow[k] * pw[k];
                        vs += sinRow[k] * pw[k];
                    }
                    v += vs * sm + vc * cm;
                    double cn = cm * ct - sm * st;
                    sm = cm * st + sm * ct;
                    cm = cn;
                }
            }
            out[col] += float(v);
        }
    }
}

void Zernike::print(std::ostream& os) const
{
    for (int j = 1; j <= count; j++) {
        int n = radial_order.get(j), m = azimuthal_order.get(j);
        os << j << "\t(n=" << n << ",m=" << m << ") = " << norm.get(j) << "*(";
        writePolynomial(os, coef, j, n, false);
        os << ")";
        if (m > 0) os << ((j % 2) ? "*sin(" : "*cos(") << m << "*t)";
        os << "\n";
    }
}

void Zernike::printTex(std::ostream& os, int from, int to) const
{
    if (to > count) to = count;
    os << "\\begin{tabular}{|l|l|l|l|l|}\n";
    os << "\\hline Noll&n&m&Norm&Zernike\\\\\\hline\n";
    for (int j = from; j <= to;) {
        int n = radial_order.get(j), m = azimuthal_order.get(j);
        os << j;
        if (m > 0) os << "," << j + 1;
        os << "&" << n << "&" << m << "&$" << "\\sqrt{" << (m > 0 ? 2 * (n + 1) : n + 1) << "}"
           << "$&$\\left(";
        writePolynomial(os, coef, j, n, true);
        os << "\\right)";
        if (m == 1) os << "\\times e^{(it)}";
        else if (m >= 2) os << "\\times e^{(" << m << "it)}";
        os << "$\\\\\\hline\n";
        j += m > 0 ? 2 : 1;
    }
    os << "\\end{tabular}\n";
}

namespace {

__attribute__((always_inline)) inline void gradOf(const Derivatives& d, double nj, float* gx, float* gy)
{
    *gx = float(d.zx * nj);
    *gy = float(d.zy * nj);
}

// b^e formed by squaring in single precision, the very products of ipow<float>.
__attribute__((always_inline)) inline float powBySquares(float b, int e)
{
    float r = 1.0f;
    for (unsigned m = unsigned(e); m; m >>= 1) {
        if (m & 1u) r = r * b;
        b = b * b;
    }
    return r;
}

__attribute__((always_inline)) inline void jacobianOf(int j, const Derivatives& d, float x, float y, double nj,
                                                      float* lap, float* det)
{
    // n of the terms 1..24 whose m equals n; 0 for the others.
    static const int fullM[25] = {0, 0, 0, 0, 0, 2, 2, 0, 0, 3, 3, 0, 0, 0, 4, 4, 0, 0, 0, 0, 5, 5, 0, 0, 0};
    float h;
    if (j <= 3) {
        h = 0.0f;
    } else if (int n = fullM[j]) {   // m = n: -(n(n-1))^2 (x^2 + y^2)^(n-2)
        float q = float(n * (n - 1));
        h = -q * q * powBySquares(x * x + y * y, n - 2);
    } else {
        h = d.xx * d.yy - d.xy * d.xy;
    }
    *lap = float(d.lap * nj);
    *det = float(h * (nj * nj));
}

// gradJacobian of term J over count points: the same inlined closed form, point by point.  Cloned
// for AVX2: wider vectors, the same operations (-ffp-contract=off keeps FMA out).
template <int J>
KEL_AVX2_CLONES void gradJacobianRun(
    double nj, int count, const float* __restrict x, const float* __restrict y, float* __restrict gx,
    float* __restrict gy, float* __restrict lap, float* __restrict det)
{
    for (int i = 0; i < count; i++) {
        const Derivatives d = closedForm(J, x[i], y[i]);
        gradOf(d, nj, gx + i, gy + i);
        jacobianOf(J, d, x[i], y[i], nj, lap + i, det + i);
    }
}

// Term J's share at one point, added to one sum (two = false) or two: the closed form once, its
// four floats kept in registers and added at once, so that the derivatives are never stored.
template <int J, bool two>
__attribute__((always_inline)) inline void accumulatePoint(
    double nj, float c, float cg0, float ccgg0, float cg1, float ccgg1, float x, float y, float g0, float g1,
    float* sx0, float* sy0, float* sj0, float* sx1, float* sy1, float* sj1)
{
    float gx, gy, lap, det;
    const Derivatives d = closedForm(J, x, y);
    gradOf(d, nj, &gx, &gy);
    jacobianOf(J, d, x, y, nj, &lap, &det);
    *sx0 += (g0 * gx) * c;
    *sy0 += (g0 * gy) * c;
    *sj0 += cg0 * lap + ccgg0 * det;
    if (two) {
        *sx1 += (g1 * gx) * c;
        *sy1 += (g1 * gy) * c;
        *sj1 += cg1 * lap + ccgg1 * det;
    }
}

// accumulateGradJacobian of term J (K = 0), or of terms J and then K = J + 1, over count points
// into one sum or two.  One pass for a pair of terms shares the loads and stores of the sums and
// the powers of x and y; each sum still gets term J's share before term K's.  Cloned for AVX2
// like gradJacobianRun.
template <int J, int K, bool two>
KEL_AVX2_CLONES void accumulateRun(
    double nj, double nk, float cj, float ck, int count, const float* __restrict x, const float* __restrict y,
    float g0, float g1, float* __restrict sx0, float* __restrict sy0, float* __restrict sj0, float* __restrict sx1,
    float* __restrict sy1, float* __restrict sj1)
{
    const float cgj0 = cj * g0, ccggj0 = cj * cj * g0 * g0, cgj1 = cj * g1, ccggj1 = cj * cj * g1 * g1;
    const float cgk0 = ck * g0, ccggk0 = ck * ck * g0 * g0, cgk1 = ck * g1, ccggk1 = ck * ck * g1 * g1;
    for (int i = 0; i < count; i++) {
        accumulatePoint<J, two>(nj, cj, cgj0, ccggj0, cgj1, ccggj1, x[i], y[i], g0, g1, sx0 + i, sy0 + i, sj0 + i,
                                sx1 + i, sy1 + i, sj1 + i);
        if (K)
            accumulatePoint<K, two>(nk, ck, cgk0, ccggk0, cgk1, ccggk1, x[i], y[i], g0, g1, sx0 + i, sy0 + i,
                                    sj0 + i, sx1 + i, sy1 + i, sj1 + i);
    }
}

using GradJacobianRun = void (*)(double, int, const float*, const float*, float*, float*, float*, float*);
using AccumulateRun = void (*)(double, double, float, float, int, const float*, const float*, float, float, float*,
                               float*, float*, float*, float*, float*);

template <int... J> constexpr std::array<GradJacobianRun, sizeof...(J) + 1> runTable(std::integer_sequence<int, J...>)
{
    return {nullptr, &gradJacobianRun<J + 1>...};
}

// Entry j: term j alone (pair false) or terms j and j + 1 (pair true; the last entry, whose
// partner has no closed form, stays empty).
template <bool pair, bool two, int... J>
constexpr std::array<AccumulateRun, sizeof...(J) + 1> accumulateTable(std::integer_sequence<int, J...>)
{
    return {nullptr, (pair && J + 2 > 24 ? nullptr : &accumulateRun<J + 1, pair ? (J + 2) % 25 : 0, two>)...};
}

// runs[j] and accumulateRuns[pair][two][j] for the terms 1..24 that have closed forms.
constexpr std::array<GradJacobianRun, 25> runs = runTable(std::make_integer_sequence<int, 24>());
constexpr std::array<AccumulateRun, 25> accumulateRuns[2][2] = {
    {accumulateTable<false, false>(std::make_integer_sequence<int, 24>()),
     accumulateTable<false, true>(std::make_integer_sequence<int, 24>())},
    {accumulateTable<true, false>(std::make_integer_sequence<int, 24>()),
     accumulateTable<true, true>(std::make_integer_sequence<int, 24>())}};

}  // namespace

int Zernike::grad(int j, float x, float y, float* gx, float* gy) const
{
    *gx = *gy = 0.0f;
    if (j < 1 || j > 24) return 1;
    gradOf(closedForm(j, x, y), norm.get(j), gx, gy);
    return 0;
}

int Zernike::jacobian(int j, float x, float y, float* lap, float* det) const
{
    *lap = *det = 0.0f;
    if (j < 1 || j > 24) return 1;
    jacobianOf(j, closedForm(j, x, y), x, y, norm.get(j), lap, det);
    return 0;
}

int Zernike::gradJacobian(int j, float x, float y, float* gx, float* gy, float* lap, float* det) const
{
    *gx = *gy = *lap = *det = 0.0f;
    if (j < 1 || j > 24) return 1;
    const Derivatives d = closedForm(j, x, y);
    const double nj = norm.get(j);
    gradOf(d, nj, gx, gy);
    jacobianOf(j, d, x, y, nj, lap, det);
    return 0;
}

int Zernike::gradJacobian(int j, int count, const float* x, const float* y, float* gx, float* gy, float* lap,
                          float* det) const
{
    if (j < 1 || j > 24) {
        for (int i = 0; i < count; i++) gx[i] = gy[i] = lap[i] = det[i] = 0.0f;
        return 1;
    }
    runs[j](norm.get(j), count, x, y, gx, gy, lap, det);
    return 0;
}

int Zernike::accumulateGradJacobian(int j, float c, int count, const float* x, const float* y, int nsum,
                                    const float* g, float* const* sx, float* const* sy, float* const* sj) const
{
    if (j < 1 || j > 24 || nsum < 1 || nsum > 2) return 1;
    const bool two = nsum == 2;
    accumulateRuns[0][two][j](norm.get(j), 0.0, c, 0.0f, count, x, y, g[0], two ? g[1] : 0.0f, sx[0], sy[0], sj[0],
                              two ? sx[1] : nullptr, two ? sy[1] : nullptr, two ? sj[1] : nullptr);
    return 0;
}

int Zernike::accumulateGradJacobianPair(int j, const float* c, int count, const float* x, const float* y, int nsum,
                                        const float* g, float* const* sx, float* const* sy, float* const* sj) const
{
    if (j < 1 || j > 23 || nsum < 1 || nsum > 2) return 1;
    const bool two = nsum == 2;
    accumulateRuns[1][two][j](norm.get(j), norm.get(j + 1), c[0], c[1], count, x, y, g[0], two ? g[1] : 0.0f,
                              sx[0], sy[0], sj[0], two ? sx[1] : nullptr, two ? sy[1] : nullptr,
                              two ? sj[1] : nullptr);
    return 0;
}
