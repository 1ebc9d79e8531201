// Histogram.h -- fixed-step histogram over an interval: a Vector<int> of bin counts 0..last.
// Histogram(lo, hi, step) has last = |hi - lo| / step bins past bin 0, so the bins cover lo..hi
// with hi in the last bin.  Sample x falls into bin dir * trunc((x - lo) / step) (dir = +1 when
// hi >= lo, else -1, the product in single precision), so samples less than one step before lo
// still count in bin 0; samples outside 0..last count only in range_errors.  There is no clearing:
// make a new histogram for new data.
//
// Fractions are count / total; with no sample they are NaN (0/0).  Bad bin indices give 0 (get,
// midValueOfStep) or 1 (rangeOfStep) without a message.  A step that is not positive, or that would
// give no finite number of bins, prints "Histogram: step must be positive and give a finite
// number of bins" on stderr and leaves a histogram in error 3 without bins (last = -1) that counts
// every sample as a range error.
//
// write(file) writes a text file (mode 0664, truncated): "range_errors " and the fraction of range
// errors with no line end, then "start fraction\n" per bin; nothing when no sample was added;
// a file that cannot be opened is skipped without a message.
#pragma once
#include <cstdint>
#include "vectors/VectorT.h"

class Histogram : public Vector<int> {
public:
    Histogram(float lo, float hi, float step);
    ~Histogram() override;

    Histogram& add_to(float x);
    Histogram& add_to(Vector<float>& v);   // every element, in index order

    float get(int i) const;                // fraction of bin i
    Vector<float>& get(Vector<float>& out) const;   // out[out.lbound() + i] = fraction of bin i
    char* get() const;   // "start fraction " per bin (%g %g); a new[] string the caller delete[]s
    void write(const char* file) const;

    // The bin holding the sample of rank n (1 = lowest), n clamped to 1..total; last + 1 when
    // no bin reaches it.  FromEnd(n) is FromStart(total - n).
    int binContainingElementFromStart(int n) const;
    int binContainingElementFromEnd(int n) const;
    int rangeOfStep(float* from, float* to, int i) const;   // bin i covers *from..*to; 0, or 1
    float midValueOfStep(int i) const;

    float lo, hi, step;
    int last;                 // index of the last bin
    int dir;                  // +1 when hi >= lo, else -1
    int64_t total;            // samples added
    int64_t range_errors;     // samples outside the bins
    float inv_step;
};

// dst[i] = src.get(i) over the common range of dst and the bins 0..last (nothing when empty),
// without consulting error states; the int form truncates the fraction (1 only when every sample
// lies in bin i).  Both return dst.
Vector<float>& assign(Vector<float>& dst, const Histogram& src);
Vector<int>& assign(Vector<int>& dst, const Histogram& src);
