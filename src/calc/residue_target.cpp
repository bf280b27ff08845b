// Per-residue target function.
#include "calc/residue_target.h"

#include <cmath>

#include "calc/coordinates.h"
#include "calc/restraint_violations.h"
#include "calc/ring_closure.h"
#include "calc/shape_restraints.h"
#include "calc/target_function.h"
#include "calc/target_lists.h"
#include "calc/violations.h"
#include "data/quarndata.h"
#include "support/single_precision.h"

namespace quarn {

namespace qd = quarndata;

namespace {

// Rounded in single precision, so three such shares add up to about 1.00000003 rather than exactly
// 1.
constexpr double kThird = widen(1.0f / 3.0f);

// share/n in single precision, widened.
inline double part(float share, int n) { return widen(share / static_cast<float>(n)); }

// Term of distance-restraint entry i (without the class weight).
double restraint_term(int i) {
  // i counts entries of the violation list, while k is the restraint it refers to; weight and
  // bound2 are indexed by k, the violation values by i. Mode 1 with weight 2 and v = 0.5 gives
  // 2*0.25 = 0.5. In modes 3 and 4 the term vanishes when sviol is 1.
  const int k = qd::iviol(i);
  const double a = qd::tfasym, v = qd::viol(i);
  switch (qd::modetf) {
    case 1:
    case 2: return qd::weight(k) * v * v;
    case 3: return a * a / 2.0 * qd::weight(k) * (qd::sviol(i) - 1.0);
    case 4: return 2.0 * a * a * qd::weight(k) * qd::bound2(k) * (qd::sviol(i) - 1.0);
    default: {
      const double q = qd::qviol(i);
      return qd::weight(k) * v * v / (q * q) * (q * a + qd::tviol(i) * v * v / 2.0);
    }
  }
}

// Term of van der Waals entry i (without the class weight).
double vdw_term(int i) {
  // Unlike restraint_term there is no weight per pair. The absolute value keeps the term positive
  // when nvpowr is odd.
  const double a = qd::tfasym;
  switch (qd::modetf) {
    case 3: return a * a / 2.0 * (qd::sviol(i) - 1.0);
    case 4: return 2.0 * a * a * qd::bound2(qd::iviol(i)) * (qd::sviol(i) - 1.0);
    default: return ipow(std::fabs(qd::viol(i)), qd::nvpowr);
  }
}

// Adds share*c to the residues of the atoms of distance pairs k..k+r-1.
void pair_residues(Array<double>& v, int k, int r, double share_c) {
  // The r pairs of one restraint lie next to each other from k on. If both atoms belong to the
  // same residue, it receives both shares.
  for (int j = k; j < k + r; ++j) {
    v(qd::iar(qd::ia1(j))) += share_c;
    v(qd::iar(qd::ia2(j))) += share_c;
  }
}

// Both atom residues of the w members m..m+w-1 of a coupling-like group.
void group_residues(Array<double>& v, const Array2<int>& atoms, int m, int w, double share_c) {
  for (int j = m; j < m + w; ++j) {
    v(qd::iar(atoms(1, j))) += share_c;
    v(qd::iar(atoms(2, j))) += share_c;
  }
}

// f is the first member of the group, and inaco(f) holds the group's size.
void angle_residues(Array<double>& v, int f, double c) {
  const int n = qd::inaco(f);
  for (int m = f; m < f + n; ++m) v(qd::idr(qd::iacod(m))) += part(1.0f, n) * c;
}

void pcs_residues(Array<double>& v, int m, double c) {
  const int w = qd::inpcs(m);
  for (int j = m; j < m + w; ++j) v(qd::iar(qd::ipcsa(j))) += part(1.0f, w) * c;
}

void gyration_residues(Array<double>& v, int i, double c) {
  // ngyra holds running end positions: with ngyra(i-1) = 10 and ngyra(i) = 14 the pairs are 11 to
  // 14, and the eight shares of 0.125 add up to c. An empty range adds nothing and never reaches
  // the division.
  const int p0 = qd::ngyra(i - 1) + 1, p1 = qd::ngyra(i);
  const int n = p1 - p0 + 1;
  for (int p = p0; p <= p1; ++p) {
    v(qd::iar(qd::igyra(1, p))) += part(0.5f, n) * c;
    v(qd::iar(qd::igyra(2, p))) += part(0.5f, n) * c;
  }
}

// The three atom residues of CSA restraint i, a third each; returns the
// restraint's weight.
double csa_residues(Array<double>& v, int i, double c) {
  // Calls the hook without a test, so the caller must check that it is installed.
  std::array<int, 3> atoms{};
  const double w = target_hooks::csa_restraint(i, atoms);
  for (int a : atoms) v(qd::iar(a)) += kThird * c;
  return w;
}

// The weighted violation terms shared out.
void distribute(Array<double>& v) {
  // The violation list is ordered: upper limits up to jupl, lower limits up to jlol, van der Waals
  // pairs up to jvdw. A term of 6 over three pairs gives each atom 0.5/3*6 = 1, six shares in
  // total.
  for (int i = 1; i <= qd::jlol; ++i) {
    const double c = (i <= qd::jupl ? qd::wupl : qd::wlol) * restraint_term(i);
    const int k = qd::iviol(i), r = qd::inbd(k);
    pair_residues(v, k, r, part(0.5f, r) * c);
  }
  for (int i = qd::jlol + 1; i <= qd::jvdw; ++i) pair_residues(v, qd::iviol(i), 1, 0.5 * qd::wvdw * vdw_term(i));
  // faco enters as it stands, whereas the coupling, RDC, CSA and PCS violations below are squared
  // here.
  for (int i = 1; i <= qd::jaco; ++i) angle_residues(v, qd::idviol(i), qd::waco * qd::faco(i));
  for (int i = 1; i <= qd::jcco; ++i) {
    const int m = qd::icviol(i), w = qd::incco(m);
    const double c = qd::wcco * qd::weicco(m) * qd::cviol(i) * qd::cviol(i);
    group_residues(v, qd::iccoa, m, w, part(0.5f, w) * c);
  }
  for (int i = 1; i <= qd::jrdc; ++i) {
    const int m = qd::irviol(i), w = qd::inrdc(m);
    const double c = qd::wrdc * qd::weirdc(m) * qd::rviol(i) * qd::rviol(i);
    group_residues(v, qd::irdca, m, w, part(0.5f, w) * c);
  }
  if (target_hooks::csa_restraint) {
    for (int i = 1; i <= qd::jcsa; ++i) {
      std::array<int, 3> atoms{};
      // The weight comes from the same call as the atoms and is needed for c before anything is
      // shared out, so csa_residues cannot be used here.
      const double w = target_hooks::csa_restraint(qd::iaviol(i), atoms);
      const double c = qd::wcsa * w * qd::aviol(i) * qd::aviol(i);
      for (int a : atoms) v(qd::iar(a)) += kThird * c;
    }
  }
  for (int i = 1; i <= qd::jpcs; ++i) {
    const int m = qd::ipviol(i);
    pcs_residues(v, m, qd::wpcs * qd::weipcs(m) * qd::pviol(i) * qd::pviol(i));
  }
  for (int i = 1; i <= qd::jide; ++i) {
    const double c = qd::wide * qd::diviol(i) * qd::diviol(i);
    v(qd::idr(qd::ided(1, i))) += 0.5 * c;
    v(qd::idr(qd::ided(2, i))) += 0.5 * c;
  }
  for (int i = 1; i <= qd::jsyd; ++i) {
    const double c = qd::wsyd * qd::syviol(i) * qd::syviol(i);
    for (int k = 1; k <= 4; ++k) v(qd::iar(qd::isyda(k, i))) += 0.25 * c;
  }
  for (int e = 1; e <= qd::jgyr; ++e)
    gyration_residues(v, qd::igviol(e), qd::wgyr * qd::gyviol(e) * qd::gyviol(e));
  // The ring closure of amino-acid rings, which the target function adds
  // with the weight of the repulsion, lies within one residue.
  if (qd::wvdw != 0.0 && present(target_hooks::ring)) ring_closure_residues(v);
}

// The number of restraints per residue, each restraint adding 1 in total.
void count(Array<double>& n) {
  // Runs over the restraint lists themselves, not the violations. A restraint with several pairs
  // must carry its number of pairs on the first one and 0 on the rest: inbd = 3, 0, 0, 1 counts as
  // two restraints. The test also avoids dividing by 0.
  for (int k = 1; k <= qd::nlol; ++k) {
    const int r = qd::inbd(k);
    if (r > 0) pair_residues(n, k, r, part(0.5f, r));
  }
  // The counts depend on the present van der Waals list, so they can change when that list is
  // updated.
  for (int k = qd::nlol + 1; k <= qd::nvdw; ++k) pair_residues(n, k, 1, 0.5);
  for (int m = 1; m <= qd::naco; ++m)
    if (qd::inaco(m) > 0) angle_residues(n, m, 1.0);
  for (int m = 1; m <= qd::ncco; ++m) {
    const int w = qd::incco(m);
    if (w > 0) group_residues(n, qd::iccoa, m, w, part(0.5f, w));
  }
  for (int m = 1; m <= qd::nrdc; ++m) {
    const int w = qd::inrdc(m);
    if (w > 0) group_residues(n, qd::irdca, m, w, part(0.5f, w));
  }
  if (target_hooks::csa_restraint)
    for (int i = 1; i <= qd::ncsa; ++i) csa_residues(n, i, 1.0);
  for (int m = 1; m <= qd::npcs; ++m)
    if (qd::inpcs(m) > 0) pcs_residues(n, m, 1.0);
  for (int i = 1; i <= qd::nide; ++i) {
    n(qd::idr(qd::ided(1, i))) += 0.5;
    n(qd::idr(qd::ided(2, i))) += 0.5;
  }
  for (int i = 1; i <= qd::nsyd; ++i)
    for (int k = 1; k <= 4; ++k) n(qd::iar(qd::isyda(k, i))) += 0.25;
  for (int i = 1; i <= qd::ngyr; ++i) gyration_residues(n, i, 1.0);
}

}  // namespace

// Brings lists and coordinates up to date, lets violat find the violations, and then fills values
// by distribute, count or both. violat has to run before distribute, which reads the lists it
// leaves.
void gettfr(Array<double>& values, int mode) {
  const int nr = qd::nr;
  if (!values.allocated() || values.lbound() != 1 || values.size() != nr) values.allocate(1, nr);
  // Set up as tfcalc does when restraints came or went since the last set-up.
  if (qd::lists_stale || !violation_work_arrays_current()) inifcn(1);
  // While a swap test runs (jaswap of 1 or more) the coordinates are taken as they are and not
  // rebuilt.
  if (qd::jaswap < 1) gener();
  violat();
  check_tf_type();

  values.fill(0.0);
  if (mode != 0) distribute(values);
  // Only modes 0 and 2 need the counts; the others return with the plain sums.
  if (mode != 0 && mode != 2) return;
  Array<double> counts(1, nr);
  counts.fill(0.0);
  count(counts);
  if (mode == 0) {
    values = counts;
    return;
  }
  // A residue with a sum of 6 and a count of 1.5 gets 4. One without restraints keeps its sum,
  // which can be nonzero because the ring closure is shared out but not counted.
  for (int r = 1; r <= nr; ++r)
    if (counts(r) > 0.0) values(r) /= counts(r);
}

}  // namespace quarn
