// Special functions for the statistics of fits and assignments, and
// Pearson's correlation with its significance. All in double precision;
// arguments a function cannot handle and series that do not converge are
// fatal errors.
#pragma once

#include <cstdint>

#include "support/offset_array.h"

namespace quarn {

// Complementary error function, fractional error below 1.2e-7.
double erfcc(double x);

// ln Gamma(xx) for xx > 0.
double gammln(double xx);

// Regularised upper incomplete gamma function Q(a, x) = 1 - P(a, x),
// a > 0, x >= 0.
double gammq(double a, double x);

// P(a, x) by its series (x >= 0).
double gser(double a, double x);

// Q(a, x) by its continued fraction.
double gcf(double a, double x);

// Regularised incomplete beta function I_x(a, b), 0 <= x <= 1.
double betai(double a, double b, double x);

// The continued fraction of I_x(a, b).
double betacf(double a, double b, double x);

// Pearson's correlation coefficient r of x(1..n) and y(1..n), its two-sided
// significance prob (small for a significant correlation) and Fisher's z.
// Where r is undefined (a constant series, an infinite value) r = 0, z = 0 and
// prob = 1; with fewer than three points prob = 1.
void pearsn(const Array<double>& x, const Array<double>& y, std::int32_t n, double& r,
            double& prob, double& z);

}  // namespace quarn
