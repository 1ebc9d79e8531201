// Vector_general.h -- NVec<T, N>: fixed-size vector indexed from 1; HVec<T, N>: homogeneous point;
// LeviCiveta: the sign of a permutation.
//
// NVec holds its N values by value in elem[1..N]; elem[0] is a spare slot, 0 after construction:
// get, getInt and operator[] out of range read or designate it (a write through operator[](7)
// therefore shows in get(0) and get(7)), set out of range does nothing; none of them prints.
// qget tests nothing.  Division of a vector by 0 leaves it unchanged, silently.
// Text forms: operator<< writes "{ " the elements as doubles joined by "," and " }", no line end
// ({ 1,2,3,4 }); set(char*) skips the first character of the text and reads up to N numbers
// separated by blanks, "}" or "{" (not commas); elements without a number keep their values.
//
// HVec<T, N> is an NVec whose element N is the scale w: (x, y, z, w) stands for (x/w, y/w, z/w).
// A point is normalised when w = 1; a point with w = 0 is a direction and is never divided.
// Every operation on points normalises: add, sub, mul, div and neg normalise their operands in
// place (hence the non-const references) and give w = 1; assign takes the point a stands for
// (coordinates over w unless w is 0) with w = 1; the copy constructor copies all N elements as
// they are.  div by 0 prints "HVecT: div; division by zero" and dot of points whose scales
// multiply to 0 prints "HVec:: dot, zero normalizer", both on stderr, then abort.
// direction_vector takes the coordinates as stored (not over w) and scales them to length 1
// unless their length is 0.
//
// LeviCiveta(n, p) is +1 for an even and -1 for an odd permutation of p[0..n-1], 0 when a value
// repeats; it sorts p (ascending; partly when a repeat is met).  n > 1024 prints "LeviCiveta::
// dimension greater than 1024 <n> Surely not?" on stdout and gives 0.
//
// Instances: NVec<float, 4>, NVec<double, 2>, NVec<double, 3>, HVec<float, 4>.  The member
// products with matrices (NVec<float, 4>, NVec<double, 3>, HVec<float, 4>) are built with the
// other vector-matrix products (HVec4.h, NMatT.h).
#pragma once
#include <iosfwd>

template <class T, int N> class NMat;
template <class T, int N> class HMat;

template <class T, int N>
class NVec {
public:
    NVec();
    NVec(T v);   // fill
    NVec(const NVec& o);
    ~NVec() {}

    NVec& set(const char* s);
    void set(int i, T v)
    {
        if (inRange(i)) elem[i] = v;
    }
    T get(int i) const { return inRange(i) ? elem[i] : elem[0]; }
    T qget(int i) const { return elem[i]; }
    int getInt(int i) const;   // nearest, exact halves toward 0: 2.5 -> 2, -2.6 -> -3
    T& operator[](int i) { return inRange(i) ? elem[i] : elem[0]; }
    T* dataAddress() { return elem; }   // element i at offset i
    const T* dataAddress() const { return elem; }

    NVec& operator=(T v);
    NVec& operator=(const NVec& o);
    NVec& operator+=(T v);
    NVec& operator-=(T v);
    NVec& operator*=(T v);
    NVec& operator/=(T v);   // times 1/v (formed in T); v = 0: unchanged
    NVec& operator+=(const NVec& b);
    NVec& operator-=(const NVec& b);
    T operator*=(const NVec& b) const;   // the scalar product; *this is not changed

    NVec& add(const NVec& a, const NVec& b);
    NVec& sub(const NVec& a, const NVec& b);
    NVec& add(const NVec& a, T s);
    NVec& sub(const NVec& a, T s);
    NVec& mul(const NVec& a, T s);
    NVec& div(const NVec& a, T s);   // times 1/s (formed in double); s = 0: unchanged
    NVec& neg(const NVec& a);

    NVec& operator*=(const NMat<T, N>& M);         // row vector: this = this . M
    NVec operator*(const NMat<T, N>& M) const;     // this . M

protected:
    static bool inRange(int i) { return 1 <= i && i <= N; }
    T elem[N + 1];
};

template <class T, int N> T dot(const NVec<T, N>& a, const NVec<T, N>& b);
template <class T, int N> std::ostream& operator<<(std::ostream& s, const NVec<T, N>& v);

template <class T, int N>
class HVec : public NVec<T, N> {
public:
    HVec();             // (0, ..., 0, 1)
    HVec(T v);          // also (0, ..., 0, 1): v is not used
    HVec(const HVec& o);

    void norm();
    int state() const { return this->elem[N] != T(1); }
    void xycoord(float& x, float& y) const   // as stored, not over w
    {
        x = float(this->elem[1]);
        y = float(this->elem[2]);
    }
    int operator==(const HVec& b) const;
    int operator!=(const HVec& b) const;
    HVec& operator=(T v);
    HVec& operator=(const HVec& a);
    HVec operator-() const;   // the negated point; *this is left alone
    T operator*(const HVec& b) const;
    HVec& operator*=(T s);
    HVec& operator/=(T s);
    HVec& operator+=(HVec& b);
    HVec& operator-=(HVec& b);
    HVec& operator*=(const HMat<T, N>& M);   // row vector: this = this . M, normalised
};

template <class T, int N> HVec<T, N>& add(HVec<T, N>& r, HVec<T, N>& a, HVec<T, N>& b);
template <class T, int N> HVec<T, N>& sub(HVec<T, N>& r, HVec<T, N>& a, HVec<T, N>& b);
template <class T, int N> HVec<T, N>& mul(HVec<T, N>& r, HVec<T, N>& a, T s);
template <class T, int N> HVec<T, N>& div(HVec<T, N>& r, HVec<T, N>& a, T s);
template <class T, int N> HVec<T, N>& neg(HVec<T, N>& r, HVec<T, N>& a);
template <class T, int N> HVec<T, N>& assign(HVec<T, N>& r, const HVec<T, N>& a);
template <class T, int N> HVec<T, N>& assign(HVec<T, N>& r, T v);   // every coordinate v, w = 1
template <class T, int N> T dot(const HVec<T, N>& a, const HVec<T, N>& b);   // coordinates / (a.w b.w)
template <class T, int N> int equivalence(const HVec<T, N>& a, const HVec<T, N>& b);   // all N equal
template <class T, int N> HVec<T, N>& direction_vector(HVec<T, N>& r, const HVec<T, N>& a);

int LeviCiveta(int n, int* p);
