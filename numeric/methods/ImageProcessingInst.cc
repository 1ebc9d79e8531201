// ImageProcessingInst.cc -- stack median and Hogbom CLEAN (see ImageProcessingInst.h).
#include "methods/ImageProcessingInst.h"

#include <cstdio>
#include <vector>

namespace {

// Mean of the two middle values: float halves the sum, integers divide it truncating.  The
// integer sum is taken in long long so two large ints do not overflow.
template <class T> T middleMean(T a, T b) { return T(((long long)a + b) / 2); }
template <> float middleMean<float>(float a, float b) { return (a + b) * 0.5f; }

}  // namespace

template <class T>
void median(Array<T>& out, MaskArray& count, Array<T>** list, int lo, int hi, int mode)
{
    if (!list) return;
    if (!out.similar(count)) {
        std::fprintf(stderr, "median: destination array and mask must have same dimensions\n");
        return;
    }
    if (!out.hasRowTable() || !count.hasRowTable()) return;
    std::vector<T> buf(hi >= lo ? size_t(hi - lo + 1) : 0);
    T* b = buf.data();
    T** po = out.arrayData();
    short** pc = count.arrayData();
    for (int r = out.rowLow(); r <= out.rowHigh(); ++r) {
        for (int c = out.colLow(); c <= out.colHigh(); ++c) {
            int n = 0;
            for (int k = lo; k <= hi; ++k) {
                const Array<T>* a = list[k];
                if (!a || !a->bounds_check(r, c)) continue;
                // Descending order; an equal value goes after those already held.
                T v = a->arrayData()[r][c];
                int at = n;
                while (at > 0 && b[at - 1] < v) {
                    b[at] = b[at - 1];
                    --at;
                }
                b[at] = v;
                ++n;
            }
            pc[r][c] = short(n);
            if (n < 2) continue;
            if (n % 2) {
                po[r][c] = b[n / 2];
            } else {
                T above = b[n / 2 - 1], below = b[n / 2];
                po[r][c] = mode == 0 ? above : mode == 1 ? below : middleMean(above, below);
            }
        }
    }
}

int clean(Array<float>& dirty, Array<float>& beam, Array<float>& model, float gain, int niter,
          float threshold)
{
    if (!(gain > 0.0f && gain <= 1.0f)) {
        std::fprintf(stderr, "clean: loop gain %g is not in (0, 1]\n", double(gain));
        return -1;
    }
    float centre = beam.get(0, 0);
    if (!beam.bounds_check(0, 0) || !std::isfinite(centre) || !(centre > 0.0f)) {
        std::fprintf(stderr, "clean: the beam's centre (0, 0) must hold a positive finite peak\n");
        return -1;
    }
    Array<float> scaled(beam);
    int done = 0;
    for (; done < niter; ++done) {
        float peak = 0.0f;
        int pr = 0, pc = 0;
        dirty.find_max(&peak, &pr, &pc);
        if (peak < threshold) break;
        float flux = peak * gain;
        mul(scaled, beam, -flux);   // the copy and the scaling of the beam in one pass
        add_sub_array(dirty, pr, pc, scaled, beam.rowLow(), beam.rowHigh(), beam.colLow(),
                      beam.colHigh());
        model.set(pr, pc, model.get(pr, pc) + flux);
    }
    return done;
}

template void median(Array<float>&, MaskArray&, Array<float>**, int, int, int);
template void median(Array<short>&, MaskArray&, Array<short>**, int, int, int);
template void median(Array<int>&, MaskArray&, Array<int>**, int, int, int);
