// VecBase.cc -- storage, raw i/o and file mapping of the untyped vector base.
#include "vectors/VecBase.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Flushes stderr explicitly, because abort ends the process without normal stdio cleanup.
void kelAbort(const char* msg)
{
    std::fputs(msg, stderr);
    std::fflush(stderr);
    std::abort();
}

void kelExit(const char* msg)
{
    std::fputs(msg, stderr);
    std::fflush(stderr);
    // A status of -1 reaches the parent process as 255.
    std::exit(-1);
}

VecBase::VecBase() : size(0), data(nullptr), from(0), to(0), err(0), debug(0), mapped(0), mapOffset(0) {}

// Callers must set from, to and size first. calloc zero-fills to-from+1 elements, and data is then
// shifted back by from*size. For from = -2 and size 4, the block starts at B, data is B+8, and
// element -2 lies at data-8 = B. On failure data is null and err is 1.
int VecBase::allocate()
{
    char* block = static_cast<char*>(std::calloc(size_t(to - from + 1), size));
    if (!block) {
        data = nullptr;
        return err = 1;
    }
    data = block - (long)from * size;
    return 0;
}

VecBase::VecBase(int f, int t, unsigned s)
    : size(0), data(nullptr), from(0), to(0), err(0), debug(0), mapped(0), mapOffset(0)
{
    if (t < f) {
        err = 3;
        kelAbort("VecBase: from must be less or equal to to\n");
    }
    from = f;
    to = t;
    size = s;
    // The signed test rejects 0 and also any size above INT_MAX. The bounds are kept, but there is
    // no storage and data stays null.
    if (int(s) <= 0) {
        err = 2;
        std::fputs("VecBase: constructor; size of zero specified\n", stderr);
        return;
    }
    if (allocate()) std::fputs("VecBase: constructor; new failed\n", stderr);
}

// A copy never inherits the mapping: even the copy of a mapped vector gets its own malloc'd block.
// It does copy the bounds and err.
VecBase::VecBase(const VecBase& o)
    : size(o.size), data(nullptr), from(o.from), to(o.to), err(o.err), debug(o.debug), mapped(0), mapOffset(0)
{
    if (o.debug) std::cout << "VecBase Construtor from same " << o.from << " " << o.to << " " << o.size << "\n";
    if (o.err) {
        std::fputs("VecBase custructor; called with bad vector\n", stderr);
        return;
    }
    if (allocate()) {
        std::fputs("VecBase::constructor, new operator failed\n", stderr);
        return;
    }
    if (debug) std::cout << "VecBase:: address = " << static_cast<void*>(data) << "\n";
    std::memcpy(data_start_address(), o.data_start_address(), byteLen());
}

// The block is taken as is and later released with free(), so it must come from malloc. A reversed
// range sets err 3 without printing anything, and the size is not checked.
VecBase::VecBase(int f, int t, unsigned s, const void* space)
    : size(0), data(nullptr), from(0), to(0), err(0), debug(0), mapped(0), mapOffset(0)
{
    if (t < f) {
        err = 3;
        return;
    }
    from = f;
    to = t;
    size = s;
    if (!space) {
        err = 1;
        std::fputs("VecBase: constructor, called with null space pointer\n", stderr);
        return;
    }
    data = const_cast<char*>(static_cast<const char*>(space)) - (long)f * s;
}

VecBase::VecBase(const char* file, unsigned offset, int f, int t, unsigned s)
    : size(0), data(nullptr), from(0), to(0), err(0), debug(0), mapped(0), mapOffset(0)
{
    if (!file) {
        err = 1;
        std::fputs("Cant map a file with null file name\n", stderr);
        return;
    }
    if (t < f) {   // no mapping can describe a reversed range
        err = 3;
        return;
    }
    int fd = ::open(file, O_RDONLY);
    if (fd < 0) {
        err = errno;
        std::cerr << "VecBase: unable to open file " << file << " err " << err << "\n";
        return;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        err = errno;
        ::close(fd);
        std::cerr << "VecBase: unable to open file " << file << " err " << err << "\n";
        return;
    }
    // Computed in long long so that offset plus element bytes cannot overflow. For example, offset
    // 512 with elements 0..99 of 4 bytes needs 912 bytes.
    long long needed = (long long)offset + (long long)(t - f + 1) * s;
    if ((long long)st.st_size < needed) {
        ::close(fd);
        err = 1;
        std::cerr << "VecBase:: file " << file << " is not big enough (" << (long long)st.st_size
                  << "b) to map " << needed << "b\n";
        return;
    }
    size = s;
    from = f;
    to = t;
    // The mapping starts at file byte 0 and covers header plus elements, so offset needs no page
    // alignment. MAP_PRIVATE keeps writes in memory, and the mapping survives closing fd.
    void* m = ::mmap(nullptr, size_t(needed), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_NORESERVE, fd, 0);
    // errno is saved here because close may overwrite it.
    int mapErr = errno;
    ::close(fd);
    if (m == MAP_FAILED || m == nullptr) {
        err = mapErr ? mapErr : 1;
        std::cerr << "VecBase: file mapping failed err = " << err << " address " << (long)m << "\n";
        data = nullptr;
        return;
    }
    mapOffset = offset;
    mapped = 1;
    data = static_cast<char*>(m) + offset - (long)f * s;
}

void VecBase::release()
{
    if (!data) return;
    // The mapped region starts mapOffset bytes before the first element and is mapOffset+byteLen()
    // long. This matches what was mapped, because realloc_VecBase releases a mapping rather than
    // rebiasing it.
    char* start = data + (long)from * size;
    if (mapped) {
        if (debug)
            std::cout << "VecBase: Munmap called with address " << static_cast<void*>(start - mapOffset)
                      << " from=" << from << " to=" << to << " size=" << size << "\n";
        ::munmap(start - mapOffset, size_t(mapOffset) + byteLen());
        mapped = 0;
        mapOffset = 0;
    } else {
        if (debug) std::cout << "VecBase  Destructor called with address " << static_cast<void*>(start) << "\n";
        std::free(start);
    }
    // Nulling data makes any later release, such as the destructor after a realloc, do nothing.
    data = nullptr;
}

VecBase::~VecBase()
{
    // Every failure that leaves no storage also leaves data null, so a vector in error that
    // still has a block (a refused re-dimensioning, set_err) frees it rather than leaking it.
    release();
}

int VecBase::realloc_VecBase(int f, int t, unsigned s)
{
    if (err) {
        std::fputs("VecBase:Cant re-alloc vector with error\n", stderr);
        return err;
    }
    if (t < f) {
        std::fputs("VecBase: from must be less or equal to to\n", stderr);
        return err = 3;
    }
    // A bad size leaves the vector with the new bounds, no storage and err 2.
    if (int(s) <= 0) {
        release();
        from = f;
        to = t;
        size = s;
        std::fputs("VecBase: realloc; size of zero or negative specified\n", stderr);
        return err = 2;
    }
    // An owned block of the same byte length is reused: it is zeroed and rebiased. For example,
    // 0..9 of 4 bytes (40) becomes 1..20 of 2 bytes (40) without a new allocation. Mapped storage
    // is never reused this way.
    unsigned long long newLen = (unsigned long long)(t - f + 1) * s;
    if (data && !mapped && newLen == byteLen()) {
        char* start = data + (long)from * size;
        std::memset(start, 0, newLen);
        from = f;
        to = t;
        size = s;
        data = start - (long)f * s;
        return 0;
    }
    release();   // a mapping is released like the destructor does, never freed as a block
    from = f;
    to = t;
    size = s;
    // If allocation fails, err is 1, data is null and the new bounds stay.
    if (allocate()) {
        std::fputs("VecBase: constructor; new failed\n", stderr);
        return err;
    }
    return 0;
}

void VecBase::median(void**, int)
{
    std::fputs("VecBase median bad\n", stderr);
}

int VecBase::write(const char* name) const
{
    if (err) return err;
    // There is no O_TRUNC, so an existing longer file keeps its bytes past byteLen().
    int fd = ::open(name, O_WRONLY | O_CREAT, 0644);
    if (fd < 0) return 1;
    ssize_t n = ::write(fd, data_start_address(), byteLen());
    ::close(fd);
    return n == ssize_t(byteLen()) ? 0 : 2;
}

int VecBase::write(int fd) const
{
    if (err) {
        std::fputs("VecBase write: object marked as not ok\n", stderr);
        return err;
    }
    ssize_t n = ::write(fd, data_start_address(), byteLen());
    return n == ssize_t(byteLen()) ? 0 : 1;
}

int VecBase::read(int fd)
{
    // A single read: a short count or -1 is passed back unchanged.
    return int(::read(fd, data_start_address(), byteLen()));
}

std::istream& VecBase::read(std::istream& s)
{
    return s.read(static_cast<char*>(data_start_address()), byteLen());
}

std::ostream& VecBase::write(std::ostream& s)
{
    std::cout << "VecBase:: write to stream\n";
    return s.write(static_cast<const char*>(data_start_address()), byteLen());
}

int VecBase::read(const char*, unsigned)
{
    return 0;
}

int VecBase::same(const VecBase& o) const
{
    // congruent already demands that both vectors are error-free; equal element size is checked on
    // top of that before the bytes are compared.
    if (!congruent(o) || size != o.size) return 0;
    return std::memcmp(data_start_address(), o.data_start_address(), byteLen()) == 0;
}

VecBase& VecBase::operator=(const VecBase& o)
{
    if (err) {
        std::fputs("VecBase::op=; dest vector with error encountered\n", stderr);
        return *this;
    }
    if (o.err) {
        std::fputs("VecBase::op=; source vector with error encountered\n", stderr);
        return *this;
    }
    if (this == &o) return *this;
    // Same bounds: the whole block is moved. memmove also copes with overlapping storage.
    if (congruent(o)) {
        std::memmove(data_start_address(), o.data_start_address(), byteLen());
        return *this;
    }
    // Otherwise only the overlap is copied. For this 0..9 and o 5..14, elements 5..9 are copied
    // and 0..4 stay as they were.
    int lo = from > o.from ? from : o.from;
    int hi = to < o.to ? to : o.to;
    if (lo > hi) {
        std::fputs("VecBase::=; Vectors do not intersect\n", stderr);
        return *this;
    }
    // Both sides addressed with this vector's element size: the typed callers guarantee equal sizes.
    std::memmove(data + (long)lo * size, o.data + (long)lo * size, size_t(hi - lo + 1) * size);
    return *this;
}

int VecBase::state() const
{
    // Silent unless debug or err is set, so a healthy vector just returns 0.
    if (debug || err)
        std::cout << "VecBase:: from " << from << " to " << to << " size " << size << " err " << err << "\n";
    return err;
}
