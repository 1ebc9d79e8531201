// FInit.cc -- reading one block of an initialisation file and the typed lookups (see FInit.h).
#include "methods/FInit.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

int isBlank(char c) { return c == ' ' || c == '\t'; }

// Returns the first character that is not blank, which is the terminating NUL on a line of blanks,
// so callers test *p for an empty rest.
const char* skipBlanks(const char* p)
{
    while (isBlank(*p)) ++p;
    return p;
}

const char* orNone(const char* s) { return s ? s : "(none)"; }

}  // namespace

// The whole block is read here, and afterwards only the lookups touch the object. entry()
// value-initialises the array, so the destructor's delete[] on entries past n_entries meets null
// pointers.
FInit::FInit(const char* file, const char* type, int verbose_)
    : file_name(nullptr), state(0), line_no(0), line_len(0), n_entries(0), depth(0), at_eof(0),
      verbose(verbose_), line(nullptr), type_name(nullptr), modifier(nullptr), entry(), fp(nullptr),
      line_cap(8192)
{
    line = new char[line_cap]();
    if (verbose) {
        std::printf("Finit constructor\n");
        trace_address("Typname address ", type_name);
    }
    // The name is copied before opening, so the brace-depth message can print it without relying
    // on the caller's string.
    copy_string(&file_name, file, std::strlen(file));
    fp = std::fopen(file, "r");
    if (!fp) {
        std::fprintf(stderr, "FInit:: cannot open %s\n", file);
        state = 1;
        // With the file unopened no block is read, n_entries stays 0 and every lookup returns 0.
        return;
    }
    find_block(type);
}

FInit::~FInit()
{
    for (Entry& e : entry) {
        delete[] e.key;
        delete[] e.value;
        delete[] e.type;
    }
    delete[] type_name;
    delete[] modifier;
    delete[] line;
    delete[] file_name;
    if (fp) std::fclose(fp);
}

// ---------------------------------------------------------------- reading lines

void FInit::trace_address(const char* what, const void* p) const
{
    std::printf("%s%ju\n", what, uintmax_t(uintptr_t(p)));
}

[[noreturn]] void FInit::input_error(const char* what, int st)
{
    state = st;
    std::fprintf(stderr, "%s%d\n", what, line_no);
    std::exit(-1);
}

// Appends the next physical line, without its line end, at line[line_len].  The buffer grows as
// needed, so no text is split or lost; a last line without a line end is kept whole.
int FInit::append_physical()
{
    // Reading one character first separates the end of the file (0, nothing counted) from an empty
    // line (1, nothing appended).
    int c = std::getc(fp);
    if (c == EOF) return 0;
    ++line_no;
    for (; c != EOF && c != '\n'; c = std::getc(fp)) {
        // The limit applies to the logical line, since continuations append at line_len. A line of
        // exactly FINIT_MAX_LINE characters passes, and one more character exits.
        if (line_len == FINIT_MAX_LINE) input_error("Input error at line: ", 1);
        // Growth keeps a byte free for the NUL. With line_cap 8192 the buffer doubles to 16384
        // when line_len reaches 8191, and only the line_len characters held are copied.
        if (line_len + 1 >= line_cap) {
            int cap = line_cap * 2;
            char* grown = new char[cap];
            std::memcpy(grown, line, size_t(line_len));
            delete[] line;
            line = grown;
            line_cap = cap;
        }
        line[line_len++] = char(c);
    }
    line[line_len] = '\0';
    return 1;
}

void FInit::read_line()
{
    for (;;) {
        // Reset first so that at the end of the file line is the empty string, which split_header
        // then refuses.
        line_len = 0;
        line[0] = '\0';
        if (!append_physical()) {
            ++line_no;   // the read that meets the end of the file counts as a line
            at_eof = 1;
            return;
        }
        // A continuation that meets the end of the file keeps the text read so far.
        while (line_len > 0 && line[line_len - 1] == '\\') {
            line[--line_len] = '\0';
            if (!append_physical()) break;
        }
        if (*skipBlanks(line) == '#') {
            if (verbose) std::printf("Line %d is a comment\n", line_no);
            continue;
        }
        count_braces();
        return;
    }
}

void FInit::count_braces()
{
    // Braces after the first '#' are ignored and all others count, those inside values too, so a
    // value group such as {1 2} leaves the depth unchanged.
    for (const char* p = line; *p && *p != '#'; ++p) {
        if (*p == '{') {
            ++depth;
        } else if (*p == '}' && --depth < 0) {
            state = 2;
            std::fprintf(stderr, "Negative bracket depth on line %d in file %s\n", line_no,
                         file_name);
            std::exit(-1);
        }
    }
}

// ---------------------------------------------------------------- the block

void FInit::find_block(const char* type)
{
    if (verbose) trace_address("1.2 Typname address ", type_name);
    // Each pass first skips to depth 0, then reads up to the next line that brings the depth to
    // exactly 1; that line's text is the header.
    for (;;) {
        if (verbose) trace_address("1.4 Typname address ", type_name);
        while (depth != 0 && !at_eof) read_line();   // the rest of a block that did not match
        if (verbose) trace_address("1.5 Typname address ", type_name);
        while (depth != 1 && !at_eof) {
            read_line();
            if (verbose) std::printf("%d %d :: %s\n", depth, line_no, line);
            // Outside a matching block a line may only step the depth from 0 to 1, so "a {{"
            // reaching 2 ends the process with state 3.
            if (depth > 1) {
                state = 3;
                std::fprintf(stderr, "Input error at line %d bracket depth %d\n", line_no, depth);
                std::exit(-1);
            }
        }
        if (verbose) {
            std::printf("Found type at line %d %s\n", line_no, line);
            trace_address("2 Typname address ", type_name);
        }
        // At the end of the file line is empty here, so split_header exits with the input error;
        // this is how a missing block is reported.
        split_header();
        if (!type || std::strcmp(type, type_name) == 0) {
            read_entries();
            return;
        }
    }
}

// The type token ends at blank, tab or '{'; the modifier, looked for after it past blanks and
// braces, ends at blank or '{'.  Each split consumes the delimiter after its token.
void FInit::split_header()
{
    char* p = line;
    while (*p && std::strchr(" \t{", *p)) ++p;
    if (!*p) input_error("Input error at line: ", 1);
    char* end = p + std::strcspn(p, " \t{");
    if (verbose) std::printf("type token is: %.*s\n", int(end - p), p);
    if (verbose) trace_address("Before copy string to address ", type_name);
    copy_string(&type_name, p, size_t(end - p));
    if (verbose) std::printf("After copy string\n");
    // Cleared for every header, so the modifier of a skipped block does not carry over into the
    // matched one.
    delete[] modifier;
    modifier = nullptr;
    // Example: "plot wide {" gives type plot and modifier wide. "plot{" gives plot and no
    // modifier, since nothing follows the brace.
    if (*end) {
        p = end + 1;
        while (*p && std::strchr(" {", *p)) ++p;
        end = p + std::strcspn(p, " {");
        if (end > p) copy_string(&modifier, p, size_t(end - p));
    }
    if (verbose) {
        std::printf("got type and modifier\n");
        std::printf("Type name: %s modifier: %s\n", type_name, orNone(modifier));
    }
}

void FInit::read_entries()
{
    // The line that takes the depth back to 0 ends the loop and is never parsed as an entry,
    // whatever else it holds.
    n_entries = 0;
    read_line();
    // Stopping at FINIT_ENTRIES - 1 caps the block at 63 entries. A 64th entry line, or a line
    // opening a brace it does not close (depth 2), leaves the loop at depth 1 and so reaches the
    // exit below.
    while (depth == 1 && !at_eof && n_entries < FINIT_ENTRIES - 1) {
        parse_entry(entry[n_entries]);
        ++n_entries;
        read_line();
    }
    if (at_eof || depth == 0) return;
    std::fprintf(stderr, "FInit:: cant deal with mult-line values line: %d\n", line_no);
    std::exit(-1);
}

void FInit::parse_entry(Entry& e)
{
    // Example: "size 12 int" gives key size, value 12 and tag int. "k{1 2}" gives key k and value
    // {1 2}, since the key also ends at '{'.
    const char* p = skipBlanks(line);
    if (!*p) input_error("Input error at line:a ", 1);
    const char* end = p + std::strcspn(p, " \t{");
    if (!*end) input_error("Input error at line:b ", 1);
    copy_string(&e.key, p, size_t(end - p));

    p = skipBlanks(end);
    if (!*p) input_error("Input error at line:a ", 1);
    if (*p == '{') {
        int level = 0;
        end = p;
        // For "{1 {2 3}} v" the level runs 1, 2, 1, 0, and end stops just past the balancing
        // brace, so the value is {1 {2 3}}.
        do {
            if (*end == '{') ++level;
            else if (*end == '}') --level;
            ++end;
        } while (*end && level > 0);
    } else {
        end = p + std::strcspn(p, " \t");
    }
    copy_string(&e.value, p, size_t(end - p));

    p = skipBlanks(end);
    if (*p) {
        end = p + 1 + std::strcspn(p + 1, " \t#");
        copy_string(&e.type, p, size_t(end - p));
    }
    if (verbose) {
        std::printf("Key: %s, ", e.key);
        std::printf("Value: %s, ", e.value);
        std::printf("Type: %s\n", orNone(e.type));
    }
}

// Frees *dest (null or new[]-allocated), then stores a new[] copy of exactly n characters plus a
// NUL, so src need not end at n.
void FInit::copy_string(char** dest, const char* src, size_t n) const
{
    if (verbose) trace_address("copy_string to address ", *dest);
    if (*dest) {
        delete[] *dest;
        if (verbose) std::printf("copy_string:: deleted dest\n");
    } else if (verbose) {
        std::printf("copy_string:: didn't delete dest\n");
    }
    *dest = new char[n + 1];
    std::memcpy(*dest, src, n);
    (*dest)[n] = '\0';
}

// ---------------------------------------------------------------- lookups

int FInit::match_key(int k, const char* key, const char* type) const
{
    // The bound is tested first, so only parsed entries, whose keys parse_entry always sets, are
    // compared.
    if (k >= n_entries || std::strcmp(entry[k].key, key) != 0) return 0;
    const char* tag = entry[k].type;
    if (!tag || !type || std::strcmp(tag, type) == 0) return 1;
    std::fprintf(stderr, "FInit:: Failed to match type for field %sExpected %s got %s\n", key, type,
                 tag);
    std::exit(-1);
}

const FInit::Entry* FInit::find(const char* key, const char* type) const
{
    // Keys are compared in file order and the first equal key decides. If its tag differs from
    // type, the process exits even when a later duplicate carries the right tag.
    for (int k = 0; k < n_entries; ++k)
        if (match_key(k, key, type)) return &entry[k];
    return nullptr;
}

int FInit::match_key_string(const char* key, const char* type, char** out) const
{
    const Entry* e = find(key, type);
    if (!e) return 0;
    if (!e->value) {
        if (verbose) std::printf("match_key_string:: Null value string found\n");
        delete[] *out;
        *out = nullptr;
        return 1;
    }
    copy_string(out, e->value, std::strlen(e->value));
    return 1;
}

// errno is cleared before each conversion and the caller's value put back after it, so neither
// an earlier ERANGE nor a stale one decides the result.
int FInit::match_key_int(const char* key, const char* type, int* out) const
{
    const Entry* e = find(key, type);
    if (!e) return 0;
    int saved = errno;
    errno = 0;
    long v = std::strtol(e->value, nullptr, 10);
    // Where long is wider than int, "3000000000" converts without ERANGE but fails the INT_MAX
    // test; where the two are the same width, ERANGE catches it.
    int bad = errno != 0 || v < INT_MIN || v > INT_MAX;
    errno = saved;
    if (bad) {
        std::fprintf(stderr, "Error converting %s to int for key %s\n", e->value, key);
        std::exit(-1);
    }
    *out = int(v);
    return 1;
}

// strtod of the value; toFloat also refuses a finite value that narrowing to float would make
// an infinity ("inf" itself stays).
static double toDouble(const char* value, const char* key, int toFloat)
{
    int saved = errno;
    errno = 0;
    double v = std::strtod(value, nullptr);
    // Example: "1e39" is finite as a double but becomes an infinity as a float, so match_key_float
    // refuses it while match_key_double accepts it.
    int bad = errno != 0 || (toFloat && std::isfinite(v) && std::isinf(float(v)));
    errno = saved;
    if (bad) {
        std::fprintf(stderr, "Error converting %s to double for key %s\n", value, key);
        std::exit(-1);
    }
    return v;
}

int FInit::match_key_double(const char* key, const char* type, double* out) const
{
    const Entry* e = find(key, type);
    if (!e) return 0;
    *out = toDouble(e->value, key, 0);
    return 1;
}

int FInit::match_key_float(const char* key, const char* type, float* out) const
{
    const Entry* e = find(key, type);
    if (!e) return 0;
    *out = float(toDouble(e->value, key, 1));
    return 1;
}

// Every matching entry is checked (a wrongly tagged one exits), and the last one is built.
int FInit::match_key_vector_float(const char* key, const char* type, Vector<float>** out) const
{
    const Entry* last = nullptr;
    for (int k = 0; k < n_entries; ++k)
        if (match_key(k, key, type)) last = &entry[k];
    if (!last) return 0;
    *out = new Vector<float>(last->value);
    return 1;
}

int FInit::match_type_name(const char* s) const
{
    return s && type_name && std::strcmp(s, type_name) == 0;
}

int FInit::match_type_mode(const char* s) const
{
    return s && modifier && std::strcmp(s, modifier) == 0;
}
