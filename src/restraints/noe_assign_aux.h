// Small routines of the automated NOE assignment: the agreement of two peak
// positions (pagree), the grouping of near-duplicate peaks (dupass with its
// group step eclazz), the probability that a two-leg distance path closes
// within a limit (prob2), the sorting of the separate shift-entry list by
// atom (sortcu) and a general equivalence-class routine (eclass).
#pragma once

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
// anywhere within its leg length) lie within c of each other.
double prob2(double a, double b, double c);

// Sorts the separate shift-entry list (iacu, cu, dcu) by atom and fills
// ptr(0..na): the entries of atom a are ptr(a-1)..ptr(a)-1.
void sortcu(Array<int>& ptr);

// Equivalence classes of the items 1..n joined by the pairs (1..2, 1..m):
// cls(i) becomes the representative of item i's class.
void eclass(Array<int>& cls, int n, const Array2<int>& pairs, int m);

}  // namespace quarn
