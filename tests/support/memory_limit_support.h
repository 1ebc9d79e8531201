// memory_limit_support.h -- a ceiling on this process's address space (RLIMIT_AS), for tests of
// what happens when memory runs out, run inside death-test children (EXPECT_EXIT) so that the
// limit dies with them.  Under AddressSanitizer the shadow memory alone takes terabytes of
// address space, so any limit makes every allocation fail: kMemoryLimitWorks is false there and
// such tests skip.
#pragma once
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryLimitWorks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoryLimitWorks = false;
#else
constexpr bool kMemoryLimitWorks = true;
#endif
#else
constexpr bool kMemoryLimitWorks = true;
#endif

// Limits the address space to its present size plus extra bytes; false when that fails.
inline bool limitAddressSpace(long extra)
{
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    if (pages <= 0) return false;
    struct rlimit r;
    r.rlim_cur = r.rlim_max = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(extra);
    return setrlimit(RLIMIT_AS, &r) == 0;
}
