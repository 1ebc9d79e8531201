// naive_dft.h -- the discrete Fourier transform by its definition, in double precision, as the
// reference for the FFT tests: X(k) = sum_j x(j) exp(sign * 2 pi i jk / n), unscaled.
#pragma once
#include <cmath>
#include <complex>
#include <vector>

inline std::vector<std::complex<double>> naiveDft(const std::vector<std::complex<double>>& x, int sign)
{
    const size_t n = x.size();
    const double w = sign * 2.0 * std::acos(-1.0) / double(n);
    std::vector<std::complex<double>> X(n);
    for (size_t k = 0; k < n; ++k) {
        std::complex<double> s = 0.0;
        for (size_t j = 0; j < n; ++j)
            s += x[j] * std::polar(1.0, w * double((j * k) % n));   // reduced: exact angle
        X[k] = s;
    }
    return X;
}

// Forward (sign -1) transform of real data.
inline std::vector<std::complex<double>> naiveDft(const std::vector<float>& x)
{
    return naiveDft(std::vector<std::complex<double>>(x.begin(), x.end()), -1);
}

// Two-dimensional transform of rows x[a][b] (any rectangle): X[u][v] = sum x[a][b]
// exp(sign * 2 pi i (ua / rows + vb / cols)), unscaled, by rows and then columns.
inline std::vector<std::vector<std::complex<double>>> naiveDft2(
    const std::vector<std::vector<std::complex<double>>>& x, int sign)
{
    std::vector<std::vector<std::complex<double>>> X;
    for (const auto& row : x) X.push_back(naiveDft(row, sign));
    const size_t rows = X.size(), cols = rows ? X[0].size() : 0;
    for (size_t v = 0; v < cols; ++v) {
        std::vector<std::complex<double>> col(rows);
        for (size_t u = 0; u < rows; ++u) col[u] = X[u][v];
        col = naiveDft(col, sign);
        for (size_t u = 0; u < rows; ++u) X[u][v] = col[u];
    }
    return X;
}
