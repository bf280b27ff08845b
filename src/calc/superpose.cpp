// Least-squares superposition (singular value decomposition of the 3 x 3
// covariance, with the axis of the smallest singular value inverted when
// the factors would make a reflection).
#include "calc/superpose.h"

#include <algorithm>
#include <cmath>

#include "interpreter/messages.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"
#include "support/svd.h"

namespace quarn {

double rmsd(Array2<double>& x, const Array2<double>& y, int n, int mode, Array2<double>& z,
            int nz) {
  if (n < 4) return 0.0;
  const double f = 1.0 / n;
  double cx[3] = {0, 0, 0}, cy[3] = {0, 0, 0};
  for (int j = 1; j <= n; ++j) {
    for (int i = 0; i < 3; ++i) {
      cx[i] += x(i + 1, j);
      cy[i] += y(i + 1, j);
    }
  }
  for (int i = 0; i < 3; ++i) {
    cx[i] *= f;
    cy[i] *= f;
  }
  Array2<double> a(3, 3);
  for (int i = 1; i <= 3; ++i) {
    for (int k = 1; k <= 3; ++k) a(i, k) = 0.0;
  }
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= 3; ++i) {
      const double xc = x(i, j) - cx[i - 1];
      for (int k = 1; k <= 3; ++k) a(i, k) += f * xc * (y(k, j) - cy[k - 1]);
    }
  }
  const auto det3 = [](const Array2<double>& m) {
    return m(1, 1) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) -
           m(1, 2) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) +
           m(1, 3) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1));
  };
  const double det = det3(a);
  if (std::fabs(det) < widen(1.0e-5f)) {
    wrnmsg("Degenerate atom configuration for RMSD calculation.");
    putraw(" detu=" + fmt_es(det, 15, 6) + "\n");
  }
  Array<double> w(1, 3);
  Array2<double> v(3, 3);
  svd(a, 3, 3, 3, 3, w, v);  // a becomes U
  // The handedness of V U^T is the sign of det(V) det(U). It equals the
  // sign of the covariance's determinant, except for a planar or linear
  // set, where that determinant is rounding noise of either sign and a
  // third of such fits mirrored the other atoms moved along. One axis
  // only, of the smallest singular value, is inverted.
  int kmin = 1;
  for (int k = 2; k <= 3; ++k)
    if (w(k) < w(kmin)) kmin = k;
  double s[3] = {1.0, 1.0, 1.0};
  if (det3(v) * det3(a) < 0.0) s[kmin - 1] = -1.0;
  // R = V diag(s) U^T
  double r[3][3];
  for (int i = 1; i <= 3; ++i) {
    for (int k = 1; k <= 3; ++k) {
      double sum = 0.0;
      for (int l = 1; l <= 3; ++l) sum += v(i, l) * s[l - 1] * a(k, l);
      r[i - 1][k - 1] = sum;
    }
  }
  double ss = 0.0;
  for (int j = 1; j <= n; ++j) {
    double xc[3];
    for (int i = 0; i < 3; ++i) xc[i] = x(i + 1, j) - cx[i];
    for (int i = 0; i < 3; ++i) {
      const double p = r[i][0] * xc[0] + r[i][1] * xc[1] + r[i][2] * xc[2];
      const double d = p - (y(i + 1, j) - cy[i]);
      ss += d * d;
      if (mode < 0) x(i + 1, j) = p + cy[i];  // xc was taken before: safe per column
    }
  }
  if (mode > 0) {
    for (int p = 1; p <= nz; ++p) {
      double zc[3];
      for (int i = 0; i < 3; ++i) zc[i] = z(i + 1, p) - cx[i];
      for (int i = 0; i < 3; ++i) {
        z(i + 1, p) = r[i][0] * zc[0] + r[i][1] * zc[1] + r[i][2] * zc[2] + cy[i];
      }
    }
  }
  return std::sqrt(f * ss);
}

}  // namespace quarn
