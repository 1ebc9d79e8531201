// Mask_test.cc -- MaskArray: region codes (discs, rings, rectangles, ring segments),
// conversions into codes, masked zeroing, sums, areas, extraction, accumulation by code,
// neighbour-average filling and the mask data file.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cmath>
#include <csignal>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "methods/Mask.h"
#include "support/array_support.h"
#include "support/element_support.h"
#include "support/tmpdir_support.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

using Codes = std::vector<std::vector<short>>;
using Rows = std::vector<std::vector<float>>;

namespace {

// The coded positions as "r,c" strings in row-major order.
std::vector<std::string> coded(const MaskArray& m, short v)
{
    std::vector<std::string> out;
    for (int r = m.rowLow(); r <= m.rowHigh(); ++r)
        for (int c = m.colLow(); c <= m.colHigh(); ++c)
            if (m.get(r, c) == v) out.push_back(std::to_string(r) + "," + std::to_string(c));
    return out;
}

}   // namespace

TEST(MaskRegions, DiscIncludesTheInnerRadiusAndExcludesTheOuter)
{
    MaskArray m(-3, 3, -3, 3);
    EXPECT_EQ(m.area(0), 49);
    m.set_circular(0, 0, 0, 2, 5);
    EXPECT_EQ(coded(m, 5), (std::vector<std::string>{"-1,-1", "-1,0", "-1,1", "0,-1", "0,0", "0,1", "1,-1", "1,0",
                                                     "1,1"}));
    MaskArray ring(-3, 3, -3, 3);
    ring = short(9);
    ring.set_circular(0, 0, 1, 2, 2);   // distance 1 is coded, distance 2 is not
    EXPECT_EQ(ring.get(0, 0), 9);
    EXPECT_EQ(ring.get(1, 0), 2);
    EXPECT_EQ(ring.get(1, 1), 2);
    EXPECT_EQ(ring.get(2, 0), 9);
    EXPECT_EQ(ring.area(2), 8);
    ring.set_circular(0.5f, -0.5f, 0, 1, 4);   // fractional centre
    EXPECT_EQ(coded(ring, 4), (std::vector<std::string>{"0,-1", "0,0", "1,-1", "1,0"}));
}

TEST(MaskRegions, OblongCoversBothEnds)
{
    MaskArray m(0, 5, 0, 5);
    m.set_oblong(2, 3, 1, 1, 7);
    EXPECT_EQ(coded(m, 7), (std::vector<std::string>{"2,3", "2,4", "3,3", "3,4"}));
    MaskArray n(1, 4, 1, 4);
    n.set_oblong(-5.5f, 3.7f, 6.8f, 10, 1);   // starts below rowLo, runs past colHi
    EXPECT_EQ(coded(n, 1), (std::vector<std::string>{"1,3", "1,4"}));
    n.set_oblong(3.5f, 1, 3, 0, 2);
    EXPECT_EQ(coded(n, 2), (std::vector<std::string>{"3,1", "4,1"}));
    n.set_oblong(4, 4, 0, 0, 3);
    n.set_oblong(5, 1, 3, 3, 3);             // x beyond rowHi: nothing
    n.set_oblong(1, 4.1f, 3, 3, 3);          // y beyond colHi: nothing
    EXPECT_EQ(coded(n, 3), (std::vector<std::string>{"4,4"}));
    n.set_oblong(NAN, 1, 3, 3, 6);           // not a number: never leaves the mask
    n.set_oblong(-1e30f, -1e30f, 1e30f, 1e30f, 6);
    EXPECT_EQ(n.area(1) + n.area(2) + n.area(3) + n.area(0) + n.area(6), 16);
}

TEST(MaskRegions, AnnularSegments)
{
    const double pi = M_PI;
    // theta = atan2(c - xc, r - xr) + pi: 0 (or 2 pi) along the negative row axis, pi/2 along the
    // negative column axis, pi along the positive row axis.  The centre sits off the grid lines so
    // that no element lies exactly on an edge of the segment.
    MaskArray m(-3, 3, -3, 3);
    m.set_annular_segment(0.1f, 0, 1, 2.5f, float(3 * pi / 2), float(5 * pi / 2), 1);
    EXPECT_EQ(m.get(-1, 0), 1);   // theta 2 pi
    EXPECT_EQ(m.get(-2, -1), 1);  // just above 0: the part past 2 pi
    EXPECT_EQ(m.get(0, -1), 1);   // just below pi / 2
    EXPECT_EQ(m.get(0, 1), 1);    // just above 3 pi / 2
    EXPECT_EQ(m.get(-1, 1), 1);
    EXPECT_EQ(m.get(1, -2), 0);   // above pi / 2
    EXPECT_EQ(m.get(2, 0), 0);    // pi
    EXPECT_EQ(m.get(1, 1), 0);
    EXPECT_EQ(m.get(1, -1), 0);
    EXPECT_EQ(m.get(0, 0), 0);    // inside rIn

    MaskArray same(-3, 3, -3, 3);   // the same range given one turn lower
    same.set_annular_segment(0.1f, 0, 1, 2.5f, float(-pi / 2), float(pi / 2), 1);
    EXPECT_EQ(coded(same, 1), coded(m, 1));
    MaskArray high(-3, 3, -3, 3);   // and one turn higher
    high.set_annular_segment(0.1f, 0, 1, 2.5f, float(7 * pi / 2), float(9 * pi / 2), 1);
    EXPECT_EQ(coded(high, 1), coded(m, 1));

    MaskArray half(-2, 2, -2, 2);
    half.set_annular_segment(0, 0, 0, 1.5f, 0, float(pi), 3);
    EXPECT_EQ(half.get(0, 0), 3);   // the centre has theta 0
    EXPECT_EQ(half.get(-1, -1), 3); // pi / 4
    EXPECT_EQ(half.get(0, -1), 3);  // pi / 2
    EXPECT_EQ(half.get(1, -1), 3);  // 3 pi / 4
    EXPECT_EQ(half.get(1, 1), 0);   // 5 pi / 4
    EXPECT_EQ(half.get(0, 1), 0);   // 3 pi / 2
    EXPECT_EQ(half.get(-1, 0), 0);  // 2 pi
}

TEST(MaskConvert, ValuesBecomeCodes)
{
    MaskArray m(0, 0, 0, 4);
    Array<float> f(0, 0, 0, 4);
    fill(f, {{-1.0f, 0.7f, 254.9f, 300.0f, NAN}});
    m = f;
    EXPECT_EQ(contents(m), (Codes{{0, 0, 254, 255, 0}}));
    Array<int> in(0, 0, 0, 4);
    fill(in, {{-5, 0, 17, 255, 100000}});
    m = in;
    EXPECT_EQ(contents(m), (Codes{{0, 0, 17, 255, 255}}));
    Array<short> sh(0, 0, 0, 4);
    fill(sh, {{-5, 1, 2, 256, 3}});
    m = sh;
    EXPECT_EQ(contents(m), (Codes{{0, 1, 2, 255, 3}}));
    Array<char> ch(0, 0, 0, 4);
    fill(ch, {{-1, 1, 127, -128, 0}});
    m = ch;
    EXPECT_EQ(contents(m), (Codes{{0, 1, 127, 0, 0}}));
    Array<unsigned char> uc(0, 0, 0, 4);
    fill(uc, {{255, 1, 2, 3, 4}});
    m = uc;
    EXPECT_EQ(contents(m), (Codes{{255, 1, 2, 3, 4}}));

    Array<float> other(0, 0, 1, 5);   // other bounds: nothing, silently
    other = 9.0f;
    m = other;
    EXPECT_EQ(contents(m), (Codes{{255, 1, 2, 3, 4}}));
    MaskArray n(0, 0, 0, 4), o(0, 0, 0, 3);
    n = m;
    EXPECT_EQ(contents(n), contents(m));
    o = short(6);
    n = o;
    EXPECT_EQ(contents(n), contents(m));
    n = short(2);
    EXPECT_EQ(n.area(2), 5);
}

TEST(MaskApply, ZeroesOtherCodes)
{
    MaskArray m(1, 2, 1, 2);
    fill<short>(m, {{1, 0}, {2, 1}});
    Array<float> same(1, 2, 1, 2);
    same = 5.0f;
    m.apply(same, 1);
    EXPECT_EQ(contents(same), (Rows{{5, 0}, {0, 5}}));

    Array<float> larger(0, 3, 0, 3);
    larger = 5.0f;
    m.apply(larger, 0);   // elements outside the mask keep their values
    EXPECT_EQ(contents(larger), (Rows{{5, 5, 5, 5}, {5, 0, 5, 5}, {5, 0, 0, 5}, {5, 5, 5, 5}}));
    larger = 5.0f;
    m.apply(larger, 1);   // everything outside the mask is zeroed too
    EXPECT_EQ(contents(larger), (Rows{{0, 0, 0, 0}, {0, 5, 0, 0}, {0, 0, 5, 0}, {0, 0, 0, 0}}));

    Array<float> sameCount(5, 6, 7, 8);   // congruent blocks pair by storage position
    sameCount = 5.0f;
    m.apply(sameCount, 2);
    EXPECT_EQ(contents(sameCount), (Rows{{0, 0}, {5, 0}}));

    Array<Cmplx<float>> z(1, 2, 1, 2);
    z = cf(1, 2);
    m.apply(z, 1);
    EXPECT_ELEM_EQ(z.get(1, 2), cf(0, 0));
    EXPECT_ELEM_EQ(z.get(2, 2), cf(1, 2));

    MaskArray other(1, 2, 1, 2);
    other = short(9);
    m.apply(other, 2);
    EXPECT_EQ(contents(other), (Codes{{0, 0}, {9, 0}}));
    MaskArray shifted(2, 3, 1, 2);   // masks compare bounds, not blocks
    shifted = short(9);
    m.apply(shifted, 1);
    EXPECT_EQ(contents(shifted), (Codes{{0, 9}, {0, 0}}));
}

// Arrays that overlap the mask in every way (inside, around, beside, across one edge, apart):
// apply gives what the per-element rule gives -- the code at each of a's positions, 0 outside the
// mask, compared with v -- for the code 0 as for others.
TEST(MaskApply, EqualsThePerElementRuleOverAnyOverlap)
{
    MaskArray m(-3, 4, -2, 5);
    fillWith(m, [](int i, int j) { return short((i * 7 + j * 3 + 40) % 4); });
    const int boxes[][4] = {{-3, 4, -2, 5},  {-6, 7, -5, 9}, {-1, 2, 0, 3},   {-3, 4, 6, 9},
                            {-9, -4, -2, 5}, {2, 8, 3, 8},   {-5, 0, -7, -1}, {10, 12, 10, 12}};
    for (const auto& b : boxes)
        for (short v : {0, 1, 3}) {
            Array<float> a(b[0], b[1], b[2], b[3]);
            fillWith(a, [](int i, int j) { return float(i * 100 + j) + 0.5f; });
            Array<float> want(a);
            for (int i = b[0]; i <= b[1]; ++i)
                for (int j = b[2]; j <= b[3]; ++j)
                    if (m.get(i, j) != v) want.set(i, j, 0.0f);
            m.apply(a, v);
            EXPECT_EQ(contents(a), contents(want)) << "box " << b[0] << ".." << b[1] << " x " << b[2] << ".."
                                                   << b[3] << ", code " << v;
        }
}

TEST(MaskSums, AreaSumsExtractionAndAccumulation)
{
    MaskArray m(0, 1, 0, 2);
    fill<short>(m, {{1, 2, 1}, {0, 1, 5}});
    Array<float> a(0, 1, 0, 2);
    fill(a, {{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(m.area(1), 3);
    EXPECT_EQ(m.area(7), 0);
    EXPECT_EQ(m.sum(a, 1), 9.0f);
    EXPECT_EQ(m.sumsq(a, 1), 35.0f);
    EXPECT_EQ(m.sum(a, 3), 0.0f);

    std::unique_ptr<Vector<float>> v(m.extract_to_vector(a, 1));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->lbound(), 1);
    EXPECT_EQ(v->ubound(), 3);
    EXPECT_EQ((*v)[1], 1.0f);
    EXPECT_EQ((*v)[2], 3.0f);
    EXPECT_EQ((*v)[3], 5.0f);
    EXPECT_EQ(m.extract_to_vector(a, 4), nullptr);
    Array<float> small(0, 0, 0, 0);
    small = 8.0f;
    std::unique_ptr<Vector<float>> w(m.extract_to_vector(small, 1));
    ASSERT_TRUE(w);
    EXPECT_EQ((*w)[1], 8.0f);   // positions a lacks give 0
    EXPECT_EQ((*w)[2], 0.0f);

    Vector<float> out(0, 2);
    out = 100.0f;
    m.sum_to_vector(out, a);
    m.sum_to_vector(out, a);    // accumulates; code 5 lies outside out
    EXPECT_EQ(out[0], 108.0f);
    EXPECT_EQ(out[1], 118.0f);
    EXPECT_EQ(out[2], 104.0f);
}

TEST(MaskInterpolate, NeighbourAveragesInPlace)
{
    MaskArray m(0, 3, 0, 3);
    m.set(1, 1, 1);
    m.set(1, 2, 1);
    Array<float> a(0, 3, 0, 3);
    fillWith(a, [](int i, int j) { return float(4 * i + j); });
    Array<float> before(a);
    a = before;
    m.interpolate(a, -1);
    EXPECT_TRUE(sameContents(a, before));
    m.interpolate(a, 0);   // one pass: (1, 2) already sees the new (1, 1)
    const float v11 = float(0.25 * double(1.0f + 9.0f + 4.0f + 6.0f));
    EXPECT_EQ(a.get(1, 1), v11);
    EXPECT_EQ(a.get(1, 2), float(0.25 * double(2.0f + 10.0f + v11 + 7.0f)));
    EXPECT_EQ(a.get(2, 2), 10.0f);

    MaskArray edges(0, 2, 0, 2);
    edges = short(1);
    Array<float> b(0, 2, 0, 2);
    fill(b, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    edges.interpolate(b, 0);
    const float c11 = float(0.25 * double(2.0f + 8.0f + 4.0f + 6.0f));
    EXPECT_EQ(b.get(1, 1), c11);
    const float c10 = float(double(1.0f + 7.0f + c11) * 0.3333333333333333);
    EXPECT_EQ(b.get(1, 0), c10);
    const float c12 = float(double(3.0f + 9.0f + c11) * 0.3333333333333333);
    EXPECT_EQ(b.get(1, 2), c12);
    const float c01 = float(double(1.0f + 3.0f + c11) * 0.3333333333333333);
    EXPECT_EQ(b.get(0, 1), c01);
    const float c21 = float(double(7.0f + 9.0f + c11) * 0.3333333333333333);
    EXPECT_EQ(b.get(2, 1), c21);
    EXPECT_EQ(b.get(0, 0), float(double(c10 + c01) * 0.5));
    EXPECT_EQ(b.get(2, 0), float(double(c10 + c21) * 0.5));
    EXPECT_EQ(b.get(0, 2), float(double(c12 + c01) * 0.5));
    EXPECT_EQ(b.get(2, 2), float(double(c12 + c21) * 0.5));

    MaskArray row(0, 0, 0, 2);   // one row: neighbours outside the mask are read from a
    row = short(1);
    Array<float> c(-1, 1, 0, 2);
    fill(c, {{10, 10, 10}, {1, 2, 3}, {30, 30, 30}});
    row.interpolate(c, 0);
    // The first-row step reads row 1 below, then the last-row step (the same row) rewrites the
    // element from row -1 above.
    EXPECT_EQ(c.get(0, 1), float(double(1.0f + 3.0f + 10.0f) * 0.3333333333333333));
    EXPECT_EQ(c.get(-1, 1), 10.0f);
    Array<float> tiny(0, 0, 1, 1);   // a smaller than the mask: read as 0 outside, never written
    tiny = 6.0f;
    row.interpolate(tiny, 0);
    EXPECT_EQ(tiny.get(0, 1), float(double(0.0f + 0.0f + 0.0f) * 0.3333333333333333));
}

TEST(MaskFile, WriteAndMapBack)
{
    TempDir dir;
    MaskArray m(-2, 1, 0, 2);
    m.set_circular(0, 1, 0, 1.5f, 3);
    ASSERT_EQ(m.write(dir.file("pupil").c_str()), 0);
    const std::string name = dir.file("pupil_m_4_3.d");
    EXPECT_EQ(fileSize(name), 24);
    MaskArray back(name.c_str(), 0, -2, 1, 0, 2);
    ASSERT_EQ(back.get_err(), 0);
    EXPECT_EQ(contents(back), contents(m));
    EXPECT_EQ(m.write(std::string(1100, 'm').c_str()), 1);
    const ArrayGeneric& g = m;   // the mask's own name also through the untyped interface
    ASSERT_EQ(g.write(dir.file("g").c_str()), 0);
    EXPECT_EQ(fileSize(dir.file("g_m_4_3.d")), 24);
    std::ostringstream os;
    MaskArray one(0, 0, 0, 1);
    one.set(0, 1, 12);
    os << one;
    EXPECT_EQ(os.str(), "{{0,12}}");
}

TEST(MaskDeathTest, SizeMismatchesExit)
{
    // Static: exit() runs their destructors, so a leak checker sees no lost blocks.
    static MaskArray m(0, 1, 0, 1);
    static Array<float> a(0, 1, 0, 2);
    EXPECT_EXIT(m.sum(a, 1), testing::ExitedWithCode(255), "^MaskArray::sum arrays must have smae size\n$");
    EXPECT_EXIT(m.sumsq(a, 1), testing::ExitedWithCode(255), "^MaskArray::sum arrays must have smae size\n$");
    static Vector<float> out(0, 3);
    EXPECT_EXIT(m.sum_to_vector(out, a), testing::ExitedWithCode(255),
                "^MaskArray::sum_to_vec arrays must have smae size\n$");
    static ArrayProbe<float> bad(1, 2, 1, 2);
    bad.setErr(1);
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);   // state() prints its line on stdout first
            m.interpolate(bad, 0);
        },
        testing::ExitedWithCode(255), "MaskArray::apply arrays must have smae size\n");
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            m.interpolate(bad, 0);
        },
        testing::ExitedWithCode(255), "VecBase:: from 0 to 3 size 4 err 1\n");
}
