// OneDRealSpectra_test.cc -- the packed one-dimensional spectrum: lengths and views for even and
// odd counts, get() per part and frequency, the invalid-part abort, and logResample's bins.
#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <vector>

#include "methods/OneDRealSpectra.h"

namespace {

// A spectrum over from..from+N-1 holding 1, 2, 3, ... but a negative DC term (-3).
OneDRealSpectra<float> spectrum(int from, int N)
{
    OneDRealSpectra<float> s(from, from + N - 1);
    for (int i = from; i < from + N; ++i) s[i] = float(i - from + 1);
    s[from] = -3.0f;
    return s;
}

std::vector<float> values(const Vector<float>& v)
{
    std::vector<float> out;
    for (int i = v.lbound(); i <= v.ubound(); ++i) out.push_back(v[i]);
    return out;
}

// Elements: DC -3, pairs (2, 3), (4, 5), (6, 7) and, for N = 8, the Nyquist term 8.
TEST(OneDRealSpectra, ViewsForEvenAndOddCounts)
{
    struct Case {
        const char* what;
        int N, outLen, pairs, nyquist;
        std::vector<float> power;   // out after set_vec_to_power over -1s
    } cases[] = {
        {"even, room for Nyquist", 8, 5, 3, 1, {9, 13, 41, 85, 64}},
        {"even, no room for Nyquist", 8, 4, 3, 0, {9, 13, 41, 85}},
        {"even, output longer", 8, 7, 3, 1, {9, 13, 41, 85, 64, -1, -1}},
        {"odd", 7, 5, 3, 0, {9, 13, 41, 85, -1}},
        {"output shorter", 7, 2, 1, 0, {9, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OneDRealSpectra<float> s = spectrum(0, c.N);
        EXPECT_EQ(s.spectrum_len(), 4);
        Vector<float> out(10, 10 + c.outLen - 1);
        out = -1.0f;
        int n = -9, nyq = -9;
        EXPECT_EQ(s.intersection_of_psp(out, &n, &nyq), 0);
        EXPECT_EQ(n, c.pairs);
        EXPECT_EQ(nyq, c.nyquist);
        EXPECT_EQ(values(s.set_vec_to_power(out)), c.power);
        s.add_power_to_vec(out);   // doubles every written element
        for (size_t i = 0; i < c.power.size(); ++i)
            EXPECT_EQ(out[10 + int(i)], c.power[i] < 0 ? -1.0f : 2 * c.power[i]) << i;
    }
}

TEST(OneDRealSpectra, PartViews)
{
    OneDRealSpectra<float> s = spectrum(3, 8);   // a spectrum need not start at 0
    Vector<float> out(1, 5);
    EXPECT_EQ(values(s.set_vec_to_real(out)), (std::vector<float>{-3, 2, 4, 6, 8}));
    EXPECT_EQ(values(s.set_vec_to_imag(out)), (std::vector<float>{0, 3, 5, 7, 0}));
    EXPECT_EQ(values(s.set_vec_to_phase(out)),
              (std::vector<float>{0, float(std::atan2(3.0, 2.0)), float(std::atan2(5.0, 4.0)),
                                  float(std::atan2(7.0, 6.0)), 0}));
    Vector<Cmplx<float>> z(0, 4);
    s.assign_to(z);
    const float want[5][2] = {{-3, 0}, {2, 3}, {4, 5}, {6, 7}, {8, 0}};
    for (int i = 0; i <= 4; ++i) {
        EXPECT_EQ(z[i].re, want[i][0]) << i;
        EXPECT_EQ(z[i].im, want[i][1]) << i;
    }
}

TEST(OneDRealSpectra, GetPerPartAndFrequency)
{
    struct Case {
        const char* what;
        int N, k;
        float amp, phase, re, im, power;
    } cases[] = {
        {"negative DC", 8, 0, 3, 0, -3, 0, 9},
        {"pair 1", 8, 1, float(std::sqrt(13.0)), float(std::atan2(3.0, 2.0)), 2, 3, 13},
        {"even: Nyquist", 8, 4, 8, 0, 8, 0, 64},
        {"even: beyond Nyquist", 8, 5, 0, 0, 0, 0, 0},
        {"below from", 8, -1, 0, 0, 0, 0, 0},
        {"odd: last pair", 7, 3, float(std::sqrt(85.0)), float(std::atan2(7.0, 6.0)), 6, 7, 85},
        {"odd: beyond", 7, 4, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OneDRealSpectra<float> s = spectrum(0, c.N);
        EXPECT_EQ(s.get(c.k, CmplxAmplitude), c.amp);
        EXPECT_EQ(s.get(c.k, CmplxPhase), c.phase);
        EXPECT_EQ(s.get(c.k, CmplxReal), c.re);
        EXPECT_EQ(s.get(c.k, CmplxImag), c.im);
        EXPECT_EQ(s.get(c.k, CmplxPower), c.power);
    }
    // Frequencies are indices of the vector's own space.
    OneDRealSpectra<float> t = spectrum(5, 8);
    EXPECT_EQ(t.get(5, CmplxReal), -3.0f);
    EXPECT_EQ(t.get(6, CmplxImag), 3.0f);
    EXPECT_EQ(t.get(0, CmplxReal), 0.0f);
    // An invalid part on an out-of-range frequency is not looked at.
    EXPECT_EQ(t.get(20, CmplxPart(7)), 0.0f);
}

TEST(OneDRealSpectraDeathTest, InvalidPartAborts)
{
    OneDRealSpectra<float> s = spectrum(0, 8);
    EXPECT_EXIT(s.get(1, CmplxPart(7)), testing::KilledBySignal(SIGABRT),
                "^OneDRealSpectra::get\\(int,CmplxPart\\), invalid CmplxPart, logic error 7\n$");
    EXPECT_EXIT(s.get(0, CmplxPart(-1)), testing::KilledBySignal(SIGABRT), "invalid CmplxPart, logic error -1\n");
}

TEST(OneDRealSpectra, LogResampleBins)
{
    // Real parts of frequency k (from 0, N = 32): DC 0, pair k re = 10 k, so the mean of a bin
    // over k0..k1 is 5 (k0 + k1).
    OneDRealSpectra<float> s(0, 31);
    for (int k = 1; k <= 15; ++k) s[2 * k - 1] = 10.0f * k;
    s[31] = 1000.0f;   // Nyquist: never included
    struct Case {
        float factor;
        std::vector<float> want;   // out over 0..7, -1 where nothing is written
    } cases[] = {
        {2.0f, {5, 20, 35, 65, 120, -1, -1, -1}},            // k 0..1, 2, 3..4, 5..8, 9..15
        {1.5f, {5, 5, 20, 30, 45, 65, 95, 135}},             // edges 1, 1.5, 2.25, 3.4, 5.1, 7.6, 11.4, 17.1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        Vector<float> out(0, 7);
        out = -1.0f;
        EXPECT_EQ(&s.logResample(out, c.factor, CmplxReal), &out);
        EXPECT_EQ(values(out), c.want);
    }
    // A shorter output drops the later bins.
    Vector<float> two(4, 5);
    s.logResample(two, 2.0f, CmplxReal);
    EXPECT_EQ(values(two), (std::vector<float>{5, 20}));
}

TEST(OneDRealSpectra, LogResampleRefusesFactorsNotAboveOne)
{
    OneDRealSpectra<float> s = spectrum(0, 16);
    for (float f : {1.0f, 0.5f, -2.0f, NAN}) {
        SCOPED_TRACE(f);
        Vector<float> out(0, 3);
        out = -1.0f;
        testing::internal::CaptureStderr();
        s.logResample(out, f, CmplxPower);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("OneDRealSpectra::logResample, factor must be greater than 1, got ", 0), 0u) << err;
        EXPECT_EQ(values(out), (std::vector<float>{-1, -1, -1, -1}));
    }
}

}  // namespace
