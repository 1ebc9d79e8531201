// Index.cc -- ArrayIndex: per-dimension bounds in one owned block of 3 * ndim ints.
#include "arrays/Index.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

ArrayIndex::ArrayIndex(int n) : ndim(n), lb(nullptr), ub(nullptr), aux(nullptr)
{
    alloc_space();
    // A failed allocation or n <= 0 sets ndim to 0 in alloc_space, so this loop is skipped.
    for (int d = 1; d <= ndim; ++d) lb[d] = ub[d] = aux[d] = 0;
}

ArrayIndex::ArrayIndex(const ArrayIndex& o) : ndim(o.ndim), lb(nullptr), ub(nullptr), aux(nullptr)
{
    alloc_space();
    for (int d = 1; d <= ndim; ++d) {
        lb[d] = o.lb[d];
        ub[d] = o.ub[d];
        aux[d] = o.aux[d];
    }
}

ArrayIndex& ArrayIndex::operator=(const ArrayIndex& o)
{
    // Without this check, release would free o's tables before their values are copied.
    if (this == &o) return *this;
    release();
    ndim = o.ndim;
    // On allocation failure ndim becomes 0 and nothing is copied.
    alloc_space();
    for (int d = 1; d <= ndim; ++d) {
        lb[d] = o.lb[d];
        ub[d] = o.ub[d];
        aux[d] = o.aux[d];
    }
    return *this;
}

ArrayIndex::~ArrayIndex()
{
    release();
}

void ArrayIndex::release()
{
    // lb sits one int before the block; the integer round trip keeps the compiler from taking
    // lb + 1 for an offset into another object.
    if (lb) std::free(reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(lb) + sizeof(int)));
    lb = ub = aux = nullptr;
}

void ArrayIndex::alloc_space()
{
    // Freeing the old tables first keeps a second call from leaking them.
    release();
    if (ndim <= 0) {
        ndim = 0;
        return;
    }
    int* block = static_cast<int*>(std::malloc(sizeof(int) * 3 * size_t(ndim)));
    if (!block) {
        ndim = 0;
        return;
    }
    // With ndim 2 the block holds ints 0..5, so lb[1..2] is block[0..1], ub[1..2] is block[2..3]
    // and aux[1..2] is block[4..5].
    lb = block - 1;   // lb[1] is the first int
    ub = lb + ndim;
    aux = lb + 2 * ndim;
}

int ArrayIndex::set_bound(int d, int lo, int hi)
{
    // Dimensions count from 1, so when ndim is 0 every d is refused.
    if (d < 1 || d > ndim) return 1;
    lb[d] = lo;
    ub[d] = hi;
    return 0;
}

ArrayIndex ArrayIndex::intersection(const ArrayIndex& a, const ArrayIndex& b)
{
    const int n = std::min({ndim, a.ndim, b.ndim});
    for (int d = 1; d <= n; ++d) {
        lb[d] = std::max(a.lb[d], b.lb[d]);
        ub[d] = std::min(a.ub[d], b.ub[d]);
    }
    return *this;
}

ArrayIndex ArrayIndex::intersection(const ArrayIndex& o) const
{
    // If r's allocation fails, r.ndim is 0 and the loop copies nothing.
    ArrayIndex r(std::min(ndim, o.ndim));
    for (int d = 1; d <= r.ndim; ++d) {
        r.lb[d] = std::max(lb[d], o.lb[d]);
        r.ub[d] = std::min(ub[d], o.ub[d]);
    }
    return r;
}
