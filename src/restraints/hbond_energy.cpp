// Contact map, burial values, H-bond list, energy and gradient of the
// hydrogen-bond term, and its hooks into the target function and the
// molecule build.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "calc/geometry.h"
#include "calc/molecule_setup_hooks.h"
#include "calc/target_function.h"
#include "data/quarndata.h"
#include "data/quarndata_contacts.h"
#include "restraints/contact_frame.h"
#include "restraints/hbond_module.h"
#include "support/allocation.h"

namespace quarn::hbond_module {

namespace qd = quarndata;

namespace {

using V3 = std::array<double, 3>;

constexpr double pi = std::numbers::pi;
// Width of the two distance switches (hbondcutoff - minhbonddistance).
constexpr double switch_width = hbondcutoff - minhbonddistance;
// Radius of the contact sphere, the square root of maxcontactdistance2.
constexpr double maxcontactdistance = 11.4;
// Lower distance limit of an H-bond: 2.0 + 0.7 in single precision.
const double lower_limit = minhbonddistance + widen(0.7f);

V3 position(int a) { return {qd::coo(1, a), qd::coo(2, a), qd::coo(3, a)}; }

V3 difference(int a, int b) {
  return {qd::coo(1, a) - qd::coo(1, b), qd::coo(2, a) - qd::coo(2, b), qd::coo(3, a) - qd::coo(3, b)};
}

double length(const V3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// True when the three coordinates fail the shared coordinate_defined test, which makecontactlist
// uses to leave out acceptors that have no usable place.
bool undefined(int a) {
  const V3 p = position(a);
  return !qd::coordinate_defined(p[0], p[1], p[2]);
}

// Burial switch: 1 up to 3.3 A, 0 from 11.4 A, a cosine step between.
double contact_weight(double d) {
  // Both outer branches meet the cosine, so the weight has no jump. Halfway, at 7.35 A, the cosine
  // is 0 and the weight is 0.5.
  if (d <= mincontactdistance) return 1.0;
  if (d >= maxcontactdistance) return 0.0;
  return (std::cos(pi * (d - mincontactdistance) / (maxcontactdistance - mincontactdistance)) + 1.0) /
         2.0;
}

// Score of one taking-part group from its rows 1..6 (F and G switches);
// fills rows 2, 3, 5 and 6.
double group_score(Array2<double>& var, int i) {
  // Each of the two sums starts with a penalty of 1 that its switch can take away, so the score
  // runs from 0 (both satisfied) to 2. A group with no list entry keeps the full 2.
  double v = 1.0;
  if (var(1, i) > 0.0) {
    // Turns the sum of d^-pow back into one effective distance. With a single entry this is that
    // entry's own distance; for positive pow, further entries pull it below the shortest one.
    const double f = std::pow(var(1, i), -1.0 / pow);
    var(2, i) = f;
    if (f < hbondcutoff) {
      if (f <= minhbonddistance) {
        v -= 1.0;
      } else {
        const double theta = (f - minhbonddistance) * pi / switch_width;
        // The angle is stored only inside the switch zone. Elsewhere the row keeps the zero that
        // hbond_fcn filled in, and group_slope does not read it there.
        var(3, i) = theta;
        v -= (std::cos(theta) + 1.0) / 2.0;
      }
    }
  }
  v += 1.0;
  if (var(4, i) > 0.0) {
    const double g = std::pow(var(4, i), -1.0 / pow);
    var(5, i) = g;
    // The acceptor to donor base sum uses the same switch moved out by 1 A, so group_slope has to
    // add the same shift for row 4.
    if (g < hbondcutoff + 1.0) {
      if (g <= minhbonddistance + 1.0) {
        v -= 1.0;
      } else {
        const double theta = (g - (minhbonddistance + 1.0)) * pi / switch_width;
        var(6, i) = theta;
        v -= (std::cos(theta) + 1.0) / 2.0;
      }
    }
  }
  return v;
}

// Derivative share of one group for a distance d in its sum of row r
// (1: acceptor-donor, 4: acceptor-donor base), with the group constant c.
double group_slope(const Array2<double>& var, int i, int r, double d, double c) {
  const double lo = minhbonddistance + (r == 4 ? 1.0 : 0.0);
  const double f = var(r + 1, i);
  // Only the sloping part of the switch has a derivative. The strict bounds also drop groups whose
  // effective distance is still 0 because group_score never ran on them.
  if (!(f > lo && f < lo + switch_width)) return 0.0;
  const double q = -1.0 / pow - 1.0;
  // Chain rule through the effective distance: the outer factor -1/pow and the inner factor -pow
  // cancel, leaving sum^(-1/pow - 1) * d^(-pow - 1). The sine comes from the cosine step, and c
  // carries its constant factors.
  return std::sin(var(r + 2, i)) * c * std::pow(var(r, i), q) * ipow(d, -(pow + 1));
}

// Scratch list of hbond_grad, kept between calls so that its storage is reused. It is shared
// state, so two gradient evaluations must not run at once.
std::vector<PairTerm> pairs;

bool term_present() { return qd::nhbdnr > 0 && qd::nhbacc > 0; }

}  // namespace

void vnorm1(std::array<double, 3>& v) {
  double len = 0.0;
  vnorm3(v, len);
}

void vnorm2(const std::array<double, 3>& v, std::array<double, 3>& w) {
  w = v;
  vnorm1(w);
}

// Normalises v in place and returns its former length. A zero vector gives len 0 and NaN
// components, so the caller has to test the length before using v.
void vnorm3(std::array<double, 3>& v, double& len) {
  len = length(v);
  for (double& x : v) x /= len;
}

double vlength2(const std::array<double, 3>& v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

// Both arguments must already have unit length, since the dot product goes straight into acos.
double vangle(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::acos(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
}

void vcrossproduct(const std::array<double, 3>& a, const std::array<double, 3>& b, std::array<double, 3>& c) {
  crossp(a, b, c);
}

double det(const std::array<double, 9>& m) {
  // Columns (m0 m1 m2), (m3 m4 m5), (m6 m7 m8): the first column times
  // the cross product of the other two.
  const V3 c = cross({m[3], m[4], m[5]}, {m[6], m[7], m[8]});
  return m[0] * c[0] + m[1] * c[1] + m[2] * c[2];
}

// Solves the expression for the 1-4 distance of a four-atom chain for the cosine of the dihedral.
// With unit bonds and right angles it reduces to (3 - d14^2) / 2: d14^2 = 1 gives 0 (cis) and
// d14^2 = 5 gives pi (trans). The result has no sign, and neither bond angle may be 0 or pi, as
// their sines are divisors.
double calculatedihydralanglefromdist(double b12, double b34, double b23, double d14, double alpha2,
                                      double alpha3) {
  const double c2 = std::cos(alpha2), c3 = std::cos(alpha3);
  const double c = (b12 * b12 + b34 * b34 + b23 * b23 - d14 * d14 + 2.0 * b12 * b34 * c2 * c3 -
                    2.0 * b23 * (b12 * c2 + b34 * c3)) /
                   (2.0 * b12 * b34 * std::sin(alpha2) * std::sin(alpha3));
  // Rounding near the cis position can lift the cosine just above 1, where acos would return NaN.
  return std::acos(std::min(c, 1.0));
}

// Also hands back the bond angles at a2 and a3, which check() passes on to the distance form to
// compare the two results.
double calculatedihydralanglefromatoms(int a1, int a2, int a3, int a4, double& alpha2, double& alpha3) {
  const V3 r21 = difference(a1, a2), r23 = difference(a3, a2), r32 = difference(a2, a3),
           r34 = difference(a4, a3);
  const double b12 = length(r21), b23 = length(r23), b34 = length(r34);
  alpha2 = std::acos((r21[0] * r23[0] + r21[1] * r23[1] + r21[2] * r23[2]) / (b12 * b23));
  alpha3 = std::acos((r32[0] * r34[0] + r32[1] * r34[1] + r32[2] * r34[2]) / (b23 * b34));
  return calculatedihydralanglefromdist(b12, b34, b23, length(difference(a4, a1)), alpha2, alpha3);
}

void makecontactlist() {
  const int nacc = qd::nhbacc, ndnr = qd::nhbdnr;
  ialo(acceptorcontactnumber, nacc, 0);
  ialo(donorcontactnumber, ndnr, 0);
  acceptorcontactnumber.fill(0);
  donorcontactnumber.fill(0);
  contactnumber = 0;
  // Contacts per acceptor in ascending donor order, gathered first so that
  // the map is sized once.
  std::vector<std::vector<int>> found(static_cast<std::size_t>(nacc) + 1);
  int rows = 0;
  for (int i = 1; i <= nacc; ++i) {
    const int a = acceptoratoms(2, i);
    // A skipped acceptor keeps a contact count of 0, so it gets no row entries in the map and no
    // hydrogen bonds.
    if (undefined(acceptoratoms(1, i)) || undefined(a)) continue;
    const V3 pa = position(a);
    const int ra = qd::iar(a);
    std::vector<int>& list = found[static_cast<std::size_t>(i)];
    for (int k = 1; k <= ndnr; ++k) {
      const int d = donoratoms(2, k);
      // Donors in the acceptor's own residue do not count as surroundings.
      if (qd::iar(d) == ra) continue;
      const double dx = pa[0] - qd::coo(1, d), dy = pa[1] - qd::coo(2, d), dz = pa[2] - qd::coo(3, d);
      if (dx * dx + dy * dy + dz * dz < maxcontactdistance2) {
        list.push_back(k);
        ++donorcontactnumber(k);
      }
    }
    acceptorcontactnumber(i) = static_cast<int>(list.size());
    contactnumber += acceptorcontactnumber(i);
    rows = std::max(rows, acceptorcontactnumber(i));
  }
  acceptorcontactmap.deallocate();
  ialo2(acceptorcontactmap, rows, nacc, 0, 0);
  acceptorcontactmap.fill(0);
  for (int i = 1; i <= nacc; ++i) {
    const std::vector<int>& list = found[static_cast<std::size_t>(i)];
    for (std::size_t j = 0; j < list.size(); ++j) acceptorcontactmap(static_cast<long>(j) + 1, i) = list[j];
  }
}

void makesasa() {
  const int nacc = qd::nhbacc, ndnr = qd::nhbdnr;
  sasamax = sasamax_default;
  ralo(acceptorsasa, nacc, 0);
  ralo(donorsasa, ndnr, 0);
  // The summed weighted directions to the contacts of each acceptor and
  // donor.
  Array<V3> acceptorv(nacc), donorv(ndnr);
  for (int i = 1; i <= nacc; ++i) {
    const int a = acceptoratoms(2, i);
    for (int j = 1; j <= acceptorcontactnumber(i); ++j) {
      const int k = acceptorcontactmap(j, i);
      V3 u = difference(a, donoratoms(2, k));
      double d = 0.0;
      vnorm3(u, d);
      // A contact within 3.3 A adds nothing (and may coincide with its
      // partner, where the direction is undefined).
      const double s = 1.0 - contact_weight(d);
      if (s == 0.0) continue;
      for (std::size_t l = 0; l < 3; ++l) {
        // u points from donor to acceptor, so the acceptor's sum takes it reversed and each sum
        // points towards the partners.
        acceptorv(i)[l] -= s * u[l];
        donorv(k)[l] += s * u[l];
      }
    }
  }
  // Length of the mean vector; a group without contacts has none (NaN).
  auto mean_length = [](const V3& v, int n) {
    // NaN compares false with sasamax, so the counters below do not take such a group as buried.
    if (n == 0) return std::numeric_limits<double>::quiet_NaN();
    return length({v[0] / n, v[1] / n, v[2] / n});
  };
  nburiedacc = 0;
  nburieddnr = 0;
  for (int i = 1; i <= nacc; ++i) {
    acceptorsasa(i) = mean_length(acceptorv(i), acceptorcontactnumber(i));
    if (acceptorsasa(i) < sasamax) ++nburiedacc;
  }
  for (int k = 1; k <= ndnr; ++k) {
    donorsasa(k) = mean_length(donorv(k), donorcontactnumber(k));
    if (donorsasa(k) < sasamax) ++nburieddnr;
  }
}

void makehbondlist() {
  hbondlistlength = 0;
  for (int i = 1; i <= qd::nhbacc; ++i) {
    const int a = acceptoratoms(2, i);
    for (int j = 1; j <= acceptorcontactnumber(i); ++j) {
      const int k = acceptorcontactmap(j, i);
      const int d = donoratoms(2, k), b = donoratoms(1, k);
      const double dist = length(difference(a, d));
      // Residues must be at least 3 apart: an acceptor in residue 10 can pair with a donor in 13
      // but not in 12. Both groups must also pass the burial limit.
      if (dist > maxhbonddistance || std::abs(qd::iar(a) - qd::iar(d)) < 3 || acceptorsasa(i) > sasamax ||
          donorsasa(k) > sasamax)
        continue;
      ++hbondlistlength;
      halo(hbondlist, hbondlistlength, 100);
      hbondentry& e = hbondlist(hbondlistlength);
      // Clears whatever the slot held before, so fields not set below have their default values.
      e = hbondentry{};
      e.iacceptor = a;
      e.idonor = d;
      e.idonorbase = b;
      e.accindex = i;
      e.dnrindex = k;
      e.itag = 1;
      e.dist = dist;
      e.distbase = length(difference(a, b));
      e.strength = 0.0;
    }
  }
  halo(hbondlist, hbondlistlength, 0);
}

// The order matters: the burial values read the contact map, and the bond list reads both.
void makehbonds() {
  makecontactlist();
  makesasa();
  makehbondlist();
}

void hbond_init() { makehbonds(); }

double hbond_fcn() {
  // The rebuild has to come before the sums, because it replaces the entries, their distances and
  // the buried counts used below.
  if (updatehbonds() > 1.0) makehbonds();
  nlol = 0;
  fcnacceptorvar.fill(0.0);
  fcndonorvar.fill(0.0);
  for (int e = 1; e <= hbondlistlength; ++e) {
    const hbondentry& h = hbondlist(e);
    const double x = ipow(h.dist, -pow), y = ipow(h.distbase, -pow);
    fcnacceptorvar(1, h.accindex) += x;
    fcnacceptorvar(4, h.accindex) += y;
    fcndonorvar(1, h.dnrindex) += x;
    fcndonorvar(4, h.dnrindex) += y;
    // Shortfall below the limit of about 2.7 A. A distance of 2.5 gives 0.2, which adds 0.04 to
    // the sum of squares before it is averaged over the nlol violations.
    const double j = lower_limit - h.dist;
    if (j > 0.0) {
      ++nlol;
      ialo(fcnlollist, nlol, 100);
      ralo(fcnlolvar, nlol, 100);
      fcnlollist(nlol) = e;
      fcnlolvar(nlol) = j;
    }
  }
  double v = 0.0;
  for (int i = 1; i <= qd::nhbacc; ++i)
    if (!(acceptorsasa(i) > sasamax)) v += group_score(fcnacceptorvar, i);
  double w = 0.0;
  for (int k = 1; k <= qd::nhbdnr; ++k)
    if (!(donorsasa(k) > sasamax)) w += group_score(fcndonorvar, k);
  double e = 0.0;
  // Scores are averaged over the buried groups; the tests on the counts avoid division by zero.
  // The value returned does not contain whbond, while hbond_grad multiplies it in.
  if (nburiedacc > 0) e += v / nburiedacc;
  if (nburieddnr > 0) e += w / nburieddnr;
  if (nlol > 0) {
    double s = 0.0;
    for (int n = 1; n <= nlol; ++n) s += fcnlolvar(n) * fcnlolvar(n);
    e += s / nlol;
  }
  return e;
}

// Reads the sums, switch angles, violation list and buried counts left by hbond_fcn, so that must
// have run for the same coordinates first.
void hbond_grad(Array<double>& g) {
  const double wh = qd::whbond;
  // Collects the constant factors of the slope: 1/2 from the cosine step, 1/nburiedacc from the
  // mean, the weight, and pi / switch_width from the angle. The first quotient is formed in single
  // precision and then widened.
  const double ca = nburiedacc > 0 ? widen(0.5f / static_cast<float>(nburiedacc)) * wh * pi / switch_width : 0.0;
  const double cd = nburieddnr > 0 ? widen(0.5f / static_cast<float>(nburieddnr)) * wh * pi / switch_width : 0.0;
  pairs.clear();
  // An entry adds at most three pairs: acceptor-donor, acceptor-base and a lower-limit violation.
  pairs.reserve(3 * static_cast<std::size_t>(hbondlistlength));
  for (int e = 1; e <= hbondlistlength; ++e) {
    const hbondentry& h = hbondlist(e);
    const double d = h.dist;
    const double f = group_slope(fcnacceptorvar, h.accindex, 1, d, ca) + group_slope(fcndonorvar, h.dnrindex, 1, d, cd);
    // The slope is divided by the distance, as in the other two loops, so all pair terms share one
    // convention.
    if (f != 0.0) add_pair_term(pairs, h.iacceptor, h.idonor, f / d);
  }
  for (int e = 1; e <= hbondlistlength; ++e) {
    const hbondentry& h = hbondlist(e);
    const double d = h.distbase;
    const double f = group_slope(fcnacceptorvar, h.accindex, 4, d, ca) + group_slope(fcndonorvar, h.dnrindex, 4, d, cd);
    if (f != 0.0) add_pair_term(pairs, h.iacceptor, h.idonorbase, f / d);
  }
  for (int n = 1; n <= nlol; ++n) {
    const hbondentry& h = hbondlist(fcnlollist(n));
    const double d = h.dist;
    // Derivative of (lower_limit - d)^2 / nlol, weighted and divided by d. fcnlollist leads back
    // from the violation to its list entry.
    add_pair_term(pairs, h.iacceptor, h.idonor, -2.0 * wh * (lower_limit - d) / (nlol * d));
  }
  pairtorsgrad(pairs, static_cast<int>(pairs.size()), g);
}

// The bool result lets a namespace-scope constant run these assignments during static
// initialisation.
bool install_hooks() {
  target_hooks::hbond.present = &term_present;
  target_hooks::hbond.value = &hbond_fcn;
  target_hooks::hbond.gradient = &hbond_grad;
  molecule_setup_hooks.hbond_lists = &makedonoracceptorlistforall;
  return true;
}

namespace {
// The target function and the molecule build find the term once this unit
// is linked.
const bool hooks_installed = install_hooks();
}  // namespace

}  // namespace quarn::hbond_module
