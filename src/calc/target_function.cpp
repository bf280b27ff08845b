// The target function of the current structure.
#include "calc/target_function.h"

#include <cmath>

#include "calc/coordinates.h"
#include "calc/gradient.h"
#include "calc/restraint_violations.h"
#include "calc/target_lists.h"
#include "calc/vdw_lists.h"
#include "calc/violations.h"
#include "data/quarndata.h"

namespace quarn {

namespace qd = quarndata;

// Works through the bits of n, squaring x at each step. For n = 5 (binary 101), p takes x, skips
// x^2 and takes x^4. n = 0 gives 1 for any x.
double ipow(double x, int n) {
  if (n < 0) {
    x = 1.0 / x;
    n = -n;
  }
  double p = 1.0;
  unsigned u = static_cast<unsigned>(n);
  while (u != 0) {
    if (u & 1U) p *= x;
    u >>= 1U;
    // Skipped after the last bit, where the square would not be used and could overflow.
    if (u != 0) x *= x;
  }
  return p;
}

namespace {

// Sums before the class weights wupl, wlol and wvdw, which fcn applies.
struct DistanceTerms {
  double upl = 0.0, lol = 0.0, vdw = 0.0;
};

// Sum over the violation entries i0..i1 of one restraint class.
double restraint_sum(int i0, int i1) {
  // Two index spaces meet here: viol, sviol, qviol and tviol go by violation entry i, whereas
  // weight and bound2 go by the restraint iviol(i). An empty range (i0 > i1) gives 0.
  const double a = qd::tfasym;
  double s = 0.0;
  switch (qd::modetf) {
    case 1:
    case 2:
      for (int i = i0; i <= i1; ++i) {
        const double v = qd::viol(i);
        s += qd::weight(qd::iviol(i)) * v * v;
      }
      return s;
    case 3:
      for (int i = i0; i <= i1; ++i) s += qd::weight(qd::iviol(i)) * (qd::sviol(i) - 1.0);
      return a * a / 2.0 * s;
    case 4:
      for (int i = i0; i <= i1; ++i) {
        const int k = qd::iviol(i);
        s += qd::weight(k) * qd::bound2(k) * (qd::sviol(i) - 1.0);
      }
      return 2.0 * a * a * s;
    default:
      for (int i = i0; i <= i1; ++i) {
        const double v = qd::viol(i), q = qd::qviol(i);
        // With weight 1, v = 2, q = 4, a = 1 and tviol = 1 this adds 4 / 16 * (4 + 2) = 1.5.
        s += qd::weight(qd::iviol(i)) * v * v / (q * q) * (q * a + qd::tviol(i) * v * v / 2.0);
      }
      return s;
  }
}

// Sum over the van der Waals entries i0..i1.
double vdw_sum(int i0, int i1) {
  const double a = qd::tfasym;
  double s = 0.0;
  switch (qd::modetf) {
    case 3:
      for (int i = i0; i <= i1; ++i) s += qd::sviol(i) - 1.0;
      return a * a / 2.0 * s;
    case 4:
      for (int i = i0; i <= i1; ++i) s += qd::bound2(qd::iviol(i)) * (qd::sviol(i) - 1.0);
      return 2.0 * a * a * s;
    default:
      if (qd::nvpowr == 2) {
        for (int i = i0; i <= i1; ++i) s += qd::viol(i) * qd::viol(i);
      } else {
        // The absolute value keeps odd powers positive: a violation of -0.5 with power 3 adds
        // 0.125.
        for (int i = i0; i <= i1; ++i) s += ipow(std::fabs(qd::viol(i)), qd::nvpowr);
      }
      return s;
  }
}

}  // namespace

bool present(const target_hooks::Potential& p) {
  return p.value && (!p.present || p.present());
}

void fcn(double& tf) {
  ++qd::nfcn;
  // A swap test from setswa (jaswap >= 1) changes the permutation ias but no coordinates, so
  // neither coordinates nor pair lists are renewed.
  if (qd::jaswap < 1) {
    if (!coordinates_current()) gener();
    // A list made before large moves may lack a pair that now counts.
    if (qd::i0styp < 2) movvdw();
  }
  // Must come before the sums below, which read its violation lists and counts.
  violat();
  check_tf_type();

  DistanceTerms d;
  // The three classes lie one after another and the counts are cumulative: jupl = 3, jlol = 5 and
  // jvdw = 9 mean entries 1-3, 4-5 and 6-9.
  d.upl = restraint_sum(1, qd::jupl);
  d.lol = restraint_sum(qd::jupl + 1, qd::jlol);
  d.vdw = vdw_sum(qd::jlol + 1, qd::jvdw);

  double t = qd::wupl * d.upl + qd::wlol * d.lol + qd::wvdw * d.vdw;
  t += qd::waco * angle_term();
  t += qd::wcco * coupling_term();
  t += qd::wrdc * rdc_term();
  t += qd::wcsa * (target_hooks::csa_term ? target_hooks::csa_term() : 0.0);
  t += qd::wpcs * pcs_term();
  t += qd::wide * identity_term();
  t += qd::wsyd * symmetry_term();
  t += qd::wgyr * gyration_term();
  t += qd::wacs * accessibility_term();

  using namespace target_hooks;
  // wfra only switches this term on; unlike the others, its value is added without a factor.
  if (qd::wfra > 0.0 && present(fragment)) t += fragment.value();
  if (qd::whbond > 0.0 && present(hbond)) t += qd::whbond * hbond.value();
  if (qd::whydpho > 0.0 && present(hydrophobic)) t += qd::whydpho * hydrophobic.value();
  if (qd::wsasa > 0.0 && present(sasa)) t += qd::wsasa * sasa.value();
  if (present(distpot)) t += qd::wdpot * distpot.value();
  if (qd::wvdw != 0.0 && present(ring)) t += qd::wvdw * ring.value();

  tf = t;
  // Also kept globally, which is why setswa saves and restores tf and nfcn around its trial
  // evaluations.
  qd::tf = t;
}

double target_energy(Array<double>* gradient) {
  double tf = 0.0;
  fcn(tf);
  // Called after fcn, which has brought coordinates and violations up to date; a null pointer asks
  // for the value alone.
  if (gradient) grad(*gradient);
  return tf;
}

}  // namespace quarn
