// The matrix exponential against closed forms and, where available, an
// independent implementation.
#include "enoe/enoe_expm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <unistd.h>

#ifdef QUARN_HAVE_EIGEN
#include <Eigen/Dense>
#include <unsupported/Eigen/MatrixFunctions>
#endif

namespace quarn {
namespace {

namespace ex = enoe_expm;

// The expected powers fit max(0, trunc(log2(norm)) + 2), with truncation toward zero. For 0.3,
// log2 is about -1.74, which truncates to -1 and gives 1; for 0.9 it truncates to 0 and gives 2,
// the same as for 1.0. Zero, infinite and NaN norms must all give 0.
TEST(MatrixExponential, ScalingPowerAndScalars) {
  struct Case {
    double norm;
    int s;
  };
  for (const Case c : {Case{0.0, 0}, Case{0.2, 0}, Case{0.3, 1}, Case{0.9, 2}, Case{1.0, 2}, Case{5.0, 4},
                       Case{HUGE_VAL, 0}, Case{std::nan(""), 0}})
    EXPECT_EQ(ex::scaling_power(c.norm), c.s) << c.norm;
  // The logarithm of zero is the lowest finite double, not minus infinity, and a negative argument
  // counts by its magnitude.
  EXPECT_EQ(ex::r12_log_2(0.0), -1.7976931348623157e308);
  EXPECT_DOUBLE_EQ(ex::r12_log_2(-8.0), 3.0);
  for (const double a : {-1.0, -5.0, 0.1, 2.0, -20.0}) {
    ex::Matrix e;
    // The ratio makes the tolerance relative. exp(-20) is about 2e-9, so an absolute 1e-12 would
    // check only its first few digits.
    ex::r12mat_expm1(1, {a}, e);
    EXPECT_NEAR(e[0] / std::exp(a), 1.0, 1e-12) << a;
  }
}

TEST(MatrixExponential, ZeroMatrixAndClosedForm2x2) {
  ex::Matrix e;
  ex::r12mat_expm1(4, ex::Matrix(16, 0.0), e);
  ex::Matrix id;
  ex::r12mat_identity(4, id);
  EXPECT_EQ(e, id);
  // Symmetric two-spin matrix -t [[a, c], [c, b]]: eigenvalues and
  // eigenvectors in closed form.
  const double a = 3.0, b = 5.0, c = -1.5, t = 0.4;
  const ex::Matrix m{-a * t, -c * t, -c * t, -b * t};
  const ex::Matrix copy = m;
  ex::r12mat_expm1(2, m, e);
  EXPECT_EQ(m, copy);
  // With these numbers mean is 4 and root is sqrt(1 + 2.25), about 1.803, so the eigenvalues are
  // about 5.803 and 2.197. The off-diagonal element then comes to about 0.132 and e11 to about
  // 0.345.
  const double mean = (a + b) / 2.0, root = std::sqrt((a - b) * (a - b) / 4.0 + c * c);
  const double lp = mean + root, lm = mean - root;
  const double offdiag = c / (2.0 * root) * (std::exp(-lp * t) - std::exp(-lm * t));
  const double e11 = 0.5 * (std::exp(-lp * t) + std::exp(-lm * t)) +
                     (a - b) / (4.0 * root) * (std::exp(-lp * t) - std::exp(-lm * t));
  EXPECT_NEAR(e[1], offdiag, 1e-14);
  EXPECT_NEAR(e[2], offdiag, 1e-14);
  EXPECT_NEAR(e[0], e11, 1e-14);
}

TEST(MatrixExponential, SymmetricRandomAgainstEigenDecomposition) {
  // The fixed seed repeats the same matrices on every run with a given standard library.
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const int n : {3, 8, 25}) {
    // R = Q diag(l) Q^T with an orthogonal Q from Gram-Schmidt.
    std::vector<std::vector<double>> q(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n)));
    for (auto& col : q)
      for (double& v : col) v = u(gen);
    // q[j] is the j-th basis vector. Each projection uses the already reduced q[j], and the
    // earlier vectors must have unit length by then, because dot is not divided by their norm.
    for (std::size_t j = 0; j < q.size(); ++j) {
      for (std::size_t k = 0; k < j; ++k) {
        double dot = 0.0;
        for (std::size_t i = 0; i < q.size(); ++i) dot += q[j][i] * q[k][i];
        for (std::size_t i = 0; i < q.size(); ++i) q[j][i] -= dot * q[k][i];
      }
      double norm = 0.0;
      for (double v : q[j]) norm += v * v;
      for (double& v : q[j]) v /= std::sqrt(norm);
    }
    std::vector<double> l(static_cast<std::size_t>(n));
    // The eigenvalues lie in (-6, 0], so their exponentials stay between about 0.0025 and 1 and an
    // absolute tolerance is meaningful.
    for (double& v : l) v = -3.0 * (u(gen) + 1.0);
    ex::Matrix m(static_cast<std::size_t>(n * n)), want(static_cast<std::size_t>(n * n));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double x = 0.0, y = 0.0;
        for (int k = 0; k < n; ++k) {
          // Both sums share the same eigenvectors: weighting p with l gives the input, weighting
          // it with exp(l) gives its exact exponential.
          const double p = q[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] *
                           q[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)];
          x += p * l[static_cast<std::size_t>(k)];
          y += p * std::exp(l[static_cast<std::size_t>(k)]);
        }
        // Storage is column-major: row i, column j is at i + j * n.
        m[static_cast<std::size_t>(i + j * n)] = x;
        want[static_cast<std::size_t>(i + j * n)] = y;
      }
    ex::Matrix e;
    ex::r12mat_expm1(n, m, e);
    for (std::size_t k = 0; k < e.size(); ++k) EXPECT_NEAR(e[k], want[k], 1e-12) << n;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < i; ++j)
        EXPECT_NEAR(e[static_cast<std::size_t>(i + j * n)], e[static_cast<std::size_t>(j + i * n)], 1e-13);
  }
}

#ifdef QUARN_HAVE_EIGEN
TEST(MatrixExponential, RandomMatricesAgainstEigen) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const int n : {1, 2, 5, 17, 60, 200}) {
    for (const bool symmetric : {true, false}) {
      Eigen::MatrixXd m(n, n);
      // Entries shrink with n, so the absolute column sums stay within 4 at every order.
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) m(i, j) = u(gen) * 4.0 / n;
      // eval() forces a temporary; without it m would be overwritten while its transpose is still
      // being read.
      if (symmetric) m = (m + m.transpose()).eval() * 0.5;
      const Eigen::MatrixXd want = m.exp();
      // Eigen stores a MatrixXd by columns by default, so its buffer can be copied unchanged.
      ex::Matrix a(m.data(), m.data() + n * n), e;
      ex::r12mat_expm1(n, a, e);
      const double scale = want.cwiseAbs().maxCoeff();
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          ASSERT_NEAR(e[static_cast<std::size_t>(i + j * n)], want(i, j), 1e-12 * scale) << n << " " << symmetric;
    }
  }
}
#endif

TEST(MatrixExponential, SolverPivotingAndZeroPivot) {
  // Equal magnitudes in the pivot column: the upper row stays the pivot,
  // the solution is right either way.
  ex::Matrix a{2.0, -2.0, 1.0, 3.0}, b{3.0, 1.0};
  // Starting from -1 shows that the 0 is written by the solver.
  int info = -1;
  ex::r12mat_fss(2, a, 1, b, info);
  EXPECT_EQ(info, 0);
  EXPECT_NEAR(b[0], 1.0, 1e-15);
  EXPECT_NEAR(b[1], 1.0, 1e-15);
  // The solver overwrites a during elimination. Had the rows been swapped, a[2] would be 3 / -2 =
  // -1.5.
  EXPECT_EQ(a[1], 0.0);
  EXPECT_EQ(a[2], 0.5);  // upper row kept: 1 / 2
  ex::Matrix c;
  ex::r12mat_minvm(2, 1, {4.0, 0.0, 0.0, 2.0}, {8.0, 2.0}, c);
  EXPECT_EQ(c, (ex::Matrix{2.0, 1.0}));
  const auto singular = [] {
    // The second column is twice the first, so eliminating the first column leaves nothing to
    // pivot on in step 2. The call then ends the process instead of returning through i, which is
    // why it runs inside an exit check.
    ex::Matrix s{1.0, 2.0, 2.0, 4.0}, r{1.0, 1.0};
    int i = 0;
    ex::r12mat_fss(2, s, 1, r, i);
  };
  // The stop's three lines go to standard output (here joined to the
  // error stream that the check reads), the step right-aligned in eight.
  EXPECT_EXIT((dup2(2, 1), singular()), ::testing::ExitedWithCode(1),
              "^ \nr12MAT_FSS - Fatal error!\n  Zero pivot on step        2\n$");
}

}  // namespace
}  // namespace quarn
