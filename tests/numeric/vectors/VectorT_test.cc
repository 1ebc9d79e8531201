// VectorT_test.cc -- Vector<T> storage and element access over the eight element types:
// construction, copies, re-dimensioning, plain and guarded access, mapping raw files, sub-vector
// copies and additions, byte swapping.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "support/element_support.h"
#include "support/tmpdir_support.h"
#include "vectors/VectorT.h"

template <class T>
class VectorTyped : public testing::Test {};
// Each TYPED_TEST of this suite runs once for every element type in KelElementTypes, and the names
// from KelElementTypeNames tell the runs apart in the output.
TYPED_TEST_SUITE(VectorTyped, KelElementTypes, KelElementTypeNames);

TYPED_TEST(VectorTyped, ConstructionZeroFillsAndKeepsTheBounds)
{
    using T = TypeParam;
    // Both bounds are inclusive, so -2..5 holds 8 elements. That is why byteLen is 8 * sizeof(T)
    // below.
    Vector<T> v(-2, 5);
    EXPECT_EQ(v.get_err(), 0);
    EXPECT_EQ(v.lbound(), -2);
    EXPECT_EQ(v.ubound(), 5);
    EXPECT_EQ(v.byteLen(), 8 * sizeof(T));
    for (int i = -2; i <= 5; ++i) EXPECT_ELEM_EQ(v[i], kelZero<T>()) << "element " << i;
    // The typed pointer is biased like the untyped one: index it with the vector's own indices.
    EXPECT_EQ(static_cast<void*>(&v.vectorData()[-2]), v.data_start_address());
    // operator[] and the typed pointer give the same address for index 3, so both reach an element
    // through the same biased base.
    EXPECT_EQ(&v.vectorData()[3], &v[3]);
}

TYPED_TEST(VectorTyped, PlainAccessIgnoresIndicesOutOfRange)
{
    using T = TypeParam;
    Vector<T> v(1, 3);
    for (int i = 1; i <= 3; ++i) v.set(i, mk<T>(i));
    // Indices 0 and 4 lie just outside 1..3. set and add drop them without a write, and get
    // returns the zero element for them.
    v.set(0, mk<T>(9));
    v.set(4, mk<T>(9));
    v.add(0, mk<T>(9));
    v.add(4, mk<T>(9));
    EXPECT_ELEM_EQ(v.get(0), kelZero<T>());
    EXPECT_ELEM_EQ(v.get(4), kelZero<T>());
    // INT_MIN probes the lower check with the most negative index there is.
    EXPECT_ELEM_EQ(v.get(INT_MIN), kelZero<T>());
    for (int i = 1; i <= 3; ++i) EXPECT_ELEM_EQ(v.get(i), mk<T>(i));
    // bounds_check answers 1 inside the inclusive range lbound..ubound and 0 outside it.
    EXPECT_EQ(v.bounds_check(0), 0);
    EXPECT_EQ(v.bounds_check(1), 1);
    EXPECT_EQ(v.bounds_check(3), 1);
    EXPECT_EQ(v.bounds_check(4), 0);

    v.add(2, mk<T>(3));
    v.qadd(3, mk<T>(1));
    v.qset(1, mk<T>(7));
    T two = mk<T>(2), three = mk<T>(3);
    // The expected value is built with T's own +=, so the comparison holds for element types whose
    // sum wraps.
    EXPECT_ELEM_EQ(v.qget(2), two += mk<T>(3));
    EXPECT_ELEM_EQ(v.qget(3), three += mk<T>(1));
    EXPECT_ELEM_EQ(v.qget(1), mk<T>(7));
}

TYPED_TEST(VectorTyped, AccessDoesNotConsultTheErrorState)
{
    using T = TypeParam;
    Vector<T> v(1, 2);
    // A nonzero error code does not stop set, add, get or qget. Each of them still reads or writes
    // the storage.
    v.set_err(5);
    v.set(1, mk<T>(4));
    v.add(2, mk<T>(3));
    EXPECT_ELEM_EQ(v.get(1), mk<T>(4));
    EXPECT_ELEM_EQ(v.qget(2), mk<T>(3));
    T* p = nullptr;
    int f = 0, t = 0;
    // sneak returns the error code and fills in the typed data pointer and both bounds through its
    // out-parameters.
    EXPECT_EQ(v.sneak(&p, &f, &t), 5);
    EXPECT_EQ(p, v.vectorData());
    EXPECT_EQ(f, 1);
    EXPECT_EQ(t, 2);
    v.set_err(0);
}

TYPED_TEST(VectorTyped, CopiesAreDeepAndNotIdentical)
{
    using T = TypeParam;
    Vector<T> v(3, 6);
    for (int i = 3; i <= 6; ++i) v[i] = mk<T>(i);
    Vector<T> c(v);
    EXPECT_EQ(c.lbound(), 3);
    EXPECT_EQ(c.ubound(), 6);
    EXPECT_EQ(v.identical(v), 1);
    EXPECT_EQ(v.identical(c), 0);
    // Changing the source after the copy leaves every element of c as it was, because c got its
    // own storage.
    v[4] = mk<T>(1);
    for (int i = 3; i <= 6; ++i) EXPECT_ELEM_EQ(c[i], mk<T>(i));
    EXPECT_TRUE(c.same(Vector<T>(c)));
}

TYPED_TEST(VectorTyped, AssignmentCopiesTheCommonRange)
{
    using T = TypeParam;
    Vector<T> src(5, 20);
    for (int i = 5; i <= 20; ++i) src[i] = mk<T>(i);
    Vector<T> dst(1, 10);
    // Assigning a scalar fills every element of dst with that value.
    dst = mk<T>(1);
    Vector<T>& r = (dst = src);
    EXPECT_EQ(&r, &dst);
    EXPECT_EQ(dst.lbound(), 1);
    EXPECT_EQ(dst.ubound(), 10);
    // dst keeps its bounds 1..10, and only the overlap with src 5..20, that is 5..10, is copied.
    // Elements 1..4 keep the fill value 1.
    for (int i = 1; i <= 10; ++i) EXPECT_ELEM_EQ(dst[i], i < 5 ? mk<T>(1) : mk<T>(i)) << "element " << i;
}

TYPED_TEST(VectorTyped, ReallocZeroesAndRefreshesTheTypedPointer)
{
    using T = TypeParam;
    Vector<T> v(1, 4);
    v = mk<T>(3);
    // After the resize to -10..10 (21 elements) the earlier 3s are gone and every element reads as
    // zero.
    v.realloc_Vector(-10, 10);
    EXPECT_EQ(v.get_err(), 0);
    EXPECT_EQ(v.lbound(), -10);
    EXPECT_EQ(v.ubound(), 10);
    for (int i = -10; i <= 10; ++i) EXPECT_ELEM_EQ(v[i], kelZero<T>());
    v[-10] = mk<T>(1);   // both ends of the new block are writable through the typed pointer
    v[10] = mk<T>(2);
    EXPECT_EQ(static_cast<void*>(&v.vectorData()[-10]), v.data_start_address());
    // A resize to the same bounds still zeroes the block, so the 2 written at index 10 does not
    // survive.
    v.realloc_Vector(-10, 10);
    EXPECT_ELEM_EQ(v[10], kelZero<T>());
}

TYPED_TEST(VectorTyped, RawFileRoundTripThroughAMapping)
{
    using T = TypeParam;
    TempDir tmp;
    Vector<T> v(0, 6);
    for (int i = 0; i <= 6; ++i) v[i] = mk<T>(i + 1);
    const std::string name = tmp.file("elements.d");
    ASSERT_TRUE(writeFile(name, "01234567"));   // 8 header bytes, keeping the elements aligned
    int fd = open(name.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    // write appends the 7 raw elements after the 8-byte header, which gives a file of 8 +
    // 7*sizeof(T) bytes.
    EXPECT_EQ(v.write(fd), 0);
    close(fd);
    ASSERT_EQ(fileSize(name), long(8 + 7 * sizeof(T)));

    const std::string before = readFile(name);
    {
        // The mapping starts at byte offset 8 with bounds 1..7. Element 1 is therefore the first
        // element written, v[0] = mk(1), and that is why m.get(i) equals mk(i).
        Vector<T> m(name.c_str(), 8u, 1, 7);
        ASSERT_EQ(m.get_err(), 0);
        for (int i = 1; i <= 7; ++i) EXPECT_ELEM_EQ(m.get(i), mk<T>(i));
        m.set(4, mk<T>(20));           // private: the file keeps its bytes
        EXPECT_ELEM_EQ(m.qget(4), mk<T>(20));
        Vector<T> copy(m);
        EXPECT_ELEM_EQ(copy[4], mk<T>(20));
    }
    // When the mapping and its copy go out of scope, the file still holds the bytes it had before.
    // The write at index 4 never reached it.
    EXPECT_EQ(readFile(name), before);
}

TEST(VectorMapping, AFileOfTheOtherByteOrderNeedsByteswap)
{
    TempDir tmp;
    const std::string name = tmp.file("be.d");
    ASSERT_TRUE(writeFile(name, std::string("\x01\x02\x7f\xfe", 4)));   // big-endian 0x0102, 0x7ffe
    Vector<short> m(name.c_str(), 0u, 1, 2);
    ASSERT_EQ(m.get_err(), 0);
    m.byteswap();
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&m[1]);
    // The checks are on raw bytes, so they hold whatever the byte order of the host.
    EXPECT_EQ(b[0], 0x02);   // bytes of each element reversed in memory
    EXPECT_EQ(b[1], 0x01);
    EXPECT_EQ(b[2], 0xfe);
    EXPECT_EQ(b[3], 0x7f);
}

TEST(VectorMapping, FailuresAreThoseOfTheBase)
{
    TempDir tmp;
    const std::string name = tmp.file("small.d");
    ASSERT_TRUE(writeFile(name, std::string(15, 'x')));
    testing::internal::CaptureStderr();
    // 4 floats need 16 bytes, but the file has 15. The base class prints its message on stderr and
    // leaves error code 1.
    Vector<float> m(name.c_str(), 0u, 1, 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "VecBase:: file " + name + " is not big enough (15b) to map 16b\n");
    EXPECT_EQ(m.get_err(), 1);
}

// ---- element types that wrap ------------------------------------------------------------

TEST(VectorAccess, AdditionWrapsAtTheElementWidth)
{
    Vector<char> c(1, 2);
    c[1] = 100;
    c.add(1, 100);
    // 100 + 100 = 200 does not fit a one-byte char, and the stored byte compares equal to
    // char(-56).
    EXPECT_EQ(c[1], char(-56));
    c.qadd(2, char(-128));
    c.qadd(2, char(-1));
    // The element starts at 0; -128 + -1 = -129 wraps to 127.
    EXPECT_EQ(c[2], char(127));

    Vector<unsigned char> u(1, 1);
    u[1] = 200;
    u.add(1, 100);
    // 200 + 100 = 300, and 300 - 256 = 44.
    EXPECT_EQ(u[1], 44);

    Vector<short> s(1, 1);
    s[1] = SHRT_MAX;
    s.add(1, 1);
    EXPECT_EQ(s[1], SHRT_MIN);

    Vector<int> n(1, 1);
    n[1] = INT_MAX;
    n.add(1, 1);
    EXPECT_EQ(n[1], INT_MIN);
    n.qadd(1, -1);
    // Subtracting 1 from INT_MIN wraps back to INT_MAX.
    EXPECT_EQ(n[1], INT_MAX);
}

TEST(VectorAccess, RGBAdditionIsPerChannelModulo256)
{
    Vector<RGB> v(1, 2);
    v[1] = rgb(200, 10, 0);
    v.add(1, rgb(100, 10, 5));
    // Each channel wraps on its own: 200+100 gives 44, 10+10 gives 20, 0+5 gives 5.
    EXPECT_ELEM_EQ(v[1], rgb(44, 20, 5));
    v.qadd(2, rgb(255, 1, 2));
    v.qadd(2, rgb(2, 1, 255));
    // The element starts at 0, so 255+2 and 2+255 both wrap to 1, and 1+1 gives 2.
    EXPECT_ELEM_EQ(v[2], rgb(1, 2, 1));
    // Index 3 is outside 1..2, so get gives the zero RGB.
    EXPECT_ELEM_EQ(v.get(3), rgb(0, 0, 0));
}

TEST(VectorAccess, ComplexAdditionIsPartByPart)
{
    Vector<Cmplx<float>> v(0, 0);
    // Bounds 0..0 hold one zero element. The two additions give 1+0.5 = 1.5 for the real part and
    // 2-4 = -2 for the imaginary part.
    v.add(0, cf(1, 2));
    v.add(0, cf(0.5f, -4));
    EXPECT_ELEM_EQ(v[0], cf(1.5f, -2));
}

// ---- copy_sub_vector and add_sub_vector --------------------------------------------------

struct SubCase {
    const char* what;
    // src[s0..s1] goes to dst[at], dst[at+1], and so on.
    int at, s0, s1;
    std::vector<float> copied;   // dst 1..10 after copy_sub_vector; it starts at -1 everywhere
    std::vector<float> added;    // dst 1..10 after add_sub_vector from the same -1s
};

TEST(SubVector, CopyAndAddClipToBothVectors)
{
    const float _ = -1;   // left alone
    // copy clips only to dst. A source index outside src 1..5 is read as zero and written, as
    // "runs past src" shows: dst 3 and 4 become 0. add also skips those indices. In "starts below
    // dst", dst 0 does not exist, so dst 1..4 get src 2..5.
    const SubCase cases[] = {
        {"inside", 3, 2, 4, {_, _, 20, 30, 40, _, _, _, _, _}, {_, _, 19, 29, 39, _, _, _, _, _}},
        {"starts below dst", 0, 1, 5, {20, 30, 40, 50, _, _, _, _, _, _}, {19, 29, 39, 49, _, _, _, _, _, _}},
        {"far below dst", -10, 1, 5, {_, _, _, _, _, _, _, _, _, _}, {_, _, _, _, _, _, _, _, _, _}},
        {"runs past dst", 8, 1, 5, {_, _, _, _, _, _, _, 10, 20, 30}, {_, _, _, _, _, _, _, 9, 19, 29}},
        {"beyond dst", 11, 1, 5, {_, _, _, _, _, _, _, _, _, _}, {_, _, _, _, _, _, _, _, _, _}},
        {"runs past src", 1, 4, 7, {40, 50, 0, 0, _, _, _, _, _, _}, {39, 49, _, _, _, _, _, _, _, _}},
        {"starts below src", 5, -1, 2, {_, _, _, _, 0, 0, 10, 20, _, _}, {_, _, _, _, _, _, 9, 19, _, _}},
        {"source outside src", 2, 30, 31, {_, 0, 0, _, _, _, _, _, _, _}, {_, _, _, _, _, _, _, _, _, _}},
        {"single element", 10, 5, 5, {_, _, _, _, _, _, _, _, _, 50}, {_, _, _, _, _, _, _, _, _, 49}},
        {"empty range", 1, 5, 4, {_, _, _, _, _, _, _, _, _, _}, {_, _, _, _, _, _, _, _, _, _}},
    };
    Vector<float> src(1, 5);
    for (int i = 1; i <= 5; ++i) src[i] = 10.0f * i;
    for (const SubCase& c : cases) {
        SCOPED_TRACE(c.what);
        Vector<float> copyDst(1, 10), addDst(1, 10);
        copyDst = -1.0f;
        addDst = -1.0f;
        // Both functions return the destination they were given.
        EXPECT_EQ(&copy_sub_vector(copyDst, c.at, src, c.s0, c.s1), &copyDst);
        EXPECT_EQ(&add_sub_vector(addDst, c.at, src, c.s0, c.s1), &addDst);
        for (int i = 1; i <= 10; ++i) {
            EXPECT_EQ(copyDst[i], c.copied[i - 1]) << "copy, element " << i;
            EXPECT_EQ(addDst[i], c.added[i - 1]) << "add, element " << i;
        }
    }
}

TEST(SubVector, WorksWithOtherBoundsAndIgnoresErrorStates)
{
    Vector<int> src(-3, 0);
    for (int i = -3; i <= 0; ++i) src[i] = 100 + i;
    Vector<int> dst(10, 13);
    src.set_err(1);
    dst.set_err(2);
    // The error codes 1 and 2 do not stop the copy. src -3..-1 holds 97, 98, 99, which land in dst
    // 11..13, and dst 10 stays 0.
    copy_sub_vector(dst, 11, src, -3, -1);
    src.set_err(0);
    dst.set_err(0);
    EXPECT_EQ(dst[10], 0);
    EXPECT_EQ(dst[11], 97);
    EXPECT_EQ(dst[12], 98);
    EXPECT_EQ(dst[13], 99);
}

TEST(SubVector, TypedAdditionUsesTheElementSum)
{
    Vector<RGB> src(1, 2), dst(1, 2);
    src[1] = rgb(200, 0, 1);
    src[2] = rgb(1, 2, 3);
    dst = rgb(100, 100, 100);
    add_sub_vector(dst, 1, src, 1, 3);   // clipped to dst 1..2
    // The sum is per channel with wrap: 100+200 gives 44, 100+0 gives 100, 100+1 gives 101.
    EXPECT_ELEM_EQ(dst[1], rgb(44, 100, 101));
    EXPECT_ELEM_EQ(dst[2], rgb(101, 102, 103));

    Vector<Cmplx<float>> z(1, 1), w(1, 3);
    w[2] = cf(1, -1);
    copy_sub_vector(z, 1, w, 2, 2);
    EXPECT_ELEM_EQ(z[1], cf(1, -1));
}

// ---- byteswap ----------------------------------------------------------------------------

template <class T>
std::string bytesOf(const Vector<T>& v)
{
    // The raw bytes of the whole block, from the first element for byteLen bytes, so the tests can
    // compare storage byte for byte.
    return std::string(static_cast<const char*>(v.data_start_address()), v.byteLen());
}

TYPED_TEST(VectorTyped, ByteswapTwiceRestoresEveryElement)
{
    using T = TypeParam;
    Vector<T> v(-1, 3);
    unsigned char* p = static_cast<unsigned char*>(v.data_start_address());
    // Every byte gets a different value, so a byte that moves to the wrong place shows up in the
    // comparison.
    for (unsigned k = 0; k < v.byteLen(); ++k) p[k] = static_cast<unsigned char>(k * 7 + 1);
    const std::string before = bytesOf(v);
    v.byteswap();
    v.byteswap();
    EXPECT_EQ(bytesOf(v), before);
}

TYPED_TEST(VectorTyped, ByteswapReversesTheBytesOfEachScalarPart)
{
    using T = TypeParam;
    Vector<T> v(1, 3);
    unsigned char* p = static_cast<unsigned char*>(v.data_start_address());
    for (unsigned k = 0; k < v.byteLen(); ++k) p[k] = static_cast<unsigned char>(k + 1);
    const std::string before = bytesOf(v);
    VecBase& base = v;   // the virtual entry
    base.byteswap();
    // A part is the element, except for complex values (re and im separately) and RGB and the
    // one-byte types, whose bytes stay.
    size_t part = sizeof(T);
    if (std::is_same<T, Cmplx<float>>::value) part = 4;
    if (std::is_same<T, RGB>::value) part = 1;
    std::string want = before;
    for (size_t at = 0; at < want.size(); at += part)
        for (size_t k = 0; k < part; ++k) want[at + k] = before[at + part - 1 - k];
    EXPECT_EQ(bytesOf(v), want);
}

TEST(Byteswap, KnownValues)
{
    Vector<short> s(1, 1);
    s[1] = 0x0102;
    s.byteswap();
    EXPECT_EQ(s[1], 0x0201);

    Vector<int> n(1, 1);
    n[1] = 0x01020304;
    n.byteswap();
    EXPECT_EQ(n[1], 0x04030201);

    Vector<Cmplx<float>> z(1, 1);
    z[1] = cf(1.0f, -2.0f);
    z.byteswap();
    float re = 1.0f, im = -2.0f;
    unsigned char r[4], i[4], zr[4], zi[4];
    std::memcpy(r, &re, 4);
    std::memcpy(i, &im, 4);
    // memcpy copies the bytes out, so the swapped floats are compared as bytes and never read as
    // float values.
    std::memcpy(zr, &z[1].re, 4);
    std::memcpy(zi, &z[1].im, 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(zr[k], r[3 - k]);   // the real part stays first, bytes reversed
        EXPECT_EQ(zi[k], i[3 - k]);
    }
}

TEST(Byteswap, AVectorInErrorIsLeftAlone)
{
    Vector<int> n(1, 2);
    n[1] = 0x01020304;
    n.set_err(3);
    // With error code 3 set, byteswap leaves the data untouched, so the value reads the same after
    // the error is cleared.
    n.byteswap();
    n.set_err(0);
    EXPECT_EQ(n[1], 0x01020304);
}

// ---- guarded access ----------------------------------------------------------------------

template <class T>
class VectorTypedDeathTest : public testing::Test {};
// gtest runs suites whose names end in DeathTest before all other suites.
TYPED_TEST_SUITE(VectorTypedDeathTest, KelElementTypes, KelElementTypeNames);

TYPED_TEST(VectorTypedDeathTest, GuardedAccessOutOfRangeAborts)
{
    using T = TypeParam;
    Vector<T> v(1, 3);
    // The regex is anchored at both ends, so stderr must be exactly this one line.
    EXPECT_EXIT(v.qget(0), testing::KilledBySignal(SIGABRT), "^VectorT::qget range error\n$");
    EXPECT_EXIT(v.qget(4), testing::KilledBySignal(SIGABRT), "^VectorT::qget range error\n$");
    EXPECT_EXIT(v.qset(4, mk<T>(1)), testing::KilledBySignal(SIGABRT), "^VectorT::qset range error\n$");
    EXPECT_EXIT(v.qadd(-1, mk<T>(1)), testing::KilledBySignal(SIGABRT), "^VectorT::qadd range error\n$");
}

TEST(VectorDeathTest, ReversedBoundsAbort)
{
    // The base constructor aborts when from is greater than to. Equal bounds, as in Vector(0, 0),
    // are accepted.
    EXPECT_EXIT(Vector<float>(5, 4), testing::KilledBySignal(SIGABRT), "^VecBase: from must be less or equal to to\n");
}
