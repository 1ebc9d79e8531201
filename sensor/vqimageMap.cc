// vqimageMap.cc -- resampling defocused images onto the sensor's pupil grid through the wavefront
// corrected so far: VqImage::getMappedImage, and mapImagePair, which maps the sensor's two images
// in one pass so that both use the same evaluations of the Zernike derivatives.
#include "vqimage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>
#include "arrays/ArrayRead.h"
#include "vectors/KelClones.h"
#include "methods/Mask.h"
#include "methods/Zernike.h"
#include "mirvex.h"

namespace {

// One image's share of a mapping, fixed at its start.
struct MapJob {
    const Array<float>* img;
    float** orow;     // out's row table
    double xc, yc;
    float it;         // 1 / transferScale
    float T2;         // transferScale^2
    float g;          // gradient scale at the image's defocus
    int flip;
    long negative;
};

// What every image of one mapping shares: window, mask, sub-sampling, pupil and active terms.
struct MapGrid {
    int kLo, kHi, jLo, jHi;
    const short* const* mrow;
    int mrLo, mrHi;
    int o;
    float u, Rsq, Rosq, fR, e;
    const Zernike* basis;
    std::vector<int> term;     // terms that move anything: nonzero coefficient, closed form known
    std::vector<float> coef;
};

// The image's parameters at the start of its mapping; 1 when its "FOCUS" is missing or no number.
int prepare(MapJob& jb, VqImage& im, Array<float>& out, float N, float z, float s, float D)
{
    float F;
    if (im.getFocus(&F) != 0 || !im.getImage()) return 1;
    const float ts = im.getTransferScale();
    jb.img = im.getImage();
    jb.orow = out.arrayData();
    jb.xc = im.getXc();
    jb.yc = im.getYc();
    jb.it = float(1.0 / double(ts));
    jb.T2 = ts * ts;
    // Signed defocus distance and the gradient scale of the corrected wavefront at it.
    const float l = (F - z) * s;
    const float P = N * D, Q = D * l;
    jb.g = float(-4.0 * double(N) * (double(P) - std::fabs(double(l))) / double(Q));
    jb.flip = im.getImageFlip();
    jb.negative = 0;
    return 0;
}

void setGrid(MapGrid& c, const Array<float>& out, int a, int R, Zernike& basis, Vector<float>& coef, int n,
             float e, const MaskArray& mask, int o)
{
    c.kLo = std::max(-a, out.rowLow());
    c.kHi = std::min(a, out.rowHigh());
    c.jLo = std::max(std::max(-a, out.colLow()), mask.colLow());
    c.jHi = std::min(std::min(a, out.colHigh()), mask.colHigh());
    c.mrow = mask.arrayData();
    c.mrLo = mask.rowLow();
    c.mrHi = mask.rowHigh();
    c.o = o;
    c.u = float(0.5 / o);
    c.Rsq = float(R * R);
    c.Rosq = c.Rsq * e * e;
    c.fR = float(R);
    c.e = e;
    c.basis = &basis;
    for (int G = 2; G <= n; ++G) {
        const float cG = coef.get(G);
        if (cG == 0.0f) continue;
        float t0, t1;
        if (basis.grad(G, 0.0f, 0.0f, &t0, &t1) != 0 || basis.jacobian(G, 0.0f, 0.0f, &t0, &t1) != 0) continue;
        c.term.push_back(G);
        c.coef.push_back(cG);
    }
}

// Work space of one mapping, sized for the longest row: per sub-sample its grid position (p, q),
// its point on the unit pupil (x, y) and squared grid radius r2, one term's derivatives, per image
// the accumulated displacement (gx, gy) and area change J, and the image position, weight and
// read.
struct RowBatch {
    std::vector<double> p, q;
    std::vector<float> x, y, r2, dgx, dgy, dlap, ddet;
    std::vector<float> row, col, w, v;   // one image's positions, weights and reads
    std::vector<float> gx[2], gy[2], J[2];
    std::vector<int> pixel;   // columns of the row's mapped pixels, in order
    explicit RowBatch(size_t n)
        : p(n), q(n), x(n), y(n), r2(n), dgx(n), dgy(n), dlap(n), ddet(n), row(n), col(n), w(n), v(n),
          gx{std::vector<float>(n), std::vector<float>(n)}, gy{std::vector<float>(n), std::vector<float>(n)},
          J{std::vector<float>(n), std::vector<float>(n)}, pixel(n)
    {
    }
};

// Points on the unit pupil of ns sub-samples at grid positions (p, q), with their squared radii
// r2, in a flat loop the compiler vectorizes (AVX2 where the processor has it).
KEL_AVX2_CLONES void pupilPoints(
    int ns, float fR, const double* __restrict p, const double* __restrict q, float* __restrict x,
    float* __restrict y, float* __restrict r2)
{
    for (int s = 0; s < ns; ++s) {
        const float pp = float(p[s] * p[s]);
        r2[s] = float(double(pp) + q[s] * q[s]);
        x[s] = float(p[s]) / fR;
        y[s] = float(q[s]) / fR;
    }
}

// The sub-samples of the mapped pixels of row k, pixel by pixel and within a pixel m, v in order,
// with their points on the unit pupil; returns their count, pixels in b.pixel.
int gatherRow(const MapGrid& c, const short* mk, int k, RowBatch& b, int* npix)
{
    const int o = c.o;
    const double u = c.u;
    const float Rsq = c.Rsq, Rosq = c.Rosq, e = c.e;
    int ns = 0, np = 0;
    for (int j = c.jLo; j <= c.jHi; ++j) {
        if (mk[j] != 2) continue;
        b.pixel[np++] = j;
        for (int m = 0; m < o; ++m) {
            const double p = double(k) + double(2 * m + 1 - o) * u;
            for (int v = 0; v < o; ++v, ++ns) {
                b.p[ns] = p;
                b.q[ns] = double(j) + double(2 * v + 1 - o) * u;
            }
        }
    }
    float* x = b.x.data();
    float* y = b.y.data();
    float* r2 = b.r2.data();
    pupilPoints(ns, c.fR, b.p.data(), b.q.data(), x, y, r2);
    for (int s = 0; s < ns; ++s) {
        if (!(r2[s] > Rsq || r2[s] < Rosq)) continue;
        // Outside the annulus: onto the rim (or the obscuration's rim) along the ray.
        const float rho = float(std::sqrt(double(x[s] * x[s] + y[s] * y[s])));
        if (rho == 0.0f) {
            x[s] = y[s] = 0.0f;
        } else if (r2[s] > Rsq) {
            x[s] = x[s] / rho;
            y[s] = y[s] / rho;
        } else {
            x[s] = e * x[s] / rho;
            y[s] = e * y[s] / rho;
        }
    }
    *npix = np;
    return ns;
}

// Adds one term's share to one image's displacement and area change, sub-sample by sub-sample
// with the products of the per-sample loop: (g gx_G) c, (g gy_G) c, (c g) lap_G + (c c g g) det_G.
// This and positions are cloned for AVX2: wider vectors, the same operations (no FMA contraction).
KEL_AVX2_CLONES void addTerm(
    int ns, float g, float cf, const float* __restrict dgx, const float* __restrict dgy, const float* __restrict dlap,
    const float* __restrict ddet, float* __restrict gx, float* __restrict gy, float* __restrict J)
{
    const float cg = cf * g, ccgg = cf * cf * g * g;
    for (int s = 0; s < ns; ++s) {
        gx[s] += (g * dgx[s]) * cf;
        gy[s] += (g * dgy[s]) * cf;
        J[s] += cg * dlap[s] + ccgg * ddet[s];
    }
}

// Image positions and weights of one image's sub-samples, the per-sample operations in flat loops
// the compiler can vectorize; a flipped image subtracts the displacement from its centre.
template <bool flip>
KEL_AVX2_CLONES void positions(
    int ns, double xc, double yc, double it, double T2, float fR, const double* __restrict p,
    const double* __restrict q, const float* __restrict gx, const float* __restrict gy, const float* __restrict J,
    float* __restrict row, float* __restrict col, float* __restrict w)
{
    for (int s = 0; s < ns; ++s) {
        const double Pr = p[s] - double(gx[s] * fR);
        const double Pc = q[s] - double(gy[s] * fR);
        if (flip) {
            row[s] = float(xc - Pr * it);
            col[s] = float(yc - Pc * it);
        } else {
            row[s] = float(xc + Pr * it);
            col[s] = float(yc + Pc * it);
        }
    }
    for (int s = 0; s < ns; ++s) w[s] = float(T2 / (double(J[s]) + 1.0));
}

// Positions, weights and reads of one image's ns sub-samples, summed into its pixels of row k in
// sub-sample order; a negative weight (inside a caustic) counts and weighs 0.
void readRow(MapJob& jb, const MapGrid& c, int k, int np, int ns, RowBatch& b, int bi)
{
    const int o2 = c.o * c.o;
    float *row = b.row.data(), *col = b.col.data(), *w = b.w.data();
    if (jb.flip)
        positions<true>(ns, jb.xc, jb.yc, jb.it, jb.T2, c.fR, b.p.data(), b.q.data(), b.gx[bi].data(),
                        b.gy[bi].data(), b.J[bi].data(), row, col, w);
    else
        positions<false>(ns, jb.xc, jb.yc, jb.it, jb.T2, c.fR, b.p.data(), b.q.data(), b.gx[bi].data(),
                         b.gy[bi].data(), b.J[bi].data(), row, col, w);
    long negative = 0;
    for (int s = 0; s < ns; ++s) {
        negative += w[s] < 0.0f;
        w[s] = w[s] < 0.0f ? 0.0f : w[s];
    }
    jb.negative += negative;
    float* v = b.v.data();
    fourPointReads(*jb.img, ns, row, col, v);
    float* out = jb.orow[k];
    int s = 0;
    for (int n = 0; n < np; ++n) {
        float acc = out[b.pixel[n]];
        for (int end = s + o2; s < end; ++s) acc += w[s] * v[s];
        out[b.pixel[n]] = acc;
    }
}

// Maps nj (1 or 2) images whose outputs share the window.  Each row starts with one pending
// event per image.  A row at a time: its sub-samples are gathered, each active term is evaluated
// at all of them and added, in the order of the terms, to each image's displacement and area
// change (single precision, the operations of the per-sample loop), then each image reads and
// sums its sub-samples into its pixels in their order, so every map is bit-identical to mapping
// the sub-samples one by one.
void mapRows(MapJob* jobs, int nj, const MapGrid& c)
{
    const int nt = int(c.term.size());
    const int* tG = c.term.data();
    const float* tc = c.coef.data();
    const Zernike& basis = *c.basis;
    RowBatch b(size_t(std::max(c.jHi - c.jLo + 1, 0)) * size_t(c.o) * size_t(c.o));

    for (int k = c.kLo; k <= c.kHi; ++k) {
        for (int i = 0; i < nj; ++i) Tcl_DoOneEvent(-1);
        if (!c.mrow || k < c.mrLo || k > c.mrHi) continue;   // no mask row: code 0 throughout
        int np;
        const int ns = gatherRow(c, c.mrow[k], k, b, &np);
        if (ns == 0) continue;
        for (int i = 0; i < nj; ++i) {
            std::fill_n(b.gx[i].begin(), ns, 0.0f);
            std::fill_n(b.gy[i].begin(), ns, 0.0f);
            std::fill_n(b.J[i].begin(), ns, 0.0f);
        }
        for (int t = 0; t < nt; ++t) {
            basis.gradJacobian(tG[t], ns, b.x.data(), b.y.data(), b.dgx.data(), b.dgy.data(), b.dlap.data(),
                               b.ddet.data());
            for (int i = 0; i < nj; ++i)
                addTerm(ns, jobs[i].g, tc[t], b.dgx.data(), b.dgy.data(), b.dlap.data(), b.ddet.data(),
                        b.gx[i].data(), b.gy[i].data(), b.J[i].data());
        }
        for (int i = 0; i < nj; ++i) readRow(jobs[i], c, k, np, ns, b, i);
    }
}

void warnCaustic(long negative)
{
    if (negative <= 0) return;
    std::printf("WARNING: negative scale parameter, vq image is within caustic %ld\n", negative);
    std::fflush(stdout);
}

}  // namespace

int VqImage::getMappedImage(Array<float>& out, int a, float N, int R, float z, float s, float D, Zernike& basis,
                            Vector<float>& coef, int n, float e, const MaskArray& mask)
{
    MapJob jb;
    if (prepare(jb, *this, out, N, z, s, D)) return -1;
    out.assign(0.0);
    MapGrid c;
    setGrid(c, out, a, R, basis, coef, n, e, mask, overSample);
    if (jb.orow) mapRows(&jb, 1, c);
    else for (int k = c.kLo; k <= c.kHi; ++k) Tcl_DoOneEvent(-1);
    warnCaustic(jb.negative);
    return int(jb.negative);
}

int mapImagePair(VqImage& im1, Array<float>& out1, VqImage& im2, Array<float>& out2, int a, float N, int R,
                 float z, float s, float D, Zernike& basis, Vector<float>& coef, int n, float e,
                 const MaskArray& mask, int* count1, int* count2)
{
    MapJob jobs[2];
    const bool shared = im1.getOverSample() == im2.getOverSample() && out1.rowLow() == out2.rowLow() &&
                        out1.rowHigh() == out2.rowHigh() && out1.colLow() == out2.colLow() &&
                        out1.colHigh() == out2.colHigh() && out1.hasRowTable() && out2.hasRowTable() &&
                        &out1 != &out2 && prepare(jobs[0], im1, out1, N, z, s, D) == 0 &&
                        prepare(jobs[1], im2, out2, N, z, s, D) == 0;
    if (!shared) {
        *count1 = im1.getMappedImage(out1, a, N, R, z, s, D, basis, coef, n, e, mask);
        *count2 = im2.getMappedImage(out2, a, N, R, z, s, D, basis, coef, n, e, mask);
        return 0;
    }
    out1.assign(0.0);
    out2.assign(0.0);
    MapGrid c;
    setGrid(c, out1, a, R, basis, coef, n, e, mask, im1.getOverSample());
    mapRows(jobs, 2, c);
    warnCaustic(jobs[0].negative);
    warnCaustic(jobs[1].negative);
    *count1 = int(jobs[0].negative);
    *count2 = int(jobs[1].negative);
    return 0;
}
