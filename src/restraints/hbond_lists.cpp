// Donor and acceptor lists of the hydrogen-bond term, the record array and
// the refresh of the listed distances.
#include <algorithm>
#include <cmath>

#include "data/quarndata.h"
#include "data/quarndata_contacts.h"
#include "restraints/hbond_module.h"
#include "support/allocation.h"

namespace quarn::hbond_module {

namespace qd = quarndata;

namespace {

// Sorts atoms into donor and acceptor lists by the sign of their type's H-bond class, and
// recomputes the distances of H-bonds already listed. Both public list makers run make_lists,
// which sizes the per-group arrays to the new counts and sets hbondlistlength to 0. Until a new
// H-bond list is built, updatehbonds therefore takes its empty-list exit.
double distance(int a, int b) {
  const double dx = qd::coo(1, a) - qd::coo(1, b);
  const double dy = qd::coo(2, a) - qd::coo(2, b);
  const double dz = qd::coo(3, a) - qd::coo(3, b);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void make_lists(const Array<bool>* flags) {
  ialo2(donoratoms, 2, qd::nr, 0, 0);
  ialo2(acceptoratoms, 2, qd::nr, 0, 0);
  qd::nhbdnr = 0;
  qd::nhbacc = 0;
  // A list made from earlier lists or another molecule must not be used.
  hbondlistlength = 0;
  // Without a class table ntypes is 0, so the range test below rejects each atom and both lists
  // end up empty.
  const long ntypes = qd::iathb.allocated() ? qd::iathb.ubound() : 0;
  for (int a = 1; a <= qd::na; ++a) {
    if (flags && !(*flags)(a)) continue;
    const int t = qd::iatyp(a);
    if (t < 1 || t > ntypes) continue;
    const int c = qd::iathb(t);
    // A column needs a base atom, taken from ibond(1, a), so an atom without bonds is skipped
    // whatever its class.
    if (c == 0 || qd::nbond(a) <= 0) continue;
    const int b = qd::ibond(1, a);
    Array2<int>& list = c > 0 ? donoratoms : acceptoratoms;
    std::int32_t& n = c > 0 ? qd::nhbdnr : qd::nhbacc;
    ++n;
    ialo2(list, 2, n, 0, 100);
    list(1, n) = b;
    list(2, n) = a;
  }
  ialo2(donoratoms, 2, qd::nhbdnr, 0, 0);
  ialo2(acceptoratoms, 2, qd::nhbacc, 0, 0);
  ialo(donorcontactnumber, qd::nhbdnr, 0);
  ialo(acceptorcontactnumber, qd::nhbacc, 0);
  ialo2(acceptorcontactmap, 1, qd::nhbacc, 0, 0);
  ralo2(fcnacceptorvar, 6, qd::nhbacc, 0, 0);
  ralo2(fcndonorvar, 6, qd::nhbdnr, 0, 0);
}

}  // namespace

void makedonoracceptorlistforall() { make_lists(nullptr); }

void makedonoracceptorlistfromselection(const Array<bool>& flags) { make_lists(&flags); }

void halo(Array<hbondentry>& a, int n, int extra) { detail::alo1(a, n, extra, __LINE__); }

double updatehbonds() {
  if (hbondlistlength == 0) return 6.0;
  double change = 0.0;
  for (int e = 1; e <= hbondlistlength; ++e) {
    hbondentry& h = hbondlist(e);
    const double d = distance(h.iacceptor, h.idonor);
    // The old h.dist is overwritten right after this, so the change counts from the previous call,
    // not from the building of the list: two moves of 0.6 A give 0.6 twice, not 1.2.
    change = std::max(change, std::fabs(d - h.dist));
    h.dist = d;
    h.distbase = distance(h.idonorbase, h.iacceptor);
  }
  return change;
}

}  // namespace quarn::hbond_module
