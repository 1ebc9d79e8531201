// ArrayGeneric.h -- the element-type-independent face of every two-dimensional array.
// Holds the inclusive bounds rowLo..rowHi (first index, the row) and colLo..colHi (second index,
// the column), all 0 until an array constructor sets them, and declares the virtual operations
// through which code that does not know the element type reads, writes and transforms an array
// as doubles.  The defaults here do nothing (state() gives 999); Array<T> overrides every one.
// The bound queries rowLow() .. colHigh() read the bounds; the bounds of an array in error are 0.
#pragma once
#include "vectors/VectorT.h"

class ArrayGeneric {
public:
    ArrayGeneric() : rowLo(0), rowHi(0), colLo(0), colHi(0) {}
    virtual ~ArrayGeneric() {}

    // The untyped interface, in table order.
    virtual int write(const char*) const { return 0; }
    virtual int write(int) const { return 0; }
    virtual ArrayGeneric& assign(double) { return *this; }
    virtual ArrayGeneric& floor(double, double) { return *this; }
    virtual ArrayGeneric& ceil(double, double) { return *this; }
    virtual ArrayGeneric& subarray(int, int, ArrayGeneric*, int, int, int, int) { return *this; }
    virtual int setpixel(int, int, double) { return 0; }
    virtual ArrayGeneric& log(double) { return *this; }
    virtual ArrayGeneric& sqrt() { return *this; }
    virtual double sum_d() const { return 0.0; }
    virtual double sumsq_d() const { return 0.0; }
    virtual ArrayGeneric& sub_d(double) { return *this; }
    virtual ArrayGeneric& add_d(double) { return *this; }
    virtual ArrayGeneric& mul_d(double) { return *this; }
    virtual ArrayGeneric& div_d(double) { return *this; }
    virtual double get_d(int, int) const { return 0.0; }
    virtual int state() const { return 999; }
    virtual ArrayGeneric& fortranise() { return *this; }
    virtual Vector<double>& section_d(Vector<double>& out, float, float, float, float, float, int) const
    {
        return out;
    }
    virtual Vector<double>& section_d(Vector<double>& out, int, int, float, float, float, float, float,
                                      int) const
    {
        return out;
    }

    // 1 when all four bounds equal those of o, else 0.
    int similar(const ArrayGeneric& o) const
    {
        return rowLo == o.rowLo && rowHi == o.rowHi && colLo == o.colLo && colHi == o.colHi;
    }
    int rowLow() const { return rowLo; }
    int rowHigh() const { return rowHi; }
    int colLow() const { return colLo; }
    int colHigh() const { return colHi; }
    int rowCount() const { return rowHi - rowLo + 1; }
    int colCount() const { return colHi - colLo + 1; }

protected:
    int32_t rowLo;
    int32_t rowHi;
    int32_t colLo;
    int32_t colHi;
};

// The common rectangle of two or three arrays (largest lower, smallest upper bound in each
// direction), written through the four pointers whether or not it is empty.  Returns 0 when it
// has elements; 1 when it is empty, after printing "ArrayGeneric:: Arrays have no intersection\n"
// on stdout.
int intersection(const ArrayGeneric& a, const ArrayGeneric& b, int* rowLo, int* rowHi, int* colLo,
                 int* colHi);
int intersection(const ArrayGeneric& a, const ArrayGeneric& b, const ArrayGeneric& c, int* rowLo,
                 int* rowHi, int* colLo, int* colHi);
