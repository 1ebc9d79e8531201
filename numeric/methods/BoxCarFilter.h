// BoxCarFilter.h -- running mean of the last n samples, in a ring buffer (a Vector<float> 1..n)
// with a running double sum.  The sum is recomputed from the ring (in single precision) whenever
// a wrap of the ring falls on a multiple of 1024 samples, so rounding drift stays bounded.
// value() before any sample prints "BoxCarFilter:: cant get value till you've added some data"
// on stderr and gives 0; before n samples it is the mean of those added.  n < 1 aborts (the
// vector's empty-range abort).  There is no reset.
#pragma once
#include "vectors/VectorT.h"

class BoxCarFilter : public Vector<float> {
public:
    explicit BoxCarFilter(int n);
    ~BoxCarFilter() override;

    BoxCarFilter& add(float x);
    float value() const;

    int n;        // window length
    int pos;      // next ring position, 1..n
    int count;    // samples added so far
    double sum;   // running sum of the ring
};
