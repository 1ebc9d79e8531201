// VecBase.h -- the untyped base of every vector and array of libkel++.
// One contiguous block of `size`-byte elements with inclusive bounds from..to that may start
// anywhere.  `data` is biased: element i lies at data + i*size, so the block itself starts at
// data + from*size and no index needs the lower bound subtracted.  Storage is zero-filled, owned
// (malloc'd) or a private read-write mapping of a raw data file, never written back; copies are
// deep.  Nothing throws: failures set `err` (0 usable, 1 allocation / null name / file too small /
// null storage, 2 element size 0, 3 from > to, else the errno of a failed open or mmap) and print
// one line on stderr; only the sizing constructor aborts (on from > to).  The destructor releases
// whatever block or mapping the vector still holds, in error or not.  Raw files hold the
// elements in machine byte order with no header, created with mode 0644 and never truncated.
#pragma once
#include <cstdint>
#include <iosfwd>

// Prints msg on stderr and aborts; the end of every documented misuse of the library.
[[noreturn]] void kelAbort(const char* msg);
// Prints msg on stderr and exits with status -1 (255).
[[noreturn]] void kelExit(const char* msg);

class VecBase {
public:
    VecBase();
    VecBase(int from, int to, unsigned size);
    VecBase(const VecBase& other);
    VecBase(int from, int to, unsigned size, const void* space);   // adopts a malloc'd block
    VecBase(const char* file, unsigned offset, int from, int to, unsigned size);
    virtual ~VecBase();

    int realloc_VecBase(int from, int to, unsigned size);

    // The double interface: lets code that does not know the element type treat any vector
    // or array as a sequence of doubles.  The defaults do nothing.
    virtual void median(void** list, int n);
    virtual VecBase& byteswap() { return *this; }
    virtual VecBase& vecLog(double) { return *this; }
    virtual VecBase& vecAdd_d(double) { return *this; }
    virtual VecBase& vecSub_d(double) { return *this; }
    virtual VecBase& vecMul_d(double) { return *this; }
    virtual VecBase& vecDiv_d(double) { return *this; }
    virtual void vecSet_d(int, double) {}
    virtual VecBase& sqrt() { return *this; }
    virtual double vecGet_d(int) const { return 0.0; }
    virtual double vecSum_d() const { return 0.0; }
    virtual VecBase& assign(double) { return *this; }
    virtual VecBase& ceil(double, double) { return *this; }
    virtual VecBase& floor(double, double) { return *this; }

    // Raw element bytes, machine order, no header.
    int write(const char* name) const;   // 0, 1 cannot open, 2 short write, or err untouched
    int write(int fd) const;             // 0, 1 short write; a vector in error reports, returns err
    int read(int fd);                    // one read() of up to byteLen() bytes; returns its result
    std::istream& read(std::istream& s);
    std::ostream& write(std::ostream& s);
    int read(const char* name, unsigned offset);   // does nothing, returns 0

    int congruent(const VecBase& o) const { return from == o.from && to == o.to && err == 0 && o.err == 0; }
    int same(const VecBase& o) const;
    int operator==(const VecBase& o) const { return same(o); }
    VecBase& operator=(const VecBase& o);

    int state() const;                   // err; prints the bound line on stdout when debug or err
    int lbound() const { return from; }
    int ubound() const { return to; }
    unsigned byteLen() const { return unsigned(to - from + 1) * size; }
    void* data_start_address() { return data + (long)from * size; }
    const void* data_start_address() const { return data + (long)from * size; }

protected:
    uint32_t size;       // element size in bytes
    char* data;          // biased by from (see above); null without storage
    int32_t from;
    int32_t to;
    int32_t err;
    int32_t debug;       // traces of copy, destructor and state() on stdout
    int32_t mapped;      // storage is a private mapping of a data file
    uint32_t mapOffset;  // header bytes in front of the elements in that file

private:
    void release();      // frees the block or the mapping (as the destructor does)
    int allocate();      // zero-filled block for from..to, biased; sets err 1 and reports on failure
};
