#include "analysis/allostery.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "analysis/angles_command.h"
#include "calc/descriptors.h"
#include "calc/geometry.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "support/constants.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/parallel.h"
#include "support/random.h"
#include "support/sorting.h"

namespace quarn {

namespace q = quarndata;

namespace {

constexpr int kRestarts = 25;
constexpr int kPerLine = 100;

// Relabelling table of clcorr: all permutations of 1..k, one per column.
Array2<int> relabel;
int relabel_k = 0;

// Trace lines bypass the messages: straight to standard output, in order
// with them. Every process computes the same trace; process 0 shows it.
void out(const std::string& line) { putraw(line + "\n"); }

// Values in degrees, F7.1, kPerLine to a line.
void out_degrees(const Array<double>& v, int n) {
  std::string line;
  for (int s = 1; s <= n; ++s) {
    line += fmt_f(v(s) * kDegree, 7, 1);
    if (s % kPerLine == 0 || s == n) {
      out(line);
      line.clear();
    }
  }
  if (n <= 0) out("");
}

// Residue name and number text in their full widths.
std::string rname(int r) { return pad(q::rnam(r).str(), 5); }
std::string rnumber(int r) { return pad(q::rnum(r).str(), 10); }

std::string digits(const Array<int>& v, int n) {
  std::string text;
  for (int s = 1; s <= n; ++s) text += fmt_i(v(s), 1);
  return text;
}

double dist2(const Array2<double>& x, int i, const Array2<double>& c, int l, int m) {
  double d = 0.0;
  for (int j = 1; j <= m; ++j) d += (x(i, j) - c(l, j)) * (x(i, j) - c(l, j));
  return d;
}

}  // namespace

void permut(Array<int>& p, int n, int& state) {
  if (state == 0) {
    for (int i = 1; i <= n; ++i) p(i) = i;
    state = 1;
    return;
  }
  int i = n - 1;
  while (i >= 1 && p(i) >= p(i + 1)) --i;
  if (i < 1) {
    state = 0;
    return;
  }
  int j = n;
  while (p(j) <= p(i)) --j;
  std::swap(p(i), p(j));
  std::reverse(&p(i + 1), &p(n) + 1);
  ++state;
}

double clcorr(const Array<int>& a, const Array<int>& b, int n, int k) {
  if (k != relabel_k) {
    int count = 1;
    for (int i = 2; i <= k; ++i) count *= i;
    relabel = Array2<int>(std::max(k, 1), count);
    Array<int> p(1, std::max(k, 1));
    int state = 0;
    permut(p, k, state);
    for (int c = 1; c <= count; ++c) {
      if (c > 1) permut(p, k, state);
      for (int i = 1; i <= k; ++i) relabel(i, c) = p(i);
    }
    relabel_k = k;
  }
  int best = 0;
  for (int c = 1; c <= static_cast<int>(relabel.extent(2)); ++c) {
    int same = 0;
    for (int s = 1; s <= n; ++s)
      if (b(s) >= 1 && b(s) <= k && a(s) == relabel(b(s), c)) ++same;
    best = std::max(best, same);
  }
  return static_cast<double>(best) / std::max(n, 1);
}

void kmeans(const Array2<double>& x, Array2<double>& centre, Array<double>& within,
            Array<int>& label, Array<int>& size, int n, int m, int k, int minsize) {
  Array<double> cost(1, std::max(n, 1));
  for (int l = 1; l <= k; ++l) size(l) = 0;
  for (int i = 1; i <= n; ++i) {
    cost(i) = 0.0;
    double dmin = 1.0e10;
    label(i) = 1;
    for (int l = 1; l <= k; ++l) {
      const double d = dist2(x, i, centre, l, m);
      if (d < dmin) {
        dmin = d;
        label(i) = l;
      }
    }
    ++size(label(i));
  }
  for (int l = 1; l <= k; ++l) {
    within(l) = 0.0;
    if (size(l) == 0) continue;  // an empty cluster keeps its centre
    for (int j = 1; j <= m; ++j) centre(l, j) = 0.0;
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= m; ++j) centre(label(i), j) += x(i, j);
  for (int l = 1; l <= k; ++l)
    if (size(l) > 0)
      for (int j = 1; j <= m; ++j) centre(l, j) /= size(l);
  auto transfer_cost = [&](int i) {
    const int l = label(i);
    const double e = dist2(x, i, centre, l, m);
    return size(l) > 1 ? e * size(l) / (size(l) - 1) : e;
  };
  for (int i = 1; i <= n; ++i) {
    within(label(i)) += dist2(x, i, centre, label(i), m);
    cost(i) = transfer_cost(i);
  }
  // Transfers go on while one lowers the cost by more than its rounding;
  // the incremental centres drift, so angles nearly alike could otherwise
  // move back and forth for ever. A bound on the sweeps ends it in any case.
  // The angles lie within [-pi, pi), so a cost below negligible (a distance
  // of 1.0E-12 radians) is rounding too: structures with equal angles stay
  // together instead of moving one by one into an empty cluster.
  constexpr int max_sweeps = 1000;
  constexpr double negligible = 1.0e-24;
  bool moved = true;
  for (int sweep = 1; moved && sweep <= max_sweeps; ++sweep) {
    moved = false;
    for (int i = 1; i <= n; ++i) {
      const int l1 = label(i);
      if (size(l1) <= minsize) continue;
      double t = cost(i);
      int target = l1;
      for (int l = 1; l <= k; ++l) {
        if (l == l1) continue;
        const double w = size(l) * dist2(x, i, centre, l, m) / (size(l) + 1);
        if (w < t - 1.0e-12 * t - negligible) {
          t = w;
          target = l;
        }
      }
      if (target == l1) continue;
      const int y1 = size(l1), y2 = size(target);
      ++size(target);
      --size(l1);
      within(l1) -= cost(i);
      within(target) += t;
      for (int j = 1; j <= m; ++j) {
        centre(l1, j) = (centre(l1, j) * y1 - x(i, j)) / (y1 - 1);
        centre(target, j) = (centre(target, j) * y2 + x(i, j)) / (y2 + 1);
      }
      label(i) = target;
      for (int s = 1; s <= n; ++s)
        if ((label(s) == l1 || label(s) == target) && size(label(s)) > 1) cost(s) = transfer_cost(s);
      moved = true;
    }
  }
  // The within sums kept up to date at each move subtract nearly equal
  // terms and drift: two exact groups came out at -2.7E-14, a negative sum
  // of squares that also beat the true one of a restart without moves. The
  // final sums are taken anew from the final labels and centres.
  for (int l = 1; l <= k; ++l) within(l) = 0.0;
  for (int i = 1; i <= n; ++i) within(label(i)) += dist2(x, i, centre, label(i), m);
}

void astery(const Array<bool>& sel, int k, double balance) {
  if (q::nsstr < 1) {
    errmsg("No structures selected.");
    return;
  }
  const int n = q::nsstr;
  // Two clusters need two structures.
  if (n < 2) {
    errmsg("Less than two structures selected.");
    return;
  }
  if (k < 2 || k > std::min(n, kMaxClusters)) {
    errmsg("Number of clusters " + intp(k) + " not between 2 and " + intp(std::min(n, kMaxClusters)) +
           ".");
    return;
  }
  Array<double> column(1, n), sorted(1, n), draw(1, n), within(1, k);
  Array<int> perm(1, n), label(1, n), best(1, n), size(1, k);
  std::vector<int> accepted;
  std::vector<Array<int>> mclust, mcrand;
  for (int r = 1; r <= q::nr; ++r) {
    // An angle that a selected structure lacks (read without one of its
    // atoms) has no value there and takes no part: its stored 0 would
    // form a cluster of its own.
    std::vector<int> angles;
    for (int p = q::ifird(r); p <= q::ifird(r + 1) - 1; ++p) {
      const int a = q::idord(p);
      if (!sel(a)) continue;
      bool everywhere = true;
      for (int s = 1; s <= n && everywhere; ++s) everywhere = angle_defined(a, q::isstr(s));
      if (everywhere) angles.push_back(a);
    }
    const int m = static_cast<int>(angles.size());
    out("");
    out(rname(r) + rnumber(r) + fmt_i(m, 4));
    Array2<double> drc(n, std::max(m, 1)), dclust(k, std::max(m, 1));
    for (int j = 1; j <= m; ++j) {
      const int a = angles[static_cast<std::size_t>(j - 1)];
      out(ddescr(a));
      for (int s = 1; s <= n; ++s) column(s) = drc(s, j) = angmod(q::dval(q::nd * q::isstr(s) + a));
      auto show_sorted = [&] {
        out_degrees(column, n);
        for (int s = 1; s <= n; ++s) sorted(s) = column(s);
        rsort(sorted, perm, n, 0);
        out_degrees(sorted, n);
      };
      show_sorted();
      double gap = sorted(1) + kTwoPi - sorted(n), cut = -kPi;
      for (int i = 1; i <= n - 1; ++i)
        if (sorted(i + 1) - sorted(i) > gap) {
          gap = sorted(i + 1) - sorted(i);
          cut = (sorted(i) + sorted(i + 1)) / 2.0;
        }
      out(fmt_f(gap * kDegree, 12, 4) + fmt_f(cut * kDegree, 12, 4));
      for (int s = 1; s <= n; ++s) column(s) = drc(s, j) = angmod(drc(s, j) - kPi - cut);
      show_sorted();
    }
    double besttotal = 1.0e20;
    for (int t = 1; t <= kRestarts; ++t) {
      for (int s = 1; s <= n; ++s) draw(s) = ran1(q::iseed);
      rsort(draw, perm, n, 0);
      for (int l = 1; l <= k; ++l)
        for (int j = 1; j <= m; ++j) dclust(l, j) = drc(perm(l), j);
      kmeans(drc, dclust, within, label, size, n, m, k, 1);
      double total = 0.0;
      for (int l = 1; l <= k; ++l) total += within(l);
      std::string line = fmt_i(t, 4) + fmt_es(besttotal, 10, 3) + fmt_es(total, 10, 3);
      for (int l = 1; l <= std::min(k, 2); ++l) line += fmt_i(size(l), 3);
      line += " ";
      for (int l = 3; l <= k; ++l) line += fmt_i(size(l), 1);
      out(line + digits(label, n));
      if (total < besttotal) {
        besttotal = total;
        for (int s = 1; s <= n; ++s) best(s) = label(s);
      }
    }
    // Imbalance of the best clustering, in single precision.
    float imbalance = 0.0f;
    for (int l = 1; l <= k; ++l) {
      int c = 0;
      for (int s = 1; s <= n; ++s) c += best(s) == l ? 1 : 0;
      imbalance += std::fabs(static_cast<float>(c) - static_cast<float>(n) / static_cast<float>(k));
    }
    imbalance /= static_cast<float>(n);
    out("best" + fmt_es(besttotal, 10, 3) + fmt_f(imbalance, 10, 4) + " " + digits(best, n));
    if (static_cast<double>(imbalance) <= balance) {
      accepted.push_back(r);
      mclust.push_back(best);
      for (int s = 1; s <= n; ++s) draw(s) = ran1(q::iseed);
      rsort(draw, perm, n, 0);
      Array<int> shuffled(1, n);
      for (int s = 1; s <= n; ++s) shuffled(s) = best(perm(s));
      mcrand.push_back(shuffled);
    }
  }

  const int na = static_cast<int>(accepted.size());
  for (int i = 0; i < na; ++i) {
    const int r = accepted[static_cast<std::size_t>(i)];
    out(rname(r) + rnumber(r) + " " + digits(mclust[static_cast<std::size_t>(i)], n));
    out(std::string(16, ' ') + digits(mcrand[static_cast<std::size_t>(i)], n));
  }
  std::string names(8, ' '), numbers(8, ' ');
  for (int r : accepted) {
    names += rname(r).substr(0, 3);
    numbers += fmt_a(trimr(rnumber(r).substr(0, 3)), 3);
  }
  out("");
  out(names);
  out(numbers);
  Array2<double> agree(std::max(na, 1), std::max(na, 1));
  for (int i = 1; i <= na; ++i) {
    const auto& ci = mclust[static_cast<std::size_t>(i - 1)];
    const auto& ri = mcrand[static_cast<std::size_t>(i - 1)];
    for (int j = i; j <= na; ++j) {
      agree(i, j) = clcorr(ci, mclust[static_cast<std::size_t>(j - 1)], n, k);
      if (j > i) agree(j, i) = clcorr(ri, mcrand[static_cast<std::size_t>(j - 1)], n, k);
    }
    const int r = accepted[static_cast<std::size_t>(i - 1)];
    std::string line = rname(r).substr(0, 4) + rnumber(r).substr(0, 4);
    for (int j = 1; j <= na; ++j) line += fmt_i(std::lround(100.0 * agree(i, j)), 3);
    out(line);
  }
  double mn = 1.0;
  for (int i = 1; i <= na; ++i)
    for (int j = 1; j <= na; ++j) mn = std::min(mn, agree(i, j));
  // With every agreement 1 there is nothing to normalise by: the
  // histograms stay empty and the score is not a number.
  const bool defined = na >= 2 && mn < 1.0;
  double real[21] = {}, random[21] = {};
  if (defined) {
    for (int i = 1; i <= na; ++i)
      for (int j = 1; j <= na; ++j) agree(i, j) = (agree(i, j) - mn) / (1.0 - mn);
    const double w = 2.0 / (static_cast<double>(na) * (na - 1));
    for (int i = 1; i <= na; ++i)
      for (int j = i + 1; j <= na; ++j) {
        random[std::clamp<long>(std::lround(20.0 * agree(j, i)), 0, 20)] += w;
        real[std::clamp<long>(std::lround(20.0 * agree(i, j)), 0, 20)] += w;
      }
  }
  std::string bins(8, ' '), lreal, lrandom;
  double sreal = 0.0, srandom = 0.0;
  for (int b = 0; b <= 20; ++b) {
    bins += fmt_f(b / 20.0, 6, 3);
    lreal += fmt_f(real[b], 6, 3);
    lrandom += fmt_f(random[b], 6, 3);
    sreal += real[b];
    srandom += random[b];
  }
  out("");
  out(bins);
  out(fmt_f(sreal, 6, 3) + "  " + lreal);
  out(fmt_f(srandom, 6, 3) + "  " + lrandom);
  double y = 0.0, z = 0.0;
  for (int b = 0; b <= 20; ++b) {
    double d = 0.0;
    for (int c = 0; c <= 20; ++c) d += std::abs(c - b) * 0.05 * random[c];
    const double p = 1.0 / ((20 - b) * 0.05 / d + 1.0);
    y += p * random[b];
    z += p * real[b];
  }
  const double score = defined ? (z - y) / (1.0 - y) : std::numeric_limits<double>::quiet_NaN();
  putlin(2, "Allostery: " + (std::isfinite(score) ? realf(score, 0, 3) : std::string("not a number")));
}

}  // namespace quarn
