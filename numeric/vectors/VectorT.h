// VectorT.h -- Vector<T>: typed vector over VecBase, elements from..to inclusive, any start.
// Element i is typedData[i] (biased like VecBase::data); zero-filled, owned or privately mapped,
// copied deeply; nothing throws.  get/set/add ignore an index out of range (get gives the zero
// value), qget/qset/qadd print "VectorT::q... range error" on stderr and abort, operator[] tests
// nothing.  Instantiated for float, int, double, char, unsigned char, short, RGB, Cmplx<float>.
//
// Two-vector operations follow the intersection rule: the whole range when every operand is
// congruent with the target (same bounds, no error), else the common range of all of them; an
// empty common range prints "Vector<> add: vectors do not intersect" (sub, mul, div alike) on
// stderr and aborts.  The target never changes its bounds.  Of the element-wise operations only
// sqrt, floor and ceil test the error state.  No element loop hands events to Tcl.
#pragma once
#include <iosfwd>
#include "vectors/KelMath.h"
#include "vectors/VecBase.h"

template <class T>
class Vector : public VecBase {
public:
    Vector(int from, int to);
    Vector(const Vector<T>& v);
    Vector(const char* file, unsigned offset, int from, int to);   // maps a raw data file
    explicit Vector(const char* specifier);                         // text form "{ 1, 2, 3 }"
    ~Vector() override;
    int realloc_Vector(int from, int to);                           // contents zero afterwards

    // Element access; none consults err.
    int bounds_check(int i) const { return from <= i && i <= to; }
    T get(int i) const { return bounds_check(i) ? typedData[i] : kelZero<T>(); }
    void set(int i, T v) { if (bounds_check(i)) typedData[i] = v; }
    void add(int i, T v) { if (bounds_check(i)) typedData[i] = kelAdd(typedData[i], v); }
    T qget(int i) const { return typedData[checked(i, "VectorT::qget range error\n")]; }
    void qset(int i, T v) { typedData[checked(i, "VectorT::qset range error\n")] = v; }
    void qadd(int i, T v)
    {
        T& e = typedData[checked(i, "VectorT::qadd range error\n")];
        e = kelAdd(e, v);
    }
    T& operator[](int i) { return typedData[i]; }
    const T& operator[](int i) const { return typedData[i]; }

    T* vectorData() { return typedData; }
    const T* vectorData() const { return typedData; }
    int sneak(T** p, int* f, int* t) { *p = typedData; *f = from; *t = to; return err; }
    int identical(const Vector<T>& o) const { return data == o.data && from == o.from; }
    void set_err(int e) { err = e; }
    int get_err() const { return err; }
    int write(int fd) const { return VecBase::write(fd); }
    int write(const char* base) const;   // raw elements to "%s_%s_1_%d.d" (base, type word, count)
    Vector<T>& operator=(const Vector<T>& v) { VecBase::operator=(v); return *this; }
    Vector<T>& byteswap() override;

    // Arithmetic into this vector (intersection rule above).
    Vector<T>& add(Vector<T>& a, Vector<T>& b);
    Vector<T>& sub(Vector<T>& a, Vector<T>& b);
    Vector<T>& mul(Vector<T>& a, Vector<T>& b);
    Vector<T>& div(Vector<T>& a, Vector<T>& b);    // a zero divisor element gives the zero value
    Vector<T>& add(Vector<T>& a, T s);
    Vector<T>& sub(Vector<T>& a, T s);
    Vector<T>& mul(Vector<T>& a, T s);
    Vector<T>& div(Vector<T>& a, T s);             // no replacement of a zero scalar
    Vector<T>& add_d(Vector<T>& a, double v) { return add(a, kelFromDouble<T>(v)); }
    Vector<T>& sub_d(Vector<T>& a, double v) { return sub(a, kelFromDouble<T>(v)); }
    Vector<T>& mul_d(Vector<T>& a, double v) { return mul(a, kelFromDouble<T>(v)); }
    Vector<T>& div_d(Vector<T>& a, double v) { return div(a, kelFromDouble<T>(v)); }
    // this += a * w; a must be congruent ("accumulate vectors are not congruent", exit -1).
    Vector<T>& accumulate(Vector<T>& a, T w);

    Vector<T>& operator+=(T s) { return add(*this, s); }
    Vector<T>& operator-=(T s) { return sub(*this, s); }
    Vector<T>& operator*=(T s) { return mul(*this, s); }
    Vector<T>& operator/=(T s) { return div(*this, s); }
    Vector<T>& operator+=(Vector<T>& b) { return add(*this, b); }
    Vector<T>& operator-=(Vector<T>& b) { return sub(*this, b); }
    Vector<T>& operator*=(Vector<T>& b) { return mul(*this, b); }
    Vector<T>& operator/=(Vector<T>& b) { return div(*this, b); }
    Vector<T>& operator=(T s);
    Vector<T> operator-() const;
    // New vector with the bounds of b: this[i] + b[i] over the common range, b[i] elsewhere.
    Vector<T> operator+(Vector<T>& b);
    Vector<T> operator-(Vector<T>& b);

    // Reductions, accumulated in T (integers wrap) unless the name ends in _d.
    T dot(const Vector<T>& b) const;   // no conjugate for complex values
    T sum() const;
    double sum_d() const;
    T mean() const;
    T sumsq() const { return dot(*this); }
    T sum_power() const { return dot(*this); }
    double sumsq_d() const;
    T evaluate_as_polynomial(T x) const;   // element i is the coefficient of x^i

    // In place.
    Vector<T>& vecLog(double base) override;   // base <= 1 aborts; elements <= 0 become 0
    Vector<T>& sqrt() override;
    Vector<T>& floor(double threshold, double value) override;   // elements <= threshold become value
    Vector<T>& ceil(double threshold, double value) override;    // elements >= threshold become value
    Vector<T>& assign(double v) override;
    Vector<T>& negate();

    // The double interface.
    double vecGet_d(int i) const override { return bounds_check(i) ? kelToDouble(typedData[i]) : 0.0; }
    void vecSet_d(int i, double v) override { if (bounds_check(i)) typedData[i] = kelFromDouble<T>(v); }
    double vecSum_d() const override { return kelToDouble(sum()); }
    Vector<T>& vecAdd_d(double v) override { return add(*this, kelFromDouble<T>(v)); }
    Vector<T>& vecSub_d(double v) override { return sub(*this, kelFromDouble<T>(v)); }
    Vector<T>& vecMul_d(double v) override { return mul(*this, kelFromDouble<T>(v)); }
    Vector<T>& vecDiv_d(double v) override { return div(*this, kelFromDouble<T>(v)); }

    // Ordering.
    void sort();                 // merge sort (kelQsort); a vector in error is left alone
    T median() const;            // lower middle element of a sorted copy
    // Element-wise median of the congruent vectors list[lo..hi]; mode 0 lower middle, 1 upper
    // middle, else the mean of the middle pair for an even count.  Faults set err 1.
    Vector<T>& median(Vector<T>** list, int lo, int hi, int mode);
    using VecBase::median;       // the untyped median(list, n) stays visible beside these
    void min_max(T& min, T& max) const;

    // One-dimensional transforms in place, over from..to, through libfft; unscaled.  float and
    // Cmplx<float> only: the other types print "fft not implemented for ... vector type" on
    // stdout and exit -1.
    void fft_forward();
    void fft_inverse();

protected:
    T* typedData;
    void refresh() { typedData = reinterpret_cast<T*>(data); }
    int checked(int i, const char* msg) const
    {
        if (!bounds_check(i)) kelAbort(msg);
        return i;
    }
};

// Places src[s0..s1] into dst from index `at`, clipped to dst; source indices outside src give
// the zero value.  add_sub_vector adds instead and leaves those destination elements alone.
template <class T>
Vector<T>& copy_sub_vector(Vector<T>& dst, int at, const Vector<T>& src, int s0, int s1);
template <class T>
Vector<T>& add_sub_vector(Vector<T>& dst, int at, const Vector<T>& src, int s0, int s1);

// Merge sort of a[lo..hi] (inclusive, caller's indices); on a tie the right-hand element goes
// first.  hi < lo prints two lines on stderr and aborts.
template <class T> void kelQsort(T* a, int lo, int hi);

// "{ a, b, c }" without a line end; a vector in error writes "Vector<> <<: Vector contains an error\n".
template <class T> std::ostream& operator<<(std::ostream& s, const Vector<T>& v);

// Type word of T in data-file names: "f", "i", "d", "c", "uc", "s", "RGB", "cf".
template <class T> const char* kelTypeWord();
#define KEL_DECLARE_TYPE_WORD(T) template <> const char* kelTypeWord<T>();
KEL_ELEMENT_TYPES(KEL_DECLARE_TYPE_WORD)
#undef KEL_DECLARE_TYPE_WORD

// Defined in VectorT_specials.cc; declared here so no unit instantiates the generic body.
template <> void Vector<float>::fft_forward();
template <> void Vector<float>::fft_inverse();
template <> void Vector<Cmplx<float>>::fft_forward();
template <> void Vector<Cmplx<float>>::fft_inverse();
