// Index.h -- ArrayIndex: per-dimension inclusive bounds for ndim dimensions, numbered 1..ndim.
// The tables lb, ub and aux (never read) are one owned block of 3 * ndim ints: lb[1] is its first
// int, ub = lb + ndim, aux = lb + 2 * ndim.  Copies are deep.  An allocation failure leaves the
// object with ndim 0 and no tables, so every dimension counts as missing.  Nothing else in the
// library uses this class.
#pragma once

class ArrayIndex {
public:
    ArrayIndex() : ndim(0), lb(nullptr), ub(nullptr), aux(nullptr) {}
    explicit ArrayIndex(int n);           // n dimensions, every bound 0
    ArrayIndex(const ArrayIndex& o);
    ArrayIndex& operator=(const ArrayIndex& o);
    ~ArrayIndex();

    // (Re)allocates the three tables for the current ndim; contents not cleared.
    void alloc_space();
    // 0 after setting lb[d] = lo, ub[d] = hi for 1 <= d <= ndim; any other d returns 1.
    int set_bound(int d, int lo, int hi);
    int lbound(int d) const { return 1 <= d && d <= ndim ? lb[d] : 0; }   // 0 outside 1..ndim
    int ubound(int d) const { return 1 <= d && d <= ndim ? ub[d] : 0; }
    int dimensions() const { return ndim; }

    // For every dimension d of this object that both a and b have, this object's bounds become
    // max(a.lb[d], b.lb[d]) .. min(a.ub[d], b.ub[d]); other dimensions keep theirs.  Returns a
    // copy of this object.
    ArrayIndex intersection(const ArrayIndex& a, const ArrayIndex& b);
    // A new object of min(ndim, o.ndim) dimensions holding the per-dimension intersection.
    ArrayIndex intersection(const ArrayIndex& o) const;

private:
    int ndim;
    int* lb;
    int* ub;
    int* aux;
    void release();
};
