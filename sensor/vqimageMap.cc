// vqimageMap.cc -- resampling defocused images onto the sensor's pupil grid through the wavefront
// corrected so far: VqImage::getMappedImage, and mapImagePair, which maps the sensor's two images
// in one pass so that both use the same evaluations of the Zernike derivatives.
#include "vqimage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>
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

// Maps nj (1 or 2) images whose outputs share the window.  Each row starts with one pending
// event per image.  Per sub-sample the point on the unit pupil and the derivatives of each
// active term are evaluated once; each image then accumulates its own displacement and area
// change in single precision, in the order of the terms.
void mapRows(MapJob* jobs, int nj, const MapGrid& c)
{
    const int nt = int(c.term.size());
    const int* tG = c.term.data();
    const float* tc = c.coef.data();
    const int o = c.o;
    const double u = c.u;
    const float fR = c.fR, Rsq = c.Rsq, Rosq = c.Rosq, e = c.e;
    const Zernike& basis = *c.basis;

    for (int k = c.kLo; k <= c.kHi; ++k) {
        for (int b = 0; b < nj; ++b) Tcl_DoOneEvent(-1);
        if (!c.mrow || k < c.mrLo || k > c.mrHi) continue;   // no mask row: code 0 throughout
        const short* mk = c.mrow[k];
        for (int j = c.jLo; j <= c.jHi; ++j) {
            if (mk[j] != 2) continue;
            for (int m = 0; m < o; ++m) {
                const double p = double(k) + double(2 * m + 1 - o) * u;
                const float pp = float(p * p);
                for (int v = 0; v < o; ++v) {
                    const double q = double(j) + double(2 * v + 1 - o) * u;
                    const float r2 = float(double(pp) + q * q);
                    float x = float(p) / fR, y = float(q) / fR;
                    if (r2 > Rsq || r2 < Rosq) {
                        // Outside the annulus: onto the rim (or the obscuration's rim) along the ray.
                        const float rho = float(std::sqrt(double(x * x + y * y)));
                        if (rho == 0.0f) {
                            x = y = 0.0f;
                        } else if (r2 > Rsq) {
                            x = x / rho;
                            y = y / rho;
                        } else {
                            x = e * x / rho;
                            y = e * y / rho;
                        }
                    }
                    float gx[2] = {0.0f, 0.0f}, gy[2] = {0.0f, 0.0f}, J[2] = {0.0f, 0.0f};
                    for (int t = 0; t < nt; ++t) {
                        const float cf = tc[t];
                        float gxG, gyG, lapG, detG;
                        basis.gradJacobian(tG[t], x, y, &gxG, &gyG, &lapG, &detG);
                        for (int b = 0; b < nj; ++b) {
                            const float g = jobs[b].g;
                            gx[b] += (g * gxG) * cf;
                            gy[b] += (g * gyG) * cf;
                            J[b] += (cf * g) * lapG + (cf * cf * g * g) * detG;
                        }
                    }
                    for (int b = 0; b < nj; ++b) {
                        MapJob& jb = jobs[b];
                        const double Pr = p - double(gx[b] * fR);
                        const double Pc = q - double(gy[b] * fR);
                        float row, col;
                        if (jb.flip) {
                            row = float(jb.xc - Pr * double(jb.it));
                            col = float(jb.yc - Pc * double(jb.it));
                        } else {
                            row = float(jb.xc + Pr * double(jb.it));
                            col = float(jb.yc + Pc * double(jb.it));
                        }
                        float w = float(double(jb.T2) / (double(J[b]) + 1.0));
                        if (w < 0.0f) {
                            ++jb.negative;
                            w = 0.0f;
                        }
                        jb.orow[k][j] += w * jb.img->get(row, col);
                    }
                }
            }
        }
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
