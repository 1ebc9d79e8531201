// vqimageGradMap.cc -- the gradient form of VqImage::getMappedImage: resampling a defocused image
// onto the pupil grid through derivative maps of a wavefront (the raw-wavefront mode), instead of
// the Zernike terms of vqimageMap.cc.
#include "vqimage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>
#include "arrays/ArrayRead.h"
#include "vectors/KelClones.h"
#include "methods/Mask.h"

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

}   // namespace

int VqImage::getMappedImage(Array<float>& out, int a, float N, int R, float z, float s, float D,
                            const Array<float>& gx, const Array<float>& gy, const Array<float>& first,
                            const Array<float>& second, const MaskArray& mask)
{
    float F;
    if (getFocus(&F) != 0 || !image) return -1;
    const int kLo = std::max(-a, out.rowLow()), kHi = std::min(a, out.rowHigh());
    const int jLo = std::max({-a, out.colLow(), mask.colLow()});
    const int jHi = std::min({a, out.colHigh(), mask.colHigh()});
    const float it = float(1.0 / double(transferScale));
    const float T2 = transferScale * transferScale;
    const float iT2 = float(1.0 / double(T2));
    // Signed defocus distance and the gradient scale at it.
    const float l = (F - z) * s;
    const float P = N * D, Q = D * l;
    const float g = float(-4.0 * double(N) * (double(P) - std::fabs(double(l))) / double(Q));
    const float gg = g * g;
    out.assign(0.0);
    const int o = overSample;
    const double u = float(0.5 / o);
    const float fR = float(R);
    const double xc0 = xc, yc0 = yc;
    float** orow = out.arrayData();
    const short* const* mrow = mask.arrayData();
    const Array<float>& img = *image;
    long negative = 0;

    // A row at a time: its sub-samples (pixel by pixel, m and v in order) are gathered, the four
    // derivative maps and then the image are read in batches, and the reads are summed into the
    // pixels in sub-sample order -- per sample the operations of the one-by-one loop.  The four maps
    // share the pupil grid's bounds, so their reads locate each position once.
    const size_t most = size_t(std::max(jHi - jLo + 1, 0)) * size_t(o) * size_t(o);
    std::vector<double> pd(most), q(most);
    std::vector<float> p(most), qf(most), dx(most), dy(most), d1(most), d2(most), row(most), col(most), w(most),
        v(most);
    std::vector<int> pixel(most);
    const Array<float>* maps[4] = {&gx, &gy, &first, &second};
    float* reads[4] = {dx.data(), dy.data(), d1.data(), d2.data()};
    for (int k = kLo; k <= kHi; ++k) {
        Tcl_DoOneEvent(-1);
        if (!orow || !mrow || k < mask.rowLow() || k > mask.rowHigh()) continue;   // code 0 throughout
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
        if (imageFlip)
            negative += gradPositions<true>(ns, g, gg, fR, xc0, yc0, it, iT2, pd.data(), q.data(), dx.data(),
                                            dy.data(), d1.data(), d2.data(), row.data(), col.data(), w.data());
        else
            negative += gradPositions<false>(ns, g, gg, fR, xc0, yc0, it, iT2, pd.data(), q.data(), dx.data(),
                                             dy.data(), d1.data(), d2.data(), row.data(), col.data(), w.data());
        fourPointReads(img, ns, row.data(), col.data(), v.data());
        float* ok = orow[k];
        for (int n = 0, t = 0; n < np; ++n) {
            float acc = ok[pixel[n]];
            for (int end = t + o * o; t < end; ++t) acc += w[t] * v[t];
            ok[pixel[n]] = acc;
        }
    }
    if (negative > 0) {
        std::printf("WARNING: negative scale parameter, vq image is within caustic %ld\n", negative);
        std::fflush(stdout);
    }
    return int(negative);
}
