// vqimageMapShared.cc -- helpers of both image mappings (see vqimageMapShared.h).
#include "vqimageMapShared.h"

#include <cmath>
#include <cstdio>
#include "vqimage.h"

float defocusGradientScale(float N, float F, float z, float s, float D)
{
    const float l = (F - z) * s;
    const float P = N * D, Q = D * l;
    return float(-4.0 * double(N) * (double(P) - std::fabs(double(l))) / double(Q));
}

bool mapsShareAPass(const VqImage& im1, const Array<float>& out1, const VqImage& im2, const Array<float>& out2)
{
    return im1.getOverSample() == im2.getOverSample() && out1.rowLow() == out2.rowLow() &&
           out1.rowHigh() == out2.rowHigh() && out1.colLow() == out2.colLow() && out1.colHigh() == out2.colHigh() &&
           out1.hasRowTable() && out2.hasRowTable() && &out1 != &out2;
}

void warnCaustic(long negative)
{
    if (negative <= 0) return;
    std::printf("WARNING: negative scale parameter, vq image is within caustic %ld\n", negative);
    std::fflush(stdout);
}
