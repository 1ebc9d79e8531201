// VectorT_inst.cc -- Vector<T>: storage, element access, arithmetic, reductions, ordering and
// text forms, instantiated for the eight element types.
#include "vectors/VectorT.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <type_traits>

// ---------------------------------------------------------------- construction

template <class T>
Vector<T>::Vector(int f, int t) : VecBase(f, t, sizeof(T))
{
    // refresh follows every construction or reallocation of the base storage in this file, before
    // any use of typedData.
    refresh();
}

template <class T>
Vector<T>::Vector(const Vector<T>& v) : VecBase(v)
{
    refresh();
}

template <class T>
Vector<T>::Vector(const char* file, unsigned offset, int f, int t) : VecBase(file, offset, f, t, sizeof(T))
{
    refresh();
}

template <class T>
Vector<T>::Vector(const char* specifier) : VecBase(0, 0, sizeof(T))
{
    refresh();
    // Only text after the first '{' is read, up to the first '}' or the end of the string, and any
    // further '{' inside is dropped, so "v = {1, 2;3}" gives the body "1, 2;3". With no '{' at all
    // the program exits through kelExit.
    const char* open = std::strchr(specifier, '{');
    if (!open) kelExit("Vector<T> bad input syntax for vector specifier\n");
    std::string body;
    for (const char* p = open + 1; *p && *p != '}'; ++p)
        if (*p != '{') body += *p;
    // Split at runs of " ,;:" and read each token as a decimal number.
    std::string::size_type n = 0, pos = 0;
    const char* seps = " ,;:";
    // Finds the next token from pos by skipping a separator run, taking characters up to the next
    // separator and leaving pos just past the token. It returns false once only separators remain.
    // The body is scanned twice: first to count the tokens, then, after pos is reset, to store
    // them.
    auto next = [&](std::string& tok) {
        pos = body.find_first_not_of(seps, pos);
        if (pos == std::string::npos) return false;
        std::string::size_type end = body.find_first_of(seps, pos);
        tok = body.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? body.size() : end;
        return true;
    };
    std::string tok;
    while (next(tok)) ++n;
    realloc_VecBase(1, int(n), sizeof(T));   // n = 0 leaves the vector in error 3
    refresh();
    // An allocation in error, including the one for an empty list, returns before any element is
    // written.
    if (err) return;
    pos = 0;
    // Elements are stored from index 1 in token order, so "1, 2;3" gives v[1]=1, v[2]=2 and
    // v[3]=3. A token atof cannot read becomes 0.
    for (int k = 1; next(tok); ++k) typedData[k] = kelFromDouble<T>(std::atof(tok.c_str()));
}

template <class T>
Vector<T>::~Vector()
{
    // Only the typed pointer is cleared here, and this destructor releases nothing itself.
    typedData = nullptr;
}

template <class T>
int Vector<T>::realloc_Vector(int f, int t)
{
    realloc_VecBase(f, t, sizeof(T));
    refresh();
    // Returns the error state after the resize, so callers can test the result directly.
    return err;
}

// ---------------------------------------------------------------- raw forms

template <> const char* kelTypeWord<float>() { return "f"; }
template <> const char* kelTypeWord<int>() { return "i"; }
template <> const char* kelTypeWord<double>() { return "d"; }
template <> const char* kelTypeWord<char>() { return "c"; }
template <> const char* kelTypeWord<unsigned char>() { return "uc"; }
template <> const char* kelTypeWord<short>() { return "s"; }
template <> const char* kelTypeWord<RGB>() { return "RGB"; }
template <> const char* kelTypeWord<Cmplx<float>>() { return "cf"; }

template <class T>
int Vector<T>::write(const char* base) const
{
    char name[1024];
    // The name records the type word and the length. For example, base "img" for a float vector
    // over 1..256 becomes "img_f_1_256.d", which decode_ary_name splits into type word "f" and
    // extents 1 and 256.
    std::snprintf(name, sizeof name, "%s_%s_1_%d.d", base, kelTypeWord<T>(), to - from + 1);
    return VecBase::write(name);
}

template <class T>
Vector<T>& Vector<T>::byteswap()
{
    if (err || !typedData) return *this;
    // Complex values swap each float part on its own; RGB and the byte types have nothing to swap.
    constexpr unsigned part = std::is_same<T, Cmplx<float>>::value ? 4 : sizeof(T);
    // RGB is skipped outright. char and unsigned char are one-byte parts, for which reversal would
    // do nothing.
    if (std::is_same<T, RGB>::value || part == 1) return *this;
    // Bytes are reversed within each part over from..to. A double has its eight bytes reversed end
    // to end and a short its two, while each four-byte half of a complex value is reversed on its
    // own, so the real and imaginary parts keep their order.
    unsigned char* p = reinterpret_cast<unsigned char*>(typedData + from);
    unsigned char* end = reinterpret_cast<unsigned char*>(typedData + to + 1);
    for (; p < end; p += part)
        for (unsigned i = 0; i < part / 2; ++i) std::swap(p[i], p[part - 1 - i]);
    return *this;
}

namespace {

// Where src[s0..s1] placed at `at` lands in dst: destination indices d..last (clipped to dst) and
// the source index s that goes to d.  False when nothing lands.
bool placement(const VecBase& dst, int at, int s0, int s1, int& d, int& last, int& s)
{
    // An empty source range places nothing.
    if (s1 < s0) return false;
    last = at + (s1 - s0);
    d = at;
    s = s0;
    // A start left of the destination shifts both sides right by the overhang. With dst bounds
    // 1..10, at=-1 and src 5..8, last is 2, d becomes 1 and s becomes 7, so dst[1..2] receive
    // src[7..8].
    if (d < dst.lbound()) {
        s += dst.lbound() - d;
        d = dst.lbound();
    }
    // Only the right end is clipped here, and a placement wholly beyond ubound leaves d > last and
    // returns false.
    if (last > dst.ubound()) last = dst.ubound();
    return d <= last;
}

}   // namespace

template <class T>
Vector<T>& copy_sub_vector(Vector<T>& dst, int at, const Vector<T>& src, int s0, int s1)
{
    int d, last, s;
    if (!placement(dst, at, s0, s1, d, last, s)) return dst;
    // Source indices outside src's bounds write zero here, whereas add_sub_vector leaves those
    // destination elements as they are.
    for (; d <= last; ++d, ++s) dst[d] = src.bounds_check(s) ? src[s] : kelZero<T>();
    return dst;
}

template <class T>
Vector<T>& add_sub_vector(Vector<T>& dst, int at, const Vector<T>& src, int s0, int s1)
{
    int d, last, s;
    if (!placement(dst, at, s0, s1, d, last, s)) return dst;
    for (; d <= last; ++d, ++s)
        if (src.bounds_check(s)) dst[d] = kelAdd(dst[d], src[s]);
    return dst;
}

// ---------------------------------------------------------------- arithmetic

namespace {

// The range of an operation: the target's whole range when every operand is congruent with it,
// else the common range.  An empty common range reports msg and aborts.
inline void opRange(const VecBase& t, const VecBase& a, const VecBase& b, bool whole, const char* msg,
                    int& lo, int& hi)
{
    // When the whole flag is set and both operands are congruent with the target, the target's
    // bounds are used as they are. Otherwise the bounds are intersected, so target 1..10, a 3..12
    // and b 0..8 give 3..8.
    if (whole && t.congruent(a) && t.congruent(b)) {
        lo = t.lbound();
        hi = t.ubound();
        return;
    }
    lo = std::max(t.lbound(), std::max(a.lbound(), b.lbound()));
    hi = std::min(t.ubound(), std::min(a.ubound(), b.ubound()));
    // An empty intersection does not return, because kelAbort is called with the operation's
    // message.
    if (lo > hi) kelAbort(msg);
}

}   // namespace

// Element loops run flat over the biased pointers: no range test, no virtual call.  No
// __restrict: v.add(v, w) is legal.  An operand without storage (construction failed) turns the
// operation into a no-op instead of a null dereference.
#define KEL_BINARY_OP(NAME, EXPR, MSG)                                                  \
    template <class T>                                                                  \
    Vector<T>& Vector<T>::NAME(Vector<T>& a, Vector<T>& b)                              \
    {                                                                                   \
        int lo, hi;                                                                     \
        opRange(*this, a, b, true, MSG, lo, hi);                                        \
        if (!typedData || !a.typedData || !b.typedData) return *this;                   \
        T* d = typedData;                                                               \
        const T* pa = a.typedData;                                                      \
        const T* pb = b.typedData;                                                      \
        for (int i = lo; i <= hi; ++i) d[i] = EXPR;                                     \
        return *this;                                                                   \
    }                                                                                   \
    template <class T>                                                                  \
    Vector<T>& Vector<T>::NAME(Vector<T>& a, T s)                                       \
    {                                                                                   \
        int lo, hi;                                                                     \
        opRange(*this, a, a, true, MSG, lo, hi);                                        \
        if (!typedData || !a.typedData) return *this;                                   \
        T* d = typedData;                                                               \
        const T* pa = a.typedData;                                                      \
        const T* pb = &s;                                                               \
        for (int i = lo; i <= hi; ++i) d[i] = EXPR##_S;                                 \
        return *this;                                                                   \
    }

// The scalar overload in the macro pastes _S onto the expression name, so ADD_E becomes ADD_E_S,
// and there pb points at the single scalar. Each pair of names must therefore stay together.
#define ADD_E kelAdd(pa[i], pb[i])
#define ADD_E_S kelAdd(pa[i], *pb)
#define SUB_E kelSub(pa[i], pb[i])
#define SUB_E_S kelSub(pa[i], *pb)
#define MUL_E kelMul(pa[i], pb[i])
#define MUL_E_S kelMul(pa[i], *pb)
// div is written out below rather than through the macro, because its element expression tests the
// divisor.
KEL_BINARY_OP(add, ADD_E, "Vector<> add: vectors do not intersect\n")
KEL_BINARY_OP(sub, SUB_E, "Vector<> sub: vectors do not intersect\n")
KEL_BINARY_OP(mul, MUL_E, "Vector<> mul: vectors do not intersect\n")
#undef KEL_BINARY_OP

template <class T>
Vector<T>& Vector<T>::div(Vector<T>& a, Vector<T>& b)
{
    int lo, hi;
    // The range is chosen, and may abort, before the storage test, so an operand without storage
    // still aborts on disjoint ranges.
    opRange(*this, a, b, true, "Vector<> div: vectors do not intersect\n", lo, hi);
    if (!typedData || !a.typedData || !b.typedData) return *this;
    T* d = typedData;
    const T* pa = a.typedData;
    const T* pb = b.typedData;
    // A zero divisor element gives a zero result instead of a call to kelDiv.
    for (int i = lo; i <= hi; ++i) d[i] = kelIsZero(pb[i]) ? kelZero<T>() : kelDiv(pa[i], pb[i]);
    return *this;
}

template <class T>
Vector<T>& Vector<T>::div(Vector<T>& a, T s)
{
    int lo, hi;
    // The whole flag is false for a zero scalar, so in that case the range always comes from
    // intersecting the target with a.
    opRange(*this, a, a, !kelScalarIsZero(s), "Vector<> div: vectors do not intersect\n", lo, hi);
    if (!typedData || !a.typedData) return *this;
    T* d = typedData;
    const T* pa = a.typedData;
    for (int i = lo; i <= hi; ++i) d[i] = kelDiv(pa[i], s);
    return *this;
}

template <class T>
Vector<T>& Vector<T>::accumulate(Vector<T>& a, T w)
{
    // A non-congruent operand ends the program through kelExit. Otherwise the result is this +=
    // a*w over from..to.
    if (!congruent(a)) kelExit("accumulate vectors are not congruent\n");
    // A zero weight changes nothing, and a weight of one goes through add, which avoids the
    // multiply.
    if (kelScalarIsZero(w)) return *this;
    if (kelScalarIsOne(w)) return add(*this, a);
    T* d = typedData;
    const T* pa = a.typedData;
    for (int i = from; i <= to; ++i) d[i] = kelAdd(d[i], kelMul(pa[i], w));
    return *this;
}

template <class T>
Vector<T>& Vector<T>::operator=(T s)
{
    if (!typedData) return *this;
    T* d = typedData;
    // Every element from from to to is set to s.
    for (int i = from; i <= to; ++i) d[i] = s;
    return *this;
}

template <class T>
Vector<T>& Vector<T>::negate()
{
    if (!typedData) return *this;
    T* d = typedData;
    // Negation is formed as zero minus the element through kelSub, the same element subtraction
    // that sub uses.
    for (int i = from; i <= to; ++i) d[i] = kelSub(kelZero<T>(), d[i]);
    return *this;
}

template <class T>
Vector<T> Vector<T>::operator-() const
{
    // The copy is negated, so *this is left unchanged.
    Vector<T> copy(*this);
    copy.negate();
    return copy;
}

template <class T>
Vector<T> Vector<T>::operator+(Vector<T>& b)
{
    // The result starts as a copy of b and so has b's index range. add then fills it from *this
    // and b over the range that opRange chooses.
    Vector<T> copy(b);
    copy.add(*this, b);
    return copy;
}

template <class T>
Vector<T> Vector<T>::operator-(Vector<T>& b)
{
    Vector<T> copy(b);
    copy.sub(*this, b);
    return copy;
}

// ---------------------------------------------------------------- reductions

template <class T>
T Vector<T>::dot(const Vector<T>& b) const
{
    int lo, hi;
    // b is passed as both operands, so the range is this vector's when it is congruent with b, and
    // the common part otherwise.
    opRange(*this, b, b, true, "Vector<> dot, vectors do not intersect\n", lo, hi);
    T acc = kelZero<T>();
    if (!typedData || !b.typedData) return acc;
    const T* pa = typedData;
    const T* pb = b.typedData;
    // Products are summed in the element type, like sum, whereas sum_d and sumsq_d accumulate in
    // double.
    for (int i = lo; i <= hi; ++i) acc = kelAdd(acc, kelMul(pa[i], pb[i]));
    return acc;
}

template <class T>
T Vector<T>::sum() const
{
    T acc = kelZero<T>();
    if (!typedData) return acc;
    const T* p = typedData;
    for (int i = from; i <= to; ++i) acc = kelAdd(acc, p[i]);
    return acc;
}

template <class T>
double Vector<T>::sum_d() const
{
    double acc = 0.0;
    if (!typedData) return acc;
    const T* p = typedData;
    for (int i = from; i <= to; ++i) acc += kelToDouble(p[i]);
    return acc;
}

template <class T>
T Vector<T>::mean() const
{
    // The divisor is the element count, to - from + 1, while the sum itself is accumulated in T.
    return kelDivCount(sum(), to - from + 1);
}

template <class T>
double Vector<T>::sumsq_d() const
{
    double acc = 0.0;
    if (!typedData) return acc;
    const T* p = typedData;
    for (int i = from; i <= to; ++i) {
        double v = kelToDouble(p[i]);
        acc += v * v;
    }
    return acc;
}

template <class T>
T Vector<T>::evaluate_as_polynomial(T x) const
{
    T acc = kelZero<T>();
    if (!typedData) return acc;
    T p;
    if constexpr (std::is_same<T, RGB>::value) p = x;
    else p = ipow(x, from);
    // Element i is the coefficient of x to the power i, so p starts at x^from, or at x for RGB.
    // With from=0, elements {1,2,3} and x=2, the result is 1 + 2*2 + 3*4 = 17. A zero coefficient
    // skips the add, but p still advances.
    for (int i = from; i <= to; ++i) {
        if (!kelIsZero(typedData[i])) acc = kelAdd(acc, kelMul(p, typedData[i]));
        p = kelMul(p, x);
    }
    return acc;
}

// ---------------------------------------------------------------- in-place functions

template <class T>
Vector<T>& Vector<T>::vecLog(double base)
{
    // The test is written as !(base > 1.0), so NaN is refused too, and a base of 1 or less ends in
    // kelAbort.
    if (!(base > 1.0)) kelAbort("Array: log; cant take base less than 1\n");
    if (!typedData) return *this;
    // k is 1/ln(base), which turns the natural log into the requested base, so with base 10 an
    // element of 100 becomes 2. Elements not above zero become zero.
    const double k = 1.0 / std::log(base);
    const T zero = kelZero<T>();
    T* d = typedData;
    for (int i = from; i <= to; ++i)
        d[i] = d[i] > zero ? kelFromDouble<T>(k * std::log(kelToDouble(d[i]))) : zero;
    return *this;
}

template <class T>
Vector<T>& Vector<T>::sqrt()
{
    if (err || !typedData) return *this;
    const T zero = kelZero<T>();
    T* d = typedData;
    // Each positive element is taken to double, rooted and converted back with kelFromDouble,
    // while zero and negative elements become zero.
    for (int i = from; i <= to; ++i) d[i] = d[i] > zero ? kelFromDouble<T>(std::sqrt(kelToDouble(d[i]))) : zero;
    return *this;
}

template <class T>
Vector<T>& Vector<T>::floor(double threshold, double value)
{
    if (err || !typedData) return *this;
    // Threshold and value are converted to T first, so the comparison is made in the element type,
    // not in double.
    const T t = kelFromDouble<T>(threshold), v = kelFromDouble<T>(value);
    T* d = typedData;
    // Every element at or below the threshold is replaced, and ceil below does the same for
    // elements at or above it.
    for (int i = from; i <= to; ++i)
        if (d[i] <= t) d[i] = v;
    return *this;
}

template <class T>
Vector<T>& Vector<T>::ceil(double threshold, double value)
{
    if (err || !typedData) return *this;
    const T t = kelFromDouble<T>(threshold), v = kelFromDouble<T>(value);
    T* d = typedData;
    for (int i = from; i <= to; ++i)
        if (d[i] >= t) d[i] = v;
    return *this;
}

template <class T>
Vector<T>& Vector<T>::assign(double v)
{
    // Converts the value once, then fills through operator=(T).
    return *this = kelFromDouble<T>(v);
}

// ---------------------------------------------------------------- ordering

namespace {

const int kStackScratch = 4096;   // bytes of scratch kept on the stack; longer halves use the heap

// Top-down merge sort of a[lo..hi]; scratch holds at least the left half.
template <class T>
void mergeSort(T* a, int lo, int hi, T* scratch)
{
    // n is one less than the element count. n == 0 is a single element and needs nothing, and n ==
    // 1 is a pair handled by one swap.
    int n = hi - lo;
    if (n > 1) {
        // The left part lo..mid holds n/2 + 1 elements, which at the top call is the most that
        // scratch must hold.
        int mid = lo + n / 2;
        mergeSort(a, lo, mid, scratch);
        mergeSort(a, mid + 1, hi, scratch);
        int left = mid - lo + 1;
        // Only the left part is copied out. The merge writes back into a from lo, and k stays
        // below j, so right-hand elements are read before they are overwritten.
        std::memcpy(static_cast<void*>(scratch), a + lo, size_t(left) * sizeof(T));
        int i = 0, j = mid + 1, k = lo;
        // The loop ends once the left part is used up, because any remaining right-hand elements
        // already sit in their final places. For example, {3,1,2} first sorts its pair to {1,3,2},
        // then copies {1,3} out and writes 1, 2 and 3.
        while (i < left) {
            // On a tie the right-hand element goes first.
            if (j > hi || scratch[i] < a[j]) a[k++] = scratch[i++];
            else a[k++] = a[j++];
        }
    } else if (n == 1) {
        if (a[hi] < a[lo]) std::swap(a[lo], a[hi]);
    }
}

}   // namespace

template <class T>
void kelQsort(T* a, int lo, int hi)
{
    // hi below lo is treated as a logic error: a message goes to stderr and the process aborts.
    int n = hi - lo;
    if (n < 0) {
        std::fputs("Logic error, terminal of sort  must have only 1 or 2 el\n", stderr);
        std::fprintf(stderr, "Had %d lenght %d->%d\n", n, lo, hi);
        std::fflush(stderr);
        std::abort();
    }
    // half matches the left part of the top-level split, n/2 + 1 elements. 1000 doubles give 500,
    // or 4000 bytes, which fit on the stack, while 1100 give 550, or 4400 bytes, which go to the
    // heap.
    size_t half = size_t(n) / 2 + 1;
    alignas(16) unsigned char local[kStackScratch];
    T* scratch = reinterpret_cast<T*>(local);
    if (half * sizeof(T) > sizeof local) {
        scratch = static_cast<T*>(std::malloc(half * sizeof(T)));
        if (!scratch) kelAbort("kelQsort: no memory for the merge buffer\n");
    }
    mergeSort(a, lo, hi, scratch);
    // The heap buffer is freed only when one was taken.
    if (scratch != reinterpret_cast<T*>(local)) std::free(scratch);
}

template <class T>
void Vector<T>::sort()
{
    if (err || !typedData) return;
    // The biased pointer indexes from..to directly, so the sort covers exactly the vector's range.
    kelQsort(typedData, from, to);
}

template <class T>
T Vector<T>::median() const
{
    Vector<T> copy(*this);
    if (copy.err || !copy.typedData) {
        copy = *this;   // reports the copy in error, as every assignment into it does
        return kelZero<T>();
    }
    copy.sort();
    // With an even count this is the lower of the middle pair, so over 1..4 the index is 2, the
    // second smallest.
    return copy.typedData[from + (to - from) / 2];
}

namespace {

// Mean of the middle pair of an even count: exact for floating types, without wrap for the
// integers (then halved toward zero), channel addition then halving for RGB.
template <class T> T pairMean(const T& t, const T& u) { return T(((long long)t + (long long)u) / 2); }
template <> float pairMean<float>(const float& t, const float& u) { return (t + u) / 2.0f; }
template <> double pairMean<double>(const double& t, const double& u) { return (t + u) / 2.0; }
template <> Cmplx<float> pairMean<Cmplx<float>>(const Cmplx<float>& t, const Cmplx<float>& u)
{
    return {(t.re + u.re) / 2.0f, (t.im + u.im) / 2.0f};
}
template <> RGB pairMean<RGB>(const RGB& t, const RGB& u) { return (t + u) / 2; }

}   // namespace

template <class T>
Vector<T>& Vector<T>::median(Vector<T>** list, int lo, int hi, int mode)
{
    // A vector already in error is returned as is. A null list or entry, or an entry not congruent
    // with this vector, sets err to 1 and returns before any element is written.
    if (err) return *this;
    if (!list) {
        std::fputs("VectorT median: vector list is null\n", stderr);
        err = 1;
        return *this;
    }
    for (int m = lo; m <= hi; ++m) {
        if (!list[m]) {
            std::cerr << "VectorT median: vector list is null at element " << m << "\n";
            err = 1;
            return *this;
        }
        if (!congruent(*list[m])) {
            std::cerr << "VectorT median: vector " << m << " Address " << (long)list[m] << " not congruent\n";
            err = 1;
            return *this;
        }
    }
    // The scratch vector is indexed lo..hi like the list. At each index i it gathers that element
    // from every listed vector and is then sorted.
    Vector<T> scratch(lo, hi);
    const int count = hi - lo + 1;
    const int mid = lo + (hi - lo) / 2;
    for (int i = from; i <= to; ++i) {
        for (int m = lo; m <= hi; ++m) scratch.qset(m, list[m]->qget(i));
        scratch.sort();
        // Odd counts and mode 0 take the lower middle, mode 1 takes the upper, and any other mode
        // takes the pairMean of both. For lo=0 and hi=3, mid is 1, giving scratch[1], scratch[2]
        // or their mean.
        if (count % 2 == 1 || mode == 0) typedData[i] = scratch[mid];
        else if (mode == 1) typedData[i] = scratch[mid + 1];
        else typedData[i] = pairMean(scratch[mid], scratch[mid + 1]);
    }
    return *this;
}

template <class T>
void Vector<T>::min_max(T& mn, T& mx) const
{
    // Both outputs are zero when the vector is in error or has no storage, and a message also goes
    // to stderr.
    mn = mx = kelZero<T>();
    if (err || !typedData) {
        std::cerr << "VectorT:min_max Vector has error " << err << "\n";
        return;
    }
    // Both start at the first element and each test uses only <, so a one-element vector gives mn
    // == mx.
    mn = mx = typedData[from];
    for (int i = from + 1; i <= to; ++i) {
        if (typedData[i] < mn) mn = typedData[i];
        if (mx < typedData[i]) mx = typedData[i];
    }
}

// ---------------------------------------------------------------- text form

namespace {

template <class T> void putElement(std::ostream& s, const T& v) { s << v; }
// float goes out as double, and complex values print as {re,im}.
template <> void putElement<float>(std::ostream& s, const float& v) { s << double(v); }
template <> void putElement<Cmplx<float>>(std::ostream& s, const Cmplx<float>& v)
{
    s << "{" << double(v.re) << "," << double(v.im) << "}";
}

}   // namespace

template <class T>
std::ostream& operator<<(std::ostream& s, const Vector<T>& v)
{
    // A vector in error prints a message instead. Otherwise the form is "{ 1, 2, 3 }", with ", "
    // between elements.
    if (v.get_err() || !v.vectorData()) return s << "Vector<> <<: Vector contains an error\n";
    s << "{ ";
    for (int i = v.lbound(); i <= v.ubound(); ++i) {
        if (i > v.lbound()) s << ", ";
        putElement(s, v[i]);
    }
    return s << " }";
}

// ---------------------------------------------------------------- transforms of other types

namespace {
template <class T> const char* fftTypeName();
template <> const char* fftTypeName<int>() { return "int"; }
template <> const char* fftTypeName<short>() { return "short"; }
template <> const char* fftTypeName<char>() { return "char"; }
template <> const char* fftTypeName<unsigned char>() { return "unsigned char"; }
template <> const char* fftTypeName<double>() { return "double"; }
template <> const char* fftTypeName<RGB>() { return "RGB"; }

template <class T> [[noreturn]] void fftRefused()
{
    std::cout << "fft not implemented for " << fftTypeName<T>() << " vector type\n";
    std::cout.flush();
    std::exit(-1);
}
}   // namespace

// The generic transforms print the element type on stdout and exit with status -1. float and
// complex float vectors have their own members, which call the library.
template <class T> void Vector<T>::fft_forward() { fftRefused<T>(); }
template <class T> void Vector<T>::fft_inverse() { fftRefused<T>(); }

// Explicit instantiation emits the class members and these free function templates for each
// element type that KEL_ELEMENT_TYPES lists.
#define KEL_INSTANTIATE(T)                                                              \
    template class Vector<T>;                                                           \
    template Vector<T>& copy_sub_vector(Vector<T>&, int, const Vector<T>&, int, int);   \
    template Vector<T>& add_sub_vector(Vector<T>&, int, const Vector<T>&, int, int);    \
    template void kelQsort(T*, int, int);                                               \
    template std::ostream& operator<<(std::ostream&, const Vector<T>&);
KEL_ELEMENT_TYPES(KEL_INSTANTIATE)
