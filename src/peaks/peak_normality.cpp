// Peak list against the shift statistics of its assigned atoms.
#include "peaks/peak_normality.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "calc/descriptors.h"
#include "peaks/entry_commands.h"
#include "support/hungar.h"
#include "support/interrupt.h"
#include "peaks/peak_link.h"
#include "support/clocks.h"
#include "support/random.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Cost level m = 1..10: (1 - exp(-0.2 m)) / (1 - exp(-2)).
double level(int m) { return (1.0 - std::exp(-0.2 * m)) / (1.0 - std::exp(-2.0)); }

// The squared scaled distance between expected peak k and point j.
double scaled_square(const Array2<double>& centre, const Array2<double>& spread, int k,
                     const Array2<double>& points, int j, int d) {
  double s = 0.0;
  for (int i = 1; i <= d; ++i) {
    const double z = (centre(i, k) - points(i, j)) / spread(i, k);
    s += z * z;
  }
  return s;
}

// The root is taken only where the exact distance is needed; pnmat screens far pairs on the square
// first. Each term divides by the spread, so spreads must be nonzero, which normality_report
// ensures before any call.
double scaled(const Array2<double>& centre, const Array2<double>& spread, int k,
              const Array2<double>& points, int j, int d) {
  return std::sqrt(scaled_square(centre, spread, k, points, j, d));
}

// Beyond this squared scaled distance the miss 1 - exp(-d^2/2) is at least
// 1 - exp(-3.5) = 0.9698, well above the top threshold level(9) = 0.9653, so
// the pair costs level(10) without evaluating the exponential: the margin
// is far larger than any rounding of the square root and the exponential.
constexpr double kTopLevelSquare = 7.0;

// The counts are compared first because the loop runs to the count of list l and indexes both
// lists with it. Later code relies on this agreement: positions of list 2 are read with the
// dimension numbers of list 1.
bool dims_agree(int l, int m) {
  if (q::ndim(l) != q::ndim(m)) {
    errmsg("Different number of dimensions.");
    return false;
  }
  for (int k = 1; k <= q::ndim(l); ++k) {
    if (q::ipel(k, l) != q::ipel(k, m)) {
      errmsg("Different nuclei in the same dimension.");
      return false;
    }
  }
  return true;
}


}  // namespace

// Rows of cost are the p expected peaks, columns the k points. The assignment is solved on costs
// rounded to ten levels, while score is summed afterwards from the unrounded distances, so total
// and score measure different things.
void pnmat(const Array2<double>& centre, const Array2<double>& spread, int p,
           const Array2<double>& points, int k, int d, Array2<double>& cost, Array<int>& assign,
           double& total, double& score) {
  // The ten levels once (the same values as level(m) at every pair).
  double levels[11];
  for (int m = 1; m <= 10; ++m) levels[m] = level(m);
  for (int j = 1; j <= k; ++j) {
    for (int r = 1; r <= p; ++r) {
      const double square = scaled_square(centre, spread, r, points, j, d);
      if (square > kTopLevelSquare) {
        cost(r, j) = levels[10];
        continue;
      }
      const double dist = std::sqrt(square);
      const double w = 1.0 - std::exp(-0.5 * dist * dist);
      // The miss w is rounded up to the next level, and the lowest level is the floor, so even a
      // perfect hit costs level(1), about 0.21. At distance 1, w is 0.393, above level(2) = 0.381
      // but not level(3) = 0.522, so the cost is 0.522.
      double c = levels[1];
      for (int m = 9; m >= 1; --m) {
        if (w > levels[m]) {
          c = levels[m + 1];
          break;
        }
      }
      cost(r, j) = c;
    }
  }
  hungar(1, cost, p, k, assign, total);
  score = 0.0;
  for (int r = 1; r <= p; ++r) {
    // A row without a partner adds nothing to the score; with more expected peaks than points some
    // rows must stay without one.
    if (assign(r) <= 0) continue;
    const double dist = scaled(centre, spread, r, points, assign(r), d);
    score += std::exp(-0.5 * dist * dist);
  }
}

// False means an error was reported; an interrupted run returns true without a table. The
// parameter q does not hide the namespace alias in q::, since lookup before :: ignores variables.
// Both p and q must be positive, as they are divisors below.
bool normality_report(const Array<int>& ref, int p, const Array<int>& eval, int q, int d) {
  Array2<double> mu(std::max(d, 1), p), sd(std::max(d, 1), p), sim(std::max(d, 1), p);
  for (int k = 1; k <= p; ++k) {
    for (int i = 1; i <= d; ++i) {
      const int a = q::ipa(i, ref(k));
      // The index test comes first so that cstat is not read below 1. The negated comparison also
      // catches a NaN spread, and isfinite catches infinity.
      if (a < 1 || !(q::cstat(2, a) > 0.0) || !std::isfinite(q::cstat(2, a))) {
        errmsg("No chemical shift spread for atom " + strp(trim(adescr(a))) + ".");
        return false;
      }
      mu(i, k) = q::cstat(1, a);
      sd(i, k) = q::cstat(2, a);
    }
  }
  // One simulated point per expected peak, scattered by that peak's own spreads, gives the score a
  // list would reach if it followed the statistics.
  for (int k = 1; k <= p; ++k)
    for (int i = 1; i <= d; ++i) sim(i, k) = gasdev(q::iseed) * sd(i, k) + mu(i, k);

  // The matching table holds a cost for every pair of peaks of the two
  // lists: lists too long for the memory there is are refused, and the
  // program goes on.
  Array2<double> cost;
  Array<int> assign;
  try {
    // One table serves both solves, p by p and p by q, hence the larger column count.
    cost.allocate(p, std::max(p, q));
    assign.allocate(1, std::max(p, q));
  } catch (const std::bad_alloc&) {
    // Converting before multiplying avoids integer overflow: 50000 by 60000 peaks is 3e9 cells, or
    // 24.0 GB at 8 bytes each.
    const double gb = 8.0 * static_cast<double>(p) * static_cast<double>(std::max(p, q)) / 1.0e9;
    errmsg("Not enough memory for the matching table of " + plural(p, "peak") + " and " + plural(q, "peak") +
           " (" + realf(gb, 0, 1) + " GB).");
    return false;
  }
  double total = 0.0, tpr = 0.0, tpe = 0.0;
  double t0 = timnow();
  pnmat(mu, sd, p, sim, p, d, cost, assign, total, tpr);
  const double tr = timnow() - t0;
  // An interrupt stopped a solve: nothing is reported.
  if (interrupt::pending()) return true;

  Array2<double> points(std::max(d, 1), q);
  for (int j = 1; j <= q; ++j)
    for (int i = 1; i <= d; ++i) points(i, j) = q::ppm(i, eval(j));
  t0 = timnow();
  // This second solve overwrites assign and total, so the sum and pairs printed below belong to
  // the evaluated list; only tpr and tr survive from the simulated one.
  pnmat(mu, sd, p, points, q, d, cost, assign, total, tpe);
  const double te = timnow() - t0;
  if (interrupt::pending()) return true;

  putlin(4, "Peak list 1: " + plural(p, "peak"));
  putlin(4, "Peak list 2: " + plural(q, "peak"));
  putlin(4, "Sum of scaled peak distances: " + realf(total, 0, 2));
  putlin(4, "Peak 1 Peak 2 Distance   Assignment in first peak list     Assignment in second peak list");
  if (inflev() >= 4) {
    for (int k = 1; k <= p; ++k) {
      if (assign(k) <= 0) continue;
      // assign(k) is a position in eval, not a store entry, so it takes a second lookup to reach
      // the peak.
      const int r = ref(k), e = eval(assign(k));
      const double dist = scaled(mu, sd, k, points, assign(k), d);
      std::string atoms(100, ' ');
      put_column(atoms, 1, pair_atoms(r));
      put_column(atoms, 35, pair_atoms(e));
      putlin(4, intn(q::npk(r), 6) + intn(q::npk(e), 7) + realf(dist, 9, 2) +
                    realf(std::exp(-0.5 * dist * dist), 8, 4) + "    " + strp(trimr(atoms)));
    }
  }
  // As doubles, the ratios keep their fractions and pp * qq cannot overflow an int.
  const double pp = p, qq = q;
  putlin(2, std::string(30, ' ') + "Evaluated Reference     Ratio");
  auto line = [&](const char* label, double ev, double rf, bool counts) {
    auto field = [counts](double v) {
      return counts ? intn(static_cast<int>(v), 10) : realf(v, 10, 3);
    };
    putlin(2, label + field(ev) + field(rf) + realf(ev / rf, 10, 3));
  };
  line("Computation time [s]       : ", te, tr, false);
  line("Reference peaks P=TP+FN    : ", pp, pp, true);
  line("Evaluated peaks TP+FP      : ", qq, pp, true);
  // TP is a fractional count: each pair adds exp(-d^2/2), so one at distance 1 counts 0.607. FP
  // and FN are what remains of q and p.
  line("True positives TP          : ", tpe, tpr, false);
  line("False positives FP         : ", qq - tpe, pp - tpr, false);
  line("False negatives FN         : ", pp - tpe, pp - tpr, false);
  line("Recall TPR=TP/(TP+FN)      : ", tpe / pp, tpr / pp, false);
  line("Precision PPV=TP/(TP+FP)   : ", tpe / qq, tpr / pp, false);
  // The denominator 2TP+FP+FN reduces to p + q. With p = 100, q = 150 and TP = 80, F1 is 160/250 =
  // 0.64. The simulated list has p points, so its recall, precision, F1 and FM all equal tpr / pp.
  line("F1-score F1=2TP/(2TP+FP+FN): ", 2.0 * tpe / (pp + qq), tpr / pp, false);
  line("FM=TP/sqrt((TP+FP)*(TP+FN)): ", tpe / std::sqrt(pp * qq), tpr / pp, false);
  return true;
}

void pnorm(const Array<bool>& selection) {
  if (q::npkl < 2) {
    errmsg("Not two peak lists present.");
    return;
  }
  if (!dims_agree(1, 2)) return;
  const int d = q::ndim(1);
  Array<int> ref(1, std::max(q::npeaks, 1)), eval(1, std::max(q::npeaks, 1));
  int p = 0, n = 0;
  for (int e = 1; e <= q::npeaks; ++e) {
    if (!selection(e)) continue;
    if (q::ipkl(e) == 1) {
      bool full = true;
      // A list 1 peak needs an atom in every dimension, as its expected position comes from their
      // statistics; list 2 peaks count whether assigned or not.
      for (int i = 1; i <= d; ++i) full = full && q::ipa(i, e) >= 1;
      if (full) ref(++p) = e;
    } else if (q::ipkl(e) == 2) {
      eval(++n) = e;
    }
  }
  if (p == 0) {
    errmsg("No assigned peaks selected in first peak list.");
    return;
  }
  if (n == 0) {
    errmsg("No peaks selected in second peak list.");
    return;
  }
  normality_report(ref, p, eval, n, d);
}

void normality_action(Array<Str<1000>>& params, int& nparam) {
  Array<bool> flags;
  if (parse_selection(params, nparam, "selection=*=", 3, q::npeaks, flags)) pnorm(flags);
}

}  // namespace quarn
