// FInit_test.cc -- initialisation files: parsing, typed lookups, the documented exits, and the
// text that must survive whole (last lines without a line end, long and continued lines).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "methods/FInit.h"
#include "support/tmpdir_support.h"
#include "vectors/VectorT.h"

namespace {

const char* const kGains =
    "# loop settings\n"
    "gains fast {\n"
    "    gain 0.5 float\n"
    "    name {a b c}\n"
    "    count 3\n"
    "}\n";

// A lookup of one kind ('s', 'i', 'f', 'd', 'v') as text: the value, or "<none>" when not found.
std::string lookup(const FInit& f, char kind, const char* key, const char* type)
{
    // Holds the number printed by the scalar lookups. The "%.17g" form of a double is far shorter
    // than 64 characters.
    char buf[64];
    int found = 0;
    switch (kind) {
    case 's': {
        // Starts null so the delete[] below is a no-op if the lookup leaves the pointer alone. The
        // call replaces the pointer on a hit, and the string is then the caller's to free.
        char* s = nullptr;
        found = f.match_key_string(key, type, &s);
        std::string out = s ? s : "<null>";
        delete[] s;
        return found ? out : "<none>";
    }
    case 'i': {
        int v = 0;
        found = f.match_key_int(key, type, &v);
        std::snprintf(buf, sizeof buf, "%d", v);
        break;
    }
    case 'f': {
        float v = 0;
        found = f.match_key_float(key, type, &v);
        // "%.9g" shows every digit a float holds, so 3.4028235e38 prints as 3.40282347e+38. The
        // "%.17g" below does the same for a double: 2.5e-3 prints as 0.0025000000000000001.
        std::snprintf(buf, sizeof buf, "%.9g", double(v));
        break;
    }
    case 'd': {
        double v = 0;
        found = f.match_key_double(key, type, &v);
        std::snprintf(buf, sizeof buf, "%.17g", v);
        break;
    }
    case 'v': {
        Vector<float>* v = nullptr;
        // On a hit the lookup hands back a new vector that this code must delete. Each element is
        // cut to three characters, so std::to_string(1.0f), which is "1.000000", becomes "1.0".
        found = f.match_key_vector_float(key, type, &v);
        std::string out;
        if (v)
            for (int i = v->lbound(); i <= v->ubound(); ++i) out += std::to_string((*v)[i]).substr(0, 3) + " ";
        delete v;
        return found ? out : "<none>";
    }
    }
    return found ? std::string(buf) : "<none>";
}

// One row of the lookup table. block and type are the arguments handed to the constructor and to
// the match call.
struct LookupCase {
    const char* what;
    std::string text;
    const char* block;   // requested block type, null for the first
    char kind;
    const char* key;
    const char* type;    // requested value type
    std::string want;
};

TEST(FInit, LookupsOverATableOfFiles)
{
    // These lengths test that long lines survive whole. Two 9000-character halves joined by a
    // backslash-newline must read back as one 18000-character value with no gap between them.
    const std::string longValue(20000, 'v');
    const std::string half(9000, 'h');
    std::string full63 = "b {\n";
    // Builds 63 entries, which are accepted. The death test below shows that a 64th entry ends the
    // program.
    for (int k = 1; k <= 63; ++k) full63 += "  k" + std::to_string(k) + " " + std::to_string(k) + "\n";
    full63 += "}\n";
    // Each file text is paired with one lookup and its expected text. Several rules show up across
    // the rows. An untagged entry matches any requested type. When a key repeats, the first scalar
    // wins but the last vector wins. A '#' inside a value token stays part of the value, but a tag
    // stops at '#'. Numeric text stops at the first character that is not part of a number, and
    // text with no number reads 0. A backslash-newline joins lines, so in "x 1 \\\n2" the 2
    // becomes the tag. A missing closing brace or a missing final newline still keeps the entries.
    const LookupCase cases[] = {
        {"float tag", kGains, "gains", 'f', "gain", "float", "0.5"},
        {"untagged int, any type", kGains, "gains", 'i', "count", "double", "3"},
        {"group value keeps its braces", kGains, "gains", 's', "name", "string", "{a b c}"},
        {"null type against a tag", kGains, nullptr, 'f', "gain", nullptr, "0.5"},
        {"missing key", kGains, "gains", 'i', "absent", "int", "<none>"},
        {"int tag", "b {\n n -2147483648 int\n}\n", "b", 'i', "n", "int", "-2147483648"},
        {"double tag", "b {\n s 2.5e-3 double\n}\n", "b", 'd', "s", "double", "0.0025000000000000001"},
        {"string tag", "b {\n who {hello world} string\n}\n", "b", 's', "who", "string", "{hello world}"},
        {"vector tag", "b {\n pos {1 2 3} vector\n}\n", "b", 'v', "pos", "vector", "1.0 2.0 3.0 "},
        {"last vector wins", "b {\n pos {1 2}\n pos {3 4 5}\n}\n", "b", 'v', "pos", nullptr, "3.0 4.0 5.0 "},
        {"first scalar wins", "b {\n k 1\n k 2\n}\n", "b", 'i', "k", nullptr, "1"},
        {"nested group", "b {\n g {a {b c} d} t\n}\n", "b", 's', "g", "t", "{a {b c} d}"},
        {"unmatched group runs to the line end", "b {\n k} {a b\n}\n", "b", 's', "k}", nullptr, "{a b"},
        {"'#' inside a value token", "b {\n k 0.5#x\n}\n", "b", 's', "k", nullptr, "0.5#x"},
        {"tag ends at '#'", "b {\n k 1 int#note\n}\n", "b", 'i', "k", "int", "1"},
        {"trailing text ignored", "b {\n k 12abc\n}\n", "b", 'i', "k", nullptr, "12"},
        {"no number reads 0", "b {\n k abc\n}\n", "b", 'd', "k", nullptr, "0"},
        {"inf stays inf", "b {\n k inf\n}\n", "b", 'f', "k", nullptr, "inf"},
        {"rounds to the largest float", "b {\n k 3.4028235e38\n}\n", "b", 'f', "k", nullptr, "3.40282347e+38"},
        {"comments and blank lines outside", "\n# c\n\n  # indented\nb {\n # inside\n k 1\n}\n\n", "b", 'i',
         "k", nullptr, "1"},
        {"target block second", "a {\n k 1\n}\nb {\n k 2\n}\n", "b", 'i', "k", nullptr, "2"},
        {"null block type takes the first", "a {\n k 1\n}\nb {\n k 2\n}\n", nullptr, 'i', "k", nullptr, "1"},
        {"skipped block has an inner group", "a {\n k {1 2}\n}\nb {\n k 2\n}\n", "b", 'i', "k", nullptr, "2"},
        {"key glued to a group", "b {\n g{1 2}\n}\n", "b", 's', "g", nullptr, "{1 2}"},
        {"line after the block is ignored", "b {\n k 1\n}\nk 2\n", "b", 'i', "k", nullptr, "1"},
        {"continued line", "b {\n x 1 \\\n2\n}\n", "b", 'i', "x", "2", "1"},
        {"unclosed block keeps its entries", "b {\n k 7\n", "b", 'i', "k", nullptr, "7"},
        {"last line without a line end", "b {\n k 7", "b", 'i', "k", nullptr, "7"},
        {"last line without a line end, tagged", "b {\n k 7 int", "b", 'i', "k", "int", "7"},
        {"closing line without a line end", "b {\n k 7\n}", "b", 'i', "k", nullptr, "7"},
        {"backslash at the end of the file", "b {\n k 8 \\", "b", 'i', "k", nullptr, "8"},
        {"long line", "b {\n k " + longValue + "\n}\n", "b", 's', "k", nullptr, longValue},
        {"long continued line", "b {\n k " + half + "\\\n" + half + " t\n}\n", "b", 's', "k", "t", half + half},
        {"63 entries", full63, "b", 'i', "k63", nullptr, "63"},
    };
    // Every case rewrites the same file name, so each FInit reads only the text of its own row.
    TempDir dir;
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = dir.file("case.ini");
        ASSERT_TRUE(writeFile(file, c.text));
        FInit f(file.c_str(), c.block, 0);
        // State 0 means the constructor succeeded. This holds even for the unclosed and
        // unterminated texts in the table.
        EXPECT_EQ(f.state, 0);
        EXPECT_EQ(lookup(f, c.kind, c.key, c.type), c.want);
    }
}

// Checks what the constructor keeps from the header line and the block's entries.
TEST(FInit, HeaderEntriesAndTypeWords)
{
    TempDir dir;
    std::string file = dir.file("gains.ini");
    ASSERT_TRUE(writeFile(file, kGains));
    FInit f(file.c_str(), "gains", 0);
    EXPECT_STREQ(f.type_name, "gains");
    EXPECT_STREQ(f.modifier, "fast");
    EXPECT_EQ(f.match_type_name("gains"), 1);
    EXPECT_EQ(f.match_type_name("gain"), 0);
    EXPECT_EQ(f.match_type_name(nullptr), 0);
    EXPECT_EQ(f.match_type_mode("fast"), 1);
    EXPECT_EQ(f.match_type_mode("slow"), 0);
    ASSERT_EQ(f.n_entries, 3);
    EXPECT_STREQ(f.entry[0].key, "gain");
    EXPECT_STREQ(f.entry[0].type, "float");
    EXPECT_STREQ(f.entry[1].value, "{a b c}");
    // An entry without a tag has a null type rather than an empty string.
    EXPECT_EQ(f.entry[1].type, nullptr);
    EXPECT_EQ(f.entry[2].type, nullptr);
    // kGains has six lines: a comment, the header, three entries and the closing brace.
    EXPECT_EQ(f.line_no, 6);   // the block's closing line was the last one read

    // The modifier may follow the brace; a tab ends the type; a header without one has none.
    struct HeaderCase { const char* text; const char* type; const char* mod; } headers[] = {
        {"gains {fast\n k 1\n}\n", "gains", "fast"},
        {"gains\tfast{\n k 1\n}\n", "gains", "fast"},
        {"  gains {\n k 1\n}\n", "gains", nullptr},
        {"gains{ # fast\n k 1\n}\n", "gains", "#"},
    };
    for (const HeaderCase& h : headers) {
        SCOPED_TRACE(h.text);
        ASSERT_TRUE(writeFile(file, h.text));
        // A null block type takes the first block in the file.
        FInit g(file.c_str(), nullptr, 0);
        EXPECT_STREQ(g.type_name, h.type);
        if (h.mod) EXPECT_STREQ(g.modifier, h.mod);
        else EXPECT_EQ(g.modifier, nullptr);
        // A null mode never matches, whether or not the header had a modifier.
        EXPECT_EQ(g.match_type_mode(nullptr), 0);
    }

    // "gain 0.5 # loop gain" has the tag "#".
    ASSERT_TRUE(writeFile(file, "b {\n gain 0.5 # loop gain\n}\n"));
    // A trailing comment after a value is read as the tag "#", so a lookup must ask for type "#"
    // to match.
    FInit h(file.c_str(), "b", 0);
    EXPECT_STREQ(h.entry[0].type, "#");
    EXPECT_EQ(lookup(h, 'f', "gain", "#"), "0.5");
}

TEST(FInit, StringLookupReplacesTheCallersString)
{
    TempDir dir;
    std::string file = dir.file("gains.ini");
    ASSERT_TRUE(writeFile(file, kGains));
    FInit f(file.c_str(), "gains", 0);
    // Allocated with new[] because a successful match_key_string replaces this pointer with a
    // string of its own.
    char* s = new char[4]{'o', 'l', 'd', '\0'};
    EXPECT_EQ(f.match_key_string("name", nullptr, &s), 1);
    EXPECT_STREQ(s, "{a b c}");
    EXPECT_EQ(f.match_key_string("nothing", nullptr, &s), 0);
    EXPECT_STREQ(s, "{a b c}");
    delete[] s;
    int n = -5;
    // match_key takes an entry index. Index 3 is past the three entries, index 0 holds "gain"
    // rather than "count", and index 2 holds the untagged "count", which matches any type.
    EXPECT_EQ(f.match_key(3, "gain", "float"), 0);   // beyond the entries
    EXPECT_EQ(f.match_key(0, "count", "float"), 0);
    EXPECT_EQ(f.match_key(2, "count", "anything"), 1);
    EXPECT_EQ(f.match_key_int("nothing", "int", &n), 0);
    // A miss leaves the caller's variable untouched.
    EXPECT_EQ(n, -5);
}

TEST(FInit, ConversionsIgnoreTheCallersErrno)
{
    TempDir dir;
    std::string file = dir.file("n.ini");
    ASSERT_TRUE(writeFile(file, "b {\n i 17\n d 0.25\n}\n"));
    FInit f(file.c_str(), "b", 0);
    int i = 0;
    double d = 0;
    float x = 0;
    // A stale ERANGE left in errno must not be mistaken for a conversion failure.
    errno = ERANGE;   // stale from some earlier call: the good values still convert
    EXPECT_EQ(f.match_key_int("i", nullptr, &i), 1);
    EXPECT_EQ(f.match_key_double("d", nullptr, &d), 1);
    EXPECT_EQ(f.match_key_float("d", nullptr, &x), 1);
    EXPECT_EQ(i, 17);
    EXPECT_EQ(d, 0.25);
    EXPECT_EQ(x, 0.25f);
    EXPECT_EQ(errno, ERANGE);   // and the caller's errno is put back
}

TEST(FInit, UnreadableFileFindsNothing)
{
    TempDir dir;
    std::string file = dir.file("missing.ini");
    testing::internal::CaptureStderr();
    // A missing file does not end the program. The constructor prints a message, sets a nonzero
    // state and keeps no entries, so every later match fails.
    FInit f(file.c_str(), "b", 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "FInit:: cannot open " + file + "\n");
    EXPECT_NE(f.state, 0);
    EXPECT_EQ(f.n_entries, 0);
    EXPECT_EQ(lookup(f, 'i', "k", nullptr), "<none>");
    EXPECT_EQ(f.match_type_name("b"), 0);
}

TEST(FInit, VerboseTracesOnStdout)
{
    TempDir dir;
    std::string file = dir.file("gains.ini");
    ASSERT_TRUE(writeFile(file, kGains));
    testing::internal::CaptureStdout();
    {
        FInit f(file.c_str(), "gains", 1);
    }
    std::string out = testing::internal::GetCapturedStdout();
    for (const char* want : {"Finit constructor\nTypname address 0\n", "Line 1 is a comment\n",
                             "1 2 :: gains fast {\n", "Found type at line 2 gains fast {\n",
                             "type token is: gains\n", "After copy string\n",
                             "got type and modifier\nType name: gains modifier: fast\n",
                             "Key: gain, Value: 0.5, Type: float\n", "Key: count, Value: 3, Type: (none)\n",
                             "copy_string:: didn't delete dest\n"})
        EXPECT_NE(out.find(want), std::string::npos) << want;
}

// One row of the exit table. Each row must end the program with code 255 and write the given
// regular expression on stderr.
struct ExitCase {
    const char* what;
    std::string text;
    const char* block;
    char kind;           // lookup after construction, 0 for none
    const char* key;
    const char* type;
    std::string message;  // regular expression on stderr
};

TEST(FInitDeathTest, DocumentedExits)
{
    std::string full64 = "b {\n";
    for (int k = 1; k <= 64; ++k) full64 += "  k" + std::to_string(k) + " " + std::to_string(k) + "\n";
    full64 += "}\n";
    // The value alone is FINIT_MAX_LINE characters, so with " k " in front the second line exceeds
    // the limit.
    const std::string overlong = "b {\n k " + std::string(FINIT_MAX_LINE, 'v') + "\n}\n";
    const ExitCase cases[] = {
        {"wrong type tag", kGains, "gains", 'f', "gain", "double",
         "FInit:: Failed to match type for field gainExpected double got float\n"},
        {"'#' tag", "b {\n gain 0.5 # loop gain\n}\n", "b", 'f', "gain", "float",
         "FInit:: Failed to match type for field gainExpected float got #\n"},
        {"brace alone on the next line", "gains fast\n{\n gain 1\n}\n", "gains", 0, "", "",
         "^Input error at line: 2\n"},
        {"requested block missing", kGains, "other", 0, "", "", "^Input error at line: 7\n"},
        {"empty file", "", "b", 0, "", "", "^Input error at line: 1\n"},
        {"missing block, last line without end", "a {\n k 1\n}", "b", 0, "", "", "^Input error at line: 4\n"},
        {"blank line in a block", "b {\n k 1\n\n}\n", "b", 0, "", "", "^Input error at line:a 3\n"},
        {"key with blanks only after it", "b {\n k   \n}\n", "b", 0, "", "", "^Input error at line:a 2\n"},
        {"key alone", "b {\n k\n}\n", "b", 0, "", "", "^Input error at line:b 2\n"},
        {"negative depth", "}\nb {\n}\n", "b", 0, "", "", "^Negative bracket depth on line 1 in file .*case.ini\n"},
        {"depth above 1 while searching", "a {{\n", "a", 0, "", "", "^Input error at line 1 bracket depth 2\n"},
        {"value over two lines", "b {\n k {1\n 2}\n}\n", "b", 0, "", "",
         "^FInit:: cant deal with mult-line values line: 2\n"},
        {"64 entries", full64, "b", 0, "", "", "^FInit:: cant deal with mult-line values line: 65\n"},
        {"int beyond int", "b {\n big 3000000000 int\n}\n", "b", 'i', "big", "int",
         "^Error converting 3000000000 to int for key big\n"},
        {"int below int", "b {\n k -2147483649\n}\n", "b", 'i', "k", nullptr, "^Error converting -2147483649 to int"},
        {"int beyond long", "b {\n k 99999999999999999999\n}\n", "b", 'i', "k", nullptr,
         "^Error converting 99999999999999999999 to int for key k\n"},
        {"float beyond float", "b {\n k 1e39\n}\n", "b", 'f', "k", nullptr, "^Error converting 1e39 to double for key k\n"},
        {"float below float", "b {\n k -4e38\n}\n", "b", 'f', "k", nullptr, "^Error converting -4e38 to double"},
        {"double beyond double", "b {\n k 1e999\n}\n", "b", 'd', "k", nullptr,
         "^Error converting 1e999 to double for key k\n"},
        {"overlong line", overlong, "b", 0, "", "", "^Input error at line: 2\n"},
    };
    TempDir dir;
    std::string file = dir.file("case.ini");
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeFile(file, c.text));
        // Runs in a child process. The std::exit(0) makes any row whose construction and lookup
        // return normally fail the check, because 0 is not 255.
        EXPECT_EXIT(
            {
                FInit f(file.c_str(), c.block, 0);
                if (c.kind) lookup(f, c.kind, c.key, c.type);
                std::exit(0);
            },
            testing::ExitedWithCode(255), c.message);
    }
}

// f is built in the parent, and errno is set to ERANGE only in the child. A value that overflows
// must still be reported even though errno already held ERANGE before the conversion.
TEST(FInitDeathTest, EarlierRangeErrorDoesNotHideAnOverflow)
{
    TempDir dir;
    std::string file = dir.file("n.ini");
    ASSERT_TRUE(writeFile(file, "b {\n k 3000000000000000000000\n}\n"));
    FInit f(file.c_str(), "b", 0);
    int i = 0;
    EXPECT_EXIT(
        {
            errno = ERANGE;
            f.match_key_int("k", nullptr, &i);
            std::exit(0);
        },
        testing::ExitedWithCode(255), "Error converting 3000000000000000000000 to int for key k");
}

}  // namespace
