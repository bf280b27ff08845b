/*
 * Supplies the numerical core of the eNOE analysis: dipolar relaxation rates, the two-spin
 * build-up model with its fit, the diagonal decay fit, and small helpers for atom lists, medians,
 * input splitting and integration. fitsigma runs the simplex search nelmin over fitsigfun, which
 * gets only the trial rate as argument and reads times, build-up, auto-relaxation rates and proton
 * counts from the shared sigdata block. That block must be complete before a fit and must not
 * change during it. spin_distance remembers coincident atoms in file-level state until
 * report_coincident prints and clears it.
 */
#include "enoe/enoe_sharedfun.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "calc/descriptors.h"
#include "calc/geometry.h"
#include "data/quarndata.h"
#include "interpreter/expressions.h"
#include "interpreter/messages.h"
#include "plot/gfit.h"
#include "support/constants.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"
#include "support/text_utils.h"

namespace quarn::enoe_sharedfun {

namespace q = quarndata;

namespace {

// Converts angstrom to metres before the power: 2 gives 6.4e-59.
double r6(double r) { return std::pow(r * 1e-10, 6); }

// Coincident pairs met by spin_distance: the first one (0 none) and
// whether another one was met.
int coincident_first[3] = {0, 0, 0};
bool coincident_more = false;

}  // namespace

// Each structure occupies its own stretch of na atoms, so atom 5 of structure 2 with 100 atoms is
// entry 205. An undefined atom or a coincident pair yields an infinite distance, which makes the
// dipolar rates below zero out instead of dividing by zero.
double spin_distance(int a, int b, int istr) {
  const long base = static_cast<long>(q::na) * istr;
  if (!q::atom_defined(base + a) || !q::atom_defined(base + b)) return HUGE_VAL;
  const double d = cdist(a, b, istr);
  if (d > 0.0 || a == b) return d;
  // Sorting the atoms makes (a, b) and (b, a) the same pair. The structure is part of the
  // comparison, so the same atoms coinciding in another structure count as a further case.
  const int pair[3] = {std::min(a, b), std::max(a, b), istr};
  if (coincident_first[0] == 0) {
    for (int k = 0; k < 3; ++k) coincident_first[k] = pair[k];
  } else if (!std::equal(pair, pair + 3, coincident_first)) {
    coincident_more = true;
  }
  return HUGE_VAL;
}

void clear_coincident() {
  // Atom numbers start at 1, so a zero in the first place is enough to mark the record as empty.
  coincident_first[0] = 0;
  coincident_more = false;
}

void report_coincident() {
  if (coincident_first[0] == 0) return;
  wrnmsg("Protons at the same position left without relaxation between them: " +
         std::string(trimr(adesc(coincident_first[0]))) + " - " + std::string(trimr(adesc(coincident_first[1]))) +
         " in structure " + intp(coincident_first[2]) + (coincident_more ? " and others." : "."));
  clear_coincident();
}

// tauc is in nanoseconds, f in hertz, and n picks the multiple of the frequency. For 5 ns at 600
// MHz, n = 0 gives 5e-9 and n = 2 gives x of about 37.7 and thus 3.5e-12.
double specdens(double tauc, double f, int n) {
  const double tau = tauc * 1e-9;
  const double x = n * f * 2.0 * kPi * tau;
  return tau / (1.0 + x * x);
}

// The difference changes sign with the tumbling: for slow motion 6 * j2 falls below j0 and the
// rate is negative.
double sigmanoe(double r, double j0, double j2) { return kDipolar / r6(r) * (6.0 * j2 - j0); }

// Without a subtraction the rate keeps its sign for every correlation time, unlike sigmanoe.
double sigmaroe(double r, double j0, double j1) { return kDipolar / r6(r) * (2.0 * j0 + 3.0 * j1); }

double rhonoe(double r, double j0, double j1, double j2) { return kDipolar / r6(r) * (j0 + 3.0 * j1 + 6.0 * j2); }

double rhoroe(double r, double j0, double j1, double j2) {
  return kDipolar / r6(r) * (2.5 * j0 + 4.5 * j1 + 3.0 * j2);
}

// Larger eigenvalue of the symmetric 2 x 2 rate matrix with a and b on the diagonal and c off it.
// For a = 5, b = 2 and c = 2 the root is 5, so this gives 6 and lambda_m gives 1. The sign of
// sigma has no influence because c is squared.
double lambda_p(double a, double b, const Array<int>& s, double sigma) {
  const double c = s(1) * s(3) * sigma;
  return 0.5 * (a + b + std::sqrt((a - b) * (a - b) + 4.0 * c * c));
}

// Smaller eigenvalue; it turns negative once c * c exceeds a * b for positive a and b.
double lambda_m(double a, double b, const Array<int>& s, double sigma) {
  const double c = s(1) * s(3) * sigma;
  return 0.5 * (a + b - std::sqrt((a - b) * (a - b) + 4.0 * c * c));
}

// lp and lm must come from lambda_p and lambda_m with the same s and sigma. As lp is the larger,
// the difference of exponentials is negative for positive times, so a negative sigma produces a
// positive build-up.
void two_spins_build_up(double lp, double lm, const Array<int>& s, double sigma, const Array<double>& t, int n,
                        Array<double>& a) {
  // Equal eigenvalues (no cross relaxation between spins of equal rates,
  // as for a pair without coordinates): the limit of the difference
  // quotient, -t exp(-lm t), instead of 0/0.
  for (int i = 1; i <= n; ++i)
    a(i) = lp == lm ? s(2) * sigma * -t(i) * std::exp(-lm * t(i))
                    : s(2) * sigma * (std::exp(-lp * t(i)) - std::exp(-lm * t(i))) / (lp - lm);
}

// Sum of squared differences between model and build-up for trial rate x. The eigenvalues depend
// on x and are therefore worked out anew in each call.
double fitsigfun(double x) {
  const double a = sigdata::rho_h1;
  const double b = sigdata::rho_h2;
  const Array<int>& s = sigdata::seff_scaling;
  const double c = s(1) * s(3) * x;
  const double h = std::sqrt((a - b) * (a - b) + 4.0 * c * c);
  const double lp = (a + b + h) / 2.0;
  const double lm = (a + b - h) / 2.0;
  double sum = 0.0;
  for (int i = 1; i <= sigdata::ntpts; ++i) {
    const double t = sigdata::time(i);
    // Equal eigenvalues (equal rates and a trial sigma of 0): the limit, as
    // in the build-up itself, instead of 0/0.
    const double model = lp == lm ? s(2) * x * -t * std::exp(-lm * t)
                                  : s(2) * x * (std::exp(-lp * t) - std::exp(-lm * t)) / (lp - lm);
    const double d = model - sigdata::build_up(i);
    sum += d * d;
  }
  return sum;
}

double fitsigma() {
  Array<double> start(1, 1), step(1, 1), xmin(1, 1);
  // Starting on the negative side matches positive build-ups. The search stops after about 500
  // evaluations, and the best point so far is returned in that case as well.
  start(1) = -0.5 * (sigdata::rho_h1 + sigdata::rho_h2);
  step(1) = 1.0;
  double ynewlo = 0.0;
  int icount = 0, numres = 0, ifault = 0;
  nelmin([](const Array<double>& x) { return fitsigfun(x(1)); }, 1, start, xmin, ynewlo, 1e-8, step, 10, 500,
         icount, numres, ifault);
  return xmin(1);
}

// Inverts sigmanoe for the distance and converts metres to angstrom; note that j2 comes before j0
// here, the reverse of sigmanoe. If the quotient is negative the fractional power is NaN, and a
// zero sigma gives no finite value; putuplol leaves such peaks out. The exponent is the
// single-precision 1/6, so the inversion is very slightly inexact.
double reff(double sigma, double j2, double j0) {
  return std::pow(kDipolar / sigma * (6.0 * j2 - j0), widen(1.0f / 6.0f)) * 1e10;
}

// Nelder-Mead minimisation with restarts. start serves as working storage and is overwritten on a
// restart. ifault ends as 0 for a confirmed minimum, 1 for unusable arguments and 2 when the
// evaluations exceed kcount; icount runs on across restarts, so the limit covers the whole search.
void nelmin(const SimplexObjective& fn, int n, Array<double>& start, Array<double>& xmin, double& ynewlo,
            double reqmin, const Array<double>& step, int konvge, int kcount, int& icount, int& numres,
            int& ifault) {
  constexpr double ccoeff = 0.5, ecoeff = 2.0, eps = 0.001, rcoeff = 1.0;
  icount = 0;
  numres = 0;
  if (reqmin <= 0.0 || n < 1 || konvge < 1) {
    // xmin and ynewlo are not set on this path.
    ifault = 1;
    return;
  }
  const int nn = n + 1;
  Array2<double> p(n, nn);
  Array<double> pstar(1, n), p2star(1, n), pbar(1, n), y(1, nn);
  const auto eval = [&](const Array<double>& x) {
    ++icount;
    return fn(x);
  };
  const double rq = reqmin * n;
  double del = 1.0;
  int jcount = konvge;
  for (;;) {
    // Initial simplex: vertex nn is start, vertex j start moved along axis j.
    for (int i = 1; i <= n; ++i) p(i, nn) = start(i);
    y(nn) = eval(start);
    for (int j = 1; j <= n; ++j) {
      const double x = start(j);
      // Only one coordinate is moved at a time, and it is put back below so that every vertex
      // differs from start along a single axis.
      start(j) = x + step(j) * del;
      for (int i = 1; i <= n; ++i) p(i, j) = start(i);
      y(j) = eval(start);
      start(j) = x;
    }
    int ilo = 1;
    double ylo = y(1);
    for (int i = 2; i <= nn; ++i)
      if (y(i) < ylo) {
        ylo = y(i);
        ilo = i;
      }
    while (icount < kcount) {
      int ihi = 1;
      // Within the loop ynewlo holds the highest value; it receives the minimum only after the
      // loop.
      ynewlo = y(1);
      for (int i = 2; i <= nn; ++i)
        if (ynewlo < y(i)) {
          ynewlo = y(i);
          ihi = i;
        }
      for (int i = 1; i <= n; ++i) {
        double z = 0.0;
        for (int j = 1; j <= nn; ++j) z += p(i, j);
        // Centroid of all vertices but the worst, got by taking the worst out of the full sum.
        pbar(i) = (z - p(i, ihi)) / n;
      }
      // Reflects the worst vertex through the centroid. In one dimension with vertices -2 (worst)
      // and -3, the centroid is -3, the reflection -4 and the expansion tried below -5.
      for (int i = 1; i <= n; ++i) pstar(i) = pbar(i) + rcoeff * (pbar(i) - p(i, ihi));
      const double ystar = eval(pstar);
      const auto take = [&](const Array<double>& v, double yv) {
        for (int i = 1; i <= n; ++i) p(i, ihi) = v(i);
        y(ihi) = yv;
      };
      if (ystar < ylo) {
        for (int i = 1; i <= n; ++i) p2star(i) = pbar(i) + ecoeff * (pstar(i) - pbar(i));
        const double y2star = eval(p2star);
        if (ystar < y2star) {
          take(pstar, ystar);
        } else {
          take(p2star, y2star);
        }
      } else {
        // l counts the vertices that the reflected point beats. More than one: accept it. None:
        // contract towards the worst vertex, -2.5 in the example. Just the worst: contract on the
        // reflected side, -3.5.
        int l = 0;
        for (int i = 1; i <= nn; ++i)
          if (ystar < y(i)) ++l;
        if (l > 1) {
          take(pstar, ystar);
        } else if (l == 0) {
          for (int i = 1; i <= n; ++i) p2star(i) = pbar(i) + ccoeff * (p(i, ihi) - pbar(i));
          const double y2star = eval(p2star);
          if (y(ihi) < y2star) {
            // Shrink the whole simplex halfway towards the lowest vertex.
            for (int j = 1; j <= nn; ++j) {
              for (int i = 1; i <= n; ++i) {
                // The lowest vertex averaged with itself does not move, so shrinking in place
                // keeps the reference point intact for the remaining columns.
                p(i, j) = (p(i, j) + p(i, ilo)) * 0.5;
                xmin(i) = p(i, j);
              }
              y(j) = eval(xmin);
            }
            ylo = y(1);
            ilo = 1;
            for (int i = 2; i <= nn; ++i)
              if (y(i) < ylo) {
                ylo = y(i);
                ilo = i;
              }
            // Skips the bookkeeping below, since the lowest vertex was just searched afresh; a
            // shrink does not count towards the next convergence test.
            continue;
          }
          take(p2star, y2star);
        } else {
          for (int i = 1; i <= n; ++i) p2star(i) = pbar(i) + ccoeff * (pstar(i) - pbar(i));
          const double y2star = eval(p2star);
          if (y2star <= ystar) {
            take(p2star, y2star);
          } else {
            take(pstar, ystar);
          }
        }
      }
      if (y(ihi) < ylo) {
        ylo = y(ihi);
        ilo = ihi;
      }
      // Convergence is tested only after konvge counted steps. It requires the squared deviations
      // of the vertex values from their mean to sum to at most reqmin * n.
      if (--jcount > 0) continue;
      if (icount <= kcount) {
        jcount = konvge;
        double mean = 0.0;
        for (int i = 1; i <= nn; ++i) mean += y(i);
        mean /= nn;
        double z = 0.0;
        for (int i = 1; i <= nn; ++i) z += (y(i) - mean) * (y(i) - mean);
        if (z <= rq) break;
      }
    }
    for (int i = 1; i <= n; ++i) xmin(i) = p(i, ilo);
    ynewlo = y(ilo);
    if (kcount < icount) {
      ifault = 2;
      return;
    }
    // Is the point a local minimum along every axis?
    ifault = 0;
    for (int i = 1; i <= n; ++i) {
      // Probes 0.001 of the step to either side. If one probe is lower, xmin stays at that point
      // and the search restarts from there; otherwise the last shift brings the coordinate back.
      const double d = step(i) * eps;
      xmin(i) += d;
      double z = eval(xmin);
      if (z < ynewlo) {
        ifault = 2;
        break;
      }
      xmin(i) -= d + d;
      z = eval(xmin);
      if (z < ynewlo) {
        ifault = 2;
        break;
      }
      xmin(i) += d;
    }
    if (ifault == 0) return;
    for (int i = 1; i <= n; ++i) start(i) = xmin(i);
    // The restart simplex is as small as the probes, a thousandth of the original steps.
    del = eps;
    ++numres;
  }
}

// Mode 0 lists the hydrogens that are not labile. Mode 1 replaces the protons of a methyl group by
// their pseudo atom and does not consult labile. Any other mode gives an empty list.
void setiredpdb(int mode, Array<int>& list, const Array<bool>& labile) {
  std::vector<int> atoms;
  for (int a = 1; a <= q::na; ++a) {
    if (mode == 0) {
      if (q::iael(a) == 1 && !labile(a)) atoms.push_back(a);
    } else if (mode == 1) {
      const auto methyl = [](int m) {
        return q::iael(m) < 1 && q::nqa(m) == 3 && q::iah(m) >= 1 && q::iael(q::iah(m)) == 6;
      };
      if (q::iael(a) < 1) {
        if (methyl(a)) atoms.push_back(a);
      } else if (q::iael(a) == 1) {
        // Leaves out protons whose group pseudo atom is a methyl; that atom is listed itself, so
        // the group appears once.
        const int g = q::iaq(a);
        if (!(g >= 1 && methyl(g))) atoms.push_back(a);
      }
    }
  }
  list.allocate(1, static_cast<long>(atoms.size()));
  for (std::size_t i = 0; i < atoms.size(); ++i) list(static_cast<long>(i) + 1) = atoms[i];
}

// Works on a sorted copy of the first n values, so the caller's order is kept. 1, 2, 3 and 10 give
// 2.5, no values give 0, and the result is rounded to single precision.
double median(const Array<double>& values, int n) {
  if (n < 1) return 0.0;
  std::vector<double> v(values.begin(), values.begin() + n);
  std::sort(v.begin(), v.end());
  const double m = n % 2 == 1 ? v[static_cast<std::size_t>(n / 2)]
                              : 0.5 * (v[static_cast<std::size_t>(n / 2 - 1)] + v[static_cast<std::size_t>(n / 2)]);
  return static_cast<float>(m);
}

// Places without a field keep -999, while a blank field gives 0: "1.5,,2.5" split at commas yields
// 1.5, 0 and 2.5 with n = 3. n is set only on success, although values may by then be partly
// filled.
void real_split2(std::string_view text, char delim, int& n, Array<double>& values) {
  values.fill(-999.0);
  const int capacity = static_cast<int>(values.size());
  const long lb = values.lbound();
  int k = 0;
  const auto store = [&](std::string_view piece) {
    // Only the first eight characters of a field are read.
    const std::string field(piece.substr(0, std::min<std::size_t>(8, piece.size())));
    double v = 0.0;
    if (!trim(field).empty()) {
      const auto r = read_f(field, 4);
      if (!r) {
        errmsg("Illegal number " + strq(trim(piece)) + ".");
        return false;
      }
      v = *r;
    }
    values(lb + k) = v;
    ++k;
    return true;
  };
  std::size_t from = 0;
  for (;;) {
    const std::size_t d = text.find(delim, from);
    if (d == std::string_view::npos) break;
    // The piece before a delimiter and at least one after it need a place.
    if (k + 1 >= capacity) {
      errmsg("Too many delimiters!");
      return;
    }
    if (!store(text.substr(from, d - from))) return;
    from = d + 1;
  }
  if (capacity < 1) {
    errmsg("Too many delimiters!");
    return;
  }
  // The text after the last delimiter is a field too, so an empty text yields one value of 0.
  if (!store(text.substr(from))) return;
  n = k;
}

// Commas and blanks both separate, only the first 200 characters are looked at, and room is given
// for five words. After an illegal expression the list keeps the values before it and zeros from
// there on.
void int_split(std::string_view text, Array<int>& list) {
  std::string t(text.substr(0, std::min<std::size_t>(200, text.size())));
  std::replace(t.begin(), t.end(), ',', ' ');
  Array<Str<20>> words(1, 5);
  int nw = 0;
  ssplit(t, words, nw, 5);
  list.allocate(1, nw);
  list.fill(0);
  for (int i = 1; i <= nw; ++i) {
    bool err = false;
    const int v = ieva(words(i).str(), err);
    if (err) {
      errmsg("Illegal expression " + strq(words(i).str()) + ".");
      return;
    }
    list(i) = v;
  }
}

// Fits a straight line to the logarithms, ln I = ln I0 - rho * t, so all intensities must be
// positive; enoediag checks this beforehand.
void fitrho(const Array<double>& intens, const Array<double>& time, int n, double& rho, double& izero,
            Array<double>& err) {
  Array<double> y(1, std::max(n, 1)), sig(1, std::max(n, 1)), a(1, 2), da(1, 2);
  std::vector<double> x(static_cast<std::size_t>(2 * std::max(n, 1)));
  for (int i = 1; i <= n; ++i) {
    y(i) = std::log(intens(i));
    sig(i) = 1.0;
    x[static_cast<std::size_t>(i - 1)] = 1.0;
    // The second column holds -time, which makes a(2) the decay rate itself. For n = 3 the ones
    // fill x[0..2] and the negated times x[3..5].
    x[static_cast<std::size_t>(n + i - 1)] = -time(i);
  }
  double chisq = 0.0, prob = 0.0;
  gfit(y, sig, n, x.data(), n, 2, a, da, chisq, prob);
  rho = a(2);
  izero = std::exp(a(1));
  const double s = std::sqrt(chisq / (n - 2));
  // The error of ln I0 is carried through the exponential: 0.05 in the logarithm becomes about 5.1
  // % of I0.
  err(1) = (std::exp(s * da(1)) - 1.0) * izero;
  err(2) = da(2) * s;
}

// The order of the atoms matters, because the middle factor is the proton count of the second
// atom. The outer factors are 3 for a pseudo atom of three protons on carbon and 1 for anything
// else.
void seffsc(Array<int>& seff, int atomi, int atomj) {
  const auto factor = [](int a) {
    const int h = q::iah(a);
    return q::iael(a) < 1 && q::nqa(a) == 3 && h >= 1 && q::iael(h) == 6 ? 3 : 1;
  };
  seff(1) = factor(atomi);
  seff(2) = q::numpro(atomj);
  seff(3) = factor(atomj);
}

}  // namespace quarn::enoe_sharedfun

namespace quarn {

// One classical fourth-order Runge-Kutta step. The caller supplies dydx as the derivative at x,
// and n may not exceed kRk4Max, the size of the work arrays. yout may be the same array as y,
// since y(i) is read for the last time as yout(i) is written.
void rk4(const Array<float>& y, const Array<float>& dydx, int n, float x, float h, Array<float>& yout,
         const Rk4Derivs& derivs) {
  Array<float> yt(1, kRk4Max), dyt(1, kRk4Max), dym(1, kRk4Max);
  const float hh = 0.5f * h;
  const float h6 = h / 6.0f;
  const float xh = x + hh;
  for (int i = 1; i <= n; ++i) yt(i) = y(i) + hh * dydx(i);
  derivs(xh, yt, dyt);
  for (int i = 1; i <= n; ++i) yt(i) = y(i) + hh * dyt(i);
  derivs(xh, yt, dym);
  for (int i = 1; i <= n; ++i) {
    yt(i) = y(i) + h * dym(i);
    // dym now holds the sum of both midpoint slopes, which frees dyt for the slope at the end. The
    // line before must use dym first, while it is still the second midpoint slope alone.
    dym(i) = dyt(i) + dym(i);
  }
  derivs(x + h, yt, dyt);
  // Weights the four slopes 1, 2, 2, 1 over six; the factor 2 covers both midpoint slopes summed
  // in dym.
  for (int i = 1; i <= n; ++i) yout(i) = y(i) + h6 * ((dydx(i) + dyt(i)) + 2.0f * dym(i));
}

}  // namespace quarn
