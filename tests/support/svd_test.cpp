#include "support/svd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "numerics_test_util.h"

#ifdef QUARN_HAVE_EIGEN
#include <Eigen/Dense>
#endif

namespace quarn {
namespace {

using testutil::Filler;

using Decomposition = void (*)(Array2<double>&, std::int32_t, std::int32_t, std::int32_t,
                               std::int32_t, Array<double>&, Array2<double>&);

// Checks A = U diag(w) V^T, w >= 0, V orthogonal and, for m >= n, U with
// orthonormal columns.
void check_factors(const Array2<double>& a0, const Array2<double>& u, const Array<double>& w,
                   const Array2<double>& v, int m, int n, double tol) {
  for (int j = 1; j <= n; ++j) EXPECT_GE(w(j), 0.0);
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= n; ++j) {
      double s = 0.0;
      for (int k = 1; k <= n; ++k) s += u(i, k) * w(k) * v(j, k);
      EXPECT_NEAR(s, a0(i, j), tol) << "element " << i << "," << j;
    }
  for (int k = 1; k <= n; ++k)
    for (int l = 1; l <= n; ++l) {
      double vv = 0.0, vt = 0.0, uu = 0.0;
      for (int i = 1; i <= n; ++i) {
        vv += v(i, k) * v(i, l);
        vt += v(k, i) * v(l, i);
      }
      for (int i = 1; i <= m; ++i) uu += u(i, k) * u(i, l);
      EXPECT_NEAR(vv, k == l ? 1.0 : 0.0, tol);
      EXPECT_NEAR(vt, k == l ? 1.0 : 0.0, tol);
      if (m >= n) {
        EXPECT_NEAR(uu, k == l ? 1.0 : 0.0, tol);
      }
    }
}

TEST(Svd, FactorsOfGeneralMatrices) {
  struct Shape {
    int m, n;
  };
  const Shape shapes[] = {{1, 1}, {3, 3}, {5, 3}, {12, 4}, {3, 5}, {7, 7}, {20, 9}};
  for (const Shape& s : shapes) {
    const int mp = s.m + 2, np = s.n + 1;
    Filler f(static_cast<unsigned>(31 * s.m + s.n));
    Array2<double> a(mp, std::max(s.n, s.m)), v(np, np);
    a.fill(7.0);
    for (int i = 1; i <= s.m; ++i)
      for (int j = 1; j <= s.n; ++j) a(i, j) = f.next();
    Array2<double> a0 = a;
    Array<double> w(s.n);
    tovrakdata::erflag = false;
    svd(a, s.m, s.n, mp, np, w, v);
    EXPECT_FALSE(haverr());
    SCOPED_TRACE(std::to_string(s.m) + " x " + std::to_string(s.n));
    check_factors(a0, a, w, v, s.m, s.n, 1e-12);
    if (s.m < s.n) {
      int zeros = 0;
      for (int j = 1; j <= s.n; ++j) zeros += w(j) < 1e-12;
      EXPECT_GE(zeros, s.n - s.m);
    }
#ifdef QUARN_HAVE_EIGEN
    Eigen::MatrixXd e(s.m, s.n);
    for (int i = 1; i <= s.m; ++i)
      for (int j = 1; j <= s.n; ++j) e(i - 1, j - 1) = a0(i, j);
    Eigen::JacobiSVD<Eigen::MatrixXd> es(e);
    std::vector<double> ours(w.begin(), w.end());
    std::sort(ours.rbegin(), ours.rend());
    for (int k = 0; k < std::min(s.m, s.n); ++k)
      EXPECT_NEAR(ours[k], es.singularValues()(k), 1e-12);
#endif
  }
}

TEST(Svd, SmallCases) {
  struct Case {
    int m, n;
    std::vector<double> rows;  // by rows
    std::vector<double> w;     // expected, in this order
    double tol;
    bool v_unit;  // V is the identity up to the signs of its columns
  };
  // For rows (1, 2), (3, 4), (5, 6): A^T A has trace 91 and determinant 24.
  const Case cases[] = {
      {2, 2, {3, 0, 0, -2}, {3, 2}, 1e-15, true},
      {2, 2, {1, 0, 0, 5}, {1, 5}, 1e-15, true},  // not sorted
      {3, 2, {1, 2, 3, 4, 5, 6}, {std::sqrt((91 - std::sqrt(8185.0)) / 2), std::sqrt((91 + std::sqrt(8185.0)) / 2)},
       1e-12, false},
      {3, 2, {1, 0, 2, 0, 3, 0}, {std::sqrt(14.0), 0.0}, 1e-14, true},
      {2, 2, {0, 0, 0, 0}, {0, 0}, 0.0, true},
  };
  // The older variant only stops at exact zeros, so it is checked here on
  // matrices whose bidiagonal form splits exactly.
  const Decomposition variants[] = {svd, svd_old};
  for (Decomposition dec : variants) {
    for (const Case& c : cases) {
      if (dec == svd_old && !c.v_unit) continue;
      Array2<double> a(c.m, c.n), v(c.n, c.n);
      for (int i = 1; i <= c.m; ++i)
        for (int j = 1; j <= c.n; ++j) a(i, j) = c.rows[(i - 1) * c.n + (j - 1)];
      Array2<double> a0 = a;
      Array<double> w(c.n);
      dec(a, c.m, c.n, c.m, c.n, w, v);
      for (int j = 1; j <= c.n; ++j) EXPECT_NEAR(w(j), c.w[j - 1], c.tol) << "w(" << j << ")";
      if (c.v_unit) {
        for (int i = 1; i <= c.n; ++i)
          for (int j = 1; j <= c.n; ++j)
            EXPECT_NEAR(std::fabs(v(i, j)), i == j ? 1.0 : 0.0, 1e-12);
      }
      check_factors(a0, a, w, v, c.m, c.n, 1e-13);
    }
  }
}

// Matrices whose elements lie beyond about 1e150 or below about 1e-150 in
// magnitude: the shift of the sweeps squared them, and the singular
// values came out as not-a-number with "SVD: No convergence". They are
// now those of the matrix in plain units times the unit (numpy: 9.52551809,
// 0.51430058 for the rows (1, 2), (3, 4), (5, 6)); a power of 2 as the unit
// gives the very digits of the plain matrix; the factors are as sound.
TEST(Svd, TinyAndHugeElements) {
  const double rows[] = {1, 2, 3, 4, 5, 6};
  Array2<double> plain(3, 2), pv(2, 2);
  Array<double> pw(2);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 2; ++j) plain(i, j) = rows[(i - 1) * 2 + (j - 1)];
  const Array2<double> a1 = plain;
  svd(plain, 3, 2, 3, 2, pw, pv);
  for (double unit : {1e-160, 1e-200, 1e-300, 0x1p-700, 1e160, 1e200, 1e300, 0x1p700}) {
    Array2<double> a(3, 2), v(2, 2);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 2; ++j) a(i, j) = a1(i, j) * unit;
    Array<double> w(2);
    tovrakdata::erflag = false;
    svd(a, 3, 2, 3, 2, w, v);
    EXPECT_FALSE(haverr()) << unit;
    std::vector<double> ws = {w(1) / unit, w(2) / unit};
    std::sort(ws.begin(), ws.end());
    EXPECT_NEAR(ws[0], 0.51430058, 1e-8) << unit;
    EXPECT_NEAR(ws[1], 9.52551809, 1e-8) << unit;
    Array<double> wu(2);
    for (int j = 1; j <= 2; ++j) wu(j) = w(j) / unit;
    check_factors(a1, a, wu, v, 3, 2, 1e-13);
    if (unit == 0x1p-700 || unit == 0x1p700) {
      for (int j = 1; j <= 2; ++j) EXPECT_EQ(wu(j), pw(j));
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 2; ++j) EXPECT_EQ(a(i, j), plain(i, j));
    }
  }
}

TEST(Svd, LeastSquaresSolution) {
  // Overdetermined full-rank system: svdbs agrees with the normal equations.
  const int m = 6, n = 3;
  Array2<double> a(m, n), v(n, n);
  Filler f(4);
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= n; ++j) a(i, j) = f.next();
  Array<double> b(m), x(n), w(n);
  for (int i = 1; i <= m; ++i) b(i) = f.next();
  Array2<double> a0 = a;
  svd(a, m, n, m, n, w, v);
  svdbs(a, w, v, m, n, m, n, b, x);
  // Residual orthogonal to the columns of A.
  for (int j = 1; j <= n; ++j) {
    double s = 0.0;
    for (int i = 1; i <= m; ++i) {
      double r = b(i);
      for (int k = 1; k <= n; ++k) r -= a0(i, k) * x(k);
      s += a0(i, j) * r;
    }
    EXPECT_NEAR(s, 0.0, 1e-13);
  }

  // Rank-deficient: the least-squares solution of smallest norm.
  Array2<double> z(3, 2), vz(2, 2);
  const double col[] = {1, 2, 3};
  for (int i = 1; i <= 3; ++i) {
    z(i, 1) = col[i - 1];
    z(i, 2) = 0.0;
  }
  Array<double> wz(2), bz(3), xz(2);
  bz(1) = 1.0, bz(2) = 1.0, bz(3) = 4.0;
  svd(z, 3, 2, 3, 2, wz, vz);
  svdbs(z, wz, vz, 3, 2, 3, 2, bz, xz);
  EXPECT_NEAR(xz(1), (1.0 + 2.0 + 12.0) / 14.0, 1e-14);
  EXPECT_EQ(xz(2), 0.0);
}

TEST(Svd, BackSubstitutionThreshold) {
  // U = V = I: x(j) = b(j) / w(j) where w(j) counts.
  Array2<double> u(2, 2), v(2, 2);
  u.fill(0.0);
  u(1, 1) = u(2, 2) = 1.0;
  v = u;
  Array<double> w(2), b(2), x(2);
  b.fill(1.0);
  const double eps = std::ldexp(1.0, -52);
  w(1) = eps, w(2) = 0.5;
  svdbs(u, w, v, 2, 2, 2, 2, b, x);
  EXPECT_EQ(x(1), 0.0);
  EXPECT_EQ(x(2), 2.0);
  w(1) = std::nextafter(eps, 1.0);
  svdbs(u, w, v, 2, 2, 2, 2, b, x);
  EXPECT_EQ(x(1), 1.0 / w(1));
}

TEST(Svd, NonConvergenceIsAnErrorAndTheRunGoesOn) {
  // An element that is not a number never converges; the routine reports,
  // sets the error flag and returns.
  std::vector<std::string> lines;
  auto old = set_screen_sink([&](std::string_view l) { lines.emplace_back(l); });
  const Decomposition variants[] = {svd, svd_old};
  const char* const texts[] = {"*** ERROR: SVD: No convergence in 30 iterations.",
                               "*** ERROR: SVD: No convergence in 30 iterations"};
  for (int k = 0; k < 2; ++k) {
    lines.clear();
    Array2<double> a(3, 3), v(3, 3);
    a.fill(1.0);
    a(1, 1) = 2.0;
    a(2, 3) = std::nan("");
    Array<double> w(3);
    tovrakdata::erflag = false;
    variants[k](a, 3, 3, 3, 3, w, v);
    EXPECT_TRUE(haverr());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], texts[k]);
  }
  set_screen_sink(old);
  tovrakdata::erflag = false;
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

// A singular matrix without a zero row or column: [[1,2,3],[4,5,6],[7,8,9]]
// has rank 2, singular values 16.848103352614213, 1.0683695145547085 and
// about 4e-16 (numpy.linalg.svd). With the smallest one edited to 0, as the
// fits do, svdbs gives the pseudo-inverse solution of (1, 2, 4):
// (0.25, 1/6, 1/12) (numpy.linalg.pinv).
TEST(Svd, RankDeficientWithoutZeroColumn) {
  Array2<double> a(3, 3), v(3, 3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) a(i, j) = 3 * (i - 1) + j;
  const Array2<double> a0 = a;
  Array<double> w(3), b(3), x(3);
  svd(a, 3, 3, 3, 3, w, v);
  EXPECT_FALSE(tovrakdata::erflag);
  check_factors(a0, a, w, v, 3, 3, 1e-14);
  std::vector<double> ws(w.begin(), w.end());
  std::sort(ws.begin(), ws.end());
  EXPECT_LT(ws[0], 1e-14);
  EXPECT_NEAR(ws[1], 1.0683695145547085, 1e-14);
  EXPECT_NEAR(ws[2], 16.848103352614213, 1e-13);
  for (int j = 1; j <= 3; ++j)
    if (w(j) < 1e-10 * ws[2]) w(j) = 0.0;
  b(1) = 1.0, b(2) = 2.0, b(3) = 4.0;
  svdbs(a, w, v, 3, 3, 3, 3, b, x);
  EXPECT_NEAR(x(1), 0.25, 1e-14);
  EXPECT_NEAR(x(2), 1.0 / 6.0, 1e-14);
  EXPECT_NEAR(x(3), 1.0 / 12.0, 1e-14);
}

}  // namespace
}  // namespace quarn
