// VectorAssign.h -- conversions between vectors of different element types.
// Each assign walks the common index range of dst and src (largest lower to smallest upper
// bound; nothing when it is empty), leaves dst's other elements and both bounds alone, consults
// no error state and returns dst.  A vector without storage is left alone.  char is read as
// signed 8-bit everywhere.
#pragma once
#include "vectors/KelMath.h"
#include "vectors/VectorT.h"

Vector<float>& assign(Vector<float>& dst, const Vector<char>& src);
Vector<float>& assign(Vector<float>& dst, const Vector<unsigned char>& src);
Vector<float>& assign(Vector<float>& dst, const Vector<short>& src);
Vector<float>& assign(Vector<float>& dst, const Vector<int>& src);
Vector<short>& assign(Vector<short>& dst, const Vector<char>& src);            // sign-extended
Vector<short>& assign(Vector<short>& dst, const Vector<unsigned char>& src);   // zero-extended

// dst[i] = the real view `part` of src[i]: CmplxAmplitude the modulus (float sum of squares,
// root in double), CmplxPhase atan2(im, re) in double, CmplxReal re, CmplxImag im, CmplxPower
// re^2 + im^2.
Vector<float>& assign(Vector<float>& dst, const Vector<Cmplx<float>>& src, CmplxPart part);

// Sets the view `part` of dst[i] to s = src[i]: CmplxAmplitude keeps the phase and takes modulus
// s (a zero element, having no phase, becomes (s, 0)); CmplxPhase keeps the modulus and takes
// phase s (trigonometry and products in double); CmplxReal gives (s, 0); CmplxImag (0, s).
Vector<Cmplx<float>>& assign(Vector<Cmplx<float>>& dst, const Vector<float>& src, CmplxPart part);

// Both complex forms: a part they cannot handle (CmplxPower in the second, any value outside
// 0..4 in either) prints "VectorAssign:: unable to handle complex part enum <value>\n" on stderr
// and aborts, unless the common range is empty.
