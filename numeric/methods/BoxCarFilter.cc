// BoxCarFilter.cc -- running mean (see BoxCarFilter.h).
#include "methods/BoxCarFilter.h"

#include <cstdio>

BoxCarFilter::BoxCarFilter(int n_) : Vector<float>(1, n_), n(n_), pos(1), count(0), sum(0.0) {}

BoxCarFilter::~BoxCarFilter() {}

BoxCarFilter& BoxCarFilter::add(float x)
{
    float* ring = typedData;
    // The new sample is added and the sample it overwrites, n samples back once the ring is full,
    // is removed.
    sum = sum + x;
    sum = sum - ring[pos];
    ring[pos] = x;
    pos++;
    count++;
    if (pos > n) {
        pos = 1;
        // The count is tested only on a wrap: with n = 10, the wrap at sample 10240 recomputes
        // sum.
        if (count % 1024 == 0) {
            float s = 0.0f;
            for (int i = 1; i <= n; i++) s += ring[i];
            sum = s;
        }
    }
    return *this;
}

float BoxCarFilter::value() const
{
    if (count >= n) return float(sum / n);
    if (count > 0) return float(sum / count);
    std::fputs("BoxCarFilter:: cant get value till you've added some data\n", stderr);
    return 0.0f;
}
