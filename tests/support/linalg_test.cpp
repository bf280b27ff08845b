/*
 * Checks LU, Cholesky and Jacobi routines mainly by putting their results back into the problem
 * they came from. Matrices come from a seeded filler, a copy is kept because the factorisations
 * overwrite their input, and a right-hand side is built from a known solution. Factor and solve
 * work as pairs: what ludcmp leaves in the matrix and indx feeds lubksb, and what choldc leaves in
 * the matrix and p feeds cholsl. Where Eigen is available, determinants and eigenpairs are also
 * compared with its results. Impossible input must end the process with a given message.
 */
#include "support/linalg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "numerics_test_util.h"

#ifdef QUARN_HAVE_EIGEN
#include <Eigen/Dense>
#endif

namespace quarn {
namespace {

using testutil::Filler;

// n x n block of an np x np array; the rest holds junk that the routines
// must not touch or use.
Array2<double> general(int n, int np, unsigned seed) {
  Filler f(seed);
  Array2<double> a(np, np);
  // The filler advances only inside the block, so for a given n and seed the entries are the same
  // whatever np is. A routine that strays into the 1e30 border gets a visibly wrong result.
  for (int j = 1; j <= np; ++j)
    for (int i = 1; i <= np; ++i) a(i, j) = i <= n && j <= n ? f.next() : 1e30;
  return a;
}

// Symmetric positive-definite: B B^T + n I.
Array2<double> spd(int n, int np, unsigned seed) {
  // Starting a as a copy of b keeps the 1e30 border around the block.
  Array2<double> b = general(n, np, seed), a = b;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      // Starting the diagonal sums at n keeps every eigenvalue at n or above, up to rounding, so
      // the Cholesky pivots stay well away from zero.
      double s = i == j ? n : 0.0;
      for (int k = 1; k <= n; ++k) s += b(i, k) * b(j, k);
      a(i, j) = s;
    }
  return a;
}

Array<double> times(const Array2<double>& a, int n, const Array<double>& x) {
  Array<double> b(n);
  for (int i = 1; i <= n; ++i) {
    double s = 0.0;
    for (int j = 1; j <= n; ++j) s += a(i, j) * x(j);
    b(i) = s;
  }
  return b;
}

TEST(Linalg, LuSolvesAndDeterminantSign) {
  for (int n : {1, 2, 3, 6, 12}) {
    const int np = n + 2;
    Array2<double> a0 = general(n, np, 7u + n), a = a0;
    Array<double> x(n);
    Filler f(99);
    for (int i = 1; i <= n; ++i) x(i) = f.next();
    // The right-hand side is made from a known x before a is factored; lubksb then replaces b with
    // the solution, which must be x again.
    Array<double> b = times(a0, n, x);
    Array<std::int32_t> indx(n);
    double d;
    ludcmp(a, n, np, indx, d);
    lubksb(a, n, np, indx, b);
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(b(i), x(i), 1e-10) << "n " << n << " i " << i;
    // An exact comparison, since the corner lies outside the n x n block and must not be written
    // at all.
    EXPECT_EQ(a(np, np), 1e30);
#ifdef QUARN_HAVE_EIGEN
    Eigen::MatrixXd e(n, n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) e(i - 1, j - 1) = a0(i, j);
    // The product of the factored diagonal lacks the sign of the row interchanges, which d
    // supplies as 1 or -1.
    double det = d;
    for (int j = 1; j <= n; ++j) det *= a(j, j);
    EXPECT_NEAR(det, e.determinant(), 1e-10 * std::fmax(1.0, std::fabs(det)));
#endif
  }
}

TEST(Linalg, LuBeyondFiveHundredRows) {
  // The row scales are sized from the matrix.
  const int n = 520;
  Array2<double> a(n, n);
  for (int i = 1; i <= n; ++i) {
    // The diagonal 4 outweighs the neighbours, at most 1 + 1, which keeps the system well
    // conditioned and allows the tight 1e-12 tolerance despite 520 rows.
    a(i, i) = 4.0;
    if (i > 1) a(i, i - 1) = 1.0;
    if (i < n) a(i, i + 1) = 1.0;
  }
  Array2<double> a0 = a;
  Array<double> x(n);
  for (int i = 1; i <= n; ++i) x(i) = std::sin(i);
  Array<double> b = times(a0, n, x);
  Array<std::int32_t> indx(n);
  double d;
  ludcmp(a, n, n, indx, d);
  lubksb(a, n, n, indx, b);
  for (int i = 1; i <= n; ++i) ASSERT_NEAR(b(i), x(i), 1e-12);
}

TEST(Linalg, LuPivotTiesAndSingularRows) {
  // Equal scaled measures: the later row is the pivot.
  Array2<double> a(2, 2);
  // Both rows have largest entry 1, so column 1 measures 1/1 in each. Taking row 2 is one
  // interchange, hence indx(1) = 2 and d = -1.
  a(1, 1) = 1.0, a(1, 2) = 0.0, a(2, 1) = 1.0, a(2, 2) = 1.0;
  Array<std::int32_t> indx(2);
  double d;
  ludcmp(a, 2, 2, indx, d);
  EXPECT_EQ(indx(1), 2);
  EXPECT_EQ(d, -1.0);

  // Two equal rows: factorised with the tiny pivot.
  Array2<double> s(2, 2);
  // Eliminating row 2 leaves 2 - 1 * 2 = 0 as the last pivot, which ludcmp replaces instead of
  // failing. A row of zeros, by contrast, is fatal, as the death test below shows.
  s(1, 1) = 1.0, s(1, 2) = 2.0, s(2, 1) = 1.0, s(2, 2) = 2.0;
  ludcmp(s, 2, 2, indx, d);
  EXPECT_EQ(s(2, 2), 9.999999682655225e-21);

  // Unit right-hand sides: those after the first begin with zeros, which
  // the forward substitution skips.
  Array2<double> orig(3, 3);
  const double v[3][3] = {{2, 1, 0}, {4, 3, 1}, {0, 1, 5}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) orig(i, j) = v[i - 1][j - 1];
  Array2<double> m = orig;
  Array<std::int32_t> ind3(3);
  ludcmp(m, 3, 3, ind3, d);
  // One factorisation serves all three solves, so lubksb has to leave m and ind3 as they are; only
  // x is overwritten.
  for (int k = 1; k <= 3; ++k) {
    Array<double> b(3);
    b.fill(0.0);
    b(k) = 1.0;
    Array<double> x = b;
    lubksb(m, 3, 3, ind3, x);
    Array<double> back = times(orig, 3, x);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(back(i), b(i), 1e-14) << "k " << k;
  }
}

TEST(Linalg, CholeskyFactorAndSolve) {
  for (int n : {1, 3, 8}) {
    const int np = n + 1;
    Array2<double> a0 = spd(n, np, 3u * n), a = a0;
    Array<double> p(n), x(n), xs(n);
    choldc(a, n, np, p);
    for (int i = 1; i <= n; ++i)
      for (int j = i; j <= n; ++j) EXPECT_EQ(a(i, j), a0(i, j));  // upper triangle kept
    // L L^T = A, with L below the diagonal of a and its diagonal in p.
    auto l = [&](int i, int k) { return i == k ? p(i) : (i > k ? a(i, k) : 0.0); };
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        double s = 0.0;
        // The sum can run over all k because l gives 0 above the diagonal, where a still holds
        // entries of the original matrix.
        for (int k = 1; k <= n; ++k) s += l(i, k) * l(j, k);
        EXPECT_NEAR(s, a0(i, j), 1e-12);
      }
    Filler f(5);
    for (int i = 1; i <= n; ++i) x(i) = f.next();
    Array<double> b = times(a0, n, x);
    // Unlike lubksb, cholsl takes the right-hand side and the solution as separate arrays.
    cholsl(a, n, np, p, b, xs);
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(xs(i), x(i), 1e-12);
  }
}

TEST(Linalg, JacobiEigenpairs) {
  for (int n : {2, 3, 5, 9}) {
    const int np = n + 1;
    Array2<double> g = general(n, np, 11u * n), a(np, np);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) a(i, j) = g(i, j) + g(j, i);
    Array2<double> a0 = a, v(np, np);
    Array<double> dv(n);
    std::int32_t nrot;
    jacobi(a, n, np, dv, v, nrot);
    // A 2 x 2 matrix has a single off-diagonal element, and one rotation removes it.
    if (n == 2) {
      EXPECT_EQ(nrot, 1);
    }
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= i; ++j) EXPECT_EQ(a(i, j), a0(i, j));  // lower part kept
    for (int k = 1; k <= n; ++k) {
      for (int i = 1; i <= n; ++i) {
        double s = 0.0;
        // Column k of v belongs to dv(k). The product uses a0 because jacobi changes the upper
        // triangle of a.
        for (int j = 1; j <= n; ++j) s += a0(i, j) * v(j, k);
        EXPECT_NEAR(s, dv(k) * v(i, k), 1e-12);
      }
      for (int l = 1; l <= n; ++l) {
        double s = 0.0;
        for (int i = 1; i <= n; ++i) s += v(i, k) * v(i, l);
        EXPECT_NEAR(s, k == l ? 1.0 : 0.0, 1e-13);
      }
    }
#ifdef QUARN_HAVE_EIGEN
    Eigen::MatrixXd e(n, n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) e(i - 1, j - 1) = a0(i, j);
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(e);
    // Eigen returns eigenvalues in ascending order and jacobi does not sort. Sorting a copy leaves
    // dv in step with the columns of v for the search below.
    std::vector<double> ours(dv.begin(), dv.end());
    std::sort(ours.begin(), ours.end());
    for (int k = 0; k < n; ++k) EXPECT_NEAR(ours[k], es.eigenvalues()(k), 1e-12);
    // Each eigenvector matches Eigen's up to sign.
    for (int k = 1; k <= n; ++k) {
      int idx = 0;
      for (int m = 1; m < n; ++m)
        if (std::fabs(es.eigenvalues()(m) - dv(k)) < std::fabs(es.eigenvalues()(idx) - dv(k)))
          idx = m;
      double dot = 0.0;
      for (int i = 1; i <= n; ++i) dot += v(i, k) * es.eigenvectors()(i - 1, idx);
      // Both vectors have unit length, so the absolute dot product is 1 only when they are
      // parallel.
      EXPECT_NEAR(std::fabs(dot), 1.0, 1e-10);
    }
#endif
  }
}

TEST(Linalg, JacobiDiagonalReturnsAtOnce) {
  Array2<double> a(3, 3), v(3, 3);
  a.fill(0.0);
  a(1, 1) = 3.0, a(2, 2) = -1.0, a(3, 3) = 2.0;
  Array<double> dv(3);
  // Starting from -1 shows that jacobi itself sets the count to 0.
  std::int32_t nrot = -1;
  jacobi(a, 3, 3, dv, v, nrot);
  EXPECT_EQ(nrot, 0);
  EXPECT_EQ(dv(1), 3.0);
  EXPECT_EQ(dv(2), -1.0);  // unsorted
  EXPECT_EQ(dv(3), 2.0);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(v(i, j), i == j ? 1.0 : 0.0);
}

TEST(LinalgDeathTest, ImpossibleNumericsAreFatal) {
  Array2<double> z(2, 2);
  // Row 2 is all zeros, so it has no largest entry to scale by.
  z(1, 1) = 1.0, z(1, 2) = 2.0, z(2, 1) = 0.0, z(2, 2) = 0.0;
  Array<std::int32_t> indx(2);
  double d;
  EXPECT_FATAL(ludcmp(z, 2, 2, indx, d), "Singular matrix in ludcmp.");

  Array2<double> c(2, 2);
  // The first pivot is 1 and the element below it 2, which leaves 1 - 2 * 2 = -3 for the second,
  // with no real square root.
  c(1, 1) = 1.0, c(1, 2) = 2.0, c(2, 1) = 2.0, c(2, 2) = 1.0;  // indefinite
  Array<double> p(2);
  EXPECT_FATAL(choldc(c, 2, 2, p), "Cholesky decomposition failed.");

  Array2<double> nan(2, 2), v(2, 2);
  // A sum containing a NaN never compares equal to zero, so the sweeps cannot end by convergence.
  nan(1, 1) = 1.0, nan(2, 2) = 1.0, nan(1, 2) = nan(2, 1) = std::nan("");
  Array<double> dv(2);
  std::int32_t nrot;
  EXPECT_FATAL(jacobi(nan, 2, 2, dv, v, nrot), "No convergence in Jacobi decomposition.");
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

// Exactly repeated eigenvalues: [[2,1,1],[1,2,1],[1,1,2]] has 4 once and 1
// twice (numpy.linalg.eigvalsh); any basis of the double eigenspace will do,
// but it must be orthonormal. A 1 x 1 matrix is its own eigenvalue.
TEST(Linalg, JacobiRepeatedEigenvaluesAndOneByOne) {
  Array2<double> a(3, 3), v(3, 3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) a(i, j) = i == j ? 2.0 : 1.0;
  const Array2<double> a0 = a;
  Array<double> dv(3);
  std::int32_t nrot = 0;
  jacobi(a, 3, 3, dv, v, nrot);
  std::vector<double> ev(dv.begin(), dv.end());
  std::sort(ev.begin(), ev.end());
  EXPECT_NEAR(ev[0], 1.0, 1e-15);
  EXPECT_NEAR(ev[1], 1.0, 1e-15);
  EXPECT_NEAR(ev[2], 4.0, 1e-15);
  for (int k = 1; k <= 3; ++k)
    for (int l = 1; l <= 3; ++l) {
      // Here l is a column of v in s, for orthonormality, but a row of the matrix in r, for the
      // eigenvalue equation.
      double s = 0.0, r = 0.0;
      for (int i = 1; i <= 3; ++i) s += v(i, k) * v(i, l);
      for (int j = 1; j <= 3; ++j) r += a0(l, j) * v(j, k);
      EXPECT_NEAR(s, k == l ? 1.0 : 0.0, 1e-15);
      EXPECT_NEAR(r, dv(k) * v(l, k), 1e-15);
    }

  Array2<double> one(1, 1), v1(1, 1);
  one(1, 1) = -7.5;
  Array<double> d1(1);
  jacobi(one, 1, 1, d1, v1, nrot);
  EXPECT_EQ(d1(1), -7.5);
  EXPECT_EQ(v1(1, 1), 1.0);
  EXPECT_EQ(nrot, 0);
}

// The 8 x 8 Hilbert matrix (condition number 1.5e10) times (1, ..., 1):
// LU with back substitution recovers the ones to the accuracy numpy.linalg
// .solve reaches (its worst component is off by 4.4e-7); a 1 x 1 system is
// a division.
TEST(Linalg, LuIllConditionedAndOneByOne) {
  const int n = 8;
  Array2<double> h(n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) h(i, j) = 1.0 / (i + j - 1);
  Array<double> x(n);
  x.fill(1.0);
  Array<double> b = times(h, n, x);
  // Row sums of the matrix: 1 + 1/2 + ... + 1/8 for the first and 1/8 + ... + 1/15 for the last.
  EXPECT_NEAR(b(1), 2.71785714285714, 1e-13);
  EXPECT_NEAR(b(8), 0.72537185037185, 1e-13);
  Array<std::int32_t> indx(n);
  double d;
  ludcmp(h, n, n, indx, d);
  lubksb(h, n, n, indx, b);
  // Rounding near 2e-16 times the condition number gives errors around 3e-6, so 1e-5 is close to
  // the best that can be asked.
  for (int i = 1; i <= n; ++i) EXPECT_NEAR(b(i), 1.0, 1e-5) << "component " << i;

  Array2<double> one(1, 1);
  one(1, 1) = -4.0;
  Array<std::int32_t> i1(1);
  Array<double> b1(1);
  b1(1) = 3.0;
  ludcmp(one, 1, 1, i1, d);
  lubksb(one, 1, 1, i1, b1);
  EXPECT_EQ(i1(1), 1);
  EXPECT_EQ(d, 1.0);
  EXPECT_EQ(b1(1), -0.75);
}

}  // namespace
}  // namespace quarn
