// VecBase_test.cc -- the untyped vector base: sizing, copying, adopting and mapping, the error
// state and its messages, re-dimensioning, raw i/o to files, descriptors and streams, comparison
// and assignment over the common range.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include "support/tmpdir_support.h"
#include "vectors/VecBase.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Opens the protected fields to the tests.
class Probe : public VecBase {
public:
    using VecBase::VecBase;
    // err is 0 while the vector is usable; otherwise it holds the code of the failure, which the
    // tests below show as 1, 2, 3 or an errno value.
    int errState() const { return err; }
    unsigned elemSize() const { return size; }
    // data is biased: element i sits at data + i * size, so it points at the first element only
    // when the lower bound is 0.
    const char* biased() const { return data; }
    int isMapped() const { return mapped; }
    unsigned headerBytes() const { return mapOffset; }
    int debugFlag() const { return debug; }
    void setDebug(int d) { debug = d; }
    void setErr(int e) { err = e; }
    const unsigned char* bytes() const { return static_cast<const unsigned char*>(data_start_address()); }
    unsigned char* bytes() { return static_cast<unsigned char*>(data_start_address()); }
    // Reads element i through the biased pointer as a 32-bit integer, which is only valid for
    // vectors of element size 4.
    int32_t& at(int i) { return *reinterpret_cast<int32_t*>(data + long(i) * long(size)); }   // size 4 only
    // Scans byteLen bytes starting at the first element.
    bool allZero() const
    {
        for (unsigned k = 0; k < byteLen(); ++k)
            if (bytes()[k] != 0) return false;
        return true;
    }
};

// A 4-byte vector over from..to holding i at index i.
std::unique_ptr<Probe> indexed(int from, int to)
{
    // Element i holds i, so copies and shifted ranges can be checked element by element.
    auto v = std::make_unique<Probe>(from, to, 4u);
    for (int i = from; i <= to; ++i) v->at(i) = i;
    return v;
}

std::string intBytes(std::initializer_list<int32_t> values)
{
    std::string s;
    // Uses native byte order, matching what write and read move between memory and files.
    for (int32_t v : values) s.append(reinterpret_cast<const char*>(&v), sizeof v);
    return s;
}

}  // namespace

TEST(VecBase, DefaultConstructedHasNothingUntilReallocated)
{
    Probe v;
    EXPECT_EQ(v.errState(), 0);
    EXPECT_EQ(v.elemSize(), 0u);
    EXPECT_EQ(v.biased(), nullptr);
    EXPECT_EQ(v.isMapped(), 0);
    CaptureStdout();
    // state returns err and prints nothing while err and debug are both 0.
    EXPECT_EQ(v.state(), 0);
    EXPECT_EQ(GetCapturedStdout(), "");

    // Re-dimensioning a default vector gives indices 0..9 of 4-byte elements, 40 zeroed bytes.
    EXPECT_EQ(v.realloc_VecBase(0, 9, 4), 0);
    EXPECT_EQ(v.lbound(), 0);
    EXPECT_EQ(v.ubound(), 9);
    EXPECT_EQ(v.byteLen(), 40u);
    EXPECT_EQ(v.errState(), 0);
    EXPECT_TRUE(v.allZero());
}

TEST(VecBase, SizingConstructorZeroFillsABlockBiasedByTheLowerBound)
{
    struct Case { int from, to; unsigned size; };
    // Bounds may be negative, and the element size need not be a power of two.
    const Case cases[] = {{1, 1, 4}, {-3, 4, 8}, {0, 0, 1}, {100, 199, 3}, {-50, -40, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << " size " << c.size);
        CaptureStderr();
        Probe v(c.from, c.to, c.size);
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_EQ(v.errState(), 0);
        EXPECT_EQ(v.lbound(), c.from);
        EXPECT_EQ(v.ubound(), c.to);
        // For -3..4 with size 8 this is 8 elements, 64 bytes.
        EXPECT_EQ(v.byteLen(), unsigned(c.to - c.from + 1) * c.size);
        EXPECT_TRUE(v.allZero());
        // Element i lies at data + i * size.
        EXPECT_EQ(v.biased() + long(c.from) * long(c.size), static_cast<const char*>(v.data_start_address()));
        CaptureStdout();
        EXPECT_EQ(v.state(), 0);
        EXPECT_EQ(GetCapturedStdout(), "");
    }
}

TEST(VecBase, ZeroOrNegativeElementSizeLeavesNoStorageAndErrorTwo)
{
    CaptureStderr();
    Probe v(1, 10, 0u);
    // A zero size prints a message on stderr, sets err to 2 and allocates no storage.
    EXPECT_EQ(GetCapturedStderr(), "VecBase: constructor; size of zero specified\n");
    EXPECT_EQ(v.errState(), 2);
    EXPECT_EQ(v.biased(), nullptr);
    CaptureStdout();
    EXPECT_EQ(v.state(), 2);
    // Once err is nonzero, state prints the bound line on stdout even without debug.
    EXPECT_EQ(GetCapturedStdout(), "VecBase:: from 1 to 10 size 0 err 2\n");

    CaptureStderr();
    // Passed as unsigned but read as a negative size, and handled exactly like zero.
    Probe negative(1, 10, unsigned(-4));   // negative as a signed number
    EXPECT_EQ(GetCapturedStderr(), "VecBase: constructor; size of zero specified\n");
    EXPECT_EQ(negative.errState(), 2);
    EXPECT_EQ(negative.biased(), nullptr);
}

TEST(VecBase, StatePrintsTheBoundLineWhenDebugIsSet)
{
    // With debug set, the bound line is printed although err is 0.
    Probe v(-2, 5, 4);
    v.setDebug(1);
    CaptureStdout();
    EXPECT_EQ(v.state(), 0);
    EXPECT_EQ(GetCapturedStdout(), "VecBase:: from -2 to 5 size 4 err 0\n");
    v.setDebug(0);
}

TEST(VecBase, CopyIsDeepAndNeverMapped)
{
    auto src = indexed(-1, 6);
    CaptureStderr();
    CaptureStdout();
    Probe copy(*src);
    EXPECT_EQ(GetCapturedStdout(), "");   // no traces without debug
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(copy.errState(), 0);
    EXPECT_EQ(copy.isMapped(), 0);
    EXPECT_EQ(copy.lbound(), -1);
    EXPECT_EQ(copy.ubound(), 6);
    EXPECT_EQ(copy.elemSize(), 4u);
    // The blocks are separate with equal contents, so a later change to the source must not reach
    // the copy.
    EXPECT_NE(copy.data_start_address(), src->data_start_address());
    EXPECT_TRUE(copy.same(*src));
    src->at(6) = 77;
    EXPECT_EQ(copy.at(6), 6);
}

TEST(VecBase, CopyOfAVectorInErrorHasItsCodeAndNoStorage)
{
    Probe bad(1, 10, 0u);   // err 2
    CaptureStderr();
    Probe copy(bad);
    // A copy of a vector in error gets no storage and takes over the source's error code, whatever
    // its value.
    EXPECT_EQ(GetCapturedStderr(), "VecBase custructor; called with bad vector\n");
    EXPECT_EQ(copy.errState(), 2);
    EXPECT_EQ(copy.biased(), nullptr);

    Probe good(1, 3, 4);
    good.setErr(9);
    CaptureStderr();
    Probe copy9(good);
    EXPECT_EQ(GetCapturedStderr(), "VecBase custructor; called with bad vector\n");
    EXPECT_EQ(copy9.errState(), 9);
    EXPECT_EQ(copy9.biased(), nullptr);
    good.setErr(0);   // so that its block is released
}

TEST(VecBase, DebugTracesOfCopyAndDestructorGoToStdout)
{
    Probe src(1, 3, 4);
    src.setDebug(1);
    CaptureStdout();
    {
        Probe copy(src);
        EXPECT_EQ(copy.debugFlag(), 1);   // the copy inherits the flag
    }
    std::string out = GetCapturedStdout();
    // The first line names the copied bounds. Addresses differ per run, so only this prefix and
    // the destructor's line are matched.
    const std::string head = "VecBase Construtor from same 1 3 4\nVecBase:: address = ";
    EXPECT_EQ(out.compare(0, head.size(), head), 0) << out;
    EXPECT_NE(out.find("\nVecBase  Destructor called with address "), std::string::npos) << out;
    EXPECT_EQ(out.back(), '\n');
    src.setDebug(0);
}

TEST(VecBase, AdoptingConstructorTakesTheBlockUncleared)
{
    // Taken from malloc because the vector takes the block over.
    int32_t* block = static_cast<int32_t*>(std::malloc(5 * sizeof(int32_t)));
    for (int k = 0; k < 5; ++k) block[k] = 10 + k;
    CaptureStderr();
    {
        Probe v(-2, 2, 4, block);   // owns and frees the block
        EXPECT_EQ(v.errState(), 0);
        EXPECT_EQ(v.data_start_address(), static_cast<void*>(block));
        // Element -2 sits at block[0] = 10, so element i holds 12 + i: the block is adopted
        // without being cleared.
        for (int i = -2; i <= 2; ++i) EXPECT_EQ(v.at(i), 12 + i);
    }
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST(VecBase, AdoptingConstructorRefusesNullSpaceAndReversedBounds)
{
    CaptureStderr();
    // A null block gives err 1 and a message.
    Probe none(1, 4, 4, nullptr);
    EXPECT_EQ(GetCapturedStderr(), "VecBase: constructor, called with null space pointer\n");
    EXPECT_EQ(none.errState(), 1);

    void* block = std::malloc(16);
    CaptureStderr();
    {
        Probe reversed(5, 4, 4, block);   // no message, no storage: the block stays ours
        // Reversed bounds give err 3.
        EXPECT_EQ(reversed.errState(), 3);
    }
    EXPECT_EQ(GetCapturedStderr(), "");
    std::free(block);
}

TEST(VecBase, ReallocZeroesAndRebiases)
{
    auto v = indexed(1, 10);
    void* block = v->data_start_address();
    EXPECT_EQ(v->realloc_VecBase(1, 10, 4), 0);   // same bounds: still cleared
    EXPECT_TRUE(v->allZero());

    for (int i = 1; i <= 10; ++i) v->at(i) = i;
    EXPECT_EQ(v->realloc_VecBase(11, 20, 4), 0);  // same byte length: the block is reused
    EXPECT_EQ(v->lbound(), 11);
    EXPECT_EQ(v->ubound(), 20);
    EXPECT_EQ(v->data_start_address(), block);
    EXPECT_TRUE(v->allZero());
    v->at(20) = 5;                                // element 20 is the block's last
    int32_t last;
    // Element 20 lies (20 - 11) * 4 = 36 bytes from the start of the block.
    std::memcpy(&last, v->bytes() + 36, 4);
    EXPECT_EQ(last, 5);

    EXPECT_EQ(v->realloc_VecBase(-50, 49, 2), 0);  // other length: a new zero block
    // -50..49 is 100 elements of 2 bytes, 200 bytes in all.
    EXPECT_EQ(v->byteLen(), 200u);
    EXPECT_EQ(v->elemSize(), 2u);
    EXPECT_TRUE(v->allZero());
}

TEST(VecBase, ReallocFailuresSetTheErrorWithoutAborting)
{
    Probe v(1, 4, 4);
    CaptureStderr();
    // Reversed bounds return 3 and set err, but do not abort, unlike the sizing constructor.
    EXPECT_EQ(v.realloc_VecBase(5, 4, 4), 3);
    EXPECT_EQ(GetCapturedStderr(), "VecBase: from must be less or equal to to\n");
    EXPECT_EQ(v.errState(), 3);

    CaptureStderr();
    EXPECT_EQ(v.realloc_VecBase(1, 2, 4), 3);   // a vector in error cannot be re-dimensioned
    EXPECT_EQ(GetCapturedStderr(), "VecBase:Cant re-alloc vector with error\n");
    EXPECT_EQ(v.errState(), 3);

    Probe w(1, 4, 4);
    CaptureStderr();
    // A zero element size returns 2 and sets err to 2.
    EXPECT_EQ(w.realloc_VecBase(1, 10, 0), 2);
    EXPECT_EQ(GetCapturedStderr(), "VecBase: realloc; size of zero or negative specified\n");
    EXPECT_EQ(w.errState(), 2);
}

TEST(VecBase, SameComparesCongruenceSizeAndEveryByte)
{
    auto a = indexed(1, 5);
    auto b = indexed(1, 5);
    // same requires congruent bounds, equal element size and identical bytes, and == gives the
    // same answer.
    EXPECT_EQ(a->same(*b), 1);
    EXPECT_EQ(*a == *b, 1);

    b->bytes()[b->byteLen() - 1] ^= 0x40;   // last byte of the last element
    EXPECT_EQ(a->same(*b), 0);
    EXPECT_EQ(*a == *b, 0);
    b->bytes()[b->byteLen() - 1] ^= 0x40;
    // Flipping a bit in the first byte also breaks sameness.
    b->bytes()[0] ^= 1;
    EXPECT_EQ(a->same(*b), 0);

    // Congruence looks at bounds only; same also compares element size.
    Probe halves(1, 5, 2);                  // congruent, other element size
    EXPECT_EQ(a->congruent(halves), 1);
    EXPECT_EQ(a->same(halves), 0);

    // Same length but shifted bounds, so the vectors are not congruent.
    auto shifted = indexed(2, 6);
    EXPECT_EQ(a->congruent(*shifted), 0);
    EXPECT_EQ(a->same(*shifted), 0);

    auto c = indexed(1, 5);
    c->setErr(1);
    // An error on either side makes the vectors non-congruent, whichever way round the call is
    // made.
    EXPECT_EQ(a->congruent(*c), 0);
    EXPECT_EQ(c->congruent(*a), 0);
    EXPECT_EQ(a->same(*c), 0);
    c->setErr(0);
}

TEST(VecBase, AssignmentCopiesTheCommonRangeAndKeepsTheTargetBounds)
{
    auto src = indexed(5, 20);
    Probe dst(1, 10, 4);
    for (int i = 1; i <= 10; ++i) dst.at(i) = -1;
    // Copies only the intersecting indices, here 5..10, and leaves the target's bounds as they
    // were.
    dst = *src;
    EXPECT_EQ(dst.lbound(), 1);
    EXPECT_EQ(dst.ubound(), 10);
    // Elements 1..4 lie outside the source and keep -1.
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(dst.at(i), i < 5 ? -1 : i) << "element " << i;

    Probe far(30, 40, 4);
    for (int i = 30; i <= 40; ++i) far.at(i) = -1;
    CaptureStderr();
    far = *src;
    // Disjoint ranges give a message and no change.
    EXPECT_EQ(GetCapturedStderr(), "VecBase::=; Vectors do not intersect\n");
    for (int i = 30; i <= 40; ++i) EXPECT_EQ(far.at(i), -1);

    Probe same(5, 20, 4);
    same = *src;
    EXPECT_TRUE(same.same(*src));
}

TEST(VecBase, AssignmentRefusesEitherSideInError)
{
    auto src = indexed(1, 4);
    Probe dst(1, 4, 4);
    dst.setErr(1);
    CaptureStderr();
    // A destination in error is refused with a message, and nothing is copied.
    dst = *src;
    EXPECT_EQ(GetCapturedStderr(), "VecBase::op=; dest vector with error encountered\n");
    dst.setErr(0);
    EXPECT_TRUE(dst.allZero());

    src->setErr(1);
    CaptureStderr();
    dst = *src;
    EXPECT_EQ(GetCapturedStderr(), "VecBase::op=; source vector with error encountered\n");
    src->setErr(0);
    EXPECT_TRUE(dst.allZero());
}

TEST(VecBase, BaseDefaultsOfTheDoubleInterface)
{
    // A plain VecBase, so the double-valued operations below run the base versions.
    VecBase v(1, 3, 4);
    VecBase& r = v;
    CaptureStderr();
    // median only reports itself. The calls that follow leave storage alone, and vecGet_d and
    // vecSum_d return 0.
    r.median(nullptr, 0);
    EXPECT_EQ(GetCapturedStderr(), "VecBase median bad\n");
    r.vecAdd_d(5.0);
    r.vecSet_d(2, 7.0);
    r.assign(3.0);
    EXPECT_EQ(r.vecGet_d(2), 0.0);
    EXPECT_EQ(r.vecSum_d(), 0.0);
    const unsigned char* p = static_cast<const unsigned char*>(v.data_start_address());
    for (unsigned k = 0; k < v.byteLen(); ++k) EXPECT_EQ(p[k], 0);
}

// ---- raw files, descriptors and streams -------------------------------------------------

class VecBaseFiles : public testing::Test {
protected:
    // A fresh temporary directory for each test.
    TempDir tmp;
};

TEST_F(VecBaseFiles, WriteCreatesTheFileWithMode0644)
{
    auto v = indexed(1, 10);
    const std::string name = tmp.file("new.d");
    // umask is cleared so the resulting mode is exactly the one write creates the file with.
    mode_t old = umask(0);
    int rc = v->write(name.c_str());
    umask(old);
    EXPECT_EQ(rc, 0);
    struct stat st;
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // The file holds the raw element bytes with no header.
    EXPECT_EQ(readFile(name), intBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(VecBaseFiles, WriteOverALongerFileKeepsItsTail)
{
    const std::string name = tmp.file("old.d");
    const std::string old(100, 'x');
    ASSERT_TRUE(writeFile(name, old));
    auto v = indexed(1, 10);   // 40 bytes
    // write does not truncate: the first 40 bytes are replaced, and bytes 40..99 stay.
    EXPECT_EQ(v->write(name.c_str()), 0);
    const std::string now = readFile(name);
    ASSERT_EQ(now.size(), 100u);
    EXPECT_EQ(now.substr(0, 40), intBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(now.substr(40), old.substr(40));
}

TEST_F(VecBaseFiles, WriteByNameReportsThroughItsResult)
{
    auto v = indexed(1, 4);
    CaptureStderr();
    // By name, a failed open returns 1 and a short write returns 2; their messages are discarded
    // below.
    EXPECT_EQ(v->write(tmp.file("no/such/dir.d").c_str()), 1);
    EXPECT_EQ(v->write("/dev/full"), 2);   // the write comes up short
    Probe bad(1, 4, 0u);
    GetCapturedStderr();
    CaptureStderr();
    // A vector in error also returns 2 but prints nothing and creates no file, which fileSize
    // reports as -1.
    EXPECT_EQ(bad.write(tmp.file("bad.d").c_str()), 2);   // its error state, silently
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(fileSize(tmp.file("bad.d")), -1);
}

TEST_F(VecBaseFiles, WriteToADescriptor)
{
    auto v = indexed(0, 2);
    const std::string name = tmp.file("fd.d");
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(v->write(fd), 0);
    close(fd);
    EXPECT_EQ(readFile(name), intBytes({0, 1, 2}));

    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    // To a descriptor, a failed write returns 1, and a vector in error returns 2 with a message,
    // unlike the by-name form.
    EXPECT_EQ(v->write(full), 1);
    close(full);

    Probe bad(1, 4, 0u);
    CaptureStderr();
    EXPECT_EQ(bad.write(1), 2);
    EXPECT_EQ(GetCapturedStderr(), "VecBase write: object marked as not ok\n");
}

TEST_F(VecBaseFiles, ReadFromADescriptorIsOneReadOfAtMostTheBlock)
{
    const std::string shortName = tmp.file("short.d");
    ASSERT_TRUE(writeFile(shortName, intBytes({7, 8, 9})));
    Probe v(1, 5, 4);
    int fd = open(shortName.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // A single read of at most the block's 20 bytes returns the count read: a 12-byte file fills
    // elements 1..3 and leaves element 4 zero.
    EXPECT_EQ(v.read(fd), 12);
    close(fd);
    EXPECT_EQ(v.at(1), 7);
    EXPECT_EQ(v.at(3), 9);
    EXPECT_EQ(v.at(4), 0);

    const std::string longName = tmp.file("long.d");
    ASSERT_TRUE(writeFile(longName, intBytes({1, 2, 3, 4, 5, 6, 7, 8})));
    fd = open(longName.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // A 32-byte file yields only the block's 20 bytes.
    EXPECT_EQ(v.read(fd), 20);
    close(fd);
    EXPECT_EQ(v.at(5), 5);
}

TEST_F(VecBaseFiles, StreamWriteAnnouncesItselfOnStdoutAndReadFillsTheBlock)
{
    auto v = indexed(1, 3);
    std::ostringstream os;
    CaptureStdout();
    // Writes the raw bytes, announces itself on stdout and returns the stream it was given.
    std::ostream& r = v->write(os);
    EXPECT_EQ(GetCapturedStdout(), "VecBase:: write to stream\n");
    EXPECT_EQ(&r, &os);
    EXPECT_EQ(os.str(), intBytes({1, 2, 3}));

    Probe w(-1, 1, 4);
    std::istringstream is(intBytes({4, 5, 6, 99}));
    // Fills the 12-byte block and leaves the fourth integer unread.
    std::istream& ri = w.read(is);
    EXPECT_EQ(&ri, &is);
    EXPECT_EQ(w.at(-1), 4);
    EXPECT_EQ(w.at(1), 6);
}

TEST_F(VecBaseFiles, ReadByNameDoesNothing)
{
    const std::string name = tmp.file("r.d");
    ASSERT_TRUE(writeFile(name, intBytes({1, 2, 3})));
    Probe v(1, 3, 4);
    // By name, read returns 0 and leaves the vector untouched.
    EXPECT_EQ(v.read(name.c_str(), 0u), 0);
    EXPECT_TRUE(v.allZero());
}

TEST_F(VecBaseFiles, MapsAFileOfExactlyTheNeededLength)
{
    const std::string name = tmp.file("map.d");
    // 8 header bytes followed by 5 elements of 4 bytes make 28 bytes, exactly the length needed.
    const std::string content = std::string("HEADER!!") + intBytes({11, 12, 13, 14, 15});   // 8 + 20 bytes
    ASSERT_TRUE(writeFile(name, content));
    CaptureStderr();
    // The arguments are the file name, the header bytes to skip, bounds 1..5 and element size 4.
    auto m = std::make_unique<Probe>(name.c_str(), 8u, 1, 5, 4u);
    EXPECT_EQ(GetCapturedStderr(), "");
    ASSERT_EQ(m->errState(), 0);
    EXPECT_EQ(m->isMapped(), 1);
    EXPECT_EQ(m->headerBytes(), 8u);
    EXPECT_EQ(m->lbound(), 1);
    EXPECT_EQ(m->ubound(), 5);
    // Elements start right after the header.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(m->at(i), 10 + i);

    m->at(3) = -1;   // a private copy: never reaches the file
    // Copying a mapped vector gives an ordinary allocated copy that carries the changed value.
    Probe copy(*m);
    EXPECT_EQ(copy.isMapped(), 0);
    EXPECT_EQ(copy.at(3), -1);
    EXPECT_EQ(readFile(name), content);
    // Destroying the mapped vector writes nothing back either.
    m.reset();
    EXPECT_EQ(readFile(name), content);
}

TEST_F(VecBaseFiles, MappingAFileOneByteShortFails)
{
    const std::string name = tmp.file("short.d");
    ASSERT_TRUE(writeFile(name, std::string(27, '\0')));
    CaptureStderr();
    // Mapping needs 8 + 20 = 28 bytes; 27 gives err 1 and a message naming both sizes.
    Probe m(name.c_str(), 8u, 1, 5, 4u);
    EXPECT_EQ(GetCapturedStderr(), "VecBase:: file " + name + " is not big enough (27b) to map 28b\n");
    EXPECT_EQ(m.errState(), 1);
    EXPECT_EQ(m.isMapped(), 0);
}

TEST_F(VecBaseFiles, MappingReportsNullNamesAndOpenFailures)
{
    CaptureStderr();
    // A null name gives err 1.
    Probe none(nullptr, 0u, 1, 5, 4u);
    EXPECT_EQ(GetCapturedStderr(), "Cant map a file with null file name\n");
    EXPECT_EQ(none.errState(), 1);

    const std::string name = tmp.file("missing.d");
    CaptureStderr();
    Probe missing(name.c_str(), 0u, 1, 5, 4u);
    EXPECT_EQ(GetCapturedStderr(), "VecBase: unable to open file " + name + " err " + std::to_string(ENOENT) + "\n");
    // A failed open stores errno as the error code.
    EXPECT_EQ(missing.errState(), ENOENT);
}

TEST_F(VecBaseFiles, FailedMappingSetsTheSystemErrorNumber)
{
    // A directory opens read-only but cannot be mapped.
    int fd = open(tmp.path().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    // Repeats the map on this file system to learn the errno a failed map produces here.
    void* p = mmap(nullptr, 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_NORESERVE, fd, 0);
    int expected = errno;
    close(fd);
    if (p != MAP_FAILED) munmap(p, 1);
    // Skipped where the directory can be mapped, or where its reported size is 0 and the length
    // check would fail before the map.
    if (p != MAP_FAILED || st.st_size < 1) GTEST_SKIP() << "this file system maps directories";

    CaptureStderr();
    // One element of one byte, so a single byte of the directory is to be mapped.
    Probe m(tmp.path().c_str(), 0u, 1, 1, 1u);
    std::string err = GetCapturedStderr();
    // err holds the system error number. The address in the message differs per run, so only the
    // prefix is matched.
    EXPECT_EQ(m.errState(), expected);
    EXPECT_EQ(m.isMapped(), 0);
    EXPECT_EQ(m.biased(), nullptr);
    const std::string head = "VecBase: file mapping failed err = " + std::to_string(expected) + " address ";
    EXPECT_EQ(err.compare(0, head.size(), head), 0) << err;
    EXPECT_EQ(err.back(), '\n');
}

TEST_F(VecBaseFiles, UnmapTraceWithDebug)
{
    const std::string name = tmp.file("trace.d");
    ASSERT_TRUE(writeFile(name, intBytes({1, 2, 3, 4, 5})));
    // Maps the whole 20-byte file with no header.
    auto m = std::make_unique<Probe>(name.c_str(), 0u, 1, 5, 4u);
    ASSERT_EQ(m->errState(), 0);
    // With debug set, destroying a mapped vector prints the unmap line with its bounds and element
    // size.
    m->setDebug(1);
    CaptureStdout();
    m.reset();
    std::string out = GetCapturedStdout();
    const std::string head = "VecBase: Munmap called with address ";
    const std::string tail = " from=1 to=5 size=4\n";
    EXPECT_EQ(out.compare(0, head.size(), head), 0) << out;
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

// ---- fatal misuse ----------------------------------------------------------------------

TEST(VecBaseDeathTest, ReversedBoundsAbortTheSizingConstructor)
{
    // Reversed bounds abort in the sizing constructor, whereas realloc_VecBase only sets the
    // error.
    EXPECT_EXIT(VecBase(5, 4, 4), testing::KilledBySignal(SIGABRT), "^VecBase: from must be less or equal to to\n");
}

TEST(VecBaseDeathTest, AbortAndExitHelpers)
{
    // kelAbort prints its message and raises SIGABRT; kelExit prints and exits with status 255.
    EXPECT_EXIT(kelAbort("some message\n"), testing::KilledBySignal(SIGABRT), "^some message\n$");
    EXPECT_EXIT(kelExit("other message\n"), testing::ExitedWithCode(255), "^other message\n$");
}
