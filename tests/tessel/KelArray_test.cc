// Tests of KelArray and KelTclVector: storage by element-type code, FITS input and output,
// template copies, re-dimensioning, descriptions and the array words.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <tcl.h>
#include <unistd.h>
#include "fits_fixture.h"
#include "methods/Mask.h"
#include "tessel/KelArray.h"
#include "tessel/KelTclVector.h"
#include "tessel/fitsRead.h"

namespace {

// Each test gets a fresh interpreter and a fresh temporary directory; TearDown removes both, so
// fixtures written by one test are never seen by the next.
class KelArrayTest : public testing::Test {
protected:
    void SetUp() override
    {
        interp = Tcl_CreateInterp();
        char tmpl[] = "/tmp/tessel_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        Tcl_DeleteInterp(interp);
        // The single quotes keep the shell from splitting the mkdtemp path; a nonzero exit from rm
        // fails the test.
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string path(const char* name) const { return dir + "/" + name; }
    // A fixture whose pixel (row i, column j) is base + 100 i + j; ncols x nrows.
    std::string ramp(const char* name, const char* bitpix, long ncols, long nrows, double base,
                     const std::vector<FitsCard>& cards = {})
    {
        // Pixels are pushed row by row with the column varying fastest, the order of NAXIS1 in the
        // file. For base 0 and 3 x 2, that gives 101 102 103 201 202 203.
        std::vector<double> px;
        for (long i = 1; i <= nrows; ++i)
            for (long j = 1; j <= ncols; ++j) px.push_back(base + 100.0 * i + j);
        std::string p = path(name), err;
        EXPECT_EQ(writeFitsFixture(p, bitpix, {ncols, nrows}, px, cards, err), 0) << err;
        return p;
    }
    // Checks the Tcl return code against want and returns the interpreter's result either way, so
    // error texts can be compared.
    std::string eval(const char* script, int want = TCL_OK)
    {
        EXPECT_EQ(Tcl_Eval(interp, script), want) << script << ": " << Tcl_GetStringResult(interp);
        return Tcl_GetStringResult(interp);
    }
    Tcl_Interp* interp = nullptr;
    std::string dir;
};

TEST_F(KelArrayTest, FitsPixelTypesGiveTheirElementTypeAndTrueValues)
{
    struct Case { const char* bitpix; double base; int code; };
    // Each BITPIX must come in as its element type with the exact ramp values. For example, u16
    // with base 60000 gives 60101..60203, above the 32767 that a signed short can hold, so it
    // comes in as VarInt.
    const Case cases[] = {
        {"8", 0.0, VarUChar},        // 101..305 would not fit: base 0 and 2 x 3 keeps them < 256
        {"16", -1000.0, VarShort},   // negative values
        {"u16", 60000.0, VarInt},    // BZERO 32768: values above 32767 come in whole
        {"32", 100000.0, VarInt},
        {"-32", 0.25, VarFloat},
        {"-64", 0.125, VarDouble},
        {"64", 5.0e9, VarDouble}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitpix);
        std::string p = ramp("img.fits", c.bitpix, 3, 2, c.base);
        KelArray a(interp, "a", p.c_str());
        ASSERT_EQ(a.status(0), 0) << a.statusText();
        EXPECT_EQ(a.getType(), c.code);
        ArrayGeneric* g = a.getArray();
        // Bounds are 1-based: the rows run to NAXIS2 and the columns to NAXIS1.
        EXPECT_EQ(g->rowLow(), 1);
        EXPECT_EQ(g->rowHigh(), 2);   // NAXIS2
        EXPECT_EQ(g->colLow(), 1);
        EXPECT_EQ(g->colHigh(), 3);   // NAXIS1
        for (int i = 1; i <= 2; ++i)
            for (int j = 1; j <= 3; ++j) EXPECT_DOUBLE_EQ(g->get_d(i, j), c.base + 100.0 * i + j) << i << "," << j;
        EXPECT_STREQ(a.getPath(), p.c_str());
        // Only a VarFloat array answers getFloatArray with storage; every other type gives null.
        EXPECT_EQ((a.getFloatArray() != nullptr), c.code == VarFloat);
    }
}

TEST_F(KelArrayTest, ScaledIntegersComeInAsFloats)
{
    // For a 2 x 1 ramp with base 0, the first pixel is 101. With BSCALE 0.5 and BZERO 10, FITS
    // stores (101 - 10) / 0.5 = 182, big-endian, right after the 2880-byte header block.
    std::string p = ramp("scaled.fits", "16", 2, 1, 0.0, {{"BSCALE", "0.5"}, {"BZERO", "10"}});
    std::ifstream raw(p, std::ios::binary);
    raw.seekg(2880);   // one header block, then the stored 16-bit integers
    unsigned char b[2];
    raw.read(reinterpret_cast<char*>(b), 2);
    EXPECT_EQ(short((b[0] << 8) | b[1]), (101 - 10) * 2);
    KelArray a(interp, "a", p.c_str());
    ASSERT_EQ(a.status(0), 0);
    EXPECT_EQ(a.getType(), VarFloat);
    // Reading undoes the scaling (10 + 0.5 * 182 = 101), and that is why the type is VarFloat even
    // though the file holds 16-bit integers.
    EXPECT_EQ(a.getArray()->get_d(1, 1), 101.0);
    EXPECT_EQ(a.getArray()->get_d(1, 2), 102.0);
    // The scaling cards stay readable in the header after they have been applied.
    EXPECT_STREQ(a.getFitsHeader().getValue("BSCALE"), "0.5");
}

TEST_F(KelArrayTest, UnreadableFilesFailWithTheirReason)
{
    std::string err;
    std::string oneD = path("line.fits"), threeD = path("cube.fits"), text = path("text.fits");
    ASSERT_EQ(writeFitsFixture(oneD, "16", {5}, {1, 2, 3, 4, 5}, {}, err), 0);
    ASSERT_EQ(writeFitsFixture(threeD, "16", {2, 2, 2}, std::vector<double>(8, 1.0), {}, err), 0);
    std::ofstream(text) << "SIMPLE  = nonsense\n";
    std::ofstream(path("empty.fits"));
    struct Case { std::string file; const char* reason; };
    // Every case must give status 4, no array and an empty header. The status text starts with the
    // quoted file name and then names the reason: an open failure, a CFITSIO status, or a NAXIS
    // other than 2.
    const Case cases[] = {
        {path("missing.fits"), "could not open the named file"},
        {text, "CFITSIO status"},
        {path("empty.fits"), "CFITSIO status"},
        {oneD, "not a 2-D image (NAXIS = 1)"},
        {threeD, "not a 2-D image (NAXIS = 3)"},
        {"", "no file name"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The failing constructor also prints the status text on stderr, prefixed with "KelArray:
        // ", so stderr is captured around the construction only.
        testing::internal::CaptureStderr();
        KelArray a(interp, "a", c.file.c_str());
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(a.status(0), 4);
        EXPECT_EQ(a.getArray(), nullptr);
        std::string why = a.statusText();
        EXPECT_EQ(why.rfind("FITS file \"" + c.file + "\": ", 0), 0u) << why;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(said, "KelArray: " + why + "\n");
        EXPECT_TRUE(a.getFitsHeader().getCards().empty());
    }
    // The interpreter goes on: a good file after the bad ones.
    KelArray good(interp, "good", ramp("good.fits", "-32", 2, 2, 0.0).c_str());
    // Earlier failures leave no state that would stop a later load from working.
    EXPECT_EQ(good.status(0), 0);
}

TEST_F(KelArrayTest, WriteFitsReadsBackTheSameElementsAndCards)
{
    std::string src = ramp("src.fits", "u16", 4, 3, 40000.0, {{"FOCUS", "1234.5"}, {"OBJECT", "pupil"}});
    // Each element type is made as a converted copy of a u16 file, written with the array word
    // writeFits, and read back. VarMask comes back as VarShort, so the element type a file records
    // follows from the array's type and not from the header's BITPIX.
    for (int code : {VarInt, VarShort, VarFloat, VarDouble, VarUChar, VarMask}) {
        SCOPED_TRACE(code);
        KelArray from(interp, "from", src.c_str());
        KelArray a(interp, "a", code, &from);
        ASSERT_EQ(a.status(0), 0);
        // The whole header is copied, including FOCUS and OBJECT, so the test can check that cards
        // survive the write.
        a.getFitsHeader() = from.getFitsHeader();
        a.getFitsHeader().setValue("BITPIX", " -32");   // the data, not the header, decide
        // One changed element shows that the file holds the array's current data.
        a.getArray()->setpixel(2, 3, 7.0);
        std::string out = path("out.fits");
        std::string script = "a writeFits {" + out + "}";
        eval(script.c_str());
        KelArray back(interp, "back", out.c_str());
        ASSERT_EQ(back.status(0), 0) << back.statusText();
        EXPECT_EQ(back.getType(), code == VarMask ? VarShort : code);
        EXPECT_TRUE(back.getArray()->similar(*a.getArray()));
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 4; ++j) EXPECT_EQ(back.getArray()->get_d(i, j), a.getArray()->get_d(i, j));
        EXPECT_EQ(back.getFitsHeader().getDoubleValue("FOCUS"), 1234.5);
        EXPECT_STREQ(back.getFitsHeader().getValue("OBJECT"), "'pupil   '");   // FITS pads strings to 8
        // Whatever BZERO the source header had is not written, because the data are stored
        // unscaled.
        EXPECT_EQ(back.getFitsHeader().getValue("BZERO"), nullptr);
    }
}

TEST_F(KelArrayTest, AFailedWriteLeavesNothingBehind)
{
    KelArray a(interp, "a", VarFloat, 1, 2, 1, 2);
    // The directory does not exist, so the write must fail with a Tcl error whose message starts
    // with the word, then the quoted path.
    std::string bad = "a writeFits " + dir + "/no/such/dir/x.fits";
    std::string msg = eval(bad.c_str(), TCL_ERROR);
    EXPECT_EQ(msg.rfind("a writeFits: FITS file \"" + dir + "/no/such/dir/x.fits\": ", 0), 0u) << msg;
    // An existing file is replaced whole; no temporary file stays beside it.
    std::string target = path("keep.fits");
    std::ofstream(target) << "old";
    std::string good = "a writeFits " + target;
    eval(good.c_str());
    KelArray back(interp, "back", target.c_str());
    EXPECT_EQ(back.status(0), 0);
    // ls and the redirection run at once, so "count" may or may not be listed: leave it out.
    std::string ls = "ls -A '" + dir + "' | grep -v '^count$' | wc -l > '" + dir + "/count'";
    ASSERT_EQ(std::system(ls.c_str()), 0);
    std::ifstream count(path("count"));
    int n = 0;
    count >> n;
    // Only the replaced file is left: the failed write and the replacement left no temporary file
    // in the directory.
    EXPECT_EQ(n, 1);   // keep.fits
}

TEST_F(KelArrayTest, ConstructionByCodeAndBounds)
{
    struct Case { int code, lo1, hi1, lo2, hi2, status; };
    // Bounds may be zero or negative. An unknown code (7) gives status 2, and a low bound above
    // its high bound in either dimension gives status 3; a failed object has no array.
    const Case cases[] = {
        {VarFloat, -2, 2, 0, 3, 0}, {VarInt, 1, 1, 1, 1, 0}, {VarShort, 0, 1, 0, 1, 0}, {VarDouble, 1, 2, 1, 2, 0},
        {VarUChar, 1, 2, 1, 2, 0},  {VarMask, 0, 1, 0, 1, 0}, {7, 1, 2, 1, 2, 2},        {VarFloat, 2, 1, 1, 2, 3},
        {VarFloat, 1, 2, 3, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.lo1 << ".." << c.hi1 << " " << c.lo2 << ".." << c.hi2);
        KelArray a(interp, "a", c.code, c.lo1, c.hi1, c.lo2, c.hi2);
        EXPECT_EQ(a.status(0), c.status);
        EXPECT_STREQ(a.classString(), "KelArray");
        if (c.status) {
            EXPECT_EQ(a.getArray(), nullptr);
            continue;
        }
        EXPECT_EQ(a.getType(), c.code);
        EXPECT_EQ(a.getArray()->rowLow(), c.lo1);
        EXPECT_EQ(a.getArray()->colHigh(), c.hi2);
        // New storage is zero-filled, so the sum of every element is 0.
        EXPECT_EQ(a.getArray()->sum_d(), 0.0);
        EXPECT_EQ((a.getMaskArray() != nullptr), c.code == VarMask);
        EXPECT_EQ((a.getFloatArray() != nullptr), c.code == VarFloat);
    }
}

TEST_F(KelArrayTest, TemplateCopiesConvertElementByElement)
{
    // Rows 0..1 and columns 5..6: a copy must keep these bounds (similar) and not shift them to 1.
    KelArray src(interp, "src", VarFloat, 0, 1, 5, 6);
    src.getArray()->setpixel(0, 5, 2.75);
    src.getArray()->setpixel(1, 6, -3.5);
    src.getArray()->setpixel(0, 6, 70000.9);
    KelArray asInt(interp, "i", VarInt, &src);
    KelArray asShort(interp, "s", VarShort, &src);
    ASSERT_EQ(asInt.status(0), 0);
    EXPECT_TRUE(asInt.getArray()->similar(*src.getArray()));
    EXPECT_EQ(asInt.getArray()->get_d(0, 5), 2.0);     // truncated toward zero
    EXPECT_EQ(asInt.getArray()->get_d(1, 6), -3.0);
    EXPECT_EQ(asInt.getArray()->get_d(0, 6), 70000.0);
    // 70000 - 65536 = 4464 is the value kept in a short.
    EXPECT_EQ(asShort.getArray()->get_d(0, 6), double(short(70000)));   // low 16 bits kept
    KelArray back(interp, "f", VarFloat, &asShort);
    EXPECT_EQ(back.getArray()->get_d(1, 6), -3.0);
    // A missing or unusable template, or an unknown code, fails.
    KelArray bad(interp, "bad", 7, 1, 2, 1, 2);
    // A null template, or a template whose own construction failed (bad), gives 5. With a usable
    // template but unknown code 9, the status is 2.
    EXPECT_EQ(KelArray(interp, "t1", VarFloat, nullptr).status(0), 5);
    EXPECT_EQ(KelArray(interp, "t2", VarFloat, &bad).status(0), 5);
    EXPECT_EQ(KelArray(interp, "t3", 9, &src).status(0), 2);
}

TEST_F(KelArrayTest, AllocStorageRedimensionsZeroFilled)
{
    KelArray m(interp, "m", VarMask, 0, 1, 0, 1);
    m.getArray()->assign(3.0);
    // Rows -1..0 and columns -1..0 are again 2 x 2, yet the 3s set before are cleared:
    // re-dimensioning always zero-fills.
    EXPECT_EQ(m.allocStorage(-1, 0, -1, 0), 0);   // same count: contents must still go
    EXPECT_EQ(m.getArray()->sum_d(), 0.0);
    EXPECT_EQ(m.getArray()->rowLow(), -1);
    EXPECT_EQ(m.getType(), VarMask);
    ASSERT_NE(m.getMaskArray(), nullptr);
    EXPECT_EQ(m.allocStorage(-8, 7, -8, 7), 0);
    // 16 rows by 16 columns, -8..7 each, gives 256 elements.
    EXPECT_EQ(m.getMaskArray()->area(0), 256);
    EXPECT_EQ(m.allocStorage(3, 2, 0, 0), 3);      // refused, unchanged
    EXPECT_EQ(m.getArray()->rowHigh(), 7);
    // Rows 1..0 fail construction and leave no array; allocStorage with valid bounds then creates
    // storage for it.
    KelArray none(interp, "none", VarFloat, 1, 0, 1, 1);
    EXPECT_EQ(none.allocStorage(1, 2, 1, 2), 0);  // an array without storage gets some
    EXPECT_EQ(none.getArray()->rowCount(), 2);
}

TEST_F(KelArrayTest, InfoDescribesTheArrayOrReportsABufferTooSmall)
{
    KelArray a(interp, "a", VarShort, 1, 4, -2, 2);
    char buf[128];
    EXPECT_EQ(a.info(buf, sizeof buf), 0);
    // The text gives the numeric element-type code (4 for this VarShort array) and both inclusive
    // bound ranges.
    EXPECT_STREQ(buf, "KelArray a: type 4, rows 1..4, columns -2..2");
    char small[10];
    // A buffer too short for the whole text, or a null buffer, gives 1 and no partial success.
    EXPECT_EQ(a.info(small, sizeof small), 1);
    EXPECT_EQ(a.info(nullptr, 10), 1);
    std::string p = ramp("i.fits", "-32", 2, 2, 0.0);
    KelArray f(interp, "f", p.c_str());
    EXPECT_EQ(f.info(buf, sizeof buf), 0);
    // An array read from a file reports type 5, like the -32 case above, and appends its path.
    EXPECT_EQ(std::string(buf), "KelArray f: type 5, rows 1..2, columns 1..2, file " + p);
}

TEST_F(KelArrayTest, ArrayWordsReadAndSetElements)
{
    std::string p = ramp("w.fits", "32", 3, 2, 0.0, {{"FOCUS", "12.5"}});
    // These are not deleted here: each object belongs to its Tcl command, and the script words at
    // the end delete both.
    new KelArray(interp, "a", p.c_str());
    new KelArray(interp, "f", VarFloat, 0, 1, 0, 1);
    struct Case { const char* script; int code; const char* result; };
    // The cases run in order and share state: "a set 2 3 -7.9" on the int array stores -7, and the
    // next "a get 2 3" reads that -7 back. The header word looks keywords up ignoring case, and
    // errors name the object and the word.
    const Case cases[] = {
        {"a bounds", TCL_OK, "1 2 1 3"},
        {"a get 2 3", TCL_OK, "203"},
        {"a set 2 3 -7.9", TCL_OK, ""},
        {"a get 2 3", TCL_OK, "-7"},
        {"a header FOCUS", TCL_OK, "12.5"},
        {"a header focus", TCL_OK, "12.5"},
        {"a header NOPE", TCL_ERROR, "a header: no keyword \"NOPE\" in the header"},
        {"a get 0 1", TCL_ERROR, "a get: element (0, 1) outside rows 1..2, columns 1..3"},
        {"a set 1 4 0", TCL_ERROR, "a set: element (1, 4) outside rows 1..2, columns 1..3"},
        {"a get x 1", TCL_ERROR, "a get: expected integer but got \"x\""},
        {"a set 1 1 y", TCL_ERROR, "a set: expected floating-point number but got \"y\""},
        {"a get 1", TCL_ERROR, "a get: Expected 2 args: row column"},
        {"a set 1 1", TCL_ERROR, "a set: Expected 3 args: row column value"},
        {"a bounds 1", TCL_ERROR, "a bounds: Expected 0 args"},
        {"a writeFits", TCL_ERROR, "a writeFits: Expected 1 arg: file name"},
        {"f set 1 0 0.1", TCL_OK, ""},
        {"f get 1 0", TCL_OK, "0.1"},   // the shortest text of the float
        {"f set 0 0 1e30", TCL_OK, ""},
        {"f get 0 0", TCL_OK, "1e+30"},
        {"f class", TCL_OK, "KelArray"},
        {"f listCommands", TCL_OK,
         "{{Commands for KelTclObject}\nclass delete listCommands}\n"
         "{{Commands for KelArray}\nbounds get header set writeFits}"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(eval(c.script, c.code), c.result);
    }
    // An object can be removed with its own delete word or by renaming its command to nothing.
    eval("a delete");
    eval("rename f {}");
    // The glob "?" matches any one-letter command, so an empty answer shows that neither a nor f
    // is still registered.
    EXPECT_EQ(eval("info commands ?"), "");
}

TEST_F(KelArrayTest, VectorsByCodeWithTheirWords)
{
    // Owned by its command "h" and freed when TearDown deletes the interpreter.
    KelTclVector* h = new KelTclVector(interp, "h", VarFloat, 0, 256);
    EXPECT_EQ(h->status(0), 0);
    ASSERT_NE(h->getFloatVector(), nullptr);
    EXPECT_EQ(h->getFloatVector()->ubound(), 256);
    EXPECT_STREQ(h->classString(), "KelTclVector");
    for (int code : {VarInt, VarShort, VarDouble, VarUChar}) {
        KelTclVector v(interp, "v", code, -1, 1);
        EXPECT_EQ(v.status(0), 0);
        EXPECT_EQ(v.getFloatVector(), nullptr);
    }
    // A vector cannot have the mask type, and a low bound above the high bound is refused; both
    // give status 1.
    EXPECT_EQ(KelTclVector(interp, "v", VarMask, 0, 1).status(0), 1);
    EXPECT_EQ(KelTclVector(interp, "v", VarFloat, 2, 1).status(0), 1);
    struct Case { const char* script; int code; const char* result; };
    // Bounds are inclusive, so 0..256 has 257 elements and 256 is the last valid index. A new
    // vector reads 0.
    const Case cases[] = {
        {"h bounds", TCL_OK, "0 256"},
        {"h set 256 0.5", TCL_OK, ""},
        {"h get 256", TCL_OK, "0.5"},
        {"h get 0", TCL_OK, "0"},
        {"h get 257", TCL_ERROR, "h get: index 257 outside 0..256"},
        {"h set -1 0", TCL_ERROR, "h set: index -1 outside 0..256"},
        {"h get", TCL_ERROR, "h get: Expected 1 arg: index"},
        {"h set 1 x", TCL_ERROR, "h set: expected floating-point number but got \"x\""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(eval(c.script, c.code), c.result);
    }
}

}  // namespace
