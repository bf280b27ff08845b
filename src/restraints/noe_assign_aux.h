// Small routines of the automated NOE assignment: the agreement of two peak
// positions (pagree, and AtomAgreement for the path search), the grouping
// of near-duplicate peaks (dupass with its group step eclazz), the
// probability that a two-leg distance path closes within a limit (prob2),
// the sorting of the separate shift-entry list by atom (sortcu) and a
// general equivalence-class routine (eclass).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "support/offset_array.h"

namespace quarn {

// Probability that peaks a and b (first entries in the peak store) agree in
// dimension da of a and dimension db of b, with the shift offset of atom
// between their shift lists and the scale f; the attached heavy-atom
// dimensions take part when both lists have them. With a = 0 the call only
// (re)builds the tolerance table for the current peak lists and returns 0.
// A dimension outside 1..4 is fatal ("Illegal dimension in PAGREE.").
double pagree(int a, int b, int da, int db, int atom, double f);

// pagree of two peaks given by their lists la, lb and positions pa, pb
// (dimensions 1..4 at pa[0..3]), for callers that keep the positions at
// hand; the tolerance table must be built (pagree with a = 0). The same
// value as pagree of the peaks.
double pagree_at(int la, const double* pa, int lb, const double* pb, int da, int db, int atom, double f);

// pagree_at in two steps, for callers that can often do without its value:
// false with the value when it is settled at once (positions too far apart
// or a scale of 0 or less), else true with the argument x of its tail
// probability (the value is then pagree_tail(x)).
bool pagree_arg(int la, const double* pa, int lb, const double* pb, int da, int db, int atom, double f, double& x,
                double& value);
double pagree_tail(double x);

// Slot of (dimension a, list la, dimension b, list lb) in the tolerance
// table of pagree over `lists` peak lists (dimensions 1..4).
inline std::size_t tolerance_slot(int a, int la, int b, int lb, int lists) {
  return static_cast<std::size_t>(((((lb - 1) * 4 + (b - 1)) * lists + (la - 1)) * 4) + (a - 1));
}

// The end of pagree_arg from the sum of the squared scaled differences and
// the weight w (w2 its square): false with value 1 or 0 where a weight of
// 0 or less admits only exact agreement, else true with the argument x of
// the tail.
inline bool agreement_from_sum(double sum, double w, double w2, double& x, double& value) {
  if (w <= 0.0) {
    value = sum == 0.0 ? 1.0 : 0.0;
    return false;
  }
  x = sum * 0.5 / w2;
  return true;
}

// pagree_arg of two peaks through one atom, for callers that ask it many
// times: the shifts of every atom and of its attached heavy atom in every
// list, and for every pair of (dimension, list) the scales of the tolerance
// table, whether the heavy-atom dimensions take part and the weight, made
// once (after pagree with a = 0). Peak a is at a1 in dimension da and at a2 in 5 - da
// (pa[da - 1] and pa[4 - da] of pagree_arg), peak b likewise; the atom is
// at least 1. The same results as pagree_arg, bit for bit.
class AtomAgreement {
 public:
  AtomAgreement() = default;
  explicit AtomAgreement(double f);
  // (Inline at every call: the path search asks it for most pairs it looks at.)
  [[gnu::always_inline]] bool arg(int la, double a1, double a2, int da, int lb, double b1, double b2, int db, int atom,
                                  double& x, double& value) const {
    value = 0.0;
    const double* sh = &shift_[static_cast<std::size_t>(2 * lists_) * static_cast<std::size_t>(atom)];
    const Pair& pr = pairs_[tolerance_slot(da, la, db, lb, lists_)];
    const double u = std::abs(a1 - b1 - (sh[la - 1] - sh[lb - 1])) * pr.scale;
    if (u > 1.0) return false;
    double sum = u * u;
    if (pr.heavy) {
      const double* hs = sh + lists_;
      const double v = std::abs(a2 - b2 - (hs[la - 1] - hs[lb - 1])) * pr.heavy_scale;
      if (v > 1.0) return false;
      sum += v * v;
    }
    return agreement_from_sum(sum, pr.w, pr.w2, x, value);
  }

 private:
  // What arg needs of one pair of (dimension, list): the scale of the
  // dimensions, whether the attached heavy-atom dimensions take part and
  // their scale, the weight and its square.
  struct Pair {
    double scale = 0.0, heavy_scale = 0.0, w = 0.0, w2 = 0.0;
    bool heavy = false;
  };
  int lists_ = 0;
  std::vector<double> shift_;  // per atom: its shift in lists 1..lists_, then its heavy atom's (0 without one)
  std::vector<Pair> pairs_;    // by tolerance_slot(da, la, db, lb)
};

// Bounds lower <= pagree_tail(x) <= upper (below 1) from a table made once,
// for x of at least 1/32; false without bounds (smaller x).
class TailBounds {
 public:
  TailBounds();
  bool operator()(double x, double& lower, double& upper) const {
    if (!(x >= 1.0 / kStep)) return false;  // near 1 (and NaN): no bounds
    // The tail falls with x; the margins cover the rounding of its
    // evaluation.
    if (x >= kLast / kStep) {
      lower = 0.0;
      upper = at_[kLast] * (1.0 + 1e-12);
      return true;
    }
    const auto i = static_cast<std::size_t>(x * kStep);
    lower = at_[i + 1] * (1.0 - 1e-12);
    upper = at_[i] * (1.0 + 1e-12);
    return true;
  }

 private:
  static constexpr double kStep = 32.0;   // the table holds pagree_tail(i / kStep)
  static constexpr int kLast = 32 * 40;  //   for i = 0..kLast
  std::vector<double> at_;
};

// Groups the n processed peaks first(1..n): peaks of lists with the same
// dimension codes whose positions agree (pagree in dimensions 1 and 2 with
// scale f) share a group; group(p) receives a peak number of its group.
// Prints the number of agreeing pairs at level 4.
void dupass(const Array<int>& first, int n, Array<int>& group, double f);

// The grouping of one run of peaks with equal key: positions s..t of the
// sort order o. Returns the number of agreeing pairs.
int eclazz(Array<int>& group, int s, int t, const Array<int>& o, const Array<int>& first,
           double f);

// The key of dupass for peak list l: equal exactly for lists with equal
// dimension codes.
int dupkey(int l);

// Probability that the ends of a path with legs of lengths a and b (each end
// anywhere within its leg length) lie within c of each other. Inline: the
// path search calls it for every candidate path.
inline double prob2(double a, double b, double c) {
  if (c >= a + b) return 1.0;
  const double big = std::max(a, b);
  if (big <= 0.0) return 1.0;
  // Below |a-b| one end lies wholly inside the other's reach: the volume
  // ratio of the spheres.
  if (c <= std::abs(a - b)) {
    const double r = std::max(c, 0.0) / big;
    return r * r * r;
  }
  const double a2 = a * a, b2 = b * b, d = a - b;
  const double num = c * c * (-9.0 * (a2 - b2) * (a2 - b2) +
                              c * (16.0 * (a2 * a + b2 * b) + c * (c * c - 9.0 * (a2 + b2)))) +
                     (a2 + 4.0 * a * b + b2) * d * d * d * d;
  // Rounding can push the polynomial just outside [0, 1] for long legs.
  return std::clamp(num / (32.0 * a2 * a * b2 * b), 0.0, 1.0);
}

// Sorts the separate shift-entry list (iacu, cu, dcu) by atom and fills
// ptr(0..na): the entries of atom a are ptr(a-1)..ptr(a)-1.
void sortcu(Array<int>& ptr);

// Equivalence classes of the items 1..n joined by the pairs (1..2, 1..m):
// cls(i) becomes the representative of item i's class.
void eclass(Array<int>& cls, int n, const Array2<int>& pairs, int m);

}  // namespace quarn
