// ImageProcessingInst.h -- the per-element median of an image stack, and Hogbom CLEAN.
//
// median: for each element (r, c) of out, the values of the arrays list[lo..hi] that have that
// element (null entries cover nothing) are ranked from largest to smallest and count(r, c) gets
// how many there were.  An odd number n >= 3 gives the middle value; an even number gives the
// larger middle value (mode 0), the smaller (mode 1) or their mean ((a + b) * 0.5 for float,
// (a + b) / 2 truncated towards zero for short and int).  Where at most one array covers the
// element, out keeps its value.  A null list does nothing; out and count with different bounds
// print "median: destination array and mask must have same dimensions\n" on stderr and change
// nothing.  Instantiated for float, short and int.
//
// clean: the beam's element (0, 0) is its centre, where its peak belongs.  Each iteration
// takes the largest (signed) element of dirty, first in row-major order, subtracts peak * gain
// times the beam centred there (where dirty has the elements) and adds peak * gain to model at
// that position (where model has it).  The run ends after niter iterations, or before an
// iteration whose peak lies below threshold (by default none does).  Returns the iterations
// done, or -1 with a message on stderr and nothing changed for a gain outside (0, 1] or a beam
// whose centre is missing, not finite or not positive: such a loop would never converge.
// Arrays in error are reported by add_sub_array.  Nothing here hands events to Tcl.
#pragma once
#include <cmath>
#include "arrays/ArrayT.h"
#include "methods/Mask.h"

template <class T>
void median(Array<T>& out, MaskArray& count, Array<T>** list, int lo, int hi, int mode);

int clean(Array<float>& dirty, Array<float>& beam, Array<float>& model, float gain, int niter,
          float threshold = -HUGE_VALF);
