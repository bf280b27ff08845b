// The burial-weighted variant of the hydrogen-bond energy and its gradient.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "data/quarndata.h"
#include "data/quarndata_contacts.h"
#include "data/quarndata_settings.h"
#include "restraints/contact_frame.h"
#include "restraints/hbond_module.h"
#include "support/allocation.h"
#include "support/constants.h"
#include "support/single_precision.h"

namespace quarn::hbond_module {

namespace qd = quarndata;

namespace {

// Computes the burial-weighted H-bond energy and its gradient. The energy sums a distance switch
// over the contacts of each group, turns these counts into burial factors and weights each
// record's 1 - strength with the factors of its two groups. The gradient reuses the contact map,
// the records, the raw counts in fcnlist and the factors of that call but measures distances anew,
// so sasa_hbond_fcn must run first on the same coordinates.
constexpr double maxcontactdistance = 11.4;
// Most favourable H-bond distance (2.2 in single precision).
const double best_distance = widen(2.2f);

double distance(int a, int b) {
  const double dx = qd::coo(1, a) - qd::coo(1, b);
  const double dy = qd::coo(2, a) - qd::coo(2, b);
  const double dz = qd::coo(3, a) - qd::coo(3, b);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Falls smoothly from 1 to 0 between the two limits; at d = 7.35, halfway, the cosine is 0 and the
// weight 0.5.
double switch_weight(double d) {
  if (d <= mincontactdistance) return 1.0;
  if (d >= maxcontactdistance) return 0.0;
  return (std::cos(kPi * (d - mincontactdistance) / (maxcontactdistance - mincontactdistance)) + 1.0) / 2.0;
}

// Neighbour-count switch b(n).
double count_switch(double n) {
  // A count of 9 gives (1 - cos(pi/2))/2 = 0.5; both ends join the constant parts with zero slope.
  if (n <= 8.0) return 0.0;
  if (n >= 10.0) return 1.0;
  return (1.0 - std::cos((n - 8.0) * kPi / 2.0)) / 2.0;
}

// db(n)/dd for a contact at distance d of a group with count n.
double count_slope(double n, double d) {
  if (!(n > 8.0 && n < 10.0) || d <= mincontactdistance || d >= maxcontactdistance) return 0.0;
  const double t = kPi / (maxcontactdistance - mincontactdistance);
  // Chain rule: db/dn = (pi/4) sin((n - 8) pi/2) times dw/dd = -(t/2) sin((d - 3.3) t). The result
  // is negative because stretching a contact lowers the count.
  return -t * (kPi / 8.0) * std::sin((n - 8.0) * kPi / 2.0) * std::sin((d - mincontactdistance) * t);
}

bool may_bond(int a, int d, double dist) {
  // Residue positions 5 and 8 may bond, 5 and 7 may not.
  return dist <= maxhbonddistance && std::abs(qd::iar(a) - qd::iar(d)) >= 3;
}

std::vector<PairTerm> pairs;

}  // namespace

double sasa_hbond_fcn() {
  const int nacc = qd::nhbacc, ndnr = qd::nhbdnr;
  // Row 2 is indexed by acceptor and row 3 by donor, so the array needs the larger of the two
  // counts as its width.
  ralo2(fcnlist, 3, std::max(ndnr, nacc), 0, 0);
  ralo(acceptorsasa, nacc, 0);
  ralo(donorsasa, ndnr, 0);
  fcnlist.fill(0.0);
  acceptorsasa.fill(0.0);
  donorsasa.fill(0.0);
  makecontactlist();
  hbondlistlength = 0;
  for (int i = 1; i <= nacc; ++i) {
    const int a = acceptoratoms(2, i);
    for (int j = 1; j <= acceptorcontactnumber(i); ++j) {
      const int k = acceptorcontactmap(j, i);
      const int d = donoratoms(2, k);
      const double dist = distance(a, d);
      if (may_bond(a, d, dist)) {
        ++hbondlistlength;
        halo(hbondlist, hbondlistlength, 100);
        hbondentry& e = hbondlist(hbondlistlength);
        e = hbondentry{};
        e.iacceptor = a;
        e.idonor = d;
        e.idonorbase = donoratoms(1, k);
        e.accindex = i;
        e.dnrindex = k;
        e.itag = 1;
        e.dist = dist;
        // The strength is 1 at 2.2 A, where the record adds no energy; at 2.7 A it is exp(-1),
        // about 0.37, leaving 0.63 of the burial sum.
        e.strength = std::exp(-4.0 * (dist - best_distance) * (dist - best_distance));
      }
      // Outside the may_bond branch on purpose of the sum: contacts too long or too near in
      // sequence for an H-bond still count towards burial.
      const double w = switch_weight(dist);
      acceptorsasa(i) += w;
      donorsasa(k) += w;
    }
  }
  halo(hbondlist, hbondlistlength, 0);
  for (int i = 1; i <= nacc; ++i) {
    // The raw count is saved before b(n) overwrites it, since count_slope needs n itself.
    fcnlist(2, i) = acceptorsasa(i);
    acceptorsasa(i) = count_switch(acceptorsasa(i));
  }
  for (int k = 1; k <= ndnr; ++k) {
    fcnlist(3, k) = donorsasa(k);
    donorsasa(k) = count_switch(donorsasa(k));
  }
  double e = 0.0;
  for (int r = 1; r <= hbondlistlength; ++r) {
    const hbondentry& h = hbondlist(r);
    e += (1.0 - h.strength) * (acceptorsasa(h.accindex) + donorsasa(h.dnrindex));
  }
  return e;
}

void sasa_hbond_grad(Array<double>& g) {
  if (qd::whbond == 0.0 || qd::nhbdnr <= 0 || qd::nhbacc <= 0) return;
  pairs.clear();
  for (int i = 1; i <= qd::nhbacc; ++i) {
    const int a = acceptoratoms(2, i);
    for (int j = 1; j <= acceptorcontactnumber(i); ++j) {
      const int k = acceptorcontactmap(j, i);
      const int d = donoratoms(2, k);
      const double dist = distance(a, d);
      double l = 0.0;
      if (may_bond(a, d, dist)) {
        const double x = dist - best_distance;
        // Derivative of 1 - strength with respect to dist: 8 x exp(-4 x^2), about 1.47 at x = 0.5
        // and negative below 2.2 A.
        l = 8.0 * std::exp(-4.0 * x * x) * x;
      }
      const double ba = count_slope(fcnlist(2, i), dist), bd = count_slope(fcnlist(3, k), dist);
      // dE/dd of this contact: through the counts of its two groups in
      // every record of either, and through its own record's strength.
      double slope = 0.0;
      // Moving one contact changes the factor of both its groups, so records that share just the
      // acceptor or just the donor contribute too.
      for (int r = 1; r <= hbondlistlength; ++r) {
        const hbondentry& h = hbondlist(r);
        const double t = h.accindex == i ? ba : 0.0, v = h.dnrindex == k ? bd : 0.0;
        const double u = h.accindex == i && h.dnrindex == k ? l : 0.0;
        slope += (1.0 - h.strength) * (t + v) + (acceptorsasa(i) + donorsasa(k)) * u;
      }
      // The derivative of a distance along x is dx/dist, hence the division by dist.
      if (slope != 0.0) add_pair_term(pairs, a, d, qd::whbond * slope / dist);
    }
  }
  pairtorsgrad(pairs, static_cast<int>(pairs.size()), g);
}

}  // namespace quarn::hbond_module
