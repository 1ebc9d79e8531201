// FInit.h -- one block of a key/value initialisation file, read at construction, with typed
// lookups.  Meant for start-up configuration: a syntax error ends the process.
//
// File form.  A line ending in a backslash continues on the next physical line (the backslash is
// dropped).  Lines whose first character other than blank and tab is '#' are comments.  Braces
// are counted on every other line up to its first '#'.  A block starts at a header line that
// takes the brace depth from 0 to 1: "type [modifier] {" (the type ends at blank, tab or '{', the
// modifier at blank or '{', wherever it stands).  Inside, one entry per line:
//     key value [tag]
// where the value is a brace group (braces kept, nested ones counted) or a token ending at blank
// or tab ('#' does not end it), and the tag runs from the next character, whatever it is, to the
// next blank, tab or '#' (so "gain 0.5 # note" has the tag "#").  The line taking the depth back
// to 0 ends the block; so does the end of the file, keeping the entries read.  The constructor
// reads the first block whose type equals `type` (null: the first block).  A block holds at most
// 63 entries.  Lines are read whole, the last one also without a line end; a logical line
// longer than FINIT_MAX_LINE characters is an input error.
//
// Lookups take the first entry with the key, in file order (match_key_vector_float the last).
// An untagged entry, or a null requested type, matches any tag; an entry tagged differently
// from a requested type ends the process.  Values convert by strtol (base 10) or strtod: text
// that is not a number gives 0, trailing text is ignored; a value out of range of the target
// type (int, double, float) is a conversion error.  Lookups return 1 found, 0 not (*out
// untouched).
//
// Every error writes its message on stderr and calls exit(-1) after setting `state` (1 input
// error, 2 negative brace depth, 3 depth above 1 while looking for the block):
//     "Negative bracket depth on line N in file F"      "Input error at line N bracket depth D"
//     "Input error at line: N" (no header or no such block, overlong line)
//     "Input error at line:a N" (blank entry line, key alone with blanks), ":b N" (key alone)
//     "FInit:: cant deal with mult-line values line: N" (brace left open, a 64th entry)
//     "FInit:: Failed to match type for field <key>Expected <type> got <tag>"
//     "Error converting <value> to int for key <key>"   "... to double for key <key>"
// N counts physical lines read, the read that meets the end of the file included.  A file that
// cannot be opened prints "FInit:: cannot open <file>" on stderr and leaves state 1, no entry
// and no exit.  With verbose set the reading is traced on stdout.
//
// The fields are public for reading; the object owns every string and the file.
#pragma once
#include <cstdio>
#include "vectors/VectorT.h"

// Longest logical line accepted, in characters.
enum { FINIT_MAX_LINE = 1 << 20, FINIT_ENTRIES = 64 };

class FInit {
public:
    FInit(const char* file, const char* type, int verbose);
    ~FInit();
    FInit(const FInit&) = delete;
    FInit& operator=(const FInit&) = delete;

    // *out (null or new[]-allocated) is delete[]d and replaced by a new[] copy of the value.
    int match_key_string(const char* key, const char* type, char** out) const;
    int match_key_int(const char* key, const char* type, int* out) const;
    int match_key_double(const char* key, const char* type, double* out) const;
    int match_key_float(const char* key, const char* type, float* out) const;
    // A new Vector<float> from the value's text form ("{ 1 2 3 }"), owned by the caller; the
    // vector text reader exits on a value without '{'.
    int match_key_vector_float(const char* key, const char* type, Vector<float>** out) const;
    int match_type_name(const char* s) const;   // 1 when s and type_name are present and equal
    int match_type_mode(const char* s) const;   // 1 when s and modifier are present and equal
    // 0 when k is not below n_entries or entry k has another key; 1 when its tag is absent,
    // type is null or the two are equal; otherwise the type-mismatch exit.
    int match_key(int k, const char* key, const char* type) const;

    struct Entry {
        char* key;
        char* value;
        char* type;
    };

    char* file_name;
    int state;
    int line_no;
    int line_len;
    int n_entries;
    int depth;
    int at_eof;
    int verbose;
    char* line;            // the current logical line, line_len characters and a NUL
    char* type_name;       // null when absent
    char* modifier;        // null when absent
    Entry entry[FINIT_ENTRIES];
    FILE* fp;

private:
    int line_cap;          // bytes allocated for line
    void read_line();
    int append_physical(); // next physical line onto line; 0 when the file had nothing left
    void count_braces();
    void find_block(const char* type);
    void split_header();
    void read_entries();
    void parse_entry(Entry& e);
    void copy_string(char** dest, const char* src, size_t n) const;
    void trace_address(const char* what, const void* p) const;
    [[noreturn]] void input_error(const char* what, int st);
    const Entry* find(const char* key, const char* type) const;
};
