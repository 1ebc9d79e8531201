// ArrayT_test.cc -- Array<T> storage and access: layout of the block and the row table,
// construction, mapping and writing data files, copies, re-dimensioning, element access,
// extremes, transposition, the identity fill, copy_sub_array, the untyped interface and arrays
// in error.
#include <gtest/gtest.h>
#include <unistd.h>
#include <csignal>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>
#include "arrays/ArrayT.h"
#include "support/array_support.h"
#include "support/element_support.h"
#include "support/tmpdir_support.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// An array in error: the mapping of a file that does not exist (bounds 0, no row table).
template <class T>
Array<T>* broken(const TempDir& dir)
{
    // Any message the failed mapping prints to stderr is captured and dropped, so the test log
    // stays quiet; the object is still built with its error set and handed to the caller, who owns
    // it.
    CaptureStderr();
    // The arguments are the file name, a header offset of 0 bytes, rows 1..3 and columns 1..3;
    // "missing" is never created in dir, so the mapping fails and the array ends in error.
    Array<T>* a = new Array<T>(dir.file("missing").c_str(), 0, 1, 3, 1, 3);
    GetCapturedStderr();
    return a;
}

}   // namespace

template <class T>
class ArrayTyped : public testing::Test {};
// Every typed test below runs once for each type in KelElementTypes, named by KelElementTypeNames.
TYPED_TEST_SUITE(ArrayTyped, KelElementTypes, KelElementTypeNames);

// Bounds 1..3 by 0..4 give 15 elements in one block with linear indices 0..14; element (i, j) sits
// at (i - 1) * 5 + j, so (2, 0) is block 5 and (3, 4) is block 14.
TYPED_TEST(ArrayTyped, LayoutIsRowMajorOverZeroBasedBlock)
{
    using T = TypeParam;
    // A new array starts with every element zero and no error.
    Array<T> a(1, 3, 0, 4);
    EXPECT_EQ(a.get_err(), 0);
    EXPECT_EQ(a.rowCount(), 3);
    EXPECT_EQ(a.colCount(), 5);
    EXPECT_EQ(a.lbound(), 0);
    EXPECT_EQ(a.ubound(), 14);
    for (int k = 0; k <= 14; ++k) EXPECT_ELEM_EQ(a[k], kelZero<T>());
    a.set(2, 0, mk<T>(7));
    EXPECT_ELEM_EQ(a[5], mk<T>(7));
    a.set(3, 4, mk<T>(9));
    EXPECT_ELEM_EQ(a[14], mk<T>(9));
    // The row table is indexed by the row number itself: entry 2 points at block 5, the start of
    // row 2, because row 1 begins at block 0.
    EXPECT_EQ(a.arrayData()[2], a.vectorData() + 5);   // entry 2 points at block element 5 (column 0)
    int r0, r1, c0, c1;
    T** rows;
    // sneak hands out the bounds and the same row table pointer that arrayData returns.
    a.sneak(&r0, &r1, &c0, &c1, &rows);
    EXPECT_EQ(r0, 1);
    EXPECT_EQ(r1, 3);
    EXPECT_EQ(c0, 0);
    EXPECT_EQ(c1, 4);
    EXPECT_EQ(rows, a.arrayData());
}

TYPED_TEST(ArrayTyped, PlainAccessIgnoresPositionsOutside)
{
    using T = TypeParam;
    // Plain get, set and add take any indices: reads outside give zero and writes outside are
    // dropped.
    Array<T> a(1, 3, 0, 4);
    a = mk<T>(3);
    EXPECT_ELEM_EQ(a.get(0, 0), kelZero<T>());   // row 0 is outside
    EXPECT_ELEM_EQ(a.get(1, 5), kelZero<T>());
    a.set(4, 0, mk<T>(1));
    a.add(0, 2, mk<T>(1));
    EXPECT_EQ(a.get_d(4, 0), 0.0);
    // All 15 elements still hold 3, so neither (4, 0), which would fall one past the block, nor
    // (0, 2), before it, touched anything.
    for (int k = 0; k <= 14; ++k) EXPECT_ELEM_EQ(a[k], mk<T>(3));
    a.add(2, 2, mk<T>(4));
    // qget, qset and qadd assume the position is inside; the death tests below show they abort
    // when it is not.
    EXPECT_ELEM_EQ(a.qget(2, 2), kelAdd(mk<T>(3), mk<T>(4)));
    a.qset(1, 0, mk<T>(5));
    a.qadd(1, 0, mk<T>(1));
    EXPECT_ELEM_EQ(a.get(1, 0), kelAdd(mk<T>(5), mk<T>(1)));
}

TYPED_TEST(ArrayTyped, CopiesAreDeepAndAssignmentCopiesTheBlock)
{
    using T = TypeParam;
    Array<T> a(-1, 1, 2, 3);
    fillWith(a, [](int i, int j) { return mk<T>(3 * (i + 1) + j); });
    Array<T> b(a);
    // similar returns 1 when the two arrays have the same bounds.
    EXPECT_EQ(b.similar(a), 1);
    EXPECT_TRUE(sameContents(b, a));
    // Changing a after the copy leaves b at its old value, so the copy has its own block.
    a.set(0, 2, mk<T>(50));
    EXPECT_ELEM_EQ(b.get(0, 2), mk<T>(5));
    Array<T> c(-1, 1, 2, 3);
    c = a;
    EXPECT_TRUE(sameContents(c, a));
    // Assigning an array to itself must leave its block and contents intact.
    c = c;
    EXPECT_TRUE(sameContents(c, a));
    c = mk<T>(1);
    for (int k = 0; k <= 5; ++k) EXPECT_ELEM_EQ(c[k], mk<T>(1));
    // assign takes a double and converts it through the element type, here compared via
    // kelFromDouble.
    c.assign(2.0);
    EXPECT_ELEM_EQ(c.get(1, 3), kelFromDouble<T>(2.0));
}

TYPED_TEST(ArrayTyped, WrittenFileMapsBack)
{
    using T = TypeParam;
    TempDir dir;
    Array<T> a(1, 4, -2, 0);
    fillWith(a, [](int i, int j) { return mk<T>(10 * i - j); });
    ASSERT_EQ(a.write(dir.file("wave").c_str()), 0);
    // write appends the type word and the row and column counts to the base name: rows 1..4 and
    // columns -2..0 give "wave_<word>_4_3.d" with 12 elements.
    const std::string name = dir.file(std::string("wave_") + kelTypeWord<T>() + "_4_3.d");
    ASSERT_EQ(fileSize(name), long(12 * sizeof(T)));
    // Mapping the file with offset 0 and the same bounds gives back the written elements.
    Array<T> m(name.c_str(), 0, 1, 4, -2, 0);
    ASSERT_EQ(m.get_err(), 0);
    EXPECT_TRUE(sameContents(m, a));
    m.set(1, -2, mk<T>(99));   // private mapping: the file keeps its bytes
    Array<T> again(name.c_str(), 0, 1, 4, -2, 0);
    EXPECT_ELEM_EQ(again.get(1, -2), a.get(1, -2));
    Array<T> copy(m);           // a copy of a mapped array owns ordinary storage
    EXPECT_ELEM_EQ(copy.get(1, -2), mk<T>(99));
}

TYPED_TEST(ArrayTyped, ExtremesAreTheFirstInRowMajorOrder)
{
    using T = TypeParam;
    // Rows 1..3 by columns 1..5; 9 appears at (2, 5) and (3, 1), and 1 at (1, 2) and (3, 4).
    Array<T> a(1, 3, 1, 5);
    a = mk<T>(2);
    a.set(2, 5, mk<T>(9));
    a.set(3, 1, mk<T>(9));
    a.set(3, 4, mk<T>(1));
    a.set(1, 2, mk<T>(1));
    T v;
    int r, c;
    // The scan runs in row-major order and keeps the first extreme it meets, so the max is at (2,
    // 5), not (3, 1), and the min at (1, 2), not (3, 4).
    a.find_max(&v, &r, &c);
    EXPECT_ELEM_EQ(v, mk<T>(9));
    EXPECT_EQ(r, 2);
    EXPECT_EQ(c, 5);
    a.find_min(&v, &r, &c);
    EXPECT_ELEM_EQ(v, mk<T>(1));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(c, 2);
}

TYPED_TEST(ArrayTyped, FortraniseTransposesSquareArrays)
{
    using T = TypeParam;
    Array<T> a(0, 2, 0, 2);
    fillWith(a, [](int i, int j) { return mk<T>(3 * i + j); });
    // fortranise swaps (i, j) with (j, i) in place, so the value 3 * i + j ends up at (j, i).
    a.fortranise();
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j) EXPECT_ELEM_EQ(a.get(i, j), mk<T>(3 * j + i));
}

TYPED_TEST(ArrayTyped, IdentityFollowsIndexValues)
{
    using T = TypeParam;
    Array<T> a(1, 3, 0, 2);
    a = mk<T>(7);
    // identityMatrix overwrites every element: one where the row number equals the column number,
    // zero elsewhere. With rows 1..3 and columns 0..2 only (1, 1) and (2, 2) become one.
    a.identityMatrix();
    const T one = kelFromDouble<T>(1.0), zero = kelFromDouble<T>(0.0);
    for (int i = 1; i <= 3; ++i)
        for (int j = 0; j <= 2; ++j) EXPECT_ELEM_EQ(a.get(i, j), i == j ? one : zero) << i << "," << j;
    Array<T> sq(1, 3, 1, 3);
    // A new square array with bounds 1..3 gets ones down to (3, 3).
    sq.identityMatrix();
    EXPECT_ELEM_EQ(sq.get(3, 3), one);   // the last column too
    EXPECT_ELEM_EQ(sq.get(1, 3), zero);
}

// An array in error has no row table: every operation finds no element and nothing crashes.
TYPED_TEST(ArrayTyped, ArrayInErrorIsEmpty)
{
    using T = TypeParam;
    TempDir dir;
    std::unique_ptr<Array<T>> e(broken<T>(dir));
    // The failed mapping leaves a nonzero error, all four bounds 0 and no row table.
    ASSERT_NE(e->get_err(), 0);
    EXPECT_FALSE(e->hasRowTable());
    EXPECT_EQ(e->rowLow(), 0);
    EXPECT_EQ(e->rowHigh(), 0);
    EXPECT_EQ(e->colLow(), 0);
    EXPECT_EQ(e->colHigh(), 0);
    // Even (0, 0), inside the zero bounds, fails bounds_check, since the row table is missing.
    EXPECT_EQ(e->bounds_check(0, 0), 0);
    EXPECT_ELEM_EQ(e->get(0, 0), kelZero<T>());
    e->set(0, 0, mk<T>(1));
    e->add(0, 0, mk<T>(1));
    EXPECT_EQ(e->get_d(0, 0), 0.0);
    // setpixel on an array in error writes nothing and returns the error code.
    EXPECT_EQ(e->setpixel(0, 0, 1.0), e->get_err());
    *e = mk<T>(3);
    e->assign(1.0);
    e->identityMatrix();
    e->fortranise();
    e->add_d(1.0);
    e->mul_d(2.0);
    e->sqrt();
    e->floor(1.0, 0.0);
    EXPECT_EQ(e->sum_d(), 0.0);
    EXPECT_EQ(e->sumsq_d(), 0.0);
    T v = mk<T>(5);
    int r = 42, c = 43;
    // find_max finds no element, so it leaves the value and both indices as they were.
    e->find_max(&v, &r, &c);
    EXPECT_ELEM_EQ(v, mk<T>(5));
    EXPECT_EQ(r, 42);
    EXPECT_EQ(c, 43);
    Array<T> good(0, 1, 0, 1);
    // Assignment between an array in error and a good one changes neither side: good still reads 4
    // afterwards.
    good = mk<T>(4);
    *e = good;
    good = *e;
    EXPECT_ELEM_EQ(good.get(0, 0), mk<T>(4));
    // write refuses an array in error and returns its error code.
    EXPECT_EQ(e->write(dir.file("x").c_str()), e->get_err());
    std::ostringstream os;
    os << *e;
    // Streaming an array in error prints only this fixed line.
    EXPECT_EQ(os.str(), "Array<> <<: Array contains an error\n");
    CaptureStdout();
    CaptureStderr();
    // Copying an array in error prints to stdout and stderr, both captured; the copy is in error
    // too, with no row table.
    Array<T> copy(*e);
    GetCapturedStderr();
    GetCapturedStdout();
    EXPECT_NE(copy.get_err(), 0);
    EXPECT_FALSE(copy.hasRowTable());
}

template <class T>
class ArrayTypedDeathTest : public testing::Test {};
TYPED_TEST_SUITE(ArrayTypedDeathTest, KelElementTypes, KelElementTypeNames);

TYPED_TEST(ArrayTypedDeathTest, GuardedAccessOutsideAborts)
{
    using T = TypeParam;
    Array<T> a(1, 3, 0, 4);
    // Each guarded access names itself in the abort message, with one index out of range: row 4,
    // column 5, row 0.
    EXPECT_EXIT(a.qget(4, 0), testing::KilledBySignal(SIGABRT), "^ArrayT::qget range violation\n$");
    EXPECT_EXIT(a.qset(1, 5, mk<T>(1)), testing::KilledBySignal(SIGABRT), "^ArrayT::qset range violation\n$");
    EXPECT_EXIT(a.qadd(0, 0, mk<T>(1)), testing::KilledBySignal(SIGABRT), "^ArrayT::qadd range violation\n$");
    // Rows 1..3 by columns 0..4 are not square.
    EXPECT_EXIT(a.fortranise(), testing::KilledBySignal(SIGABRT), "^Can only self-fortranize a square array\n$");
    Array<T> shifted(0, 2, 1, 3);
    // Three rows and three columns are still refused when row and column bounds differ (0..2
    // against 1..3).
    EXPECT_EXIT(shifted.fortranise(), testing::KilledBySignal(SIGABRT), "Can only self-fortranize a square array");
    // A lower bound above the upper bound, in either dimension, aborts in the constructor.
    EXPECT_EXIT(Array<T>(1, 0, 1, 3), testing::KilledBySignal(SIGABRT), "VecBase: from must be less or equal to to");
    EXPECT_EXIT(Array<T>(3, 1, 3, 1), testing::KilledBySignal(SIGABRT), "VecBase: from must be less or equal to to");
}

TEST(ArrayDeathTest, GuardedAccessOnArrayInErrorAborts)
{
    TempDir dir;
    std::unique_ptr<Array<float>> e(broken<float>(dir));
    // An array in error has no row table, so qget aborts even at (0, 0), which lies within its
    // zero bounds.
    EXPECT_EXIT(e->qget(0, 0), testing::KilledBySignal(SIGABRT), "ArrayT::qget range violation");
}

// ---------------------------------------------------------------- tables across element types

TEST(ArrayElements, SetpixelConvertsPerType)
{
    Array<unsigned char> uc(0, 1, 0, 1);
    Array<char> ch(0, 1, 0, 1);
    Array<short> sh(0, 1, 0, 1);
    Array<int> in(0, 1, 0, 1);
    Array<float> fl(0, 1, 0, 1);
    Array<double> db(0, 1, 0, 1);
    Array<RGB> px(0, 1, 0, 1);
    Array<Cmplx<float>> cx(0, 1, 0, 1);
    // Doubles are truncated, then narrowed to the element type: 300 wraps to 300 - 256 = 44 in
    // both 8-bit types, and 70000 to 70000 - 65536 = 4464 in short.
    EXPECT_EQ(uc.setpixel(1, 1, 300.7), 0);
    EXPECT_EQ(uc.get(1, 1), 44);
    ch.setpixel(1, 1, 300.7);
    EXPECT_EQ(ch.get(1, 1), 44);
    sh.setpixel(1, 1, 70000.9);
    EXPECT_EQ(sh.get(1, 1), 4464);
    in.setpixel(1, 1, -300.7);
    // int truncates toward zero: -300.7 gives -300.
    EXPECT_EQ(in.get(1, 1), -300);
    fl.setpixel(1, 1, 300.7);
    EXPECT_EQ(fl.get(1, 1), 300.7f);
    db.setpixel(1, 1, 300.7);
    EXPECT_EQ(db.get(1, 1), 300.7);
    px.setpixel(1, 1, 300.7);
    // RGB clamps each channel to 0..255: 300.7 gives 255 and -3.0 gives 0.
    EXPECT_ELEM_EQ(px.get(1, 1), rgb(255, 255, 255));
    px.setpixel(0, 1, -3.0);
    EXPECT_ELEM_EQ(px.get(0, 1), rgb(0, 0, 0));
    cx.setpixel(1, 1, 300.7);
    // A complex element takes the double as its real part, with imaginary part zero.
    EXPECT_ELEM_EQ(cx.get(1, 1), cf(300.7f, 0.0f));
    // A position outside is skipped and the return is the array's error code, here 0.
    EXPECT_EQ(fl.setpixel(2, 2, 1.0), 0);   // outside: nothing, err returned
    ArrayProbe<float> bad(0, 1, 0, 1);
    // With error 5 set, setpixel returns 5 and the element reads zero.
    bad.setErr(5);
    EXPECT_EQ(bad.setpixel(0, 0, 1.0), 5);
    EXPECT_EQ(bad.get(0, 0), 0.0f);
}

TEST(ArrayElements, ScalarViewsAndSquareSums)
{
    Array<Cmplx<float>> cx(3, 4, 3, 4);
    cx.set(3, 4, cf(3, 4));
    // The scalar view of a complex element is its modulus: |3 + 4i| = 5.
    EXPECT_EQ(cx.get_d(3, 4), 5.0);
    // sumsq_d squares in the element type and takes the scalar view: (3 + 4i)^2 = -7 + 24i,
    // modulus 25.
    EXPECT_EQ(cx.sumsq_d(), 25.0);   // |(3+4i)^2| = |-7+24i|
    Array<RGB> px(0, 0, 0, 1);
    px.set(0, 0, rgb(10, 20, 31));
    px.set(0, 1, rgb(1, 1, 1));
    // The RGB view is the integer channel mean: (10 + 20 + 31) / 3 = 20, and rgb(1, 1, 1) gives 1,
    // so the sum is 21.
    EXPECT_EQ(px.get_d(0, 0), 20.0);
    EXPECT_EQ(px.sum_d(), 21.0);
    Array<char> ch(1, 4, 1, 4);
    ch = 4;
    // Sixteen elements of 4 square to 16 each; their 8-bit sum 256 comes back as 0.
    EXPECT_EQ(ch.sumsq_d(), 0.0);    // the 8-bit sum 256 wraps
    EXPECT_EQ(ch.sum_d(), 64.0);     // sum_d adds in double
    Array<char> neg(1, 1, 1, 1);
    // char is signed here: -5 reads back as -5.0.
    neg = char(-5);
    EXPECT_EQ(neg.get_d(1, 1), -5.0);
}

TEST(ArrayElements, ExtremesFollowTheTypeOrder)
{
    Array<RGB> px(0, 0, 0, 1);
    px.set(0, 0, rgb(0, 0, 29));
    px.set(0, 1, rgb(10, 10, 10));
    RGB v;
    int r, c;
    // RGB order follows the gray view: rgb(0, 0, 29) is 9 against 10, so the second is the max.
    px.find_max(&v, &r, &c);
    EXPECT_ELEM_EQ(v, rgb(10, 10, 10));
    EXPECT_EQ(c, 1);
    Array<Cmplx<float>> cx(0, 0, 0, 1);
    cx.set(0, 0, cf(0, -5));
    cx.set(0, 1, cf(4, 0));
    Cmplx<float> z;
    // Complex order uses the modulus: |-5i| = 5 is larger than |4| = 4, so the min is at column 1.
    cx.find_min(&z, &r, &c);
    EXPECT_EQ(c, 1);
    Array<unsigned char> uc(0, 0, 0, 1);
    uc.set(0, 0, 200);
    uc.set(0, 1, 100);
    unsigned char u;
    uc.find_max(&u, &r, &c);
    EXPECT_EQ(u, 200);
    Array<char> ch(0, 0, 0, 1);
    ch.set(0, 0, char(-56));
    ch.set(0, 1, 100);
    char s;
    // As a signed char -56 is below 100; as unsigned char 200 is above 100.
    ch.find_max(&s, &r, &c);
    EXPECT_EQ(s, 100);
}

TEST(ArrayElements, RgbAddWrapsPerChannel)
{
    Array<RGB> px(1, 2, 1, 2);
    px.set(1, 2, rgb(200, 10, 0));
    // Channels add in 8 bits: 200 + 100 = 300 wraps to 44.
    px.add(1, 2, rgb(100, 10, 5));
    EXPECT_ELEM_EQ(px.get(1, 2), rgb(44, 20, 5));
    Array<int> in(0, 0, 0, 0);
    in.set(0, 0, 2147483647);
    in.add(0, 0, 1);
    EXPECT_EQ(in.get(0, 0), -2147483647 - 1);
}

TEST(ArrayElements, WriteNamesCarryTypeWordAndCounts)
{
    TempDir dir;
    const std::string base = dir.file("wave");
    Array<float> f(1, 64, 1, 32);
    fillWith(f, [](int i, int j) { return float(i * 100 + j) / 7.0f; });
    EXPECT_EQ(f.write(base.c_str()), 0);
    // 64 * 32 floats of 4 bytes give 8192 bytes.
    EXPECT_EQ(fileSize(base + "_f_64_32.d"), 8192);
    Array<float> m((base + "_f_64_32.d").c_str(), 0, 1, 64, 1, 32);
    EXPECT_EQ(contents(m), contents(f));

    CaptureStderr();
    // 65 rows need 65 * 32 * 4 = 8320 bytes, more than the file holds, so the mapping fails with
    // error 1 and no row table.
    Array<float> tooBig((base + "_f_64_32.d").c_str(), 0, 1, 65, 1, 32);
    const std::string msg = GetCapturedStderr();
    EXPECT_NE(msg.find("is not big enough (8192b) to map 8320b"), std::string::npos) << msg;
    EXPECT_EQ(tooBig.get_err(), 1);
    EXPECT_FALSE(tooBig.hasRowTable());

    // Each case pairs a type word with the expected size of a 2 by 3 file: 6 elements of 4, 8, 1,
    // 1, 2, 3 and 8 bytes.
    const struct {
        const char* word;
        long bytes;
        int (*write)(const char*);
    } cases[] = {
        {"i", 24, [](const char* b) { return Array<int>(1, 2, 1, 3).write(b); }},
        {"d", 48, [](const char* b) { return Array<double>(1, 2, 1, 3).write(b); }},
        {"c", 6, [](const char* b) { return Array<char>(1, 2, 1, 3).write(b); }},
        {"uc", 6, [](const char* b) { return Array<unsigned char>(1, 2, 1, 3).write(b); }},
        {"s", 12, [](const char* b) { return Array<short>(1, 2, 1, 3).write(b); }},
        {"RGB", 18, [](const char* b) { return Array<RGB>(1, 2, 1, 3).write(b); }},
        {"cf", 48, [](const char* b) { return Array<Cmplx<float>>(1, 2, 1, 3).write(b); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(c.write(base.c_str()), 0);
        EXPECT_EQ(fileSize(base + "_" + c.word + "_2_3.d"), c.bytes);
    }
    // A missing directory and a too-long base name both make write return 1.
    EXPECT_EQ(f.write(dir.file("no/such/dir").c_str()), 1);
    EXPECT_EQ(f.write(std::string(1100, 'x').c_str()), 1);   // the name would not fit
}

TEST(ArrayElements, WriteKeepsBytesBeyondAndMapsWithHeader)
{
    TempDir dir;
    const std::string name = dir.file("h_s_1_2.d");
    // The file holds four header bytes and then eight bytes of 0x7f.
    ASSERT_TRUE(writeFile(name, std::string("HEAD") + std::string(8, '\x7f')));
    // Offset 4 skips the header; 1 by 2 shorts use the next four bytes, and 0x7f7f reads the same
    // in either byte order.
    Array<short> a(name.c_str(), 4, 0, 0, 0, 1);   // 4 header bytes, then 1 x 2 shorts
    ASSERT_EQ(a.get_err(), 0);
    EXPECT_EQ(a.get(0, 1), 0x7f7f);
    Array<short> b(0, 0, 0, 0);
    b = 1;
    // The single element gives counts 1 and 1, hence h_s_1_1.d of 2 bytes.
    EXPECT_EQ(b.write(dir.file("h").c_str()), 0);   // writes h_s_1_1.d
    EXPECT_EQ(fileSize(dir.file("h_s_1_1.d")), 2);
}

// ---------------------------------------------------------------- copies and re-dimensioning

TEST(ArrayCopy, AssignmentBetweenDifferentBoundsCopiesTheCommonRectangle)
{
    Array<float> src(3, 6, 0, 2), dst(1, 4, 1, 4);
    fillWith(src, [](int i, int j) { return float(10 * i + j); });
    dst = -1.0f;
    CaptureStderr();
    CaptureStdout();
    // Only the indices both arrays share are copied: rows 3..4 (3..6 meets 1..4) and columns 1..2
    // (0..2 meets 1..4), so (3, 1) gets 31 and (4, 2) gets 42; nothing is printed.
    dst = src;
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(GetCapturedStderr(), "");
    const std::vector<std::vector<float>> want = {
        {-1, -1, -1, -1}, {-1, -1, -1, -1}, {31, 32, -1, -1}, {41, 42, -1, -1}};
    EXPECT_EQ(contents(dst), want);
    Array<float> apart(10, 11, 10, 11);
    apart = 5.0f;
    // Bounds with no index in common copy nothing and report nothing.
    dst = apart;   // no common rectangle: nothing, silently
    EXPECT_EQ(contents(dst), want);
}

TEST(ArrayCopy, ReallocKeepsTheBlockWhenTheCountIsUnchanged)
{
    Array<int> a(1, 4, 1, 6);
    fillWith(a, [](int i, int j) { return 10 * i + j; });
    // With the count unchanged (24) the old elements stay in block order under the new bounds: (0,
    // 0) is block 0 = old (1, 1) = 11, and (3, 5) is block 23 = 46.
    EXPECT_EQ(a.realloc_Array(0, 3, 0, 5), 0);
    EXPECT_EQ(a.rowLow(), 0);
    EXPECT_EQ(a.colHigh(), 5);
    EXPECT_EQ(a.get(0, 0), 11);
    EXPECT_EQ(a.get(3, 5), 46);
    // Under 6 by 4 bounds (2, 1) is block 4, which held old (1, 5) = 15.
    EXPECT_EQ(a.realloc_Array(1, 6, 1, 4), 0);   // 24 elements read under 6 x 4 bounds
    EXPECT_EQ(a.get(2, 1), 15);                  // old (1, 5)
    EXPECT_EQ(a.get(6, 4), 46);
    // 5 by 6 gives 30 elements, a new count: the new block is all zero, with linear indices 0..29.
    EXPECT_EQ(a.realloc_Array(1, 5, 1, 6), 0);
    EXPECT_EQ(a.ubound(), 29);
    for (int k = 0; k < 30; ++k) EXPECT_EQ(a[k], 0);
    a.set(5, 6, 7);
    EXPECT_EQ(a[29], 7);
    // A single element is again a new count; (-2, 3) is block 0.
    EXPECT_EQ(a.realloc_Array(-2, -2, 3, 3), 0);   // a single element, new row count
    EXPECT_EQ(a.bounds_check(-2, 3), 1);
    a.set(-2, 3, 8);
    EXPECT_EQ(a[0], 8);
}

TEST(ArrayCopy, ReallocRefusals)
{
    ArrayProbe<float> a(1, 3, 1, 3);
    a = 2.0f;
    CaptureStderr();
    // An empty extent returns 3 and prints the error; the row bounds stay old but the row table is
    // gone, so reads give zero.
    EXPECT_EQ(a.realloc_Array(1, 0, 1, 3), 3);   // an empty extent
    EXPECT_EQ(GetCapturedStderr(), "VecBase: from must be less or equal to to\n");
    EXPECT_EQ(a.rowHigh(), 3);                   // old bounds, no row table
    EXPECT_FALSE(a.hasRowTable());
    EXPECT_EQ(a.get(1, 1), 0.0f);
    CaptureStderr();
    // The array is now in error, so the next realloc is refused with 3 and its own message.
    EXPECT_EQ(a.realloc_Array(1, 2, 1, 2), 3);   // an array in error is refused
    EXPECT_EQ(GetCapturedStderr(), "VecBase:Cant re-alloc vector with error\n");
    EXPECT_EQ(a.rowHigh(), 3);
}

TEST(ArrayCopy, DebugTraces)
{
    ArrayProbe<float> a(1, 2, 1, 2);
    // The debug setting makes the copy constructor and the destructor trace to stdout.
    a.setDebug(1);
    CaptureStdout();
    {
        Array<float> b(a);
        EXPECT_EQ(b.get_err(), 0);
    }
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("Initialising Array_type from same\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Array destructer called for address "), std::string::npos) << out;
    const std::string::size_type at = out.find("Array destructer called for address ");
    // 36 is the length of "Array destructer called for address ", so num is the rest of that line;
    // a stays alive here, so the line belongs to b.
    const std::string num = out.substr(at + 36, out.find('\n', at) - at - 36);
    EXPECT_FALSE(num.empty());
    EXPECT_EQ(num.find_first_not_of("0123456789"), std::string::npos) << num;   // decimal
    // Clearing the flag keeps a's own destructor from printing outside the capture.
    a.setDebug(0);
}

// ---------------------------------------------------------------- copy_sub_array and subarray

TEST(CopySubArray, PlacesTheRectangleAndSkipsOutside)
{
    Array<float> dst(1, 4, 1, 4), src(1, 3, 1, 3);
    dst = -1.0f;
    fillWith(src, [](int i, int j) { return float(10 * i + j); });
    // Each source index is shifted by the offsets: src rows 0..3, column 1 go to dst rows 2..5,
    // column 3. Row 0 of src is missing and writes 0; row 5 of dst is missing and is skipped.
    copy_sub_array(dst, 2, 2, src, 0, 3, 1, 1);
    EXPECT_EQ(dst.get(2, 3), 0.0f);    // src has no row 0
    EXPECT_EQ(dst.get(3, 3), 11.0f);
    EXPECT_EQ(dst.get(4, 3), 21.0f);
    EXPECT_EQ(dst.get(1, 3), -1.0f);
    EXPECT_EQ(dst.get(4, 4), -1.0f);

    Array<float> d2(1, 3, 1, 5);
    d2 = -1.0f;
    // src row 2, columns -1..5 land in row 2 of d2 at columns 0..6: column 1 gets missing src
    // column 0, so 0; columns 2..4 get 21..23; column 5 gets missing src column 4, so 0.
    copy_sub_array(d2, 0, 1, src, 2, 2, -1, 5);   // columns beyond src on both sides
    const std::vector<float> row2 = {0, 21, 22, 23, 0};
    EXPECT_EQ(contents(d2)[1], row2);
}

TEST(CopySubArray, OverlapWithinOneArraySeesEarlierWrites)
{
    Array<int> a(0, 0, 0, 5);
    fillWith(a, [](int, int j) { return j + 1; });
    // Copying runs upward through the columns, so (0, j + 1) receives a(0, j) just after (0, j)
    // was written: 1 spreads over columns 1..4, and column 5 keeps 6.
    copy_sub_array(a, 0, 1, a, 0, 0, 0, 3);   // each element copies the one just written
    const std::vector<int> want = {1, 1, 1, 1, 1, 6};
    EXPECT_EQ(contents(a)[0], want);
}

TEST(CopySubArray, ArraysInErrorReportBothStates)
{
    TempDir dir;
    std::unique_ptr<Array<float>> bad(broken<float>(dir));
    const int e = bad->get_err();
    Array<float> good(1, 2, 1, 2);
    good = 3.0f;
    ArrayProbe<float> flagged(1, 2, 1, 2);
    flagged.setErr(1);
    CaptureStdout();
    CaptureStderr();
    // When either side is in error nothing is copied; the message lists the destination's error,
    // then the source's.
    copy_sub_array(static_cast<Array<float>&>(flagged), 0, 0, good, 1, 2, 1, 2);
    EXPECT_EQ(GetCapturedStderr(), "copy_sub_array: Array error 1 0\n");
    const std::string lines = GetCapturedStdout();   // state() of the flagged array, asked twice
    // Both lines come from state() on the flagged array: block 0..3, size 4, error 1.
    EXPECT_EQ(lines, "VecBase:: from 0 to 3 size 4 err 1\nVecBase:: from 0 to 3 size 4 err 1\n");
    CaptureStdout();
    CaptureStderr();
    copy_sub_array(good, 0, 0, *bad, 1, 2, 1, 2);
    EXPECT_EQ(GetCapturedStderr(), "copy_sub_array: Array error 0 " + std::to_string(e) + "\n");
    GetCapturedStdout();
    // good is unchanged when the source is in error.
    EXPECT_EQ(good.get(1, 1), 3.0f);
}

TEST(CopySubArray, SubarrayForwardsForTheSameElementType)
{
    Array<short> dst(0, 2, 0, 2), src(0, 1, 0, 1);
    fill(src, {{1, 2}, {3, 4}});
    ArrayGeneric& g = dst;
    // subarray forwards to copy_sub_array when the source has the same element type: offset (1, 1)
    // puts src (0, 0) at (1, 1).
    g.subarray(1, 1, &src, 0, 1, 0, 1);
    const std::vector<std::vector<short>> want = {{0, 0, 0}, {0, 1, 2}, {0, 3, 4}};
    EXPECT_EQ(contents(dst), want);
    Array<int> other(0, 1, 0, 1);
    other = 9;
    // A source of another element type, or a null pointer, leaves dst unchanged.
    g.subarray(0, 0, &other, 0, 1, 0, 1);   // another element type is ignored
    g.subarray(0, 0, nullptr, 0, 1, 0, 1);
    EXPECT_EQ(contents(dst), want);
}

// ---------------------------------------------------------------- the untyped interface

TEST(ArrayUntyped, DoubleOperationsThroughArrayGeneric)
{
    Array<int> a(1, 2, 1, 2);
    fill(a, {{1, 2}, {3, 4}});
    ArrayGeneric& g = a;
    // The operand is first converted to int: add_d(2.9) adds 2, giving {3, 4}, {5, 6}.
    g.add_d(2.9);   // 2.9 becomes 2
    EXPECT_EQ(g.get_d(2, 2), 6.0);
    g.mul_d(3.0);
    g.sub_d(1.0);
    // Traced: times 3 gives {9, 12}, {15, 18}; minus 1 gives {8, 11}, {14, 17}; integer halves
    // give {4, 5}, {7, 8}, sum 24 and squares 16 + 25 + 49 + 64 = 154.
    g.div_d(2.0);
    const std::vector<std::vector<int>> want = {{4, 5}, {7, 8}};
    EXPECT_EQ(contents(a), want);
    EXPECT_EQ(g.sum_d(), 24.0);
    EXPECT_EQ(g.sumsq_d(), 154.0);
    // floor(5, 0) sets every value up to and including 5 to 0; ceil(8, 100) sets every value from
    // 8 up to 100. So 4 and 5 become 0, 7 stays and 8 becomes 100.
    g.floor(5.0, 0.0);
    g.ceil(8.0, 100.0);
    const std::vector<std::vector<int>> cut = {{0, 0}, {7, 100}};
    EXPECT_EQ(contents(a), cut);
    g.assign(9.0);
    EXPECT_EQ(g.get_d(1, 1), 9.0);
    // sqrt of 9 in int is 3.
    g.sqrt();
    EXPECT_EQ(a.get(2, 1), 3);
    Array<float> f(0, 0, 0, 1);
    fill(f, {{100.0f, -5.0f}});
    // log base 10 gives log10(100) = 2; the negative element becomes 0.
    static_cast<ArrayGeneric&>(f).log(10.0);
    EXPECT_FLOAT_EQ(f.get(0, 0), 2.0f);
    EXPECT_EQ(f.get(0, 1), 0.0f);
}

TEST(ArrayUntyped, StateAndByteswap)
{
    Array<short> a(0, 0, 0, 1);
    fill(a, {{0x0102, 0x0304}});
    ArrayGeneric& g = a;
    CaptureStdout();
    // With no error, state() returns 0 and prints nothing.
    EXPECT_EQ(g.state(), 0);
    EXPECT_EQ(GetCapturedStdout(), "");
    VecBase& v = a;
    // byteswap through VecBase reverses the bytes within each element: 0x0102 becomes 0x0201.
    v.byteswap();
    EXPECT_EQ(a.get(0, 0), 0x0201);
    EXPECT_EQ(a.get(0, 1), 0x0403);
    ArrayProbe<short> bad(0, 0, 0, 1);
    bad.setErr(2);
    CaptureStdout();
    EXPECT_EQ(static_cast<ArrayGeneric&>(bad).state(), 2);
    // With error 2 state() returns 2 and prints the block range, size and error.
    EXPECT_EQ(GetCapturedStdout(), "VecBase:: from 0 to 1 size 2 err 2\n");
}

TEST(ArrayUntypedDeathTest, LogBaseNotAboveOneAborts)
{
    Array<float> f(0, 0, 0, 1);
    ArrayGeneric& g = f;
    // A base of 1 is refused with an abort; the message speaks of bases less than 1, but 1 itself
    // aborts too.
    EXPECT_EXIT(g.log(1.0), testing::KilledBySignal(SIGABRT), "Array: log; cant take base less than 1");
}
