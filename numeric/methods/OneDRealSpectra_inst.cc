// OneDRealSpectra_inst.cc -- views of a packed one-dimensional real spectrum (see
// OneDRealSpectra.h).
#include "methods/OneDRealSpectra.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

template <class T>
OneDRealSpectra<T>::OneDRealSpectra(int lo, int hi) : Vector<T>(lo, hi)
{
}

template <class T>
OneDRealSpectra<T>::OneDRealSpectra(const OneDRealSpectra<T>& s) : Vector<T>(s)
{
}

template <class T>
OneDRealSpectra<T>::~OneDRealSpectra()
{
}

template <class T>
int OneDRealSpectra<T>::spectrum_len() const
{
    const int N = this->to - this->from + 1;
    // N 7 and N 8 both give 4: DC plus three pairs, or DC plus three pairs plus the Nyquist term.
    return N % 2 ? (N + 1) / 2 : N / 2;
}

template <class T>
int OneDRealSpectra<T>::intersection_of_psp(const VecBase& out, int* n, int* nyquist) const
{
    const int N = this->to - this->from + 1;
    const int m = out.ubound() - out.lbound() + 1;
    const int h = spectrum_len();
    *n = (m < h ? m : h) - 1;
    *nyquist = (N % 2 == 0 && m >= N / 2 + 1) ? 1 : 0;
    return 0;
}

// op(dc, re, im, kind, &element): kind 0 DC, 1 pair, 2 Nyquist (im is 0 for DC and Nyquist).
template <class T>
template <class Op>
void OneDRealSpectra<T>::view(Vector<T>& out, Op op) const
{
    int n, nyq;
    intersection_of_psp(out, &n, &nyq);
    const T* s = this->typedData;
    const int f = this->from, o = out.lbound();
    // DC always goes to out's first element, which is why out must hold at least one.
    op(s[f], T(0), 0, out[o]);
    // Pair j is read from its packed real and imaginary slots and written one element per pair.
    for (int j = 1; j <= n; ++j) op(s[f + 2 * j - 1], s[f + 2 * j], 1, out[o + j]);
    // The Nyquist value is the last stored element and lands just after the last pair.
    if (nyq) op(s[this->to], T(0), 2, out[o + n + 1]);
}

template <class T>
Vector<T>& OneDRealSpectra<T>::set_vec_to_power(Vector<T>& out) const
{
    view(out, [](T re, T im, int, T& e) { e = re * re + im * im; });
    return out;
}

template <class T>
Vector<T>& OneDRealSpectra<T>::add_power_to_vec(Vector<T>& out) const
{
    view(out, [](T re, T im, int, T& e) { e += re * re + im * im; });
    return out;
}

template <class T>
Vector<T>& OneDRealSpectra<T>::set_vec_to_real(Vector<T>& out) const
{
    view(out, [](T re, T, int, T& e) { e = re; });
    return out;
}

template <class T>
Vector<T>& OneDRealSpectra<T>::set_vec_to_imag(Vector<T>& out) const
{
    // DC and Nyquist are real, so their imaginary view is 0.
    view(out, [](T, T im, int kind, T& e) { e = kind == 1 ? im : T(0); });
    return out;
}

template <class T>
Vector<T>& OneDRealSpectra<T>::set_vec_to_phase(Vector<T>& out) const
{
    // Only pairs carry a phase; DC and Nyquist show 0.
    view(out, [](T re, T im, int kind, T& e) { e = kind == 1 ? T(std::atan2(double(im), double(re))) : T(0); });
    return out;
}

template <class T>
Vector<Cmplx<T>>& OneDRealSpectra<T>::assign_to(Vector<Cmplx<T>>& out) const
{
    int n, nyq;
    intersection_of_psp(out, &n, &nyq);
    const T* s = this->typedData;
    const int f = this->from, o = out.lbound();
    out[o] = Cmplx<T>{s[f], T(0)};
    for (int j = 1; j <= n; ++j) out[o + j] = Cmplx<T>{s[f + 2 * j - 1], s[f + 2 * j]};
    if (nyq) out[o + n + 1] = Cmplx<T>{s[this->to], T(0)};
    return out;
}

template <class T>
T OneDRealSpectra<T>::get(int k, CmplxPart part) const
{
    const int f = this->from, t = this->to;
    if (k < f) return T(0);
    const int j = k - f;
    // The offset is taken in long, so a large k cannot overflow int before the range test.
    const long re = long(f) + 2L * j - 1;   // real part of pair j
    // For from 0 and to 7, k 4 has its real part on 7 and is the Nyquist term, while k 5 points
    // past 7 and reads 0.
    if (j > 0 && re > t) return T(0);
    // The unsigned cast turns a negative part into a large value, so a single test rejects both
    // ends.
    if (unsigned(part) > 4u) {
        std::fprintf(stderr, "OneDRealSpectra::get(int,CmplxPart), invalid CmplxPart, logic error %d\n", int(part));
        std::fflush(stderr);
        std::abort();
    }
    const T* s = this->typedData;
    // DC and Nyquist are real: amplitude |x|, phase 0, imaginary part 0.
    if (j == 0 || re == t) {
        const T x = j == 0 ? s[f] : s[t];
        switch (part) {
        case CmplxAmplitude: return T(std::fabs(x));
        case CmplxReal: return x;
        case CmplxPower: return x * x;
        // Phase and imaginary part are 0 for a real term.
        default: return T(0);
        }
    }
    const T r = s[re], i = s[re + 1];
    switch (part) {
    case CmplxAmplitude: return T(std::sqrt(double(r * r + i * i)));
    case CmplxPhase: return T(std::atan2(double(i), double(r)));
    case CmplxReal: return r;
    case CmplxImag: return i;
    // Power, and any part not named above, gives re^2 + im^2.
    default: return r * r + i * i;
    }
}

template <class T>
Vector<T>& OneDRealSpectra<T>::logResample(Vector<T>& out, float factor, CmplxPart part) const
{
    // A factor of 1 or less never moves the bin edge past 1, so no frequency beyond it would
    // ever be consumed.
    if (!(factor > 1.0f)) {
        std::fprintf(stderr, "OneDRealSpectra::logResample, factor must be greater than 1, got %g\n", double(factor));
        std::fflush(stderr);
        return out;
    }
    // K = N/2 frequencies are averaged, with k counted from 0 whatever from is.
    const int K = (this->to - this->from + 1) / 2;
    int k = 0, i = out.lbound();
    double edge = 1.0;
    T v = T(0);
    while (k < K) {
        const double e = std::trunc(edge);   // edge stays finite: it passes K first
        T sum = T(0);
        int count = 0;
        // With factor 2, edges 1, 2, 4 and 8 gather k {0, 1}, {2}, {3, 4} and {5..8}.
        while (k <= e && k < K) {
            sum += get(k, part);
            count++;
            k++;
        }
        // An empty bin keeps the previous mean. With factor 1.5, edge 1.5 truncates to 1, gathers
        // nothing and repeats the first bin's value.
        if (count > 0) v = sum / T(count);
        // Bins beyond out's end are computed but not written, and the loop continues until every k
        // is consumed.
        if (out.bounds_check(i)) out[i] = v;
        edge = edge * factor;
        i++;
    }
    return out;
}

// Only the float instantiation is generated here.
template class OneDRealSpectra<float>;
