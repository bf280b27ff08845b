// Downhill simplex minimisation without derivatives, Romberg integration
// over an open interval, polynomial interpolation, the second derivatives
// of a cubic spline and the elliptic integral of the first kind.
#pragma once

#include <cstdint>
#include <functional>

#include "support/offset_array.h"

namespace quarn {

// Objective of the simplex search: a point x(1..ndim) -> value.
using SimplexFunction = std::function<double(const Array<double>&)>;

// Nelder-Mead downhill simplex. p: mp x np, rows 1..ndim+1 the vertices,
// columns 1..ndim their coordinates; y(i) = funk(row i of p) on entry. Ends
// when the fractional spread of the values falls below ftol or after 10000
// evaluations (no message); iter is the number of evaluations made. On
// return row 1 of p is the best vertex and y(1) its value.
void amoeba(Array2<double>& p, Array<double>& y, std::int32_t mp, std::int32_t np,
            std::int32_t ndim, double ftol, const SimplexFunction& funk, std::int32_t& iter);

// One trial step: the point psum*fac1 - p(ihi, :)*fac2 with
// fac1 = (1 - fac)/ndim, fac2 = fac1 - fac; replaces the worst vertex ihi
// when it is better. Returns the value at the trial point.
double amotry(Array2<double>& p, Array<double>& y, Array<double>& psum, std::int32_t mp,
              std::int32_t np, std::int32_t ndim, const SimplexFunction& funk, std::int32_t ihi,
              double fac);

// Integrand of qromo and its stage routine.
using RealFunction = std::function<double(double)>;
using QuadratureStage = void (*)(const RealFunction& func, double a, double b, double& s,
                                 std::int32_t n);

// Stage n of the extended midpoint rule on (a, b): n = 1 sets s, each later
// stage (called in order) triples the number of points and refines s.
void midpnt(const RealFunction& func, double a, double b, double& s, std::int32_t n);

// Romberg integration of func over the open interval (a, b) on the stages
// of choose (midpnt); ss receives the integral. Fatal after 14 stages.
void qromo(const RealFunction& func, double a, double b, double& ss,
           QuadratureStage choose = midpnt);

// Neville interpolation of ya(1..n) at xa(1..n): y the value at x, dy an
// error estimate. Two equal abscissas are fatal.
void polint(const Array<double>& xa, const Array<double>& ya, std::int32_t n, double x,
            double& y, double& dy);

// Legendre's elliptic integral of the first kind F(phi, k).
double ellf(double phi, double ak);

// Carlson's symmetric integral R_F(x, y, z) (duplication method).
double rf(double x, double y, double z);

// Second derivatives y2[0..n-1] of the cubic spline through the n >= 2
// points (x[k], y[k]), x increasing. A free end has second derivative 0
// (natural spline); otherwise the first derivative there is yp1 (start) or
// ypn (end).
void spline_second_derivatives(const double* x, const double* y, int n, bool free_start, double yp1,
                               bool free_end, double ypn, double* y2);

}  // namespace quarn
