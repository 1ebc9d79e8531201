// matrix_support.h -- helpers for the tests of libmatrix++.
//   Dense                    a double matrix (rows of doubles), the independent reference
//   dense(M) / fill(M, D)    NMat <-> Dense
//   mul(a, b), transpose(a)  reference products in double
//   EXPECT_VEC(v, {...}, tol)   elements 1..N of any NVec against doubles, within tol
//   EXPECT_DENSE_NEAR(a, b, tol)  two Dense element by element
//   captured(f)              runs f and returns what it wrote on stdout and stderr
#pragma once
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

#include "matrix.h"

using Dense = std::vector<std::vector<double>>;

template <class T, int N> Dense dense(const NMat<T, N>& M)
{
    Dense d(N, std::vector<double>(N));
    for (int i = 0; i < N; i++)
        for (int j = 0; j < N; j++) d[i][j] = double(M.get(i + 1, j + 1));
    return d;
}

template <class T, int N> NMat<T, N>& fill(NMat<T, N>& M, const Dense& d)
{
    for (int i = 0; i < N; i++)
        for (int j = 0; j < N; j++) M.set(i + 1, j + 1, T(d[i][j]));
    return M;
}

inline Dense mul(const Dense& a, const Dense& b)
{
    Dense r(a.size(), std::vector<double>(b[0].size(), 0.0));
    for (size_t i = 0; i < a.size(); i++)
        for (size_t j = 0; j < b[0].size(); j++)
            for (size_t k = 0; k < b.size(); k++) r[i][j] += a[i][k] * b[k][j];
    return r;
}

inline Dense transpose(const Dense& a)
{
    Dense r(a[0].size(), std::vector<double>(a.size()));
    for (size_t i = 0; i < a.size(); i++)
        for (size_t j = 0; j < a[0].size(); j++) r[j][i] = a[i][j];
    return r;
}

inline Dense identity(int n)
{
    Dense r(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; i++) r[i][i] = 1.0;
    return r;
}

template <class T, int N>
void expectVec(const NVec<T, N>& v, std::initializer_list<double> want, double tol, const char* where, int line)
{
    SCOPED_TRACE(testing::Message() << where << ":" << line);
    ASSERT_EQ(want.size(), size_t(N));
    int i = 1;
    for (double w : want) {
        if (tol == 0.0)
            EXPECT_EQ(double(v.get(i)), w) << "element " << i;
        else
            EXPECT_NEAR(double(v.get(i)), w, tol) << "element " << i;
        i++;
    }
}
#define EXPECT_VEC(v, tol, ...) expectVec((v), {__VA_ARGS__}, (tol), __FILE__, __LINE__)

inline void expectDenseNear(const Dense& a, const Dense& b, double tol, const char* where, int line)
{
    SCOPED_TRACE(testing::Message() << where << ":" << line);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++)
        for (size_t j = 0; j < a[i].size(); j++)
            EXPECT_NEAR(a[i][j], b[i][j], tol) << "element (" << i + 1 << ", " << j + 1 << ")";
}
#define EXPECT_DENSE_NEAR(a, b, tol) expectDenseNear((a), (b), (tol), __FILE__, __LINE__)

struct Output {
    std::string out, err;
};
template <class F> Output captured(F f)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    Output o;
    o.err = testing::internal::GetCapturedStderr();
    o.out = testing::internal::GetCapturedStdout();
    return o;
}
