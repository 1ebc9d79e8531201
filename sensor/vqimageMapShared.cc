// vqimageMapShared.cc -- helpers of both image mappings (see vqimageMapShared.h).
#include "vqimageMapShared.h"

#include <cmath>
#include <cstdio>
#include "vectors/KelClones.h"
#include "vqimage.h"

float defocusGradientScale(float N, float F, float z, float s, float D)
{
    // Example: N = 10, D = 1, F - z = 2, s = 0.5 give l = 1, P = 10, Q = 1 and a scale of
    // -4·10·(10 - 1)/1 = -360; the sign of l sets the sign of the result.
    const float l = (F - z) * s;
    const float P = N * D, Q = D * l;
    return float(-4.0 * double(N) * (double(P) - std::fabs(double(l))) / double(Q));
}

int prepareImageJob(ImageJob& jb, VqImage& im, Array<float>& out, float N, float z, float s, float D)
{
    float F;
    // A failure returns before any field of jb is written.
    if (im.getFocus(&F) != 0 || !im.getImage()) return 1;
    const float ts = im.getTransferScale();
    jb.img = im.getImage();
    jb.orow = out.arrayData();
    jb.xc = im.getXc();
    jb.yc = im.getYc();
    // The reciprocals are taken once here so that the per-pixel work of the mapping multiplies.
    jb.it = float(1.0 / double(ts));
    jb.T2 = ts * ts;
    jb.iT2 = float(1.0 / double(jb.T2));
    jb.g = defocusGradientScale(N, F, z, s, D);
    jb.gg = jb.g * jb.g;
    jb.flip = im.getImageFlip();
    // The mapping counts negative weights into this field, and mapPair reports it through
    // warnCaustic.
    jb.negative = 0;
    return 0;
}

bool mapsShareAPass(const VqImage& im1, const Array<float>& out1, const VqImage& im2, const Array<float>& out2)
{
    return im1.getOverSample() == im2.getOverSample() && out1.rowLow() == out2.rowLow() &&
           out1.rowHigh() == out2.rowHigh() && out1.colLow() == out2.colLow() && out1.colHigh() == out2.colHigh() &&
           out1.hasRowTable() && out2.hasRowTable() && &out1 != &out2;
}

void warnCaustic(long negative)
{
    // A zero or negative count prints nothing.
    if (negative <= 0) return;
    std::printf("WARNING: negative scale parameter, vq image is within caustic %ld\n", negative);
    std::fflush(stdout);
}

KEL_AVX2_CLONES void sumPixels(int np, int o2, const int* __restrict pix, const float* __restrict w,
                               float* __restrict v, float* __restrict out)
{
    // The products first, in a vector loop; then the sums, whose short chains of additions the
    // processor overlaps from pixel to pixel.
    const int ns = np * o2;
    for (int s = 0; s < ns; ++s) v[s] = w[s] * v[s];
    for (int n = 0; n < np; ++n) {
        const float* wv = v + n * o2;
        // Each pixel's sum is stored before the next pixel reads, so repeated entries in pix each
        // add their share.
        float acc = out[pix[n]];
        for (int t = 0; t < o2; ++t) acc += wv[t];
        out[pix[n]] = acc;
    }
}
