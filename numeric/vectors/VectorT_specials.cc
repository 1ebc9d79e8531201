// VectorT_specials.cc -- the members of Vector<T> that differ by element type: the transforms of
// float and complex vectors, handed to libfft in place over from..to (symbols of the host process).
#include "vectors/VectorT.h"

#include "fft/fft.h"

// A vector without storage (allocation or mapping failed) has nothing to transform.

template <>
void Vector<float>::fft_forward()
{
    if (typedData) r1dfft(typedData + from, to - from + 1);
}

template <>
void Vector<float>::fft_inverse()
{
    if (typedData) ri1dfft(typedData + from, to - from + 1);
}

template <>
void Vector<Cmplx<float>>::fft_forward()
{
    if (typedData) fft(typedData + from, to - from + 1);
}

template <>
void Vector<Cmplx<float>>::fft_inverse()
{
    if (typedData) ifft(typedData + from, to - from + 1);
}
