// ArrayGeneric.cc -- common rectangles of two and three arrays.
#include "arrays/ArrayGeneric.h"

#include <algorithm>
#include <iostream>

// The rectangle goes through the pointers before the emptiness test, so callers get it even when 1
// is returned. For example, rows 0..9 and 5..14 give 5..9.
int intersection(const ArrayGeneric& a, const ArrayGeneric& b, int* rowLo, int* rowHi, int* colLo,
                 int* colHi)
{
    *rowLo = std::max(a.rowLow(), b.rowLow());
    *rowHi = std::min(a.rowHigh(), b.rowHigh());
    *colLo = std::max(a.colLow(), b.colLow());
    *colHi = std::min(a.colHigh(), b.colHigh());
    // Bounds are inclusive, so ranges that only touch, such as 0..4 and 4..8, still share index 4
    // and return 0.
    if (*rowLo > *rowHi || *colLo > *colHi) {
        std::cout << "ArrayGeneric:: Arrays have no intersection\n";
        return 1;
    }
    return 0;
}

// Same rule as the two-array form, using the initializer-list forms of std::max and std::min.
int intersection(const ArrayGeneric& a, const ArrayGeneric& b, const ArrayGeneric& c, int* rowLo,
                 int* rowHi, int* colLo, int* colHi)
{
    *rowLo = std::max({a.rowLow(), b.rowLow(), c.rowLow()});
    *rowHi = std::min({a.rowHigh(), b.rowHigh(), c.rowHigh()});
    *colLo = std::max({a.colLow(), b.colLow(), c.colLow()});
    *colHi = std::min({a.colHigh(), b.colHigh(), c.colHigh()});
    if (*rowLo > *rowHi || *colLo > *colHi) {
        std::cout << "ArrayGeneric:: Arrays have no intersection\n";
        return 1;
    }
    return 0;
}
