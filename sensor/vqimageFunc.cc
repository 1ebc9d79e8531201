// vqimageFunc.cc -- the work of VqImage: the search for the pupil disc in the image.
#include "vqimage.h"

#include <cmath>
#include "methods/Histogram.h"
#include "methods/Moments.h"
#include "methods/rand.h"

static const double kPi = 3.141592653589793;

// The threshold bin of a random-probe descent over the bin fractions: from bin 175 it steps by
// -20..19 bins to any bin whose fraction is below a tolerance (1.5 falling to nearly 1) times the
// current one, for 401 steps, and averages the positions of the last 200.  A pass that climbs
// above bin 220 is repeated 25 bins lower with the same random numbers.  A pass that starts
// below bin 0 reads fractions of 0 and cannot move, so the passes end.
static int descendToThresholdBin(const Histogram& h)
{
    const int N = 400;
    long S = 0;
    for (int p = 0;; ++p) {
        int c = 175 - 25 * p;
        int seed = -1;
        float best = h.get(c);
        krand(&seed);
        S = 0;
        for (int j = 0; j <= N && c <= 224; ++j) {
            int d = int(40.0 * krand(&seed) - 20.0);
            float f = float(1.0 + 0.5 * krand(&seed) * std::exp(-j / (N * 0.3)));
            if (h.get(c + d) < f * best) {
                c += d;
                best = h.get(c);
            }
            if (j > 200) S += c;
        }
        if (c <= 220) break;
    }
    return int(S / 200);
}

int VqImage::centreFromThreshold(float t, Array<float>& w)
{
    // Pixels above t become 1, all others 0.  Written as one comparison so that a threshold at
    // or below zero (images with a negative background) still separates pupil from background.
    const float* src = static_cast<const float*>(image->data_start_address());
    float* dst = static_cast<float*>(w.data_start_address());
    long n = long(image->rowCount()) * image->colCount();
    for (long k = 0; k < n; ++k) dst[k] = src[k] > t ? 1.0f : 0.0f;

    float area = 0.0f;
    for (long k = 0; k < n; ++k) area += dst[k];
    if (area == 0.0f) return 1;   // no pupil: its centroid would be 0/0

    Moments2d m(1);
    m.of_array(w, w.rowLow(), w.colLow(), w.rowCount(), w.colCount());
    double m1 = 0.0, m2 = 0.0, md = 0.0;
    m.get_mom(&m1, &m2, &md, 1);
    rad = float(std::sqrt(area / kPi));
    xc = float(m1);
    yc = float(m2);
    mean = float(md);
    return 0;
}

int VqImage::findCenter(float r)
{
    if (!image || image->state()) return 1;
    float lo = 0.0f, hi = 0.0f;
    image->min_max(lo, hi);
    min = lo;
    max = hi;
    if (min == max) return 17;

    // Pixels so far apart that their range overflows single precision (or an infinite one)
    // give no histogram; the search fails rather than going on without one.
    float range = max - min;
    Histogram* h = new Histogram(min, max, range * 0.00390625f);
    if (h->last < 0 || h->get_err()) {
        delete h;
        return 19;
    }
    delete histogram;
    histogram = h;
    histogram->add_to(*image);
    if (histVector && !histVector->isDeleted() && histVector->getFloatVector())
        assign(*histVector->getFloatVector(), *histogram);

    const float oldXc = xc, oldYc = yc, oldRad = rad, oldMean = mean;
    Array<float> w(*image);
    if (w.get_err()) return 20;   // no memory for the thresholded copy
    int empty = centreFromThreshold(histogram->midValueOfStep(descendToThresholdBin(*histogram)), w);
    if (r > 0.0f) {
        int count = int(double(r) * kPi * double(r));
        float t = histogram->midValueOfStep(histogram->binContainingElementFromEnd(count));
        empty = centreFromThreshold(t, w);
    }
    if (empty) {
        xc = oldXc;
        yc = oldYc;
        rad = oldRad;
        mean = oldMean;
        return 18;
    }
    return 0;
}
