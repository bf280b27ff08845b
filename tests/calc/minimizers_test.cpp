// The conjugate-gradient and quasi-Newton minimisers on analytic functions
// with known minima, their stop rules, and the BFGS building blocks against
// the explicit matrix formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "calc/conjugate_gradient.h"
#include "calc/minimize_command.h"
#include "calc/quasi_newton.h"

namespace quarn {
namespace {

struct TestFunction {
  std::string name;
  std::vector<double> start;
  std::vector<double> minimum;
  std::function<double(const Array<double>&, Array<double>&)> value;  // f, fills g
};

// sum c_i (x_i - a_i)^2 with c_i from 1 to 100.
TestFunction quadratic() {
  return {"quadratic", {0, 0, 0, 0, 0}, {1, -2, 3, 0.5, -1}, [](const Array<double>& x, Array<double>& g) {
            const double a[] = {1, -2, 3, 0.5, -1}, c[] = {1, 5, 20, 50, 100};
            double f = 0.0;
            for (int i = 1; i <= 5; ++i) {
              const double u = x(i) - a[i - 1];
              f += c[i - 1] * u * u;
              g(i) = 2.0 * c[i - 1] * u;
            }
            return f;
          }};
}

// A coupled quadratic 100 + 0.5 x'Ax - b'x with A tridiagonal (2, -1),
// b = 1 (positive everywhere, as a target function is).
TestFunction coupled() {
  constexpr int n = 8;
  // Solution of A x = b: x_i = i (n + 1 - i) / 2.
  std::vector<double> m(n);
  for (int i = 1; i <= n; ++i) m[i - 1] = i * (n + 1 - i) / 2.0;
  return {"coupled", std::vector<double>(n, 0.0), m, [](const Array<double>& x, Array<double>& g) {
            double f = 100.0;
            for (int i = 1; i <= n; ++i) {
              double ax = 2.0 * x(i);
              if (i > 1) ax -= x(i - 1);
              if (i < n) ax -= x(i + 1);
              g(i) = ax - 1.0;
              f += 0.5 * x(i) * ax - x(i);
            }
            return f;
          }};
}

TestFunction rosenbrock() {
  return {"rosenbrock", {-1.2, 1.0}, {1.0, 1.0}, [](const Array<double>& x, Array<double>& g) {
            const double a = x(2) - x(1) * x(1), b = 1.0 - x(1);
            g(1) = -400.0 * x(1) * a - 2.0 * b;
            g(2) = 200.0 * a;
            return 100.0 * a * a + b * b;
          }};
}

Array<double> array_of(const std::vector<double>& v) {
  Array<double> a(1, static_cast<long>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<long>(i) + 1) = v[i];
  return a;
}

class CgminFindsMinimum : public ::testing::TestWithParam<TestFunction (*)()> {};

TEST_P(CgminFindsMinimum, ReachesGradientTolerance) {
  const TestFunction t = GetParam()();
  const int n = static_cast<int>(t.start.size());
  int calls = 0;
  Evaluation e = [&](const Array<double>& x, double& f, Array<double>& g) {
    ++calls;
    f = t.value(x, g);
  };
  Array<double> x = array_of(t.start), g(1, n);
  double f = t.value(x, g);
  int stop = -1;
  cgmin(n, x, g, f, 5000, 0.2 * f, 100, false, stop, e);
  EXPECT_EQ(stop, 0) << t.name;
  double gg = 0.0;
  for (int i = 1; i <= n; ++i) {
    EXPECT_NEAR(x(i), t.minimum[static_cast<std::size_t>(i - 1)], 1e-2) << t.name << " x" << i;
    gg += g(i) * g(i);
  }
  EXPECT_LE(gg, 1.0e-5);
  // On return f and g belong to x.
  Array<double> gx(1, n);
  EXPECT_DOUBLE_EQ(f, t.value(x, gx));
  for (int i = 1; i <= n; ++i) EXPECT_DOUBLE_EQ(g(i), gx(i));
  // Conjugate directions: a few evaluations per dimension on the
  // quadratics (about 72 on Rosenbrock).
  EXPECT_LE(calls, t.name == "rosenbrock" ? 150 : 3 * n);
}

INSTANTIATE_TEST_SUITE_P(Functions, CgminFindsMinimum, ::testing::Values(&quadratic, &coupled, &rosenbrock));

TEST(Cgmin, EvaluationBudgetCountsTheStartPoint) {
  const TestFunction t = rosenbrock();
  for (bool restart : {false, true}) {
    int calls = 0;
    Evaluation e = [&](const Array<double>& x, double& f, Array<double>& g) {
      ++calls;
      f = t.value(x, g);
    };
    Array<double> x = array_of(t.start), g(1, 2);
    double f = t.value(x, g);
    const double f_start = f;
    int stop = -1;
    cgmin(2, x, g, f, 6, 0.2 * f, 100, restart, stop, e);
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(calls, restart ? 6 : 5);
    EXPECT_LT(f, f_start);
  }
}

TEST(Cgmin, StartAtMinimumStopsAtOnce) {
  int calls = 0;
  Evaluation e = [&](const Array<double>& x, double& f, Array<double>& g) {
    ++calls;
    f = 0.0;
    for (int i = 1; i <= 3; ++i) {
      f += x(i) * x(i);
      g(i) = 2.0 * x(i);
    }
  };
  Array<double> x(1, 3), g(1, 3);
  x.fill(0.0);
  g.fill(0.0);
  double f = 0.0;
  int stop = -1;
  cgmin(3, x, g, f, 100, 1.0e10, 100, true, stop, e);
  EXPECT_EQ(stop, 0);
  EXPECT_EQ(calls, 1);
}

TEST(Cgmin, FlatValueStops) {
  // A large constant under a quartic: the best value can fall by less than
  // 1 % over any window, so a window of 2 evaluations ends at the third.
  int calls = 0;
  Evaluation e = [&](const Array<double>& x, double& f, Array<double>& g) {
    ++calls;
    const double u = x(1) - 1.0, v = x(2) + 2.0;
    f = 1000.0 + u * u * u * u + v * v * v * v;
    g(1) = 4.0 * u * u * u;
    g(2) = 4.0 * v * v * v;
  };
  Array<double> x(1, 2), g(1, 2);
  x.fill(0.0);
  double f = 0.0;
  e(x, f, g);
  calls = 0;
  int stop = -1;
  cgmin(2, x, g, f, 100, 1.0, 2, false, stop, e);
  EXPECT_EQ(stop, 6);
  EXPECT_EQ(calls, 2);
  EXPECT_LT(f, 1017.0);
}

// The stops of a failed line search leave the best point, here the start:
// an expected decrease so small that the first trial does not move the
// variables by more than 1e-8 (nostep, after no further evaluation), and
// a gradient of the wrong sign, along which every trial is worse, so that
// the line search gives up after more than 4 evaluations past its best
// point (linmin).
TEST(Cgmin, FailedLineSearchesKeepTheStart) {
  struct Case {
    const char* name;
    double dfpred;
    double sign;  // of the gradient handed back
    int stop;
    int calls;
  };
  for (const Case& c : {Case{"nostep", 1.0e-30, 1.0, 2, 0}, Case{"linmin", 1.0, -1.0, 3, 5}}) {
    int calls = 0;
    Evaluation e = [&](const Array<double>& x, double& f, Array<double>& g) {
      ++calls;
      f = 10.0;
      for (int i = 1; i <= 2; ++i) {
        f += x(i) * x(i);
        g(i) = c.sign * 2.0 * x(i);
      }
    };
    Array<double> x(1, 2), g(1, 2);
    x(1) = 1.0;
    x(2) = -2.0;
    double f = 0.0;
    e(x, f, g);
    calls = 0;
    int stop = -1;
    cgmin(2, x, g, f, 100, c.dfpred, 100, false, stop, e);
    EXPECT_EQ(stop, c.stop) << c.name;
    EXPECT_EQ(calls, c.calls) << c.name;
    EXPECT_EQ(f, 15.0) << c.name;
    EXPECT_EQ(x(1), 1.0) << c.name;
    EXPECT_EQ(x(2), -2.0) << c.name;
    EXPECT_EQ(g(1), c.sign * 2.0) << c.name;
  }
}

// A flatness window longer than the evaluation budget never stops the
// search: it runs as with a window of the budget, without a ring of the
// window's length (2e9 values).
TEST(Cgmin, WindowLongerThanTheBudget) {
  const TestFunction t = rosenbrock();
  auto run = [&](int flat) {
    Evaluation e = [&](const Array<double>& x, double& f, Array<double>& g) { f = t.value(x, g); };
    Array<double> x = array_of(t.start), g(1, 2);
    double f = t.value(x, g);
    int stop = -1;
    cgmin(2, x, g, f, 40, 0.2 * f, flat, false, stop, e);
    return std::vector<double>{f, x(1), x(2), static_cast<double>(stop)};
  };
  EXPECT_EQ(run(2000000000), run(41));
}

// ---- quasi-Newton -----------------------------------------------------------

class CongrdFindsMinimum : public ::testing::TestWithParam<TestFunction (*)()> {};

TEST_P(CongrdFindsMinimum, Converges) {
  const TestFunction t = GetParam()();
  const int n = static_cast<int>(t.start.size());
  QnFunction fn = [&](int& mode, int, Array<double>& x, double& f, Array<double>& g) {
    EXPECT_EQ(mode, 2);
    f = t.value(x, g);
  };
  Array<double> x = array_of(t.start), g(1, n);
  double f = 0.0;
  int iter = 0, stop = -1;
  congrd(n, fn, 1.0e-12, 500, iter, f, g, x, stop);
  EXPECT_EQ(stop, 0) << t.name;
  EXPECT_GT(iter, 0);
  for (int i = 1; i <= n; ++i)
    EXPECT_NEAR(x(i), t.minimum[static_cast<std::size_t>(i - 1)], 1e-3) << t.name << " x" << i;
}

INSTANTIATE_TEST_SUITE_P(Functions, CongrdFindsMinimum, ::testing::Values(&quadratic, &coupled, &rosenbrock));

TEST(Congrd, StopRules) {
  const TestFunction t = rosenbrock();
  int calls = 0;
  int stop_at = 0;  // evaluation at which fn asks to stop (0: never)
  QnFunction fn = [&](int& mode, int, Array<double>& x, double& f, Array<double>& g) {
    ++calls;
    f = t.value(x, g);
    if (calls == stop_at) mode = -7;
  };
  int iter = 0, stop = 0;
  double f = 0.0;
  Array<double> g(1, 2);

  // Iteration limit.
  Array<double> x = array_of(t.start);
  congrd(2, fn, 0.0, 1, iter, f, g, x, stop);
  EXPECT_EQ(stop, 3);
  EXPECT_EQ(iter, 1);

  // The evaluation routine stops the run.
  calls = 0;
  stop_at = 4;
  x = array_of(t.start);
  congrd(2, fn, 0.0, 100, iter, f, g, x, stop);
  EXPECT_EQ(stop, -7);
  EXPECT_EQ(calls, 4);

  // Gradient negligible at the start.
  stop_at = 0;
  x = array_of({1.0, 1.0});
  congrd(2, fn, 0.0, 100, iter, f, g, x, stop);
  EXPECT_EQ(stop, 8);
  EXPECT_EQ(iter, 0);
}

TEST(Linsea, NotDownhill) {
  QnFunction fn = [](int&, int, Array<double>& x, double& f, Array<double>& g) {
    f = x(1) * x(1);
    g(1) = 2.0 * x(1);
  };
  Array<double> d = array_of({1.0}), g = array_of({2.0}), x(1, 1), gt(1, 1), x0 = array_of({1.0});
  double alpha = 1.0, f = 1.0;
  int stop = 0, nfev = 0;
  linsea(fn, 1, 10.0, 10.0, 7.428949001185403e-15, 1.0, 1.0, d, alpha, f, 2.0, g, x, stop, nfev, gt, x0);
  EXPECT_EQ(stop, 7);
  EXPECT_EQ(nfev, 0);
  EXPECT_EQ(x(1), 1.0);
}

TEST(Linsea, AcceptsStepWithSufficientDecrease) {
  // f = (x - 3)^2 from 0 along +1, first trial 10 (far beyond the minimum).
  QnFunction fn = [](int&, int, Array<double>& x, double& f, Array<double>& g) {
    f = (x(1) - 3.0) * (x(1) - 3.0);
    g(1) = 2.0 * (x(1) - 3.0);
  };
  Array<double> d = array_of({1.0}), g = array_of({-6.0}), x(1, 1), gt(1, 1), x0 = array_of({0.0});
  double alpha = 10.0, f = 9.0;
  int stop = 0, nfev = 0;
  linsea(fn, 1, 100.0, 100.0, 7.428949001185403e-15, 1.0, 0.0, d, alpha, f, -6.0, g, x, stop, nfev, gt, x0);
  EXPECT_EQ(stop, 1);
  EXPECT_LT(f, 9.0 - 1e-4 * 6.0 * alpha);
  EXPECT_LE(std::fabs(g(1)), 0.9 * 6.0);
  EXPECT_DOUBLE_EQ(x(1), alpha);
  EXPECT_LE(nfev, 15);
}

// Symmetric positive definite 3x3 matrix and vectors for the update checks.
const double kH[3][3] = {{2.0, 0.3, -0.1}, {0.3, 1.5, 0.2}, {-0.1, 0.2, 0.8}};
const double kS[3] = {0.4, -0.2, 0.7}, kY[3] = {0.5, -0.1, 0.9}, kG[3] = {-1.0, 0.6, 0.25};

TEST(Bfgs, EqualsExplicitInverseUpdate) {
  // H+ = (I - s y'/sy) b H (I - y s'/sy) + s s'/sy, applied to g.
  const double b = 1.7;
  double sy = 0.0;
  for (int i = 0; i < 3; ++i) sy += kS[i] * kY[i];
  double left[3][3], right[3][3], hp[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      left[i][j] = (i == j) - kS[i] * kY[j] / sy;
      right[i][j] = (i == j) - kY[i] * kS[j] / sy;
    }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double v = 0.0;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) v += left[i][k] * b * kH[k][l] * right[l][j];
      hp[i][j] = v + kS[i] * kS[j] / sy;
    }
  Array<double> s(1, 3), hg(1, 3), hy(1, 3), out(1, 3);
  double yhy = 0.0, sg = 0.0, yhg = 0.0;
  for (int i = 0; i < 3; ++i) {
    s(i + 1) = kS[i];
    hg(i + 1) = hy(i + 1) = 0.0;
    for (int j = 0; j < 3; ++j) {
      hg(i + 1) += kH[i][j] * kG[j];
      hy(i + 1) += kH[i][j] * kY[j];
    }
  }
  for (int i = 0; i < 3; ++i) {
    yhy += kY[i] * hy(i + 1);
    yhg += kY[i] * hg(i + 1);
    sg += kS[i] * kG[i];
  }
  bfgs(3, b, s, hg, hy, sy, yhy, sg, yhg, out);
  for (int i = 0; i < 3; ++i) {
    double expected = 0.0;
    for (int j = 0; j < 3; ++j) expected += hp[i][j] * kG[j];
    EXPECT_NEAR(out(i + 1), expected, 1e-12);
  }
}

TEST(Upscal, DiagonalOfBfgsHessianUpdate) {
  // With d = -D^-1 g the diagonal update is the diagonal of
  // B+ = B - B s s'B / s'B s + y y' / y's for B = D and s = alpha d.
  const double dold_v[3] = {2.0, 0.5, 1.0}, alpha = 0.3;
  Array<double> dold(1, 3), dnew(1, 3), d(1, 3), y(1, 3), g(1, 3), s(1, 3);
  for (int i = 1; i <= 3; ++i) {
    dold(i) = dold_v[i - 1];
    g(i) = kG[i - 1];
    y(i) = kY[i - 1];
    d(i) = -g(i) / dold(i);
    s(i) = alpha * d(i);
  }
  // The step must have positive curvature for the update: y.s > 0.
  double ys = 0.0, sbs = 0.0;
  for (int i = 1; i <= 3; ++i) {
    ys += y(i) * s(i);
    sbs += s(i) * dold(i) * s(i);
  }
  ASSERT_GT(ys, 0.0);
  upscal(3, dnew, dold, alpha, d, y, g);
  for (int i = 1; i <= 3; ++i) {
    const double bs = dold(i) * s(i);
    double expected = dold(i) - bs * bs / sbs + y(i) * y(i) / ys;
    if (expected < 0.0) expected = dold(i);
    EXPECT_NEAR(dnew(i), expected, 1e-12) << i;
    EXPECT_GT(dnew(i), 0.0);
  }
}

TEST(Upscal, BoundsTheConditionNumber) {
  // One entry driven near zero by the update: entries stay positive and
  // the spread is compressed to the bound a = 0.01 / (sqrt(n) 2e-16).
  Array<double> dold(1, 2), dnew(1, 2), d(1, 2), y(1, 2), g(1, 2);
  dold(1) = 1.0e20;
  dold(2) = 1.0;
  g(1) = 1.0e10;
  g(2) = 1.0;
  d(1) = -1.0e-10;
  d(2) = -1.0;
  y(1) = 0.0;
  y(2) = -1.0;
  upscal(2, dnew, dold, 1.0, d, y, g);
  const double a = static_cast<double>(0.01f) / (std::sqrt(2.0) * static_cast<double>(2.0e-16f));
  EXPECT_GT(dnew(1), 0.0);
  EXPECT_GT(dnew(2), 0.0);
  EXPECT_LE(std::max(dnew(1), dnew(2)) / std::min(dnew(1), dnew(2)), a * (1.0 + 1e-9));
}

// ---- summary numbers of the minimize command --------------------------------

TEST(MinimizeNumber, Forms) {
  const struct {
    double v;
    const char* text;
  } cases[] = {{0.0, "      0"},  {12.5, "  12.50"},  {0.10000000149011612, "   0.10"}, {999.98, " 999.98"},
               {0.1, " 1.0E-1"},
               {0.05, " 5.0E-2"}, {1500.0, " 1.5E+3"}, {1e-9, " 1.0E-9"}, {1e-12, "      <"},
               {1e12, "*******"}};
  for (const auto& c : cases) EXPECT_EQ(minimize_number(c.v), c.text) << c.v;
}

}  // namespace
}  // namespace quarn
