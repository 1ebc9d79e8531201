// ArrayT_inst.cc -- Array<T>: storage, element access, arithmetic, products, sampling,
// differential operators, stack median and text form, instantiated for the eight element types.
#include "arrays/ArrayT.h"
#include "arrays/ArrayRead.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <type_traits>

namespace {

// Last block index for the bounds; -1 (refused like an empty extent by the vector) when either
// extent has no elements, both are reversed, or the count does not fit the vector's int bounds.
int lastIndex(int rLo, int rHi, int cLo, int cHi)
{
    // The extents are computed in long long so that rHi - rLo + 1 cannot overflow int. For
    // example, rows 0..9 and columns 1..5 give r = 10, c = 5 and a last index of 49, so the block
    // is indexed 0..49.
    long long r = (long long)rHi - rLo + 1, c = (long long)cHi - cLo + 1;
    if (r <= 0 || c <= 0 || r * c > INT_MAX) return -1;
    return int(r * c - 1);
}

// Truncation toward zero that stays defined for values an int cannot hold (NaN gives 0).
int truncInt(double v)
{
    // Only NaN compares unequal to itself.
    if (!(v == v)) return 0;
    // Values at or beyond the int range saturate instead of reaching the undefined conversion
    // below.
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return int(v);
}

// These two flags pick the RGB and complex branches at compile time in fourPoint and fivePoint.
template <class T> constexpr bool kIsRGB = std::is_same<T, RGB>::value;
template <class T> constexpr bool kIsCmplx = std::is_same<T, Cmplx<float>>::value;

// The smoothed four-point rule of the fractional read:
// 0.25 * [(a00 + a01)(1 - fx) + (a10 + a11) fx + (a01 + a11) fy + (a00 + a10)(1 - fy)].
template <class T>
T fourPoint(const T& a00, const T& a10, const T& a01, const T& a11, float fx, float fy)
{
    if constexpr (std::is_same<T, float>::value) {
        return fourPointFloat(a00, a10, a01, a11, fx, fy);
    } else if constexpr (std::is_same<T, double>::value) {
        // The corners are summed in double with fx and fy widened. Equal corners a always return
        // a, since t = 2a[(1 - fx) + fx + fy + (1 - fy)] = 4a; for example, a = 1 and fx = fy =
        // 0.5 give t = 4 and a result of 1.
        const double t = (a00 + a01) * (1.0 - fx) + (a10 + a11) * double(fx) + (a01 + a11) * double(fy) +
                         (a00 + a10) * (1.0 - fy);
        return 0.25 * t;
    } else if constexpr (kIsRGB<T>) {
        // Channel sums modulo 256, channel products truncated; the result is a gray pixel.
        auto scale = [](const RGB& p, double f) {
            // Each channel product goes through int before being cut to unsigned char, so
            // fractions are dropped per channel.
            return RGB{(unsigned char)int(p.r * f), (unsigned char)int(p.g * f), (unsigned char)int(p.b * f)};
        };
        const RGB t = scale(a00 + a01, 1.0 - fx) + scale(a10 + a11, fx) + scale(a01 + a11, fy) +
                      scale(a00 + a10, 1.0 - fy);
        RGB r;
        r = 0.25 * t.gray();
        return r;
    } else if constexpr (kIsCmplx<T>) {
        auto scale = [](const Cmplx<float>& z, float f) { return Cmplx<float>{z.re * f, z.im * f}; };
        const Cmplx<float> t = scale(a00 + a01, 1.0f - fx) + scale(a10 + a11, fx) + scale(a01 + a11, fy) +
                               scale(a00 + a10, 1.0f - fy);
        // The complex branch keeps 0.25 times kelToDouble of the weighted sum as the real part,
        // with a zero imaginary part.
        return Cmplx<float>{float(0.25 * kelToDouble(t)), 0.0f};
    } else {
        // Integers: pair sums in int, then the arithmetic of the float rule; the result is
        // truncated and cut to the width.
        const int s0 = kelAdd(int(a00), int(a01)), s1 = kelAdd(int(a10), int(a11));
        const int s2 = kelAdd(int(a01), int(a11)), s3 = kelAdd(int(a00), int(a10));
        // The two (1 - f) terms are multiplied in double, while the fx and fy terms are formed in
        // float and then widened, following the float rule's mix of precisions.
        double t = double(s0) * (1.0 - fx);
        t += double(float(s1) * fx);
        t += double(float(s2) * fy);
        t += double(s3) * (1.0 - fy);
        // kelFromDouble<T> performs the truncation and the cut to T's width.
        return kelFromDouble<T>(0.25 * t);
    }
}

// -4c + x1 + x2 + u + d, added in this order: in T for the numeric types, on gray values for
// RGB (a gray pixel back) and on moduli for complex values ((value, 0) back).
template <class T>
T fivePoint(const T& c, const T& x1, const T& x2, const T& u, const T& d)
{
    if constexpr (kIsRGB<T> || kIsCmplx<T>) {
        // Each operand is reduced to a double first, so -4c is weighted on the reduced value
        // rather than per channel or component.
        const double v = -4.0 * kelToDouble(c) + kelToDouble(x1) + kelToDouble(x2) + kelToDouble(u) + kelToDouble(d);
        return kelFromDouble<T>(v);
    } else {
        // Each step goes through kelAdd and kelMul, and the nesting fixes the order: -4c, then x1,
        // x2, u, d.
        return kelAdd(kelAdd(kelAdd(kelAdd(kelMul(T(-4), c), x1), x2), u), d);
    }
}

// One element in the array text form.
template <class T> void putElement(std::ostream& os, const T& v) { os << double(v); }
// int and short print as integers rather than through double.
template <> void putElement<int>(std::ostream& os, const int& v) { os << v; }
template <> void putElement<short>(std::ostream& os, const short& v) { os << v; }
// The character types are written as raw bytes with put, not as numbers.
template <> void putElement<char>(std::ostream& os, const char& v) { os.put(v); }
template <> void putElement<unsigned char>(std::ostream& os, const unsigned char& v) { os.put(char(v)); }
template <> void putElement<RGB>(std::ostream& os, const RGB& v) { os << v; }
template <> void putElement<Cmplx<float>>(std::ostream& os, const Cmplx<float>& v)
{
    // A complex element prints as {re,im}, with both parts widened to double.
    os << "{" << double(v.re) << "," << double(v.im) << "}";
}

}   // namespace

// ---------------------------------------------------------------- construction

template <class T>
void Array<T>::fillRows(T** table, int rLo, int rHi, int cLo, int cHi)
{
    // The row length is held in long so that row offsets times length do not overflow int.
    const long c = long(cHi) - cLo + 1;
    // Row storage starts at the vector's offset `from` inside typedData, not necessarily at
    // typedData itself.
    T* first = this->typedData + this->from;
    // The table is biased by -rLo so that rows[i] is valid for i in rLo..rHi; dropRows undoes the
    // bias as rows + rowLo to free the original pointer.
    rows = table - rLo;
    // Each row pointer is biased by -cLo so that rows[i][j] addresses the block row-major. For
    // example, with rLo = 1 and columns 2..4 (c = 3), rows[2][3] = first + 1*3 + 3 - 2 = first +
    // 4.
    for (int i = rLo; i <= rHi; ++i) rows[i] = first + (i - long(rLo)) * c - cLo;
    rowLo = rLo;
    rowHi = rHi;
    colLo = cLo;
    colHi = cHi;
}

template <class T>
void Array<T>::dropRows()
{
    // The stored pointer is offset by -rowLo, so the malloc'd table starts at rows + rowLo.
    if (rows) std::free(rows + rowLo);
    // A null table is the "no usable array" mark that most methods test before touching elements.
    rows = nullptr;
}

template <class T>
Array<T>::Array(int rLo, int rHi, int cLo, int cHi) : Vector<T>(0, lastIndex(rLo, rHi, cLo, cHi)), rows(nullptr)
{
    if (this->err) return;
    // The table holds one pointer per row; it is freed with std::free in dropRows, so it must come
    // from malloc.
    T** table = static_cast<T**>(std::malloc(sizeof(T*) * size_t(rHi - rLo + 1)));
    if (!table) {
        std::fputs("Array: unable to allocate index array\n", stderr);
        // Setting err with rows still null leaves the object in the state that every row-table
        // check treats as unusable.
        this->err = 1;
        return;
    }
    fillRows(table, rLo, rHi, cLo, cHi);
}

template <class T>
Array<T>::Array(const char* file, unsigned offset, int rLo, int rHi, int cLo, int cHi)
    : Vector<T>(file, offset, 0, lastIndex(rLo, rHi, cLo, cHi)), rows(nullptr)
{
    // This constructor matches the in-memory one except that the Vector base is built from the
    // file and offset over the same 0..last range.
    if (this->err) return;
    T** table = static_cast<T**>(std::malloc(sizeof(T*) * size_t(rHi - rLo + 1)));
    if (!table) {
        std::fputs("Array: unable to allocate index array\n", stderr);
        this->err = 1;
        return;
    }
    fillRows(table, rLo, rHi, cLo, cHi);
}

template <class T>
Array<T>::Array(const Array<T>& a) : Vector<T>(a), ArrayGeneric(), rows(nullptr)
{
    if (this->debug) std::cout << "Initialising Array_type from same\n";
    // fillRows points the new table into this object's own block through this->typedData, so the
    // copy's rows never address a's storage.
    if (this->err || !a.rows) return;
    T** table = static_cast<T**>(std::malloc(sizeof(T*) * size_t(a.rowHi - a.rowLo + 1)));
    if (!table) {
        std::fputs("Array_: constructor from same, bad new operation\n", stderr);
        this->err = 1;
        return;
    }
    fillRows(table, a.rowLo, a.rowHi, a.colLo, a.colHi);
}

template <class T>
Array<T>::~Array()
{
    if (this->debug)
        std::cout << "Array destructer called for address " << reinterpret_cast<long>(rows ? rows + rowLo : nullptr)
                  << "\n";
    // Only the row table is released here; the block belongs to the Vector base.
    dropRows();
}

template <class T>
int Array<T>::realloc_Array(int rLo, int rHi, int cLo, int cHi)
{
    // The old element count comes from the current bounds and is compared with the new one below.
    const long long oldCount = (long long)(rowHi - rowLo + 1) * (colHi - colLo + 1);
    const int last = lastIndex(rLo, rHi, cLo, cHi);
    // The vector is re-dimensioned only when the element count changes. A same-size reshape, such
    // as 4x6 to 6x4 (24 elements each), keeps the block and its values and only re-indexes them.
    if ((long long)last + 1 != oldCount) {
        const bool wasUsable = this->err == 0;
        this->realloc_Vector(0, last);
        // A failed re-dimensioning may have released the block the table points into.
        if (wasUsable && this->err) dropRows();
    }
    if (this->err) return this->err;
    // The existing table is reused when the row count is unchanged; otherwise it is freed and a
    // new one is allocated at the new row count.
    T** table = rows ? rows + rowLo : nullptr;
    if (!table || rHi - rLo != rowHi - rowLo) {
        dropRows();
        table = static_cast<T**>(std::malloc(sizeof(T*) * size_t(rHi - rLo + 1)));
        if (!table) {
            std::fputs("Array: unable to re-allocate index array\n", stderr);
            this->err = 1;
            return 1;
        }
    }
    // fillRows re-points every row into the possibly moved block, so this call must come after
    // realloc_Vector.
    fillRows(table, rLo, rHi, cLo, cHi);
    return this->err;
}

// ---------------------------------------------------------------- copying and access

template <class T>
Array<T>& Array<T>::operator=(const Array<T>& a)
{
    // Congruent arrays are copied as one flat block, and self-assignment is skipped.
    if (congruent(a)) {
        if (this != &a) std::copy(a.block(), a.block() + a.blockCount(), block());
        return *this;
    }
    // Otherwise only the overlapping index rectangle is copied; this array keeps its bounds, and
    // elements outside the overlap are untouched. For example, rows 0..3 against rows 2..5 copy
    // rows 2 and 3.
    if (!rows || !a.rows) return *this;
    const int r0 = std::max(rowLo, a.rowLo), r1 = std::min(rowHi, a.rowHi);
    const int c0 = std::max(colLo, a.colLo), c1 = std::min(colHi, a.colHi);
    for (int i = r0; i <= r1; ++i) {
        T* d = rows[i];
        const T* s = a.rows[i];
        for (int j = c0; j <= c1; ++j) d[j] = s[j];
    }
    return *this;
}

template <class T>
Array<T>& Array<T>::operator=(T v)
{
    // The whole block is filled, including any part not reached through the row table.
    T* p = block();
    const long n = blockCount();
    for (long k = 0; k < n; ++k) p[k] = v;
    return *this;
}

template <class T>
Array<T>& Array<T>::identityMatrix()
{
    // The ones fall where the row index equals the column index, so with offset bounds the
    // diagonal can be partial. For example, rows 1..3 and columns 0..2 get ones only at (1,1) and
    // (2,2).
    if (!rows) return *this;
    const T one = kelFromDouble<T>(1.0), zero = kelFromDouble<T>(0.0);
    for (int i = rowLo; i <= rowHi; ++i) {
        T* r = rows[i];
        for (int j = colLo; j <= colHi; ++j) r[j] = i == j ? one : zero;
    }
    return *this;
}

template <class T>
int Array<T>::setpixel(int i, int j, double v)
{
    // The element is written only when err is clear and bounds_check accepts (i, j); the return
    // value is err either way.
    if (this->err == 0 && bounds_check(i, j)) rows[i][j] = kelFromDouble<T>(v);
    return this->err;
}

template <class T>
void Array<T>::find_max(T* value, int* row, int* col) const
{
    // With no row table, the three outputs are left as the caller passed them.
    if (!rows) return;
    T best = rows[rowLo][colLo];
    int br = rowLo, bc = colLo;
    for (int i = rowLo; i <= rowHi; ++i) {
        const T* r = rows[i];
        // The comparison is strict, so on ties the first maximum in row-major order is kept.
        for (int j = colLo; j <= colHi; ++j)
            if (r[j] > best) {
                best = r[j];
                br = i;
                bc = j;
            }
    }
    *value = best;
    *row = br;
    *col = bc;
}

template <class T>
void Array<T>::find_min(T* value, int* row, int* col) const
{
    if (!rows) return;
    T best = rows[rowLo][colLo];
    int br = rowLo, bc = colLo;
    for (int i = rowLo; i <= rowHi; ++i) {
        const T* r = rows[i];
        // The strict < keeps the first minimum in row-major order on ties.
        for (int j = colLo; j <= colHi; ++j)
            if (r[j] < best) {
                best = r[j];
                br = i;
                bc = j;
            }
    }
    *value = best;
    *row = br;
    *col = bc;
}

template <class T>
Array<T>& Array<T>::fortranise()
{
    // The in-place transpose needs identical row and column bounds, not just equal extents. Each
    // pair above the diagonal is swapped once, and j starting at i swaps each diagonal element
    // with itself.
    if (rowLo != colLo || rowHi != colHi) kelAbort("Can only self-fortranize a square array\n");
    if (!rows) return *this;
    for (int i = rowLo; i <= rowHi; ++i)
        for (int j = i; j <= colHi; ++j) std::swap(rows[i][j], rows[j][i]);
    return *this;
}

template <class T>
Array<T>& copy_sub_array(Array<T>& dst, int dr, int dc, const Array<T>& src, int r0, int r1, int c0, int c1)
{
    const int ds = dst.state();
    // src's state is queried only when dst is fine, but both states are printed in the message.
    const int ss = ds == 0 ? src.state() : 0;
    if (ds != 0 || ss != 0) {
        std::cerr << "copy_sub_array: Array error " << dst.state() << " " << src.state() << "\n";
        return dst;
    }
    if (!dst.hasRowTable() || !src.hasRowTable()) return dst;
    // Source indices whose destination lies inside dst; the rest are skipped.
    const int rs = int(std::max<long long>(r0, (long long)dst.rowLow() - dr));
    const int re = int(std::min<long long>(r1, (long long)dst.rowHigh() - dr));
    const int cs = int(std::max<long long>(c0, (long long)dst.colLow() - dc));
    const int ce = int(std::min<long long>(c1, (long long)dst.colHigh() - dc));
    T** pd = dst.arrayData();
    T* const* ps = src.arrayData();
    // Requested positions that fall outside src are written as zero rather than left unchanged.
    const T zero = kelZero<T>();
    // Element by element in increasing order: overlapping rectangles of one array see earlier writes.
    for (int r = rs; r <= re; ++r) {
        // Biasing by dc lets the loops index d with source column numbers.
        T* d = pd[dr + r] + dc;   // d[c] is dst(dr + r, dc + c)
        if (r < src.rowLow() || r > src.rowHigh()) {
            for (int c = cs; c <= ce; ++c) d[c] = zero;
            continue;
        }
        const T* s = ps[r];
        // Each row is written in three stretches: zeros below src's columns, copies inside them,
        // and zeros above. For example, cs..ce = 0..9 with src columns 3..5 gives zeros at 0..2,
        // copies at 3..5 and zeros at 6..9.
        const int inLo = std::max(cs, src.colLow()), inHi = std::min(ce, src.colHigh());
        int c = cs;
        for (; c <= ce && c < inLo; ++c) d[c] = zero;
        for (; c <= inHi; ++c) d[c] = s[c];
        for (; c <= ce; ++c) d[c] = zero;
    }
    return dst;
}

template <class T>
Array<T>& add_sub_array(Array<T>& dst, int dr, int dc, const Array<T>& src, int r0, int r1, int c0, int c1)
{
    const int ds = dst.state();
    const int ss = ds == 0 ? src.state() : 0;
    if (ds != 0 || ss != 0) {
        std::cerr << "add_sub_array: Array error " << dst.state() << " " << src.state() << "\n";
        return dst;
    }
    if (!dst.hasRowTable() || !src.hasRowTable()) return dst;
    // Only source positions inside src add; destination positions outside dst are skipped.
    const int rs = int(std::max<long long>({(long long)r0, (long long)dst.rowLow() - dr, (long long)src.rowLow()}));
    const int re = int(std::min<long long>({(long long)r1, (long long)dst.rowHigh() - dr, (long long)src.rowHigh()}));
    const int cs = int(std::max<long long>({(long long)c0, (long long)dst.colLow() - dc, (long long)src.colLow()}));
    const int ce = int(std::min<long long>({(long long)c1, (long long)dst.colHigh() - dc, (long long)src.colHigh()}));
    T** pd = dst.arrayData();
    T* const* ps = src.arrayData();
    for (int r = rs; r <= re; ++r) {
        T* d = pd[dr + r] + dc;
        const T* s = ps[r];
        // Each destination element becomes its old value plus the source value, through kelAdd.
        for (int c = cs; c <= ce; ++c) d[c] = kelAdd(d[c], s[c]);
    }
    return dst;
}

// ---------------------------------------------------------------- the untyped interface

template <class T>
int Array<T>::write(const char* base) const
{
    if (this->err) return this->err;
    char name[1024];
    // The file name encodes the type word and the extents. For example, base "img" with rows 0..9
    // and columns 0..4 gives img_<type word>_10_5.d.
    const int n = std::snprintf(name, sizeof name, "%s_%s_%d_%d.d", base, kelTypeWord<T>(), rowHi - rowLo + 1,
                                colHi - colLo + 1);
    if (n < 0 || n >= int(sizeof name)) return 1;   // a cut name would write the wrong file
    return VecBase::write(name);
}

template <class T>
Array<T>& Array<T>::byteswap()
{
    // Only the vector's block is swapped; the row table needs no change.
    Vector<T>::byteswap();
    return *this;
}

template <class T>
Array<T>& Array<T>::assign(double v)
{
    // v is converted once through kelFromDouble and then fills the whole block through
    // operator=(T).
    return *this = kelFromDouble<T>(v);
}

template <class T>
Array<T>& Array<T>::floor(double threshold, double value)
{
    // floor and ceil act only when a row table exists; otherwise the array is returned untouched.
    if (rows) Vector<T>::floor(threshold, value);
    return *this;
}

template <class T>
Array<T>& Array<T>::ceil(double threshold, double value)
{
    if (rows) Vector<T>::ceil(threshold, value);
    return *this;
}

// row and col are passed to copy_sub_array as the destination offsets dr and dc. A source of any
// other element type leaves this array unchanged.
template <class T>
Array<T>& Array<T>::subarray(int row, int col, ArrayGeneric* src, int r0, int r1, int c0, int c1)
{
    // A source of another element type would be read with the wrong element size.
    if (Array<T>* s = dynamic_cast<Array<T>*>(src)) copy_sub_array(*this, row, col, *s, r0, r1, c0, c1);
    return *this;
}

template <class T>
Array<T>& Array<T>::log(double base)
{
    // With no row table nothing is computed, but a base that is not above 1 (NaN included) still
    // aborts.
    if (rows) Vector<T>::vecLog(base);
    else if (!(base > 1.0)) kelAbort("Array: log; cant take base less than 1\n");
    return *this;
}

template <class T>
Array<T>& Array<T>::sqrt()
{
    if (rows) Vector<T>::sqrt();
    return *this;
}

template <class T>
double Array<T>::sum_d() const
{
    // An array without a row table sums to 0.
    return rows ? Vector<T>::sum_d() : 0.0;
}

template <class T>
double Array<T>::sumsq_d() const
{
    // The sum of squares is the vector's dot product with itself, converted to double.
    return rows ? kelToDouble(this->dot(*this)) : 0.0;
}

template <class T>
Array<T>& Array<T>::sub_d(double v)
{
    // These scalar forms act in place, with this array as both operand and result, after
    // converting v to T.
    if (rows) Vector<T>::sub(*this, kelFromDouble<T>(v));
    return *this;
}

template <class T>
Array<T>& Array<T>::add_d(double v)
{
    if (rows) Vector<T>::add(*this, kelFromDouble<T>(v));
    return *this;
}

template <class T>
Array<T>& Array<T>::mul_d(double v)
{
    if (rows) Vector<T>::mul(*this, kelFromDouble<T>(v));
    return *this;
}

template <class T>
Array<T>& Array<T>::div_d(double v)
{
    if (rows) Vector<T>::div(*this, kelFromDouble<T>(v));
    return *this;
}

// ---------------------------------------------------------------- arithmetic

#define KEL_ARRAY_MEMBER_OPS(NAME)                                          \
    template <class T>                                                      \
    Array<T>& Array<T>::NAME(Array<T>& a, Array<T>& b)                      \
    {                                                                       \
        if (rows && a.rows && b.rows) Vector<T>::NAME(a, b);                \
        return *this;                                                       \
    }                                                                       \
    template <class T>                                                      \
    Array<T>& Array<T>::NAME(Array<T>& a, T s)                              \
    {                                                                       \
        if (rows && a.rows) Vector<T>::NAME(a, s);                          \
        return *this;                                                       \
    }                                                                       \
    template <class T>                                                      \
    Array<T>& Array<T>::NAME##_d(Array<T>& a, double v)                     \
    {                                                                       \
        return NAME(a, kelFromDouble<T>(v));                                \
    }
// Each use defines three members: array with array, array with scalar, and a _d form that converts
// a double to T. Each acts only when every array involved has a row table, and the element work is
// done by the Vector method of the same name.
KEL_ARRAY_MEMBER_OPS(add)
KEL_ARRAY_MEMBER_OPS(sub)
KEL_ARRAY_MEMBER_OPS(mul)
KEL_ARRAY_MEMBER_OPS(div)
#undef KEL_ARRAY_MEMBER_OPS

// Free element-wise operations: congruent operands take the vector loop over the whole block;
// others walk the common rectangle through the row tables.
#define KEL_ARRAY_FREE_OPS(NAME, EXPR)                                                      \
    template <class T>                                                                      \
    Array<T>& NAME(Array<T>& out, Array<T>& a, Array<T>& b)                                 \
    {                                                                                       \
        if (out.congruent(a) && out.congruent(b)) {                                         \
            out.Vector<T>::NAME(a, b);                                                      \
            return out;                                                                     \
        }                                                                                   \
        if (!out.hasRowTable() || !a.hasRowTable() || !b.hasRowTable()) return out;         \
        int r0, r1, c0, c1;                                                                 \
        if (intersection(out, a, b, &r0, &r1, &c0, &c1)) return out;                        \
        T** po = out.arrayData();                                                           \
        T* const* pa = a.arrayData();                                                       \
        T* const* pb = b.arrayData();                                                       \
        for (int i = r0; i <= r1; ++i) {                                                    \
            T* o = po[i];                                                                   \
            const T* x = pa[i];                                                             \
            const T* y = pb[i];                                                             \
            for (int j = c0; j <= c1; ++j) o[j] = EXPR(x[j], y[j]);                         \
        }                                                                                   \
        return out;                                                                         \
    }                                                                                       \
    template <class T>                                                                      \
    Array<T>& NAME(Array<T>& out, Array<T>& a, typename KelSameType<T>::type k)             \
    {                                                                                       \
        NAME##ZeroTest(k);                                                                  \
        if (out.congruent(a)) {                                                             \
            out.Vector<T>::NAME(a, k);                                                      \
            return out;                                                                     \
        }                                                                                   \
        if (!out.hasRowTable() || !a.hasRowTable()) return out;                             \
        int r0, r1, c0, c1;                                                                 \
        if (intersection(out, a, &r0, &r1, &c0, &c1)) return out;                           \
        T** po = out.arrayData();                                                           \
        T* const* pa = a.arrayData();                                                       \
        for (int i = r0; i <= r1; ++i) {                                                    \
            T* o = po[i];                                                                   \
            const T* x = pa[i];                                                             \
            for (int j = c0; j <= c1; ++j) o[j] = EXPR(x[j], k);                            \
        }                                                                                   \
        return out;                                                                         \
    }

namespace {
// A zero divisor element gives a zero result element instead of performing the division.
template <class T> inline T divOrZero(const T& a, const T& b) { return kelIsZero(b) ? kelZero<T>() : kelDiv(a, b); }
// The no-op tests let the macro call NAME##ZeroTest for every operation; only div checks its
// constant.
template <class T> inline void addZeroTest(const T&) {}
template <class T> inline void subZeroTest(const T&) {}
template <class T> inline void mulZeroTest(const T&) {}
template <class T> inline void divZeroTest(const T& k)
{
    // A zero constant divisor aborts, whereas zero elements of an array divisor give zero through
    // divOrZero.
    if (kelScalarIsZero(k)) kelAbort("Array<T>::div attempted divide by zero constant\n");
}
}   // namespace

// A nonzero return from intersection leaves out unchanged; otherwise only the common rectangle of
// the operands is written.
KEL_ARRAY_FREE_OPS(add, kelAdd)
KEL_ARRAY_FREE_OPS(sub, kelSub)
KEL_ARRAY_FREE_OPS(mul, kelMul)
KEL_ARRAY_FREE_OPS(div, divOrZero)
#undef KEL_ARRAY_FREE_OPS

template <class T>
Array<T>& accumulate(Array<T>& a, Array<T>& b, typename KelSameType<T>::type w)
{
    // accumulate exits unless the arrays are congruent, then hands the whole block to
    // Vector::accumulate with weight w.
    if (!a.congruent(b)) kelExit("accumulate vectors are not congruent\n");
    a.Vector<T>::accumulate(b, w);
    return a;
}

// ---------------------------------------------------------------- products

namespace {

template <class T>
void vectorTimesArray(Vector<T>& out, const Vector<T>& v, const Array<T>& m)
{
    // out[j] is the sum over rows i of v[i] * m[i][j], with v indexed by m's row numbers and out
    // by its column numbers. For example, rows 1..2 and columns 0..1 with m = [[1,2],[3,4]] and
    // v[1] = 1, v[2] = 2 give out[0] = 7 and out[1] = 10.
    T* po = out.vectorData();
    const T* pv = v.vectorData();
    T* const* rows = m.arrayData();
    for (int j = m.colLow(); j <= m.colHigh(); ++j) {
        T s = kelZero<T>();
        for (int i = m.rowLow(); i <= m.rowHigh(); ++i) s = kelAdd(s, kelMul(pv[i], rows[i][j]));
        po[j] = s;
    }
}

template <class T>
void arrayTimesVector(Vector<T>& out, const Array<T>& m, const Vector<T>& v)
{
    // out[i] is the sum over columns j of v[j] * m[i][j], with out indexed by m's row numbers.
    T* po = out.vectorData();
    const T* pv = v.vectorData();
    T* const* rows = m.arrayData();
    for (int i = m.rowLow(); i <= m.rowHigh(); ++i) {
        const T* r = rows[i];
        T s = kelZero<T>();
        for (int j = m.colLow(); j <= m.colHigh(); ++j) s = kelAdd(s, kelMul(pv[j], r[j]));
        po[i] = s;
    }
}

template <class T>
void arrayTimesArray(Array<T>& out, const Array<T>& a, const Array<T>& b)
{
    T** po = out.arrayData();
    T* const* pa = a.arrayData();
    T* const* pb = b.arrayData();
    // k runs over a's columns, which dot has already required to equal b's row range.
    for (int i = out.rowLow(); i <= out.rowHigh(); ++i)
        for (int j = out.colLow(); j <= out.colHigh(); ++j) {
            T s = kelZero<T>();
            for (int k = a.colLow(); k <= a.colHigh(); ++k) s = kelAdd(s, kelMul(pa[i][k], pb[k][j]));
            po[i][j] = s;
        }
}

// Runs product into out, through a copy when out shares its storage with the input vector v, so
// that the result is what a separate output would get.
template <class T, class Product>
Vector<T>& intoOutput(Vector<T>& out, const Vector<T>& v, Product product)
{
    // When the storages are distinct, the product writes straight into out.
    if (!out.identical(v)) {
        product(out);
        return out;
    }
    // The copy has out's bounds, so the product writes there while v, which is out, is still being
    // read unchanged; the result is then assigned back.
    Vector<T> copy(out);
    product(copy);
    out = copy;
    return out;
}

}   // namespace

template <class T>
Vector<T>& dot(Vector<T>& out, const Vector<T>& v, const Array<T>& m)
{
    // All four ends are checked, so each vector must cover m's full index range on its side;
    // otherwise the call aborts.
    if (!(out.bounds_check(m.colLow()) && out.bounds_check(m.colHigh()) && v.bounds_check(m.rowLow()) &&
          v.bounds_check(m.rowHigh())))
        kelAbort("Vector Array dot product, one of the vectors is to small\n");
    if (!m.hasRowTable() || !out.vectorData() || !v.vectorData()) return out;
    return intoOutput(out, v, [&](Vector<T>& o) { vectorTimesArray(o, v, m); });
}

template <class T>
Vector<T>& dot(Vector<T>& out, const Array<T>& m, const Vector<T>& v)
{
    if (!(out.bounds_check(m.rowLow()) && out.bounds_check(m.rowHigh()) && v.bounds_check(m.colLow()) &&
          v.bounds_check(m.colHigh())))
        kelAbort("Vector Array dot product, one of the vectors is to small\n");
    if (!m.hasRowTable() || !out.vectorData() || !v.vectorData()) return out;
    return intoOutput(out, v, [&](Vector<T>& o) { arrayTimesVector(o, m, v); });
}

template <class T>
Array<T>& dot(Array<T>& out, const Array<T>& a, const Array<T>& b)
{
    // The bounds must match exactly, not just the extents: out takes a's rows and b's columns, and
    // a's columns must equal b's rows.
    if (!(out.rowLow() == a.rowLow() && out.rowHigh() == a.rowHigh() && a.colLow() == b.rowLow() &&
          a.colHigh() == b.rowHigh() && out.colLow() == b.colLow() && out.colHigh() == b.colHigh()))
        kelExit("Array Array dot product, one of the arrays is incorrectly sized\n");
    if (!out.hasRowTable() || !a.hasRowTable() || !b.hasRowTable()) return out;
    // When out is also an input, writing into it would change elements still to be read, so the
    // product goes into a copy first.
    if (out.identical(a) || out.identical(b)) {
        Array<T> copy(out);
        if (!copy.hasRowTable()) return out;
        arrayTimesArray(copy, a, b);
        out = copy;
        return out;
    }
    arrayTimesArray(out, a, b);
    return out;
}

// ---------------------------------------------------------------- text form

template <class T>
std::ostream& operator<<(std::ostream& os, const Array<T>& a)
{
    // A 2x2 int array prints as "{{1,2}", a newline, then ",{3,4}}": the newline follows each row
    // but the last, and the comma precedes each row but the first.
    if (a.get_err() || !a.hasRowTable()) return os << "Array<> <<: Array contains an error\n";
    T* const* rows = a.arrayData();
    os << "{";
    for (int i = a.rowLow(); i <= a.rowHigh(); ++i) {
        if (i != a.rowLow()) os << ",";
        os << "{";
        for (int j = a.colLow(); j <= a.colHigh(); ++j) {
            putElement(os, rows[i][j]);
            if (j != a.colHigh()) os << ",";
        }
        os << "}";
        if (i != a.rowHigh()) os << "\n";
    }
    return os << "}";
}

// ---------------------------------------------------------------- sampling

template <class T>
T Array<T>::get(float x, float y) const
{
    // Coordinates no int can hold (NaN included) lie far outside: every corner is zero.
    const bool far = !(x > -2.0e9f && x < 2.0e9f && y > -2.0e9f && y < 2.0e9f);
    // int() truncates toward zero, so one is subtracted for negative coordinates to get the floor.
    // For example, x = -0.5 gives ix = -1 and fx = 0.5.
    const int ix = far ? 0 : int(x) - (x < 0.0f ? 1 : 0);
    const int iy = far ? 0 : int(y) - (y < 0.0f ? 1 : 0);
    const float fx = far ? 0.0f : x - float(ix), fy = far ? 0.0f : y - float(iy);
    const T zero = kelZero<T>();
    if (far) return fourPoint(zero, zero, zero, zero, fx, fy);
    // The corners go in order (ix,iy), (ix+1,iy), (ix,iy+1), (ix+1,iy+1), matching a00, a10, a01,
    // a11.
    return fourPoint(get(ix, iy), get(ix + 1, iy), get(ix, iy + 1), get(ix + 1, iy + 1), fx, fy);
}

template <class T>
Vector<T>& Array<T>::section(Vector<T>& out, int from, int to, float x0, float y0, float x1, float y1, float width,
                             int unit) const
{
    // The output range must hold more than one sample.
    if (from == to) kelAbort("Tries to take section into destination of single length vector\n");
    if (!out.vectorData()) return out;
    // span is the number of steps, so from..to holds span + 1 samples.
    const int span = to - from;
    const T zero = kelZero<T>();
    // Widths from 2 on sum m = lo .. hi across the line.
    const bool wide = width >= 2.0f;
    // For width 3, lo = -trunc(1.5) = -1 and hi = trunc(-1 + 3) = 2, so four samples m = -1..2 are
    // summed; width 2 gives m = -1..1.
    const int lo = wide ? -truncInt(double(width) * 0.5) : 0;
    const int hi = wide ? truncInt(float(lo) + width) : 0;

    // A line with constant x takes unit steps in y when its length equals span or unit is set; y1
    // then only sets the direction.
    if (x0 == x1 && (std::fabs(double(y0) - double(y1)) == double(span) || unit != 0)) {
        // s is +1 when y1 >= y0 and -1 otherwise.
        const int s = (y1 - y0 + 1.0f) >= 1.0f ? 1 : -1;   // trunc(y1 - y0 + 1) > 0
        for (int k = 0; k <= span; ++k) {
            const float y = y0 + float(k * s);
            T v = zero;
            if (!wide) v = get(x0, y);
            else
                for (int m = lo; m <= hi; ++m) v = kelAdd(v, get(x0 + float(m), y));
            out.set(from + k, v);
        }
        return out;
    }
    // A line with constant y is handled the same way, with the width summed across y.
    if (y0 == y1 && (std::fabs(double(x0) - double(x1)) == double(span) || unit != 0)) {
        const int s = (x1 - x0 + 1.0f) >= 1.0f ? 1 : -1;
        for (int k = 0; k <= span; ++k) {
            const float x = x0 + float(k * s);
            T v = zero;
            if (!wide) v = get(x, y0);
            else
                for (int m = lo; m <= hi; ++m) v = kelAdd(v, get(x, y0 + float(m)));
            out.set(from + k, v);
        }
        return out;
    }

    const float dx = x1 - x0, dy = y1 - y0;
    const float len = float(std::sqrt(double(dx * dx + dy * dy)));
    // A zero or NaN length fills all of out, not only from..to, with the single sample at (x0,
    // y0).
    if (!(len > 0.0f)) {
        const T v = get(x0, y0);
        for (int i = out.lbound(); i <= out.ubound(); ++i) out[i] = v;
        return out;
    }
    // With unit set the steps have length 1 along the line; otherwise span steps reach (x1, y1) at
    // index to. For example, (0,0) to (3,4) with span 10 steps by (0.3, 0.4), or by (0.6, 0.8)
    // with unit set.
    const float sx = unit ? dx / len : dx / float(span);
    const float sy = unit ? dy / len : dy / float(span);
    // sp, the line length divided by span, is the spacing of the samples taken across the line.
    const float sp = len / float(span);
    // A width that is zero, negative or NaN takes one sample per point on the line.
    if (!(double(width) > 0.0)) {
        for (int i = from; i <= to; ++i) {
            const float t = float(i - from);
            out.set(i, get(x0 + t * sx, y0 + t * sy));
        }
        return out;
    }
    const float qStart = float(-double(width) * 0.5), qEnd = float(double(width) * 0.5);
    for (int i = from; i <= to; ++i) {
        const float t = float(i - from);
        const float cx = x0 + t * sx, cy = y0 + t * sy;
        T v = zero;
        for (float q = qStart; q <= qEnd;) {
            // The across-line offset q * (sy, -sx) is perpendicular to the step direction, and q
            // runs from -width/2 to width/2.
            v = kelAdd(v, get(cx + q * sy, cy - q * sx));
            const float next = q + sp;
            if (next == q) break;   // a spacing below the resolution of q would never end
            q = next;
        }
        out.set(i, v);
    }
    return out;
}

template <class T>
Vector<T>& Array<T>::section(Vector<T>& out, float x0, float y0, float x1, float y1, float width, int unit) const
{
    return section(out, out.lbound(), out.ubound(), x0, y0, x1, y1, width, unit);
}

template <class T>
Vector<double>& Array<T>::section_d(Vector<double>& out, float x0, float y0, float x1, float y1, float width,
                                    int unit) const
{
    return section_d(out, out.lbound(), out.ubound(), x0, y0, x1, y1, width, unit);
}

template <class T>
Vector<double>& Array<T>::section_d(Vector<double>& out, int from, int to, float x0, float y0, float x1, float y1,
                                    float width, int unit) const
{
    // Sampling is done in T over from..to and only then converted to double.
    Vector<T> tmp(from, to);
    section(tmp, from, to, x0, y0, x1, y1, width, unit);
    if (!out.vectorData() || !tmp.vectorData()) return out;
    for (int i = from; i <= to; ++i)
        if (out.bounds_check(i)) out[i] = kelToDouble(tmp[i]);
    return out;
}

template <class T>
Vector<T> Array<T>::ang_section(Vector<T>& out, float xc, float yc, float radius, float binWidth, float a0, float a1)
{
    // count has out's bounds and counts the pixels added into each bin, so the final division
    // gives a mean per bin.
    Vector<T> count(out.lbound(), out.ubound());
    out = kelZero<T>();
    T* po = out.vectorData();
    T* pc = count.vectorData();
    if (rows && po && pc) {
        const float rLow = xc - radius, rHigh = xc + radius, cLow = yc - radius, cHigh = yc + radius;
        // Each side of the square around the centre is clamped to the array or widened by half a
        // pixel before truncation.
        int r0 = rLow < rowLo ? rowLo : truncInt(double(rLow) - 0.5);
        int r1 = rHigh > rowHi ? rowHi : truncInt(double(rHigh) + 0.5);
        int c0 = cLow < colLo ? colLo : truncInt(double(cLow) - 0.5);
        int c1 = cHigh > colHi ? colHi : truncInt(double(cHigh) + 0.5);
        // The box may reach one element past the array; nothing there lies inside the radius.
        r0 = std::max(r0, int(rowLo));
        r1 = std::min(r1, int(rowHi));
        c0 = std::max(c0, int(colLo));
        c1 = std::min(c1, int(colHi));
        const float r2 = radius * radius;
        // Only an angle range narrower than a full turn filters by angle; a range of 2π or more
        // accepts every pixel.
        const bool sector = (a1 - a0) < 6.283185307179586;
        const T one = kelFromDouble<T>(1.0);
        for (int i = r0; i <= r1; ++i) {
            const T* row = rows[i];
            const float di = float(i) - xc;
            for (int j = c0; j <= c1; ++j) {
                const float dj = float(j) - yc;
                const double d2 = double(di * di) + double(dj * dj);
                // Only pixels strictly inside the radius count.
                if (!(d2 < double(r2))) continue;
                // The bin is the rounded distance over binWidth. For example, with binWidth 1, a
                // distance of 2.4 goes to bin 2 and 2.6 to bin 3.
                const int b = truncInt(std::sqrt(d2) / double(binWidth) + 0.5);
                if (sector) {
                    // atan2(dj, di) measures the angle from the row axis, in [-π, π], so a0..a1
                    // must lie in that range to match anything.
                    const double theta = std::atan2(double(dj), double(di));
                    if (!(a0 <= theta && theta <= a1)) continue;
                }
                // Pixels whose bin is outside out's bounds are dropped from both sums.
                if (!out.bounds_check(b)) continue;
                po[b] = kelAdd(po[b], row[j]);
                pc[b] = kelAdd(pc[b], one);
            }
        }
    }
    out.div(out, count);
    // The result is also returned as a separate Vector built from out.
    return Vector<T>(out);
}

template <class T>
Vector<T>& Array<T>::get(Vector<T>& v, int which, int index, int start) const
{
    // which 1 fixes the first index at index and steps the second from start; which 2 does the
    // reverse. v is filled from its lower bound. For example, v 0..2 with which 1, index 5 and
    // start 10 reads (5,10), (5,11) and (5,12).
    if (which != 1 && which != 2) {
        std::fputs("get vector from array, unclear which index to sum over\n", stderr);
        return v;
    }
    T* pv = v.vectorData();
    if (!pv) return v;
    const int vf = v.lbound(), n = v.ubound() - vf;
    for (int k = 0; k <= n; ++k) pv[vf + k] = which == 1 ? get(index, start + k) : get(start + k, index);
    return v;
}

template <class T>
Vector<T>& get(Vector<T>& v, int which, int index, const Array<T>& a)
{
    if (which != 1 && which != 2) {
        std::fputs("get vector from array, unclear which index to sum over\n", stderr);
        return v;
    }
    T* pv = v.vectorData();
    if (!pv || !a.hasRowTable()) return v;
    const int vf = v.lbound(), n = v.ubound() - vf;
    T* const* rows = a.arrayData();
    if (which == 1) {
        // Reading starts at the array's first column or row, not at a caller's start. v is filled
        // only if the array is long enough and index is inside the other range; otherwise v is
        // left unchanged.
        if (a.colHigh() - a.colLow() >= n && a.rowLow() <= index && index <= a.rowHigh())
            for (int k = 0; k <= n; ++k) pv[vf + k] = rows[index][a.colLow() + k];
    } else {
        if (a.rowHigh() - a.rowLow() >= n && a.colLow() <= index && index <= a.colHigh())
            for (int k = 0; k <= n; ++k) pv[vf + k] = rows[a.rowLow() + k][index];
    }
    return v;
}

// ---------------------------------------------------------------- differential operators

template <class T>
void Array<T>::grad(int direction, int periodic)
{
    if (!rows) return;
    const T zero = kelZero<T>();
    if (direction == 1) {
        for (int j = colLo; j <= colHi; ++j) {
            // f keeps the column's old first value for the periodic wrap, because the loop below
            // overwrites it.
            const T f = rows[rowLo][j];
            // Ascending i reads rows[i + 1] before it is overwritten, giving forward differences
            // of old values.
            for (int i = rowLo; i < rowHi; ++i) rows[i][j] = kelSub(rows[i + 1][j], rows[i][j]);
            // The last row is zero when not periodic or when there is one row; otherwise it wraps.
            // For example, the column 1,4,9 becomes 3,5,-8 when periodic and 3,5,0 otherwise.
            rows[rowHi][j] = periodic == 0 || rowLo == rowHi ? zero : kelSub(f, rows[rowHi][j]);
        }
        return;
    }
    for (int i = rowLo; i <= rowHi; ++i) {
        T* p = rows[i];
        const T f = p[colLo];
        // Any direction other than 1 takes the differences along the columns of each row.
        for (int j = colLo; j < colHi; ++j) p[j] = kelSub(p[j + 1], p[j]);
        p[colHi] = periodic == 0 || colLo == colHi ? zero : kelSub(f, p[colHi]);
    }
}

template <class T>
void Array<T>::laplacian(int periodic)
{
    // At least two rows and two columns are needed, because the edges copy their inner neighbours.
    if (!rows || rowHi - rowLo < 1 || colHi - colLo < 1) return;
    if (periodic == 0) {
        // Row rowLo keeps the old values of the row above the one being computed, so nothing is
        // allocated; the edges are overwritten at the end anyway.  A row is computed a stretch
        // of columns at a time into a buffer on the stack, from old values only, so the loop has
        // no dependence from one column to the next and vectorizes; left carries the old value
        // just before the stretch.
        const int stretch = 256;
        T buf[stretch];
        T* up = rows[rowLo];
        for (int i = rowLo + 1; i <= rowHi - 1; ++i) {
            T* row = rows[i];
            const T* down = rows[i + 1];
            T left = row[colLo];
            for (int j0 = colLo + 1; j0 <= colHi - 1; j0 += stretch) {
                // Stretches stop at colHi - 1. For example, columns 0..599 give stretches 1..256,
                // 257..512 and 513..598, the last with n = min(256, 86).
                const int n = std::min(stretch, colHi - j0);
                // The first column of a stretch takes left, because row[j0 - 1] was already
                // overwritten by the previous stretch.
                buf[0] = fivePoint(row[j0], left, row[j0 + 1], up[j0], down[j0]);
                for (int k = 1; k < n; ++k) {
                    const int j = j0 + k;
                    buf[k] = fivePoint(row[j], row[j - 1], row[j + 1], up[j], down[j]);
                }
                left = row[j0 + n - 1];
                // up must take the old values before row is overwritten from buf, since it serves
                // as the up neighbour of the next row.
                for (int k = 0; k < n; ++k) up[j0 + k] = row[j0 + k];
                for (int k = 0; k < n; ++k) row[j0 + k] = buf[k];
            }
        }
        T* first = rows[rowLo];
        T* last = rows[rowHi];
        const T* second = rows[rowLo + 1];
        const T* penult = rows[rowHi - 1];
        for (int j = colLo + 1; j <= colHi - 1; ++j) {
            // Row rowLo held scratch values during the loop and is replaced here by the new second
            // row; the last row copies the new penultimate row.
            first[j] = second[j];
            last[j] = penult[j];
        }
        // The column pass runs after the row pass, so corners copy values already set on the edge
        // rows.
        for (int i = rowLo; i <= rowHi; ++i) {
            rows[i][colLo] = rows[i][colLo + 1];
            rows[i][colHi] = rows[i][colHi - 1];
        }
        return;
    }

    // Periodic: the old first row is saved for the last row's down neighbour, and prev holds the
    // old values of the row above.
    Vector<T> saved(colLo, colHi), prev(colLo, colHi);
    T* sv = saved.vectorData();
    T* pv = prev.vectorData();
    // When either buffer cannot be made, the array is left unchanged.
    if (saved.get_err() || prev.get_err() || !sv || !pv) return;
    T* first = rows[rowLo];
    for (int j = colLo; j <= colHi; ++j) sv[j] = first[j];
    {
        const T* up = rows[rowHi];
        const T* down = rows[rowLo + 1];
        // The first row's up neighbour is the last row, still holding old values; its left and
        // right neighbours come from the saved copy, wrapping at colLo and colHi.
        for (int j = colLo + 1; j <= colHi - 1; ++j) first[j] = fivePoint(sv[j], sv[j - 1], sv[j + 1], up[j], down[j]);
        first[colLo] = fivePoint(sv[colLo], sv[colHi], sv[colLo + 1], up[colLo], down[colLo]);
        first[colHi] = fivePoint(sv[colHi], sv[colHi - 1], sv[colLo], up[colHi], down[colHi]);
    }
    for (int j = colLo; j <= colHi; ++j) pv[j] = sv[j];
    for (int i = rowLo + 1; i <= rowHi; ++i) {
        T* row = rows[i];
        // The last row's down neighbour is the saved old first row.
        const T* down = i < rowHi ? rows[i + 1] : sv;
        T left = row[colLo];
        for (int j = colLo + 1; j <= colHi - 1; ++j) {
            const T c = row[j];
            row[j] = fivePoint(c, left, row[j + 1], pv[j], down[j]);
            // After each element, pv[j] holds this row's old value, ready to be the up neighbour
            // for the next row.
            pv[j] = c;
            left = c;
        }
        // The old up values of the edge columns are taken out of pv before pv is refilled with
        // this row's old edge values.
        const T upLo = pv[colLo], upHi = pv[colHi];
        pv[colLo] = row[colLo];
        pv[colHi] = row[colHi];
        // The edge elements are computed from old values only: pv[colLo + 1] and pv[colHi - 1]
        // were saved at the earlier store, before the row was overwritten.
        row[colLo] = fivePoint(pv[colLo], pv[colLo + 1], pv[colHi], upLo, down[colLo]);
        row[colHi] = fivePoint(pv[colHi], pv[colHi - 1], pv[colLo], upHi, down[colHi]);
    }
}

template <class T>
Array<T>& Array<T>::median(Array<T>** list, int lo, int hi, int mode)
{
    if (!list) {
        Vector<T>::median(static_cast<Vector<T>**>(nullptr), lo, hi, mode);
        return *this;
    }
    // The members seen as their element vectors, indexed lo..hi like the list.
    const long n = hi >= lo ? long(hi) - lo + 1 : 1;
    Vector<T>** block = static_cast<Vector<T>**>(std::malloc(sizeof(Vector<T>*) * size_t(n)));
    if (!block) {
        this->err = 1;
        return *this;
    }
    // view is biased by -lo, like list, so both are indexed lo..hi.
    Vector<T>** view = block - lo;
    // Array<T>** does not convert to Vector<T>**, so each pointer is converted on its own through
    // the derived-to-base conversion.
    for (int m = lo; m <= hi; ++m) view[m] = list[m];
    Vector<T>::median(view, lo, hi, mode);
    // The view is freed only after Vector::median has finished with it.
    std::free(block);
    return *this;
}

// The class and the free templates are instantiated explicitly for each element type that
// KEL_ELEMENT_TYPES supplies to this macro.
#define KEL_INSTANTIATE_ARRAY(T)                                                                   \
    template class Array<T>;                                                                       \
    template Array<T>& copy_sub_array(Array<T>&, int, int, const Array<T>&, int, int, int, int);   \
    template Array<T>& add_sub_array(Array<T>&, int, int, const Array<T>&, int, int, int, int);    \
    template Array<T>& add(Array<T>&, Array<T>&, Array<T>&);                                       \
    template Array<T>& sub(Array<T>&, Array<T>&, Array<T>&);                                       \
    template Array<T>& mul(Array<T>&, Array<T>&, Array<T>&);                                       \
    template Array<T>& div(Array<T>&, Array<T>&, Array<T>&);                                       \
    template Array<T>& add<T>(Array<T>&, Array<T>&, T);                                            \
    template Array<T>& sub<T>(Array<T>&, Array<T>&, T);                                            \
    template Array<T>& mul<T>(Array<T>&, Array<T>&, T);                                            \
    template Array<T>& div<T>(Array<T>&, Array<T>&, T);                                            \
    template Array<T>& accumulate<T>(Array<T>&, Array<T>&, T);                                     \
    template Vector<T>& dot(Vector<T>&, const Vector<T>&, const Array<T>&);                        \
    template Vector<T>& dot(Vector<T>&, const Array<T>&, const Vector<T>&);                        \
    template Array<T>& dot(Array<T>&, const Array<T>&, const Array<T>&);                           \
    template Vector<T>& get(Vector<T>&, int, int, const Array<T>&);                                \
    template std::ostream& operator<<(std::ostream&, const Array<T>&);
KEL_ELEMENT_TYPES(KEL_INSTANTIATE_ARRAY)
