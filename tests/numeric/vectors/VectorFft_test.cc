// VectorFft_test.cc -- Vector<T>::fft_forward / fft_inverse: the transform covers from..to and
// starts at element `from`, the packed real and centred complex layouts seen through the
// vector's own indices, round trips, and the refusal of the other element types.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/naive_dft.h"
#include "vectors/VectorT.h"

namespace {

using cd = std::complex<double>;

float sample(int j) { return float(std::sin(1.3 * j) + 0.25 * j); }

// Element `from` is F(0); then Re, Im of F(1), F(2), ...; for an even count F(n/2) last.
TEST(VectorFft, FloatVectorHoldsThePackedSpectrumFromItsFirstElement)
{
    struct Case { int from, to; };
    for (Case c : {Case{5, 12}, Case{-3, 3}}) {
        SCOPED_TRACE(testing::Message() << "bounds " << c.from << ".." << c.to);
        const int n = c.to - c.from + 1;
        Vector<float> v(c.from, c.to);
        std::vector<float> x;
        for (int i = c.from; i <= c.to; ++i) {
            v[i] = sample(i);
            x.push_back(sample(i));
        }
        std::vector<cd> X = naiveDft(x);
        v.fft_forward();
        EXPECT_NEAR(v[c.from], X[0].real(), 1e-4) << "F(0)";
        for (int k = 1; k <= (n - 1) / 2; ++k) {
            EXPECT_NEAR(v[c.from + 2 * k - 1], X[size_t(k)].real(), 1e-4) << "Re F(" << k << ")";
            EXPECT_NEAR(v[c.from + 2 * k], X[size_t(k)].imag(), 1e-4) << "Im F(" << k << ")";
        }
        if (n % 2 == 0) {
            EXPECT_NEAR(v[c.to], X[size_t(n / 2)].real(), 1e-4) << "F(n/2)";
        }
        EXPECT_EQ(v.lbound(), c.from);
        EXPECT_EQ(v.ubound(), c.to);
    }
}

// On a complex vector running from -n/2, element i holds frequency i.
TEST(VectorFft, ComplexVectorFromMinusHalfHoldsFrequencyAtItsIndex)
{
    for (int n : {7, 8}) {
        SCOPED_TRACE(testing::Message() << "n = " << n);
        const int lo = -(n / 2), hi = lo + n - 1;
        Vector<Cmplx<float>> v(lo, hi);
        std::vector<cd> x;
        for (int i = lo; i <= hi; ++i) {
            v[i] = Cmplx<float>{sample(i), sample(2 * i + 1)};
            x.push_back(cd(v[i].re, v[i].im));
        }
        std::vector<cd> X = naiveDft(x, -1);
        v.fft_forward();
        for (int f = lo; f <= hi; ++f) {
            const cd& want = X[size_t((f + n) % n)];
            EXPECT_NEAR(v[f].re, want.real(), 1e-4) << "frequency " << f;
            EXPECT_NEAR(v[f].im, want.imag(), 1e-4) << "frequency " << f;
        }
    }
}

TEST(VectorFft, ForwardThenInverseGivesTheVectorBack)
{
    for (int n : {1, 2, 7, 8, 250}) {
        SCOPED_TRACE(testing::Message() << "n = " << n);
        Vector<float> r(3, 3 + n - 1);
        Vector<Cmplx<float>> c(-1, n - 2);
        for (int j = 0; j < n; ++j) {
            r[3 + j] = sample(j);
            c[j - 1] = Cmplx<float>{sample(j), sample(j + 50)};
        }
        r.fft_forward();
        r.fft_inverse();
        c.fft_forward();
        c.fft_inverse();
        for (int j = 0; j < n; ++j) {
            EXPECT_NEAR(r[3 + j], sample(j), 1e-4) << "float element " << 3 + j;
            EXPECT_NEAR(c[j - 1].re, sample(j), 1e-4) << "complex element " << j - 1;
            EXPECT_NEAR(c[j - 1].im, sample(j + 50), 1e-4) << "complex element " << j - 1;
        }
    }
}

// Its error state does not stop the transform of a vector that has storage.
TEST(VectorFft, ErrorStateIsNotConsulted)
{
    Vector<float> v(0, 3);
    for (int i = 0; i <= 3; ++i) v[i] = 1.0f;
    v.set_err(5);
    v.fft_forward();
    EXPECT_FLOAT_EQ(v[0], 4.0f);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(v[i], 0.0f, 1e-6) << "element " << i;
    v.set_err(0);   // a vector in error keeps its storage at destruction
}

// A vector whose mapping failed has no storage: the transforms leave it alone instead of
// handing libfft a null address.
TEST(VectorFft, VectorWithoutStorageIsLeftAlone)
{
    char dir[] = "/tmp/vectorfftXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string missing = std::string(dir) + "/missing.d";
    testing::internal::CaptureStderr();
    Vector<float> r(missing.c_str(), 0, 1, 8);
    Vector<Cmplx<float>> c(missing.c_str(), 0, 1, 8);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(r.get_err(), 0);
    ASSERT_NE(c.get_err(), 0);
    r.fft_forward();
    r.fft_inverse();
    c.fft_forward();
    c.fft_inverse();
    rmdir(dir);
}

template <class T>
void refuse(int direction)
{
    Vector<T> v(0, 7);
    dup2(STDERR_FILENO, STDOUT_FILENO);   // the message goes to stdout; death tests read stderr
    if (direction == 0) v.fft_forward();
    else v.fft_inverse();
    std::exit(0);   // not reached when the type is refused
}

TEST(VectorFftDeathTest, OtherElementTypesExitWithTheirMessage)
{
    struct Case { const char* type; void (*run)(int); };
    const Case cases[] = {{"int", refuse<int>},       {"short", refuse<short>},
                          {"char", refuse<char>},     {"unsigned char", refuse<unsigned char>},
                          {"double", refuse<double>}, {"RGB", refuse<RGB>}};
    for (const Case& c : cases)
        for (int direction : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.type << (direction ? " inverse" : " forward"));
            const std::string want = std::string("^fft not implemented for ") + c.type + " vector type\n$";
            EXPECT_EXIT(c.run(direction), testing::ExitedWithCode(255), want);
        }
}

}  // namespace
