// Relaxation formulas, the two-spin build-up, the fits and the list
// splitters of the exact-NOE analysis, against closed forms and values
// worked out independently.
#include "enoe/enoe_sharedfun.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/interpreter_fixture.h"

namespace quarn {
namespace {

namespace sf = enoe_sharedfun;

constexpr double kTwoPi = 2.0 * 3.141592653589793;

// Indices run from 1 to 3. In the model tests below, s1 and s3 scale the coupling between the two
// spins, while s2 only multiplies the build-up.
Array<int> scaling(int s1, int s2, int s3) {
  Array<int> s(1, 3);
  s(1) = s1;
  s(2) = s2;
  s(3) = s3;
  return s;
}

TEST(RelaxationFormulas, SpectralDensity) {
  // With n = 0 the frequency term drops out and J(0) is the correlation time itself, converted
  // from nanoseconds to seconds. The comparison is exact, so the expected value is written as the
  // same product.
  EXPECT_EQ(sf::specdens(5.0, 600e6, 0), 5.0 * 1e-9);
  const double tau = 5e-9, w = kTwoPi * 600e6;
  // At 5 ns and 600 MHz, w tau is about 18.85, so J(2) is about 5e-9 / 1422 = 3.5e-12 s. An
  // absolute tolerance would accept almost anything at that size, hence the ratio to 1.
  EXPECT_NEAR(sf::specdens(5.0, 600e6, 2) / (tau / (1.0 + 4.0 * w * w * tau * tau)), 1.0, 1e-14);
  // A correlation time of zero must give plain zeros rather than a NaN, for each multiple of the
  // frequency.
  for (int n = 0; n <= 2; ++n) EXPECT_EQ(sf::specdens(0.0, 600e6, n), 0.0);
  EXPECT_EQ(sf::sigmanoe(3.0, 0.0, 0.0), 0.0);
  EXPECT_EQ(sf::rhonoe(3.0, 0.0, 0.0, 0.0), 0.0);
}

TEST(RelaxationFormulas, SignsAndEffectiveDistance) {
  // (tauc ns, r A): slow tumbling gives a negative NOE cross-relaxation
  // rate, fast tumbling a positive one; reff gives r back up to the
  // single-precision exponent.
  struct Case {
    double tauc, r;
    bool negative;
  };
  // The sign follows w tau: it is about 18.8 at 5 ns, where J(0) dominates, and about 0.19 at 0.05
  // ns, where the J(2) term wins. The distances differ so that reff is tried over a range of r.
  for (const Case c : {Case{5.0, 2.5, true}, Case{10.0, 4.0, true}, Case{5.0, 5.5, true}, Case{0.05, 3.0, false}}) {
    const double f = 600e6;
    const double j0 = sf::specdens(c.tauc, f, 0), j1 = sf::specdens(c.tauc, f, 1), j2 = sf::specdens(c.tauc, f, 2);
    const double s = sf::sigmanoe(c.r, j0, j2);
    EXPECT_EQ(s < 0.0, c.negative) << c.tauc;
    EXPECT_GT(sf::sigmaroe(c.r, j0, j1), 0.0);
    // The argument order differs between the two calls: sigmanoe takes J(0) before J(2), reff
    // takes J(2) before J(0). Swapping them compiles, but breaks the round trip.
    EXPECT_NEAR(sf::reff(s, j2, j0), c.r, 1e-5 * c.r);
    // Rates scale with r^-6.
    EXPECT_NEAR(sf::rhonoe(c.r, j0, j1, j2) / sf::rhonoe(2.0 * c.r, j0, j1, j2), 64.0, 1e-9);
    // Doubling the distance divides a rate by 2^6 = 64, whatever the spectral densities are.
    EXPECT_NEAR(sf::rhoroe(c.r, j0, j1, j2) / sf::rhoroe(2.0 * c.r, j0, j1, j2), 64.0, 1e-9);
  }
}

// exp(-R t) of the symmetric 2x2 matrix R = [[a, c], [c, b]] by scaling
// and squaring of its Taylor series.
std::array<double, 4> expm2(double a, double b, double c, double t) {
  int k = 0;
  double scale = 1.0;
  // Halves the matrix until its summed entries are at most 0.01, where the series converges to
  // rounding level; k counts the halvings to undo later. For a = 3, b = 5, c = -0.8 and t = 0.02
  // the sum 9.6 * 0.02 = 0.192 needs five halvings to reach 0.006.
  while ((std::abs(a) + std::abs(b) + 2.0 * std::abs(c)) * t * scale > 0.01) {
    scale *= 0.5;
    ++k;
  }
  const std::array<double, 4> m{-a * t * scale, -c * t * scale, -c * t * scale, -b * t * scale};
  std::array<double, 4> e{1.0, 0.0, 0.0, 1.0}, term{1.0, 0.0, 0.0, 1.0};
  // Matrices are stored by rows: indices 0 to 3 are the elements (1,1), (1,2), (2,1) and (2,2), so
  // e[1] is the off-diagonal element the test below reads.
  const auto mul = [](const std::array<double, 4>& x, const std::array<double, 4>& y) {
    return std::array<double, 4>{x[0] * y[0] + x[1] * y[2], x[0] * y[1] + x[1] * y[3], x[2] * y[0] + x[3] * y[2],
                                 x[2] * y[1] + x[3] * y[3]};
  };
  for (int n = 1; n <= 20; ++n) {
    term = mul(term, m);
    // Dividing by n after each product turns term into m^n / n! without forming a factorial.
    for (double& v : term) v /= n;
    for (int i = 0; i < 4; ++i) e[static_cast<std::size_t>(i)] += term[static_cast<std::size_t>(i)];
  }
  // Each squaring doubles the exponent, so k of them take exp(-R t / 2^k) back to exp(-R t).
  for (int i = 0; i < k; ++i) e = mul(e, e);
  return e;
}

TEST(TwoSpinModel, BuildUpIsTheOffDiagonalOfTheMatrixExponential) {
  struct Case {
    double a, b, sigma;
    int s1, s2, s3;
  };
  const std::vector<double> times{0.02, 0.05, 0.1, 0.2, 0.4};
  Array<double> t(1, 5), v(1, 5);
  for (int i = 1; i <= 5; ++i) t(i) = times[static_cast<std::size_t>(i - 1)];
  // The factors differ between the spins so that a mix-up of s1, s2 and s3 shows, and the last
  // case has equal diagonal rates.
  for (const Case c : {Case{3.0, 5.0, -0.8, 1, 1, 1}, Case{8.0, 2.0, -1.5, 3, 2, 1}, Case{4.0, 4.0, -0.3, 1, 3, 3}}) {
    const Array<int> s = scaling(c.s1, c.s2, c.s3);
    const double lp = sf::lambda_p(c.a, c.b, s, c.sigma), lm = sf::lambda_m(c.a, c.b, s, c.sigma);
    sf::two_spins_build_up(lp, lm, s, c.sigma, t, 5, v);
    // The symmetric matrix carries s1 s3 sigma off the diagonal. For the second case that is 3 * 1
    // * -1.5 = -4.5, and the build-up is then 2/3 of the off-diagonal element.
    const double coupling = c.s1 * c.s3 * c.sigma;
    for (int i = 1; i <= 5; ++i) {
      const auto e = expm2(c.a, c.b, coupling, t(i));
      // exp(-R t)(1,2) = coupling (e^-lp t - e^-lm t)/(lp - lm), so the
      // build-up is s2/(s1 s3) times it.
      EXPECT_NEAR(v(i), c.s2 * e[1] / (c.s1 * c.s3), 1e-12) << c.a << " " << t(i);
    }
  }
}

TEST(TwoSpinModel, ProtonCountAndEqualRates) {
  Array<double> t(1, 2), one(1, 2), three(1, 2);
  t(1) = 0.05;
  t(2) = 0.1;
  const Array<int> s1 = scaling(1, 1, 1), s3 = scaling(1, 3, 1);
  const double sigma = -0.7;
  const double lp = sf::lambda_p(4.0, 4.0, s1, sigma), lm = sf::lambda_m(4.0, 4.0, s1, sigma);
  // With equal diagonal rates the eigenvalues are 4 + 0.7 and 4 - 0.7, so they lie 2 |sigma| = 1.4
  // apart.
  EXPECT_NEAR(lp - lm, 2.0 * std::abs(sigma), 1e-14);
  sf::two_spins_build_up(lp, lm, s1, sigma, t, 2, one);
  // The eigenvalues of the first call can be reused, because s1 and s3 are unchanged; s2 enters
  // only as a factor, which makes this curve three times the other.
  sf::two_spins_build_up(lp, lm, s3, sigma, t, 2, three);
  for (int i = 1; i <= 2; ++i) EXPECT_NEAR(three(i), 3.0 * one(i), 1e-15);
  // With zero time points nothing may be written, which the preset 7 would reveal.
  Array<double> untouched(1, 1);
  untouched(1) = 7.0;
  sf::two_spins_build_up(lp, lm, s1, sigma, t, 0, untouched);
  EXPECT_EQ(untouched(1), 7.0);
}

// Equal eigenvalues give the limit of the build-up, not 0/0: -s2 sigma t
// exp(-l t), which a nearby pair of eigenvalues approaches.
TEST(TwoSpinModel, EqualEigenvaluesGiveTheLimit) {
  Array<int> s(1, 3);
  s(1) = s(3) = 1;
  s(2) = 2;
  Array<double> t(1, 2), a(1, 2), near(1, 2);
  t(1) = 0.1;
  t(2) = 0.4;
  sf::two_spins_build_up(3.0, 3.0, s, -0.5, t, 2, a);
  // For t = 0.4 a gap of 1e-7 moves the true value by only about 2e-9. The wider tolerance below
  // leaves room for the digits lost in subtracting two nearly equal exponentials.
  sf::two_spins_build_up(3.0 + 1e-7, 3.0, s, -0.5, t, 2, near);
  for (int i = 1; i <= 2; ++i) {
    // With s2 = 2 and sigma = -0.5 the limit at t = 0.1 is 0.1 exp(-0.3), about 0.0741.
    EXPECT_DOUBLE_EQ(a(i), 2 * 0.5 * t(i) * std::exp(-3.0 * t(i)));
    EXPECT_NEAR(a(i), near(i), 1e-7);
  }
  // With both eigenvalues and sigma at zero the curve must be exactly zero, not NaN.
  sf::two_spins_build_up(0.0, 0.0, s, 0.0, t, 2, a);
  EXPECT_EQ(a(1), 0.0);
  EXPECT_EQ(a(2), 0.0);
}

TEST(TwoSpinModel, FitsigmaRecoversTheRate) {
  struct Case {
    double a, b, sigma;
    int s1, s2, s3;
  };
  for (const Case c : {Case{3.0, 5.0, -0.8, 1, 1, 1}, Case{6.0, 2.5, -0.25, 3, 1, 1}, Case{5.0, 4.0, -1.2, 1, 2, 1}}) {
    const int n = 5;
    // fitsigma takes no arguments: it reads the number of points, the times, the build-up, the
    // scaling and the two rates from the sigdata globals. They must all be set for a case before
    // fitsigfun or fitsigma is called.
    sigdata::ntpts = n;
    sigdata::time.allocate(1, n);
    sigdata::build_up.allocate(1, n);
    for (int i = 1; i <= n; ++i) sigdata::time(i) = 0.02 * i;
    sigdata::seff_scaling = scaling(c.s1, c.s2, c.s3);
    sigdata::rho_h1 = c.a;
    sigdata::rho_h2 = c.b;
    const Array<int>& s = sigdata::seff_scaling;
    sf::two_spins_build_up(sf::lambda_p(c.a, c.b, s, c.sigma), sf::lambda_m(c.a, c.b, s, c.sigma), s, c.sigma,
                           sigdata::time, n, sigdata::build_up);
    // The data come from the model itself, so at the true rate the sum of squares vanishes up to
    // rounding.
    EXPECT_LT(sf::fitsigfun(c.sigma), 1e-30);
    const double fitted = sf::fitsigma();
    // The fit is an iterative search that stops near the minimum, so the rate is held to 0.2
    // percent only.
    EXPECT_NEAR(fitted, c.sigma, 2e-3 * std::abs(c.sigma)) << c.sigma;
    EXPECT_LT(sf::fitsigfun(fitted), 1e-8);
  }
}

// Equal rates of the two spins: a trial sigma of 0 makes both eigenvalues
// equal, where the model is the limit -t exp(-lm t) times sigma, i.e. 0.
// Start -1 and step 1 put a vertex of the first simplex there.
TEST(TwoSpinModel, FitsigmaWithEqualRates) {
  // A rate of 0 makes the data themselves zero, so the minimum lies exactly at the point where the
  // eigenvalues coincide.
  for (const double sigma : {-0.8, 0.0}) {
    const int n = 4;
    sigdata::ntpts = n;
    sigdata::time.allocate(1, n);
    sigdata::build_up.allocate(1, n);
    for (int i = 1; i <= n; ++i) sigdata::time(i) = 0.05 * i;
    sigdata::seff_scaling = scaling(1, 1, 1);
    sigdata::rho_h1 = sigdata::rho_h2 = 1.0;
    const Array<int>& s = sigdata::seff_scaling;
    sf::two_spins_build_up(sf::lambda_p(1.0, 1.0, s, sigma), sf::lambda_m(1.0, 1.0, s, sigma), s, sigma,
                           sigdata::time, n, sigdata::build_up);
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) sum += sigdata::build_up(i) * sigdata::build_up(i);
    // A zero model leaves the data as residuals, so the target function must equal their plain sum
    // of squares. A NaN from coinciding eigenvalues would fail here.
    EXPECT_DOUBLE_EQ(sf::fitsigfun(0.0), sum);
    const double fitted = sf::fitsigma();
    // The tolerance is absolute, because a relative one would shrink to nothing for sigma = 0.
    EXPECT_NEAR(fitted, sigma, 2e-3) << sigma;
  }
}

TEST(Simplex, QuadraticAndBadInput) {
  // The minimum is 3 at (1, -2); at the starting point (4, 3) the function is 18 + 25 + 3 = 46.
  const auto fn = [](const Array<double>& x) {
    return 2.0 * (x(1) - 1.0) * (x(1) - 1.0) + (x(2) + 2.0) * (x(2) + 2.0) + 3.0;
  };
  Array<double> start(1, 2), step(1, 2), xmin(1, 2);
  start(1) = 4.0;
  start(2) = 3.0;
  step(1) = step(2) = 1.0;
  double y = 0.0;
  int icount = 0, numres = 0, ifault = -1;
  // 1e-12 is the convergence bound, 10 the number of iterations between convergence checks and
  // 1000 the limit on evaluations.
  sf::nelmin(fn, 2, start, xmin, y, 1e-12, step, 10, 1000, icount, numres, ifault);
  EXPECT_EQ(ifault, 0);
  EXPECT_NEAR(xmin(1), 1.0, 1e-4);
  EXPECT_NEAR(xmin(2), -2.0, 1e-4);
  EXPECT_NEAR(y, 3.0, 1e-6);
  // The count may pass the limit slightly, so a few evaluations beyond it are accepted.
  EXPECT_LE(icount, 1000 + 4);
  // An evaluation limit that is too small: the best point so far.
  start(1) = 4.0;
  start(2) = 3.0;
  sf::nelmin(fn, 2, start, xmin, y, 1e-12, step, 10, 20, icount, numres, ifault);
  EXPECT_EQ(ifault, 2);
  EXPECT_LT(y, fn(start));
  // Each row holds the convergence bound, the number of variables and the check interval, with
  // exactly one of them zero. Each must be refused with fault 1.
  for (const auto& bad : {std::array<double, 3>{0.0, 2, 10}, std::array<double, 3>{1e-8, 0, 10},
                          std::array<double, 3>{1e-8, 2, 0}}) {
    // Reset so that a fault left by the previous row cannot satisfy the check.
    ifault = -1;
    sf::nelmin(fn, static_cast<int>(bad[1]), start, xmin, y, bad[0], step, static_cast<int>(bad[2]), 100, icount,
               numres, ifault);
    EXPECT_EQ(ifault, 1);
  }
}

TEST(DecayFit, ExactAndNoisyExponentials) {
  const std::vector<double> times{0.02, 0.04, 0.06, 0.08, 0.1};
  const int n = 5;
  // err(1) belongs to I0 and err(2) to rho, the reverse of the order in which fitrho returns the
  // two values.
  Array<double> t(1, n), v(1, n), err(1, 2);
  for (int i = 1; i <= n; ++i) t(i) = times[static_cast<std::size_t>(i - 1)];
  // Noise-free: exact recovery.
  for (const auto& [rho0, i00] : {std::pair{5.0, 1e6}, std::pair{12.5, 3.2e5}, std::pair{0.8, 42.0}}) {
    for (int i = 1; i <= n; ++i) v(i) = i00 * std::exp(-rho0 * t(i));
    double rho = 0.0, izero = 0.0;
    sf::fitrho(v, t, n, rho, izero, err);
    EXPECT_NEAR(rho, rho0, 1e-9 * rho0);
    EXPECT_NEAR(izero, i00, 1e-9 * i00);
    EXPECT_NEAR(err(2), 0.0, 1e-6);
  }
  // Noisy: the textbook straight-line regression of ln V on t, its slope
  // error s / sqrt(Sxx) and the I0 error (exp(s sqrt(1/n + tm^2/Sxx)) - 1) I0.
  const std::vector<double> noise{0.03, -0.05, 0.02, 0.04, -0.03};
  // The noise is relative to the volume, so it shifts ln V by nearly the same amount at each time.
  for (int i = 1; i <= n; ++i) v(i) = 1e6 * std::exp(-5.0 * t(i)) * (1.0 + noise[static_cast<std::size_t>(i - 1)]);
  double tm = 0.0, ym = 0.0;
  for (int i = 1; i <= n; ++i) {
    tm += t(i) / n;
    ym += std::log(v(i)) / n;
  }
  double sxx = 0.0, sxy = 0.0;
  for (int i = 1; i <= n; ++i) {
    sxx += (t(i) - tm) * (t(i) - tm);
    sxy += (t(i) - tm) * (std::log(v(i)) - ym);
  }
  const double slope = sxy / sxx, icpt = ym - slope * tm;
  double ss = 0.0;
  for (int i = 1; i <= n; ++i) ss += std::pow(std::log(v(i)) - icpt - slope * t(i), 2);
  // Slope and intercept use up two degrees of freedom, leaving three of the five points.
  const double s = std::sqrt(ss / (n - 2));
  double rho = 0.0, izero = 0.0;
  sf::fitrho(v, t, n, rho, izero, err);
  EXPECT_NEAR(rho, -slope, 1e-9);
  EXPECT_NEAR(izero, std::exp(icpt), 1e-6 * std::exp(icpt));
  EXPECT_NEAR(err(2), s / std::sqrt(sxx), 1e-9);
  // The intercept is an extrapolation to t = 0, hence the tm^2/Sxx term: with tm = 0.06 and Sxx =
  // 0.004 it is 0.9, far more than the 1/n = 0.2. The exponential carries the error from ln I0
  // over to I0.
  EXPECT_NEAR(err(1), (std::exp(s * std::sqrt(1.0 / n + tm * tm / sxx)) - 1.0) * izero, 1e-6 * izero);
  EXPECT_NEAR(rho, 5.0, 1.0);
  // Two points: the line passes through both, the errors are not finite.
  sf::fitrho(v, t, 2, rho, izero, err);
  EXPECT_NEAR(rho, (std::log(v(1)) - std::log(v(2))) / (t(2) - t(1)), 1e-9);
  // No degrees of freedom remain with n = 2, so the scatter about the line is undefined; callers
  // must be ready for such an error value.
  EXPECT_FALSE(std::isfinite(err(2)));
}

TEST(Median, OddEvenSinglePrecision) {
  Array<double> v(1, 4);
  v(1) = 3;
  v(2) = 1;
  v(3) = 2;
  // Only the first three slots count; the fourth has not been set yet.
  EXPECT_EQ(sf::median(v, 3), 2.0);
  // All four values are set again, so the result does not depend on whether median reorders its
  // argument.
  v(1) = 4;
  v(2) = 1;
  v(3) = 3;
  v(4) = 2;
  EXPECT_EQ(sf::median(v, 4), 2.5);
  v(1) = 0.1;
  // The result passes through single precision, so 0.1 comes back as 0.1f widened to double, which
  // is a different number.
  EXPECT_EQ(sf::median(v, 1), static_cast<double>(0.1f));
}

TEST(RungeKutta, ExponentialStep) {
  Array<float> y(1, 1), dydx(1, 1), yout(1, 1);
  y(1) = 1.0f;
  dydx(1) = 1.0f;
  int calls = 0;
  rk4(y, dydx, 1, 0.0f, 0.1f, yout,
      [&](float, const Array<float>& yy, Array<float>& d) {
        ++calls;
        d(1) = yy(1);
      });
  // For y' = y, one fourth-order step of 0.1 gives 1 + 0.1 + 0.005 + 0.0001667 + 0.0000042 =
  // 1.1051708.
  EXPECT_NEAR(yout(1), 1.1051708f, 2e-7f);
  // The caller supplies the derivative at the start of the step, so only three of the four stages
  // call the function.
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(y(1), 1.0f);
}

class ListSplitters : public testing_interp::InterpreterTest {};

TEST_F(ListSplitters, RealSplit) {
  struct Case {
    std::string text;
    std::vector<double> values;
  };
  // An entry without a decimal point is read with four implied decimals: 80 becomes 0.008. Entries
  // are cut after eight characters, not rounded, so 0.123456789 gives 0.123456. Blank text still
  // counts as one value, 0.
  const std::vector<Case> cases{
      {"0.04,0.08,0.12", {0.04, 0.08, 0.12}},
      {"", {0.0}},
      {"  ", {0.0}},
      {"5", {0.0005}},
      {"80,0.1", {0.008, 0.1}},
      {"0.123456789", {0.123456}},
      {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20",
       {1e-4, 2e-4, 3e-4, 4e-4, 5e-4, 6e-4, 7e-4, 8e-4, 9e-4, 10e-4, 11e-4, 12e-4, 13e-4, 14e-4, 15e-4, 16e-4,
        17e-4, 18e-4, 19e-4, 20e-4}},
  };
  for (const Case& c : cases) {
    Array<double> v(1, 20);
    int n = -1;
    sf::real_split2(c.text, ',', n, v);
    EXPECT_FALSE(haverr()) << c.text;
    ASSERT_EQ(n, static_cast<int>(c.values.size())) << c.text;
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(v(i), c.values[static_cast<std::size_t>(i - 1)], 1e-12) << c.text;
    // A -999 follows the last value, but only if the array has room: the case with 20 entries
    // fills it completely.
    if (n < 20) {
      EXPECT_EQ(v(n + 1), -999.0);
    }
  }
  std::string many;
  // Builds 21 entries, one more than the array holds.
  for (int i = 1; i <= 21; ++i) many += (i > 1 ? "," : "") + std::to_string(i) + ".0";
  Array<double> v(1, 20);
  int n = -1;
  sf::real_split2(many, ',', n, v);
  EXPECT_TRUE(haverr());
  // On refusal the count keeps the value the caller gave it.
  EXPECT_EQ(n, -1);
  ASSERT_FALSE(lines_.empty());
  EXPECT_NE(lines_.back().find("Too many delimiters!"), std::string::npos);
}

TEST_F(ListSplitters, IntegerSplit) {
  Array<int> list;
  // Comma and blank both separate entries.
  sf::int_split("1,3 5", list);
  ASSERT_EQ(list.size(), 3);
  EXPECT_EQ(list(1), 1);
  EXPECT_EQ(list(2), 3);
  EXPECT_EQ(list(3), 5);
  sf::int_split("1,2,3,4,5,6,7", list);
  // Entries after the fifth are dropped without an error.
  ASSERT_EQ(list.size(), 5);
  EXPECT_EQ(list(5), 5);
  EXPECT_FALSE(haverr());
  sf::int_split("1,2.5", list);
  EXPECT_TRUE(haverr());
  // Entries before the bad one are already stored when the error is raised.
  EXPECT_EQ(list(1), 1);
  ASSERT_FALSE(lines_.empty());
  EXPECT_NE(lines_.back().find("Illegal expression \"2.5\"."), std::string::npos);
}

}  // namespace
}  // namespace quarn
