// VectorTools.h -- functions over whole complex vectors.
#pragma once
#include "vectors/KelMath.h"
#include "vectors/VectorT.h"

// out[i] = re^2 + im^2 of in[i] (in float) over the common index range of the two vectors;
// nothing when that range is empty.  When either vector is in error (state() of each prints its
// own line on stdout) prints "modsq() one of the arrays had an error <out err> <in err>\n" on
// stderr and changes nothing.  Returns out.
Vector<float>& modsq(Vector<float>& out, Vector<Cmplx<float>>& in);
