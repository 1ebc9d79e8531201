// Histogram.cc -- fixed-step histogram (see Histogram.h).
#include "methods/Histogram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Index of the last bin, or -1 when step and interval give no finite bin range.
int lastBin(float lo, float hi, float step)
{
    // The difference is taken in float and the division in double. For example, lo 0, hi 10 and
    // step 0.5 give 20, so last is 20 and there are 21 bins.
    float d = hi - lo;
    double bins = std::fabs(double(d)) / double(step);
    // The negated tests also refuse a NaN step and a NaN or infinite number of bins.
    if (!(step > 0.0f) || !(bins < 2147483647.0)) return -1;
    return int(bins);
}

}  // namespace

// lastBin runs twice, once for the vector's upper bound and once for last. The bound is clamped to
// 0, so a refused histogram still has bounds 0..0.
Histogram::Histogram(float lo_, float hi_, float step_)
    : Vector<int>(0, std::max(lastBin(lo_, hi_, step_), 0)),
      lo(lo_), hi(hi_), step(step_), last(lastBin(lo_, hi_, step_)), dir(hi_ - lo_ >= 0.0f ? 1 : -1),
      total(0), range_errors(0), inv_step(0.0f)
{
    if (last < 0) {
        std::fputs("Histogram: step must be positive and give a finite number of bins\n", stderr);
        // err belongs to the vector, and 3 is set only when the vector has not reported an error
        // of its own.
        if (err == 0) err = 3;
        return;
    }
    if (err) {   // no storage for the bins (reported by the vector)
        last = -1;
        return;
    }
    // inv_step stays 0 in both refused cases, so every sample maps to bin 0, which lies above last
    // = -1 and counts as a range error.
    inv_step = float(1.0 / double(step));
}

Histogram::~Histogram()
{
    // A refused histogram still owns its one-element block: let the vector release it.
    if (last < 0 && err == 3) err = 0;
}

Histogram& Histogram::add_to(float x)
{
    total++;
    // With lo 10, hi 0 and step 1 (dir -1), x = 7.5 gives p = -2.5, which truncates to -2 and
    // becomes bin 2.
    float p = (x - lo) * inv_step;
    // Beyond the int range (or NaN) there is no bin; test before converting.
    if (p > -2147483648.0f && p < 2147483648.0f) {
        int bin = dir * int(p);
        if (bin >= 0 && bin <= last) {
            typedData[bin]++;
            return *this;
        }
    }
    range_errors++;
    return *this;
}

Histogram& Histogram::add_to(Vector<float>& v)
{
    const float* p = v.vectorData();
    for (int i = v.lbound(), e = v.ubound(); i <= e; i++) add_to(p[i]);
    return *this;
}

float Histogram::get(int i) const
{
    if (i < 0 || i > last) return 0.0f;
    return float(typedData[i]) / float(total);
}

Vector<float>& Histogram::get(Vector<float>& out) const
{
    int base = out.lbound();
    float* o = out.vectorData();
    // Copies as many bins as fit from out.lbound() upward and stops at out.ubound().
    for (int i = 0; i <= last && base + i <= out.ubound(); i++) o[base + i] = get(i);
    return out;
}

char* Histogram::get() const
{
    // The buffer allows 32 characters per bin plus the NUL. If snprintf reports more than what is
    // left, used passes room and the loop stops with the text truncated.
    size_t room = 32 * size_t(last + 1) + 1;
    char* text = new (std::nothrow) char[room];
    if (!text) return nullptr;
    text[0] = '\0';
    size_t used = 0;
    for (int i = 0; i <= last && used < room; i++) {
        int n = std::snprintf(text + used, room - used, "%g %g ", double(lo + float(i) * step),
                              double(typedData[i]) / double(total));
        if (n < 0) break;
        used += size_t(n);
    }
    return text;
}

void Histogram::write(const char* file) const
{
    // The file is opened before total is checked, so with no sample it is left truncated to empty.
    int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC, 0664);
    if (fd < 0) return;
    std::ostringstream s;
    if (total > 0) {
        s << "range_errors " << double(range_errors) / double(total);
        for (int i = 0; i <= last; i++)
            s << double(i) * double(step) + double(lo) << " " << double(typedData[i]) / double(total) << "\n";
    }
    std::string text = s.str();
    const char* p = text.data();
    size_t left = text.size();
    // Loops over partial writes; an error or a zero-byte write stops it and leaves the file short.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n <= 0) break;
        p += n;
        left -= size_t(n);
    }
    ::close(fd);
}

int Histogram::binContainingElementFromStart(int n) const
{
    // Example: counts 2, 3, 1 (total 6) and n = 4. Bin 0 reaches 2 and bin 1 reaches 5 >= 4, so
    // the result is bin 1. With total 0, want ends at 0 and bin 0 is returned when it exists.
    long long want = n;
    if (want < 1) want = 1;
    if (want > total) want = total;
    long long cum = 0;
    for (int i = 0; i <= last; i++) {
        if (cum + typedData[i] >= want) return i;
        cum += typedData[i];
    }
    return last + 1;
}

int Histogram::binContainingElementFromEnd(int n) const
{
    // total - n with the low 32 bits of total, wrapping like int arithmetic would.
    return binContainingElementFromStart(int(uint32_t(total) - uint32_t(n)));
}

int Histogram::rangeOfStep(float* from, float* to, int i) const
{
    if (i < 0 || i > last) {
        *from = *to = 0.0f;
        return 1;
    }
    *from = lo + float(i) * step;
    *to = *from + step;
    return 0;
}

float Histogram::midValueOfStep(int i) const
{
    if (i < 0 || i > last) return 0.0f;
    return float(double(lo) + (i + 0.5) * double(step));
}

Vector<float>& assign(Vector<float>& dst, const Histogram& src)
{
    // A refused histogram (last -1) gives hi below lo, so nothing is written.
    int lo = std::max(dst.lbound(), 0), hi = std::min(dst.ubound(), src.last);
    float* d = dst.vectorData();
    if (!d) return dst;
    for (int i = lo; i <= hi; i++) d[i] = src.get(i);
    return dst;
}

Vector<int>& assign(Vector<int>& dst, const Histogram& src)
{
    int lo = std::max(dst.lbound(), 0), hi = std::min(dst.ubound(), src.last);
    int* d = dst.vectorData();
    if (!d) return dst;
    for (int i = lo; i <= hi; i++) {
        float f = src.get(i);
        d[i] = f == f ? int(f) : 0;   // NaN (no sample yet) has no integer value: 0
    }
    return dst;
}
