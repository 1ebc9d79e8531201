// vqimageGradMap.cc -- the gradient form of VqImage::getMappedImage: resampling a defocused image
// onto the pupil grid through derivative maps of a wavefront (the raw-wavefront mode), instead of
// the Zernike terms of vqimageMap.cc.
#include "vqimage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include "arrays/ArrayRead.h"
#include "methods/Mask.h"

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

    for (int k = kLo; k <= kHi; ++k) {
        Tcl_DoOneEvent(-1);
        if (!orow || !mrow || k < mask.rowLow() || k > mask.rowHigh()) continue;   // code 0 throughout
        const short* mk = mrow[k];
        for (int j = jLo; j <= jHi; ++j) {
            if (mk[j] != 2 && mk[j] != 4) continue;
            for (int m = 0; m < o; ++m) {
                const double pd = double(k) + double(2 * m + 1 - o) * u;
                const float p = float(pd);
                for (int v = 0; v < o; ++v) {
                    const double q = double(j) + double(2 * v + 1 - o) * u;
                    const float qf = float(q);
                    const float gxv = g * fourPointRead(gx, p, qf);
                    const float gyv = g * fourPointRead(gy, p, qf);
                    const float J = g * fourPointRead(first, p, qf) + gg * fourPointRead(second, p, qf);
                    const double Pr = pd - double(gxv * fR);
                    const double Pc = q - double(gyv * fR);
                    float row, col;
                    if (imageFlip) {
                        row = float(xc0 - Pr * double(it));
                        col = float(yc0 - Pc * double(it));
                    } else {
                        row = float(xc0 + Pr * double(it));
                        col = float(yc0 + Pc * double(it));
                    }
                    float w = float(double(iT2) / (double(J) + 1.0));
                    // Inside a caustic the area change folds over (J + 1 <= 0): such a sample
                    // would subtract light, or at J + 1 = 0 be infinite and turn the pixel and
                    // everything filtered from it into NaN.
                    if (!(w >= 0.0f) || std::isinf(w)) {
                        ++negative;
                        w = 0.0f;
                    }
                    orow[k][j] += w * fourPointRead(img, row, col);
                }
            }
        }
    }
    if (negative > 0) {
        std::printf("WARNING: negative scale parameter, vq image is within caustic %ld\n", negative);
        std::fflush(stdout);
    }
    return int(negative);
}
