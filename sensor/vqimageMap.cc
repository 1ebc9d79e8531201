// vqimageMap.cc -- resampling defocused images onto the sensor's pupil grid through the wavefront
// corrected so far: VqImage::getMappedImage, and mapImagePair, which maps the sensor's two images
// in one pass so that both use the same evaluations of the Zernike derivatives.
#include "vqimage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#include "arrays/ArrayRead.h"
#include "vectors/KelClones.h"
#include "methods/Mask.h"
#include "methods/Zernike.h"
#include "mirvex.h"
#include "vqimageMapShared.h"

namespace {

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

// Sub-samples per chunk: a chunk's work space (some twenty arrays, about 26 KiB) stays in the
// first-level cache while every term is added over it.  128 is slower, 512 no faster.
const int chunkSamples = 256;

// Work space of one mapping, sized for one chunk of whole pixels.  Per sub-sample of a chunk:
// its pixel's place in the chunk (slot) and its offsets from the pixel's centre (pOff, qOff), the
// same for every chunk; its grid position (p, q), p and the unprojected x = p / R and p^2 the same
// for every chunk of a row; its point on the unit pupil (x, y) and squared grid radius r2; per
// image the accumulated displacement (gx, gy) and area change J; one image's positions, weights
// and reads (then their products).  outside flags (padded to whole words) and rim lists the
// chunk's sub-samples outside the annulus; pixel holds the columns of a row's mapped pixels, in
// order.
struct RowBatch {
    std::vector<int> slot;
    std::vector<double> pOff, qOff, p, q;
    std::vector<float> x0, pp, x, y, r2;
    std::vector<float> row, col, w, v;
    std::vector<float> gx[2], gy[2], J[2];
    std::vector<unsigned char> outside;
    std::vector<int> rim;
    std::vector<int> pixel;
    RowBatch(const MapGrid& c, int pixels, size_t width)
        : slot(size_t(pixels) * size_t(c.o * c.o)), pOff(slot.size()), qOff(slot.size()), p(slot.size()),
          q(slot.size()), x0(slot.size()), pp(slot.size()), x(slot.size()), y(slot.size()), r2(slot.size()),
          row(slot.size()), col(slot.size()), w(slot.size()), v(slot.size()),
          gx{std::vector<float>(slot.size()), std::vector<float>(slot.size())},
          gy{std::vector<float>(slot.size()), std::vector<float>(slot.size())},
          J{std::vector<float>(slot.size()), std::vector<float>(slot.size())},
          outside((slot.size() + 7) / 8 * 8), rim(slot.size()),
          pixel(width)
    {
        const int o = c.o;
        const double u = c.u;
        for (int n = 0, s = 0; n < pixels; ++n)
            for (int m = 0; m < o; ++m)
                for (int t = 0; t < o; ++t, ++s) {
                    slot[s] = n;
                    pOff[s] = double(2 * m + 1 - o) * u;
                    qOff[s] = double(2 * t + 1 - o) * u;
                }
    }
};

// The columns of the mapped pixels (code 2) of mask row mk into pixel; returns their count.
int mappedPixels(const MapGrid& c, const short* mk, int* pixel)
{
    int np = 0;
    for (int j = c.jLo; j <= c.jHi; ++j) {
        pixel[np] = j;
        np += mk[j] == 2;
    }
    return np;
}

// What the sub-samples of row k share from chunk to chunk: p, p^2 and p / R over ns sub-samples.
KEL_AVX2_CLONES void rowPoints(
    int ns, double k, float fR, const double* __restrict pOff, double* __restrict p, float* __restrict pp,
    float* __restrict x0)
{
    for (int s = 0; s < ns; ++s) {
        p[s] = k + pOff[s];
        pp[s] = float(p[s] * p[s]);
        x0[s] = float(p[s]) / fR;
    }
}

// Grid positions q of ns sub-samples of the pixels at columns pix, their points on the unit pupil
// (x, y) and squared radii r2 (rows from rowPoints), in a flat loop the compiler vectorizes (AVX2
// where the processor has it).
KEL_AVX2_CLONES void chunkPoints(
    int ns, float fR, const int* __restrict pix, const int* __restrict slot, const double* __restrict qOff,
    const float* __restrict pp, const float* __restrict x0, double* __restrict q, float* __restrict x,
    float* __restrict y, float* __restrict r2)
{
    for (int s = 0; s < ns; ++s) {
        const double qs = double(pix[slot[s]]) + qOff[s];
        q[s] = qs;
        r2[s] = float(double(pp[s]) + qs * qs);
        x[s] = x0[s];
        y[s] = float(qs) / fR;
    }
}

// 1 where a sub-sample's squared radius r2 lies outside the annulus Rosq <= r2 <= Rsq, else 0.
KEL_AVX2_CLONES void flagOutside(int ns, float Rsq, float Rosq, const float* __restrict r2,
                                 unsigned char* __restrict out)
{
    for (int s = 0; s < ns; ++s) out[s] = (unsigned char)(int(r2[s] > Rsq) | int(r2[s] < Rosq));
}

// The sub-samples of np pixels of the row at columns pix, pixel by pixel and within a pixel m, v
// in order, with their points on the unit pupil (the row's own from rowPoints); returns their
// count.
int gatherPixels(const MapGrid& c, const int* pix, int np, RowBatch& b)
{
    const int ns = np * c.o * c.o;
    float* x = b.x.data();
    float* y = b.y.data();
    float* r2 = b.r2.data();
    chunkPoints(ns, c.fR, pix, b.slot.data(), b.qOff.data(), b.pp.data(), b.x0.data(), b.q.data(), x, y, r2);
    // Outside the annulus: onto the rim (or the obscuration's rim) along the ray.  Few are, at the
    // ends of a row: flagged in a vector loop, then found eight flags at a time, so that no branch
    // per sub-sample is mispredicted.
    const float Rsq = c.Rsq, Rosq = c.Rosq, e = c.e;
    unsigned char* out = b.outside.data();
    flagOutside(ns, Rsq, Rosq, r2, out);
    int* rim = b.rim.data();
    int nr = 0;
    for (int s0 = 0; s0 < ns; s0 += 8) {
        std::uint64_t word;
        std::memcpy(&word, out + s0, 8);   // the buffer is padded to whole words
        if (word == 0) continue;
        for (int s = s0; s < std::min(s0 + 8, ns); ++s) {
            rim[nr] = s;
            nr += out[s];
        }
    }
    for (int i = 0; i < nr; ++i) {
        const int s = rim[i];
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
    return ns;
}

// Image positions and weights of one image's sub-samples, the per-sample operations in flat loops
// the compiler can vectorize; a flipped image subtracts the displacement from its centre.  A
// negative weight (inside a caustic) weighs 0; returns how many there were.  Cloned for AVX2:
// wider vectors, the same operations (no FMA contraction).
template <bool flip>
KEL_AVX2_CLONES int positions(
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
    int negative = 0;
    for (int s = 0; s < ns; ++s) {
        const float ws = float(T2 / (double(J[s]) + 1.0));
        negative += ws < 0.0f;
        w[s] = ws < 0.0f ? 0.0f : ws;
    }
    return negative;
}

// Positions, weights and reads of one image's ns sub-samples, summed into its np pixels of row k
// at columns pix.
void readPixels(ImageJob& jb, const MapGrid& c, int k, const int* pix, int np, int ns, RowBatch& b, int bi)
{
    float *row = b.row.data(), *col = b.col.data(), *w = b.w.data();
    if (jb.flip)
        jb.negative += positions<true>(ns, jb.xc, jb.yc, jb.it, jb.T2, c.fR, b.p.data(), b.q.data(), b.gx[bi].data(),
                                       b.gy[bi].data(), b.J[bi].data(), row, col, w);
    else
        jb.negative += positions<false>(ns, jb.xc, jb.yc, jb.it, jb.T2, c.fR, b.p.data(), b.q.data(),
                                        b.gx[bi].data(), b.gy[bi].data(), b.J[bi].data(), row, col, w);
    fourPointReads(*jb.img, ns, row, col, b.v.data());
    sumPixels(np, c.o * c.o, pix, w, b.v.data(), jb.orow[k]);
}

// Maps nj (1 or 2) images whose outputs share the window.  Each row starts with one pending
// event per image.  A row at a time, in chunks of whole pixels: a chunk's sub-samples are
// gathered, each active term is evaluated at all of them and added, in the order of the terms, to
// each image's displacement and area change (single precision, the operations of the per-sample
// loop), then each image reads and sums its sub-samples into its pixels in their order, so every
// map is bit-identical to mapping the sub-samples one by one.
void mapRows(ImageJob* jobs, int nj, const MapGrid& c)
{
    const int nt = int(c.term.size());
    const int* tG = c.term.data();
    const float* tc = c.coef.data();
    const Zernike& basis = *c.basis;
    const int o2 = c.o * c.o;
    const int perChunk = std::max(1, chunkSamples / o2);
    RowBatch b(c, perChunk, size_t(std::max(c.jHi - c.jLo + 1, 0)));
    const float g[2] = {jobs[0].g, nj > 1 ? jobs[1].g : 0.0f};
    float* sx[2] = {b.gx[0].data(), b.gx[1].data()};
    float* sy[2] = {b.gy[0].data(), b.gy[1].data()};
    float* sj[2] = {b.J[0].data(), b.J[1].data()};

    for (int k = c.kLo; k <= c.kHi; ++k) {
        for (int i = 0; i < nj; ++i) Tcl_DoOneEvent(-1);
        if (!c.mrow || k < c.mrLo || k > c.mrHi) continue;   // no mask row: code 0 throughout
        const int np = mappedPixels(c, c.mrow[k], b.pixel.data());
        if (np == 0) continue;
        rowPoints(std::min(perChunk, np) * o2, double(k), c.fR, b.pOff.data(), b.p.data(), b.pp.data(), b.x0.data());
        for (int n0 = 0; n0 < np; n0 += perChunk) {
            const int* pix = b.pixel.data() + n0;
            const int cp = std::min(perChunk, np - n0);
            const int ns = gatherPixels(c, pix, cp, b);
            for (int i = 0; i < nj; ++i) {
                std::fill_n(sx[i], ns, 0.0f);
                std::fill_n(sy[i], ns, 0.0f);
                std::fill_n(sj[i], ns, 0.0f);
            }
            // Terms in order; two consecutive ones in one pass.
            for (int t = 0; t < nt; ++t) {
                if (t + 1 < nt && tG[t + 1] == tG[t] + 1) {
                    basis.accumulateGradJacobianPair(tG[t], tc + t, ns, b.x.data(), b.y.data(), nj, g, sx, sy, sj);
                    ++t;
                } else {
                    basis.accumulateGradJacobian(tG[t], tc[t], ns, b.x.data(), b.y.data(), nj, g, sx, sy, sj);
                }
            }
            for (int i = 0; i < nj; ++i) readPixels(jobs[i], c, k, pix, cp, ns, b, i);
        }
    }
}

}  // namespace

int VqImage::getMappedImage(Array<float>& out, int a, float N, int R, float z, float s, float D, Zernike& basis,
                            Vector<float>& coef, int n, float e, const MaskArray& mask)
{
    ImageJob jb;
    if (prepareImageJob(jb, *this, out, N, z, s, D)) return -1;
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
    return mapPair(
        im1, out1, im2, out2, N, z, s, D, count1, count2,
        [&](VqImage& im, Array<float>& out) {
            return im.getMappedImage(out, a, N, R, z, s, D, basis, coef, n, e, mask);
        },
        [&](ImageJob* jobs) {
            MapGrid c;
            setGrid(c, out1, a, R, basis, coef, n, e, mask, im1.getOverSample());
            mapRows(jobs, 2, c);
        });
}
