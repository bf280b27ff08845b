// Allowed intervals on the circle (see intervals.h).
#include "gridsearch/intervals.h"

#include <cmath>
#include <vector>

#include "gridsearch/griddata.h"
#include "support/constants.h"
#include "support/single_precision.h"

namespace quarn {

namespace {

// Midpoint of the counter-clockwise arc from reduced angle a to reduced
// angle b.
double midpoint(double a, double b) { return dihmod(a <= b ? (a + b) / 2.0 : (a + b) / 2.0 + kPi); }

// True when reduced angle g lies on the closed arc from d to e.
bool on_arc(double g, double d, double e) { return d <= e ? d <= g && g <= e : g >= d || g <= e; }

}  // namespace

double dihmod(double x) {
  // fmod keeps the sign of x and stays within one turn of 0, so a single added turn is enough:
  // -0.5 becomes about 5.78.
  const double r = std::fmod(x, kTwoPi);
  return r < 0.0 ? r + kTwoPi : r;
}

double angdis(double a, double b) {
  const double a1 = dihmod(a), b1 = dihmod(b);
  // From 6.0 to 0.5 the difference is -5.5, which the added turn makes about 0.78, the way through
  // 0.
  return a1 <= b1 ? b1 - a1 : b1 - a1 + kTwoPi;
}

void grtoin(const Array<double>& angles, const Array<bool>& flags, int n, double width, double half,
            Array2<double>& intervals, int& count) {
  // angdis stays below a full turn, so with this width no two points count as separated.
  if (width <= 0.0) width = kTwoPi;
  struct Entry {
    double angle;
    bool allowed;
  };
  std::vector<Entry> e;
  e.reserve(3 * static_cast<std::size_t>(n));
  // The entries are never sorted; the points must come in increasing angle for neighbours in e to
  // be neighbours on the circle.
  for (int i = 1; i <= n; ++i) {
    e.push_back({dihmod(angles(i)), flags(i)});
    const int j = i < n ? i + 1 : 1;
    if (angdis(angles(i), angles(j)) > width) {
      // A forbidden entry at twice half puts the midpoint, and so the interval end, at half from
      // the point: with half 0.1 a point at 1.0 ends at 1.1.
      e.push_back({dihmod(angles(i) + 2.0 * half), false});
      e.push_back({dihmod(angles(j) - 2.0 * half), false});
    }
  }
  const int m = static_cast<int>(e.size());
  const auto at = [&](int i) -> const Entry& { return e[static_cast<std::size_t>((i % m + m) % m)]; };
  count = 0;
  // Starting at an allowed entry that follows a forbidden one keeps every run whole, so an
  // interval is always opened before its upper end is written.
  int k = -1;
  for (int i = 0; i < m && k < 0; ++i)
    if (at(i).allowed && !at(i - 1).allowed) k = i;
  if (k < 0) {
    // No such start means that all entries agree: the whole circle or nothing.
    count = at(0).allowed ? -1 : 0;
    return;
  }
  if (!intervals.allocated() || intervals.ubound(2) < m) intervals.allocate(1, 2, 1, m);
  for (int t = 0; t < m; ++t) {
    const int i = k + t;
    if (!at(i).allowed) continue;
    const double x = at(i).angle;
    if (!at(i - 1).allowed) {
      ++count;
      intervals(1, count) = midpoint(at(i - 1).angle, x);
    }
    if (!at(i + 1).allowed) intervals(2, count) = midpoint(x, at(i + 1).angle);
  }
}

void intogr(const Array2<double>& intervals, int count, int mode, const Array<double>& angles,
            Array<bool>& flags, int n) {
  // This already settles the counts -1 (all points) and 0 (none); real intervals start from all
  // false and only add points.
  for (int i = 1; i <= n; ++i) flags(i) = count < 0;
  if (count < 1) return;
  // The margin keeps cells that merely touch an interval out. On a 10 degree grid a lone point at
  // 20 gives 15..25, and the cell 5..15 of its neighbour would otherwise share the end 15.
  const double margin = widen(0.001f);
  for (int v = 1; v <= count; ++v) {
    const double d = dihmod(intervals(1, v) + margin);
    const double e = dihmod(intervals(2, v) - margin);
    if (mode == 1) {
      bool any = false;
      for (int i = 1; i <= n; ++i) {
        if (on_arc(dihmod(angles(i)), d, e)) {
          flags(i) = true;
          any = true;
        }
      }
      if (any) continue;
      // An interval that falls between two points still marks one. With points at 0 and 1 and the
      // interval 0.3..0.4, the distances are 0.301 and 0.601, so 0 is set.
      double best = kTwoPi;
      int ib = 0;
      for (int i = 1; i <= n; ++i) {
        const double g = dihmod(angles(i));
        const double gd = std::fabs(g - d), ge = std::fabs(g - e);
        const double dist = std::min(std::min(gd, ge), std::min(kTwoPi - gd, kTwoPi - ge));
        if (dist < best) {
          best = dist;
          ib = i;
        }
      }
      if (ib > 0) flags(ib) = true;
    } else {
      for (int i = 1; i <= n; ++i) {
        const double g = dihmod(angles(i));
        const double prev = dihmod(angles(i > 1 ? i - 1 : n));
        const double next = dihmod(angles(i < n ? i + 1 : 1));
        const double c1 = midpoint(prev, g), c2 = midpoint(g, next);
        // The first test catches an interval that reaches the point, the other two one that only
        // enters the cell or lies wholly inside it.
        if (on_arc(g, d, e) || on_arc(d, c1, c2) || on_arc(e, c1, c2)) flags(i) = true;
      }
    }
  }
}

void grtogr(const Array<double>& source, const Array<bool>& sflags, int ns, double width,
            double half, int mode, const Array<double>& target, Array<bool>& tflags, int nt) {
  // grtoin makes at most three entries per source point, so this capacity is enough.
  Array2<double> work(2, 3 * ns);
  int count = 0;
  grtoin(source, sflags, ns, width, half, work, count);
  intogr(work, count, mode, target, tflags, nt);
}

void oneint(const Array2<double>& intervals, int count, double& lower, double& upper) {
  lower = 0.0;
  upper = 0.0;
  // The whole circle (-1) also ends here with 0 and 0, just like an empty list.
  if (count < 1) return;
  double best = 0.0;
  int ib = 1;
  for (int i = 1; i <= count; ++i) {
    const double u = dihmod(intervals(2, i));
    const double l = dihmod(intervals(1, i < count ? i + 1 : 1));
    const double gap = l > u ? l - u : l - u + kTwoPi;
    if (gap > best) {
      best = gap;
      ib = i;
    }
  }
  // The result runs from the interval after the widest gap round to the one before it. For
  // 0.5..1.0, 2.0..2.5 and 5.0..5.5 the widest gap is 2.5 to 5.0, which gives lower 5.0 and upper
  // 2.5, through 0.
  lower = intervals(1, ib < count ? ib + 1 : 1);
  upper = intervals(2, ib);
}

const Array<double>& bin_angles() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const Array<double> a = [] {
    Array<double> b(1, griddata::kBins);
    for (int i = 1; i <= griddata::kBins; ++i) b(i) = (i - 1) * griddata::kBinWidth;
    return b;
  }();
  return a;
}

}  // namespace quarn
