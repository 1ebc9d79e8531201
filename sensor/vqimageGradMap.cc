// vqimageGradMap.cc -- the gradient form of VqImage::getMappedImage: resampling a defocused image
// onto the pupil grid through derivative maps of a wavefront (the raw-wavefront mode), instead of
// the Zernike terms of vqimageMap.cc, and mapGradPair, which maps the sensor's two images in one
// pass that reads the maps once for both.
#include "vqimage.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include "arrays/ArrayRead.h"
#include "vectors/KelClones.h"
#include "methods/Mask.h"
#include "mirvex.h"
#include "vqimageMapShared.h"

namespace {

// Image positions and weights of ns sub-samples from their four map reads, in flat loops the
// compiler vectorizes (AVX2 where the processor has it; no FMA contraction, so every operation
// stays that of the one-by-one loop).  A mirrored image subtracts the displacement.  Inside a
// caustic the area change folds over (J + 1 <= 0): such a sample would subtract light, or at
// J + 1 = 0 be infinite and turn the pixel and everything filtered from it into NaN.  It weighs
// nothing; returns how many there were.
template <bool flip>
KEL_AVX2_CLONES int gradPositions(
    int ns, float g, float gg, float fR, double xc, double yc, float it, float iT2, const double* __restrict pd,
    const double* __restrict q, const float* __restrict dx, const float* __restrict dy, const float* __restrict d1,
    const float* __restrict d2, float* __restrict row, float* __restrict col, float* __restrict w)
{
    for (int t = 0; t < ns; ++t) {
        const float gxv = g * dx[t];
        const float gyv = g * dy[t];
        const double Pr = pd[t] - double(gxv * fR);
        const double Pc = q[t] - double(gyv * fR);
        if (flip) {
            row[t] = float(xc - Pr * double(it));
            col[t] = float(yc - Pc * double(it));
        } else {
            row[t] = float(xc + Pr * double(it));
            col[t] = float(yc + Pc * double(it));
        }
    }
    int negative = 0;
    for (int t = 0; t < ns; ++t) {
        const float J = g * d1[t] + gg * d2[t];
        const float wt = float(double(iT2) / (double(J) + 1.0));
        const int bad = int(!(wt >= 0.0f)) | int(std::fabs(wt) == HUGE_VALF);
        negative += bad;
        w[t] = bad ? 0.0f : wt;
    }
    return negative;
}

// Maps nj (1 or 2) images with o sub-samples per pixel into outputs of out's bounds; each row
// starts with one pending event per image.  A row at a time: its sub-samples (pixel by pixel, m
// and v in order) are gathered and the four derivative maps read once for all images (they share
// the pupil grid's bounds, so each position is located once); then each image's positions and
// weights are formed, its image read in batches and the reads summed into its pixels in
// sub-sample order -- per sample the operations of the one-by-one loop.
void mapGradRows(ImageJob* jobs, int nj, const Array<float>& out, int a, int R, int o, const Array<float>* const* maps,
                 const MaskArray& mask)
{
    const int kLo = std::max(-a, out.rowLow()), kHi = std::min(a, out.rowHigh());
    const int jLo = std::max({-a, out.colLow(), mask.colLow()});
    const int jHi = std::min({a, out.colHigh(), mask.colHigh()});
    const double u = float(0.5 / o);
    const float fR = float(R);
    const short* const* mrow = mask.arrayData();

    const size_t most = size_t(std::max(jHi - jLo + 1, 0)) * size_t(o) * size_t(o);
    std::vector<double> pd(most), q(most);
    std::vector<float> p(most), qf(most), dx(most), dy(most), d1(most), d2(most), row(most), col(most), w(most),
        v(most);
    std::vector<int> pixel(most);
    float* reads[4] = {dx.data(), dy.data(), d1.data(), d2.data()};
    for (int k = kLo; k <= kHi; ++k) {
        for (int i = 0; i < nj; ++i) Tcl_DoOneEvent(-1);
        if (!jobs[0].orow || !mrow || k < mask.rowLow() || k > mask.rowHigh()) continue;   // code 0 throughout
        const short* mk = mrow[k];
        int ns = 0, np = 0;
        for (int j = jLo; j <= jHi; ++j) {
            if (mk[j] != 2 && mk[j] != 4) continue;
            pixel[np++] = j;
            for (int m = 0; m < o; ++m) {
                const double pm = double(k) + double(2 * m + 1 - o) * u;
                for (int t = 0; t < o; ++t, ++ns) {
                    pd[ns] = pm;
                    p[ns] = float(pm);
                    q[ns] = double(j) + double(2 * t + 1 - o) * u;
                    qf[ns] = float(q[ns]);
                }
            }
        }
        if (ns == 0) continue;
        fourPointReads(4, maps, ns, p.data(), qf.data(), reads);
        for (int i = 0; i < nj; ++i) {
            ImageJob& jb = jobs[i];
            if (jb.flip)
                jb.negative += gradPositions<true>(ns, jb.g, jb.gg, fR, jb.xc, jb.yc, jb.it, jb.iT2, pd.data(),
                                                   q.data(), dx.data(), dy.data(), d1.data(), d2.data(), row.data(),
                                                   col.data(), w.data());
            else
                jb.negative += gradPositions<false>(ns, jb.g, jb.gg, fR, jb.xc, jb.yc, jb.it, jb.iT2, pd.data(),
                                                    q.data(), dx.data(), dy.data(), d1.data(), d2.data(), row.data(),
                                                    col.data(), w.data());
            fourPointReads(*jb.img, ns, row.data(), col.data(), v.data());
            sumPixels(np, o * o, pixel.data(), w.data(), v.data(), jb.orow[k]);
        }
    }
}

}   // namespace

int VqImage::getMappedImage(Array<float>& out, int a, float N, int R, float z, float s, float D,
                            const Array<float>& gx, const Array<float>& gy, const Array<float>& first,
                            const Array<float>& second, const MaskArray& mask)
{
    ImageJob jb;
    if (prepareImageJob(jb, *this, out, N, z, s, D)) return -1;
    out.assign(0.0);
    const Array<float>* maps[4] = {&gx, &gy, &first, &second};
    mapGradRows(&jb, 1, out, a, R, overSample, maps, mask);
    warnCaustic(jb.negative);
    return int(jb.negative);
}

int mapGradPair(VqImage& im1, Array<float>& out1, VqImage& im2, Array<float>& out2, int a, float N, int R, float z,
                float s, float D, const Array<float>& gx, const Array<float>& gy, const Array<float>& first,
                const Array<float>& second, const MaskArray& mask, int* count1, int* count2)
{
    const Array<float>* maps[4] = {&gx, &gy, &first, &second};
    return mapPair(
        im1, out1, im2, out2, N, z, s, D, count1, count2,
        [&](VqImage& im, Array<float>& out) {
            return im.getMappedImage(out, a, N, R, z, s, D, gx, gy, first, second, mask);
        },
        [&](ImageJob* jobs) { mapGradRows(jobs, 2, out1, a, R, im1.getOverSample(), maps, mask); });
}
