// Accessibility and radius-of-gyration restraints.
#include "calc/shape_restraints.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "calc/geometry.h"
#include "calc/target_lists.h"
#include "data/quarndata.h"
#include "support/allocation.h"
#include "support/single_precision.h"

namespace quarn {

namespace qd = quarndata;

namespace {

// Cumulative index array c(0..n) keeping c(0..old); c(0) = 0.
void grow_cumulative(Array<int>& c, int n) {
  // An unallocated array, or one whose lower bound is not 0, gives old = -1, so that the loop
  // below clears every element. Otherwise just the elements beyond old are set to 0.
  const int old = c.allocated() && c.lbound() == 0 ? static_cast<int>(c.ubound()) : -1;
  ialol(c, 0, n, 0);
  for (int i = std::max(old + 1, 0); i <= n; ++i) c(i) = 0;
  c(0) = 0;
}

// Two-row array of exactly n columns, keeping the first ones.
void grow_pairs(Array2<int>& a, int n) { ialo2(a, 2, n, 0, 0); }

}  // namespace

void setacs(const Array<bool>& selection, const Array<bool>& reference, const double& lower,
            const double& upper) {
  std::vector<int> refs;
  for (int a = 1; a <= qd::na; ++a)
    if (reference(a)) refs.push_back(a);
  int nnew = 0;
  for (int a = 1; a <= qd::na; ++a)
    if (selection(a)) ++nnew;
  const int old = qd::nacs;
  // Element 0 must exist before nacsa(old) is read, which gives total0 = 0 for the first call.
  if (old == 0) grow_cumulative(qd::nacsa, 0);
  const int total0 = qd::nacsa(old);
  const int nacs = old + nnew;
  ialo(qd::iaacs, nacs, 0);
  ralo2(qd::acs, 2, nacs, 0, 0);
  grow_cumulative(qd::nacsa, nacs);
  // Reserves the upper limit, every new atom with every reference, as pairs within a residue are
  // dropped below. Two atoms and three references reserve 6 columns; if each atom shares its
  // residue with one reference, 4 are filled and the array is cut to total afterwards.
  grow_pairs(qd::iacsa, total0 + nnew * static_cast<int>(refs.size()));
  int k = old, total = total0;
  for (int a = 1; a <= qd::na; ++a) {
    if (!selection(a)) continue;
    ++k;
    qd::iaacs(k) = a;
    qd::acs(1, k) = lower;
    qd::acs(2, k) = upper;
    for (int h : refs) {
      // The residue test also drops the atom itself, so that violacs never divides by the zero
      // distance of an atom to itself.
      if (qd::iar(h) == qd::iar(a)) continue;
      ++total;
      qd::iacsa(1, total) = a;
      qd::iacsa(2, total) = h;
    }
    // Set even when no reference was added: nacsa(k) then equals nacsa(k-1), an empty range that
    // accessibility_references_placed counts as 0.
    qd::nacsa(k) = total;
  }
  if (total > total0) grow_pairs(qd::iacsa, total);
  qd::nacs = nacs;
  qd::dacs.allocate(1, total);
  // A restraint is recorded at most once per evaluation, so nacs elements are enough for the
  // violation lists.
  qd::isviol.allocate(1, nacs);
  qd::acviol.allocate(1, nacs);
}

void setgyr(const Array<bool>& selection, const double& lower, const double& upper, int ndist) {
  const int k = ++qd::ngyr;
  if (k == 1) {
    grow_cumulative(qd::nagyr, 0);
    grow_cumulative(qd::ngyra, 0);
  }
  grow_cumulative(qd::nagyr, k);
  grow_cumulative(qd::ngyra, k);
  ralo2(qd::gyr, 2, k, 0, 0);
  qd::gyr(1, k) = lower;
  qd::gyr(2, k) = upper;

  std::vector<int> atoms;
  for (int a = 1; a <= qd::na; ++a)
    if (selection(a)) atoms.push_back(a);
  const int m = static_cast<int>(atoms.size());
  const int first = qd::nagyr(k - 1);
  ialo(qd::iagyr, first + m, 0);
  for (int i = 0; i < m; ++i) qd::iagyr(first + 1 + i) = atoms[static_cast<std::size_t>(i)];
  qd::nagyr(k) = first + m;

  // A negative limit samples no pair.
  const long all = static_cast<long>(m) * (m - 1) / 2;
  // Four atoms have 6 pairs: ndist = 10 takes all 6, ndist = 3 takes 3. With no atom or a single
  // one, all is 0 and the restraint keeps an empty pair range.
  const int npairs = static_cast<int>(std::min<long>(all, std::max(ndist, 0)));
  const int p0 = qd::ngyra(k - 1);
  qd::ngyra(k) = p0 + npairs;
  grow_pairs(qd::igyra, p0 + npairs);
  if (npairs > 0) {
    Array<int> mark(1, static_cast<long>(all));
    // igyra has room for npairs new columns, so the loop below relies on exactly that many nonzero
    // marks.
    ransel(mark, static_cast<int>(all), npairs);
    // number must advance for every pair, marked or not, as it is the index into mark. For four
    // atoms it runs through (1,2), (1,3), (1,4), (2,3), (2,4), (3,4) as 1 to 6.
    int p = p0, number = 0;
    for (int i = 0; i < m; ++i)
      for (int j = i + 1; j < m; ++j)
        if (mark(++number) != 0) {
          ++p;
          qd::igyra(1, p) = atoms[static_cast<std::size_t>(i)];
          qd::igyra(2, p) = atoms[static_cast<std::size_t>(j)];
        }
  }
  qd::dgyr.allocate(1, qd::ngyra(k));
  qd::igviol.allocate(1, k);
  qd::gyviol.allocate(1, k);
}

bool gyration_pair_placed(int p) {
  return qd::atom_defined(qd::igyra(1, p)) && qd::atom_defined(qd::igyra(2, p));
}

// Counts every placed atom of the restraint, even one that occurs in no sampled pair, so the
// result can't be derived from the pairs.
int gyration_atoms_placed(int k) {
  int n = 0;
  for (int m = qd::nagyr(k - 1) + 1; m <= qd::nagyr(k); ++m)
    if (qd::atom_defined(qd::iagyr(m))) ++n;
  return n;
}

int gyration_pairs_placed(int k) {
  int n = 0;
  for (int p = qd::ngyra(k - 1) + 1; p <= qd::ngyra(k); ++p)
    if (gyration_pair_placed(p)) ++n;
  return n;
}

void violgyr() {
  qd::jgyr = 0;
  qd::jgyra = 0;
  // The counters are cleared before this return, so a weight of zero leaves no violations from an
  // earlier evaluation.
  if (qd::ngyr <= 0 || !(qd::wgyr > 0.0)) return;
  const int np = qd::ngyra(qd::ngyr);
  // A pair with an atom that has no coordinates in this structure (a
  // structure read with atoms missing) is left out; dgyr holds 0 for it.
  for (int p = 1; p <= np; ++p)
    qd::dgyr(p) = gyration_pair_placed(p) ? cdist2(qd::igyra(1, p), qd::igyra(2, p), 0) : 0.0;
  for (int i = 1; i <= qd::ngyr; ++i) {
    const int p0 = qd::ngyra(i - 1), p1 = qd::ngyra(i);
    const int n = gyration_pairs_placed(i);
    const int natoms = gyration_atoms_placed(i);
    if (n <= 0 || natoms <= 0) continue;  // no pair: no radius
    double sum = 0.0;
    for (int p = p0 + 1; p <= p1; ++p) sum += qd::dgyr(p);
    // With three atoms and all three pairs at distance 2, sum = 12 and factor = 1, so rg = sqrt(12
    // / (3 * 3)) = 1.155. Pairs left out add 0 to sum and are not in n either, which keeps the
    // mean square distance that of the placed pairs.
    const double factor = widen(static_cast<float>(natoms - 1) * 0.5f);
    const double rg = std::sqrt(factor * sum / (static_cast<double>(n) * natoms));
    // The sign tells which bound is broken: for bounds 10 to 12, a radius of 9 gives -1 and one of
    // 13.5 gives 1.5. Inside the bounds v stays 0 and nothing is recorded.
    double v = 0.0;
    if (rg - qd::gyr(1, i) < 0.0)
      v = rg - qd::gyr(1, i);
    else if (rg - qd::gyr(2, i) > 0.0)
      v = rg - qd::gyr(2, i);
    if (v == 0.0) continue;
    ++qd::jgyr;
    qd::igviol(qd::jgyr) = i;
    qd::gyviol(qd::jgyr) = v;
    // This is the full range of sampled pairs, including those left out for missing coordinates.
    qd::jgyra = std::max(qd::jgyra, p1 - p0);
  }
}

int accessibility_references_placed(int k) {
  const int e0 = qd::nacsa(k - 1), e1 = qd::nacsa(k);
  // The restrained atom is the same in every column of the range, so the first one stands for all.
  // The range must be tested first, since column e0 + 1 of an empty range does not belong to this
  // restraint.
  if (e1 <= e0 || !qd::atom_defined(qd::iacsa(1, e0 + 1))) return 0;
  int n = 0;
  for (int e = e0 + 1; e <= e1; ++e)
    if (qd::atom_defined(qd::iacsa(2, e))) ++n;
  return n;
}

void violacs() {
  qd::jacs = 0;
  qd::jacsa = 0;
  if (qd::nacs <= 0 || !(qd::wacs > 0.0)) return;
  for (int i = 1; i <= qd::nacs; ++i) {
    const int e0 = qd::nacsa(i - 1), e1 = qd::nacsa(i);
    // Cleared before the restraint can be skipped, so that no values of an earlier structure
    // remain in dacs.
    for (int e = e0 + 1; e <= e1; ++e) qd::dacs(e) = 0.0;
    // Without references, or without coordinates of the restrained atom,
    // there is nothing to measure; a reference without coordinates in this
    // structure is left out (its dacs stays 0).
    const int x = accessibility_references_placed(i);
    if (x <= 0) continue;
    double sum = 0.0;
    for (int e = e0 + 1; e <= e1; ++e) {
      if (!qd::atom_defined(qd::iacsa(2, e))) continue;
      qd::dacs(e) = 1.0 / cdist2(qd::iacsa(1, e0 + 1), qd::iacsa(2, e), 0);
      sum += qd::dacs(e);
    }
    // Near references dominate: distances 2 and 4 give sum = 0.25 + 0.0625, a mean of 0.15625 and
    // y = 2.53, below their plain average of 3.
    const double y = 1.0 / std::sqrt(sum / x);
    double v = 0.0;
    if (y < qd::acs(1, i))
      v = y - qd::acs(1, i);
    else if (y > qd::acs(2, i))
      v = y - qd::acs(2, i);
    if (v == 0.0) continue;
    ++qd::jacs;
    qd::isviol(qd::jacs) = i;
    qd::acviol(qd::jacs) = v;
    qd::jacsa = std::max(qd::jacsa, e1 - e0);
  }
}

}  // namespace quarn
