// vqimageMapShared.h -- what the two forms of the image mapping share: the Zernike form
// (vqimageMap.cc) and the gradient form of the raw-wavefront mode (vqimageGradMap.cc).
#pragma once
#include "arrays/ArrayT.h"

class VqImage;

// One image's share of a mapping, fixed at its start: each form uses the fields it needs.
struct ImageJob {
    const Array<float>* img;
    float** orow;   // out's row table
    double xc, yc;
    float it;       // 1 / transferScale
    float T2;       // transferScale^2
    float iT2;      // 1 / transferScale^2
    float g, gg;    // gradient scale at the image's defocus, and its square
    int flip;
    long negative;
};

// The image's parameters at the start of its mapping into out (focal ratio N, focus encoder zero
// z and scale s, telescope diameter D); 1 when it has no image or its "FOCUS" is missing or no
// number.
int prepareImageJob(ImageJob& jb, VqImage& im, Array<float>& out, float N, float z, float s, float D);
// Gradient scale of the corrected wavefront at an image's defocus: focal ratio N, the image's
// "FOCUS" F, focus encoder zero z and scale s, telescope diameter D.  The signed defocus distance
// l = (F - z) s gives -4 N (N D - |l|) / (D l), the last steps in double.
float defocusGradientScale(float N, float F, float z, float s, float D);
// Whether two images can be mapped into out1 and out2 in one pass: the same sub-sampling, outputs
// of the same bounds, both with a row table, and two distinct arrays.
bool mapsShareAPass(const VqImage& im1, const Array<float>& out1, const VqImage& im2, const Array<float>& out2);
// "WARNING: negative scale parameter, vq image is within caustic <count>" on stdout, flushed,
// when the count of negative weights is positive.
void warnCaustic(long negative);
// Adds to out[pix[n]], n = 0..np-1, the products w v of pixel n's o2 sub-samples (entries
// n o2 .. n o2 + o2 - 1), in sub-sample order, each product and sum in single precision; v is
// overwritten with the products.  pix, w, v and out must not overlap.
void sumPixels(int np, int o2, const int* pix, const float* w, float* v, float* out);

// Maps two images into out1 and out2 in one pass where they can share it (mapsShareAPass, both
// images prepared): the outputs are zeroed, both(jobs) maps them, and each image's caustic count
// is warned about and returned in *count1, *count2.  Otherwise each goes through single(im, out),
// which returns its count.  Returns 0.
template <class Single, class Both>
int mapPair(VqImage& im1, Array<float>& out1, VqImage& im2, Array<float>& out2, float N, float z, float s,
            float D, int* count1, int* count2, Single single, Both both)
{
    ImageJob jobs[2];
    const bool shared = mapsShareAPass(im1, out1, im2, out2) &&
                        prepareImageJob(jobs[0], im1, out1, N, z, s, D) == 0 &&
                        prepareImageJob(jobs[1], im2, out2, N, z, s, D) == 0;
    if (!shared) {
        *count1 = single(im1, out1);
        *count2 = single(im2, out2);
        return 0;
    }
    out1.assign(0.0);
    out2.assign(0.0);
    both(jobs);
    warnCaustic(jobs[0].negative);
    warnCaustic(jobs[1].negative);
    *count1 = int(jobs[0].negative);
    *count2 = int(jobs[1].negative);
    return 0;
}
