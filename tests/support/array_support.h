// array_support.h -- helpers for the tests of two-dimensional arrays.
//   fill(a, {{...}, {...}})   element (rowLo + r, colLo + c) = rows[r][c], row-major
//   fillWith(a, f)            element (i, j) = f(i, j)
//   contents(a)               the elements row by row, for comparison with a nested list
//   sameContents(a, b)        same bounds and equal elements, for every element type
//   ArrayProbe<T>             Array<T> with its protected fields open to the tests (its storage
//                             is released even after setErr)
#pragma once
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>
#include "arrays/ArrayT.h"
#include "support/element_support.h"

template <class T>
void fill(Array<T>& a, std::initializer_list<std::initializer_list<typename KelSameType<T>::type>> rows)
{
    int i = a.rowLow();
    for (const auto& r : rows) {
        int j = a.colLow();
        for (const T& v : r) a.set(i, j++, v);
        ++i;
    }
}

template <class T, class F>
void fillWith(Array<T>& a, F f)
{
    for (int i = a.rowLow(); i <= a.rowHigh(); ++i)
        for (int j = a.colLow(); j <= a.colHigh(); ++j) a.set(i, j, f(i, j));
}

template <class T>
std::vector<std::vector<T>> contents(const Array<T>& a)
{
    std::vector<std::vector<T>> out;
    if (!a.hasRowTable()) return out;
    for (int i = a.rowLow(); i <= a.rowHigh(); ++i) {
        out.emplace_back();
        for (int j = a.colLow(); j <= a.colHigh(); ++j) out.back().push_back(a.get(i, j));
    }
    return out;
}

// Same bounds and equal elements (elemEq, so also for RGB and complex values).
template <class T>
testing::AssertionResult sameContents(const Array<T>& a, const Array<T>& b)
{
    if (!a.similar(b)) return testing::AssertionFailure() << "bounds differ";
    for (int i = a.rowLow(); i <= a.rowHigh(); ++i)
        for (int j = a.colLow(); j <= a.colHigh(); ++j)
            if (!elemEq(a.get(i, j), b.get(i, j)))
                return testing::AssertionFailure() << "element (" << i << ", " << j << ") differs: "
                                                   << testing::PrintToString(a.get(i, j)) << " vs "
                                                   << testing::PrintToString(b.get(i, j));
    return testing::AssertionSuccess();
}

template <class T>
class ArrayProbe : public Array<T> {
public:
    using Array<T>::Array;
    using Array<T>::operator=;
    // A vector in error releases nothing; clear a state set on an array that still has storage.
    ~ArrayProbe() override
    {
        if (this->vectorData()) this->err = 0;
    }
    void setErr(int e) { this->err = e; }
    void setDebug(int d) { this->debug = d; }
    int isMapped() const { return this->mapped; }
};
