// fitsRead_test.cc -- FITS input that claims more than the file holds, and output under names
// that CFITSIO would read its own way.
#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <tcl.h>
#include <unistd.h>
#include "fits_fixture.h"
#include "support/tmpdir_support.h"
#include "tessel/KelArray.h"

namespace {

// Replaces the value of header card key (right-justified in columns 11..30) in a FITS file.
void patchCard(const std::string& path, const char* key, long long value)
{
    std::string bytes = readFile(path);
    std::string prefix = key;
    prefix.resize(8, ' ');
    prefix += "= ";
    size_t at = std::string::npos;
    for (size_t k = 0; k + 80 <= bytes.size() && k < 2880; k += 80)
        if (bytes.compare(k, 10, prefix) == 0) at = k;
    ASSERT_NE(at, std::string::npos) << key;
    char field[21];
    std::snprintf(field, sizeof field, "%20lld", value);
    bytes.replace(at + 10, 20, field);
    ASSERT_TRUE(writeFile(path, bytes));
}

std::vector<std::string> entries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class FitsReadTest : public testing::Test {
protected:
    void SetUp() override { interp = Tcl_CreateInterp(); }
    void TearDown() override { Tcl_DeleteInterp(interp); }
    Tcl_Interp* interp = nullptr;
    TempDir tmp;
};

// A header may claim any size; the pixels it claims must be in the file before anything is
// allocated for them (1e8 floats in a 5,760-byte file, or a row table of 2^31 - 1 rows).
TEST_F(FitsReadTest, AHeaderClaimingMorePixelsThanTheFileHoldsIsRefused)
{
    struct Case { const char* bitpix; long long naxis1, naxis2; const char* said; };
    const Case cases[] = {
        {"-32", 10000, 10000, "the header claims 10000 x 10000 pixels, but the file holds only 720"},
        {"-32", 1, 2147483647, "the header claims 1 x 2147483647 pixels, but the file holds only 720"},
        {"16", 1441, 1, "the header claims 1441 x 1 pixels, but the file holds only 1440"},
        {"-64", 361, 1, "the header claims 361 x 1 pixels, but the file holds only 360"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        std::string p = tmp.file("claims.fits"), err;
        ASSERT_EQ(writeFitsFixture(p, c.bitpix, {2, 2}, {1, 2, 3, 4}, {{"FOCUS", "10"}}, err), 0) << err;
        ASSERT_EQ(fileSize(p), 5760);
        patchCard(p, "NAXIS1", c.naxis1);
        patchCard(p, "NAXIS2", c.naxis2);
        testing::internal::CaptureStderr();
        KelArray a(interp, "a", p.c_str());
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(a.status(0), 4);
        EXPECT_EQ(a.getArray(), nullptr);
        EXPECT_EQ(std::string(a.statusText()), "FITS file \"" + p + "\": " + c.said);
    }
    // Exactly as many pixels as the data block holds are read (the padding counts as data).
    std::string p = tmp.file("full.fits"), err;
    ASSERT_EQ(writeFitsFixture(p, "-32", {2, 2}, {1, 2, 3, 4}, {}, err), 0) << err;
    patchCard(p, "NAXIS1", 720);
    patchCard(p, "NAXIS2", 1);
    KelArray full(interp, "full", p.c_str());
    EXPECT_EQ(full.status(0), 0) << full.statusText();
}

// The name is taken literally: blanks, "!", brackets and a ".gz" ending are plain characters of
// a file name; a successful write leaves that one file, a failed one nothing.
TEST_F(FitsReadTest, WritesTakeTheNameLiterallyAndLeaveNothingElse)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(tmp.path().c_str()), 0);
    KelArray a(interp, "a", VarFloat, 1, 3, 1, 2);
    a.getArray()->setpixel(3, 2, 7.5);
    for (const char* name : {" ", " lead.fits", "!bang.fits", "x.fits[1]", "out.fits.gz", "mem:x"}) {
        SCOPED_TRACE(std::string("\"") + name + "\"");
        std::string script = std::string("a writeFits {") + name + "}";
        EXPECT_EQ(Tcl_Eval(interp, script.c_str()), TCL_OK) << Tcl_GetStringResult(interp);
        EXPECT_EQ(entries("."), std::vector<std::string>{name});
        std::string bytes = readFile(name);
        EXPECT_EQ(bytes.size(), 5760u);
        EXPECT_EQ(bytes.compare(0, 9, "SIMPLE  ="), 0);
        std::remove(name);
    }
    EXPECT_EQ(Tcl_Eval(interp, "a writeFits no/such/dir/x.fits"), TCL_ERROR);
    EXPECT_EQ(std::string(Tcl_GetStringResult(interp)),
              "a writeFits: FITS file \"no/such/dir/x.fits\": No such file or directory");
    EXPECT_TRUE(entries(".").empty());
    ASSERT_EQ(chdir(cwd), 0);
}

// A replaced file is the new one whole, under the mode a new file would get.
TEST_F(FitsReadTest, AWriteReplacesTheTargetWhole)
{
    std::string p = tmp.file("t.fits");
    ASSERT_TRUE(writeFile(p, std::string(20000, 'x')));
    KelArray a(interp, "a", VarShort, 1, 2, 1, 2);
    std::string script = "a writeFits {" + p + "}";
    ASSERT_EQ(Tcl_Eval(interp, script.c_str()), TCL_OK) << Tcl_GetStringResult(interp);
    EXPECT_EQ(fileSize(p), 5760);
    mode_t mask = umask(0);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    KelArray back(interp, "back", p.c_str());
    EXPECT_EQ(back.status(0), 0) << back.statusText();
}

// The file is built in memory that grows a block at a time; one of two header blocks (60 cards)
// and five data blocks (50 x 30 doubles) reads back whole.  The CTest entry
// tessel_fits_writes_under_valgrind runs this and the other writes under memcheck: CFITSIO must
// never read bytes of its memory file that nobody wrote, in the first block or a grown one.
TEST_F(FitsReadTest, AFileOfManyBlocksReadsBackWhole)
{
    KelArray a(interp, "a", VarDouble, 1, 50, 1, 30);
    for (int i = 1; i <= 50; ++i)
        for (int j = 1; j <= 30; ++j) a.getArray()->setpixel(i, j, i * 1000.0 + j + 0.25);
    for (int k = 1; k <= 60; ++k) {
        std::string key = "CARD" + std::to_string(k);
        a.getFitsHeader().addCard(key.c_str(), std::to_string(k).c_str(), "");
    }
    std::string p = tmp.file("big.fits");
    std::string script = "a writeFits {" + p + "}";
    ASSERT_EQ(Tcl_Eval(interp, script.c_str()), TCL_OK) << Tcl_GetStringResult(interp);
    EXPECT_EQ(fileSize(p), 7 * 2880);
    KelArray back(interp, "back", p.c_str());
    ASSERT_EQ(back.status(0), 0) << back.statusText();
    EXPECT_TRUE(back.getArray()->similar(*a.getArray()));
    for (int i = 1; i <= 50; ++i)
        for (int j = 1; j <= 30; ++j) ASSERT_EQ(back.getArray()->get_d(i, j), i * 1000.0 + j + 0.25) << i << " " << j;
    EXPECT_EQ(back.getFitsHeader().getDoubleValue("CARD1"), 1.0);
    EXPECT_EQ(back.getFitsHeader().getDoubleValue("CARD60"), 60.0);
}

}  // namespace
