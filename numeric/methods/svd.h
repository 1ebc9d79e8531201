// svd.h -- singular value decomposition, back-substitution, ordering and pseudo-inverse.
//
// Kernels (float and double) work in place on 1-based row-pointer tables: element (i, j) of a
// matrix a is a[i][j], i and j from 1; vectors are 1-based element pointers.  An Array<T> whose
// bounds start at 1 gives such a table through arrayData(), a Vector<T> starting at 1 through
// vectorData().
//   svdcmp_temp(a, m, n, w, v)   A (m x n, m >= n) = U diag(w) V^T: a becomes U (orthonormal
//       columns), w[1..n] the singular values in the order the algorithm leaves them (>= 0 once
//       converged), v[1..n][1..n] the orthogonal V.  m < n prints "svd: Expected array A to be
//       padded with zero rows" on stderr and exits -1.  A value that has not converged after 48
//       QR sweeps is left as the last sweep made it, without a message.  Hands one pending event
//       to Tcl (handOffEvent, EventHandOff.h: Tcl_DoOneEvent(-1), never waits; safe in a host
//       that has not started Tcl) after accumulating V and at the start of every sweep: a
//       handler must not touch a, w or v.  So do svd and its callers (the Zernike fitter,
//       libmatrix++'s invert).
//   svbksb_temp(u, w, v, m, n, b, x)   x[1..n] = V diag(1/w) U^T b[1..m]; singular values that are
//       exactly 0 are skipped (zero the small ones beforehand to ignore them).
//   arrange_in_eigen_order_temp(u, w, v, m, n)   sorts w[1..n] descending (equal values keep their
//       order), exchanging the columns of u (rows 1..m) and v (rows 1..n) with them.
//   GetPsuedoInverse_temp(u, w, v, n, m, iw, inv, tol)   n singular values, m rows of u:
//       iw[j] = 1/w[j] where w[j]/max(w) >= tol, else 0; inv[1..n][1..m] = V diag(iw) U^T.
// The kernels allocate only work space (the decomposition m + 3 (n + 2) elements) and check
// nothing.  The decomposition walks the rows of a in storage order (a tall a costs a few passes
// per column, not a column walk per element) and gives, bit for bit, what the textbook
// column-by-column arrangement gives.
//
// Wrappers take containers whose bounds start at 1 and return their first array (GetPsuedoInverse
// its inv).  Bounds that do not fit end the process:
//   svd                      a 1..m x 1..n, w 1..n, v 1..n x 1..n; else "svdcmp incompatably sized
//                            arrays" on stderr, exit -1.
//   arrange_in_eigen_order   the same bounds; else "arrange_in_eigen_order incompatably sized
//                            arrays" on stderr, exit -1.
//   svbacksub                u 1..m x 1..n, w 1..n, v 1..n x 1..n, b 1..m, x 1..n; else "svbksb
//                            incompatably sized arrays" on stderr, the bounds of u, w, v, b, x on
//                            five stdout lines, abort.
//   GetPsuedoInverse         u 1..m x 1..n, v 1..n x 1..n, inv 1..n x 1..m, w and iw from <= 1 to
//                            >= n; else "GetPsuedoInverse incompatably sized arrays" on stderr,
//                            the bounds on stdout ("a ...", "w ... iw ...", "v ...", "inverse ..."),
//                            abort.
// The int and char forms of svd and svbacksub print "Svd for type i (c) is not implemented", those
// of arrange_in_eigen_order "arrange_in eigen_order for type i (c) is not implemented", on stderr
// and exit -1.
#pragma once

template <class T> class Vector;
template <class T> class Array;

template <class T> void svdcmp_temp(T** a, int m, int n, T* w, T** v);
template <class T> void svbksb_temp(T** u, T* w, T** v, int m, int n, T* b, T* x);
template <class T> void arrange_in_eigen_order_temp(T** u, T* w, T** v, int m, int n);
template <class T>
void GetPsuedoInverse_temp(T** u, const T* w, T** v, int n, int m, T* iw, T** inv, T tol);

Array<float>& svd(Array<float>& a, Vector<float>& w, Array<float>& v);
Array<double>& svd(Array<double>& a, Vector<double>& w, Array<double>& v);
Array<int>& svd(Array<int>& a, Vector<int>& w, Array<int>& v);
Array<char>& svd(Array<char>& a, Vector<char>& w, Array<char>& v);

Array<float>& svbacksub(Array<float>& u, Vector<float>& w, Array<float>& v, Vector<float>& b, Vector<float>& x);
Array<double>& svbacksub(Array<double>& u, Vector<double>& w, Array<double>& v, Vector<double>& b, Vector<double>& x);
Array<int>& svbacksub(Array<int>& u, Vector<int>& w, Array<int>& v, Vector<int>& b, Vector<int>& x);
Array<char>& svbacksub(Array<char>& u, Vector<char>& w, Array<char>& v, Vector<char>& b, Vector<char>& x);

Array<float>& arrange_in_eigen_order(Array<float>& u, Vector<float>& w, Array<float>& v);
Array<double>& arrange_in_eigen_order(Array<double>& u, Vector<double>& w, Array<double>& v);
Array<int>& arrange_in_eigen_order(Array<int>& u, Vector<int>& w, Array<int>& v);
Array<char>& arrange_in_eigen_order(Array<char>& u, Vector<char>& w, Array<char>& v);

Array<float>& GetPsuedoInverse(Array<float>& u, const Vector<float>& w, Array<float>& v, int m, int n,
                               Vector<float>& iw, Array<float>& inv, float tol);
Array<double>& GetPsuedoInverse(Array<double>& u, const Vector<double>& w, Array<double>& v, int m, int n,
                                Vector<double>& iw, Array<double>& inv, double tol);
