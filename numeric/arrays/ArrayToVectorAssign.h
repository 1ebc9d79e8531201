// ArrayToVectorAssign.h -- a column or a row of a float array into a float vector.
#pragma once
#include "vectors/VectorT.h"
#include "arrays/ArrayT.h"

// which 1: the column values a(r + k, c) for k = 0 .. n-1 into v[start + k]; which 2: the row
// values a(r, c + k) for k = 0 .. n (one more) into v[start + k].  Positions outside a give 0,
// indices outside v are skipped.  Any other which prints "assign array to vector, bad dimension
// <which>\n" on stderr and leaves v unchanged.  (The numbering is the reverse of Array<T>::get.)
// Returns v.
Vector<float>& assign(Vector<float>& v, int start, int n, const Array<float>& a, int r, int c, int which);
