// TwoDRealSpectra_inst.cc -- Gaussian low-pass filtering through the packed two-dimensional
// spectrum (see TwoDRealSpectra.h).
#include "methods/TwoDRealSpectra.h"

#include <cmath>

template <class T>
TwoDRealSpectra<T>::TwoDRealSpectra(const Array<T>& a) : Array<T>(a)
{
}

template <class T>
TwoDRealSpectra<T>::TwoDRealSpectra(int lo, int hi) : Array<T>(lo, hi, 0, 0)
{
}

template <class T>
TwoDRealSpectra<T>::TwoDRealSpectra(const TwoDRealSpectra<T>& s) : Array<T>(s)
{
}

template <class T>
TwoDRealSpectra<T>::~TwoDRealSpectra()
{
}

template <class T>
void TwoDRealSpectra<T>::gaussFilter(float sigma)
{
    this->fft_forward();
    this->write("td.before");
    T** a = this->rows;
    if (a) {
        const int rLo = this->rowLo, rHi = this->rowHi, cLo = this->colLo, cHi = this->colHi;
        const int R = rHi - rLo + 1, C = cHi - cLo + 1;
        const double s2 = double(sigma * sigma);
        auto w = [](double x) { return T(std::exp(x)); };
        // Column 0 holds the real transform of the rows' DC terms along the rows: pair i there
        // is row frequency i.  The last column of an even side is the column Nyquist term, done
        // the same way.
        for (int i = 1; i <= (R + 1) / 2 - 1; ++i) {
            const T wi = w(-double(i * i) / s2);
            a[rLo + 2 * i - 1][cLo] *= wi;
            a[rLo + 2 * i][cLo] *= wi;
        }
        if (R % 2 == 0) a[rHi][cLo] *= w(-double(R * R) / (s2 * 4.0));
        if (C % 2 == 0) {
            for (int i = 1; i <= (R + 1) / 2 - 1; ++i) {
                const T wi = w(-(double(i * i) + double(C * C) * 0.25) / s2);
                a[rLo + 2 * i - 1][cHi] *= wi;
                a[rLo + 2 * i][cHi] *= wi;
            }
            if (R % 2 == 0) a[rHi][cHi] *= w(-double(R * R + C * C) / (s2 * 4.0));
        }
        // The pair columns hold complex columns with centred row frequencies: the row index is
        // the row frequency on rows from -N/2.  One weight per complex value.
        const int K = (C + 1) / 2 - 1;
        for (int r = rLo; r <= rHi; ++r) {
            T* row = a[r];
            for (int k = 1; k <= K; ++k) {
                const T wk = w(-double(float(r * r) + float(k * k)) / s2);
                row[cLo + 2 * k - 1] *= wk;
                row[cLo + 2 * k] *= wk;
            }
        }
    }
    this->write("td.after");
    this->fft_inverse();
}

template class TwoDRealSpectra<float>;
