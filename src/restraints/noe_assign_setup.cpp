// Set-up of the assign command (see noe_assign_setup.h).
#include "restraints/noe_assign_setup.h"

#include <algorithm>
#include <climits>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "molecule/selection.h"
#include "restraints/noe_assign_aux.h"
#include "restraints/short_distances.h"
#include "support/single_precision.h"

namespace quarn::noe_assign {

namespace q = quarndata;

namespace {

// Prepares what the later steps of the command share, filling the options and the Setup tables
// once. The short-distance table is built from the restraints or the structures and is looked up
// by ordered atom pair, while the shift counts tell which atoms are uncertain. The options have to
// be read before the tables are made, because the violation and unassigned values steer how these
// are filled.
constexpr double kShortCutoff = 9.0;  // short distances considered, A

}  // namespace

void short_distances(Setup& s) {
  const Options& o = s.o;
  Array2<int> pairs;
  Array<double> dist;
  int n = 0;
  bool from_restraints = false;
  // One restraint of practically zero weight is enough to make the restraints the only source of
  // short distances.
  for (int i = 1; i <= q::ndco && !from_restraints; ++i) from_restraints = q::weidco(i) < widen(1e-8f);
  auto add = [&](int a, int b, double d) {
    // Ordering the atoms gives both directions of a pair the same key, and the first distance
    // stored for a pair wins. The row number is taken after the append, so rows start at 1 and 0
    // can mean "not found" in short_row.
    if (a > b) std::swap(a, b);
    const auto key = pair_key(a, b);
    if (s.shortrow.count(key)) return;
    s.sa.push_back(a);
    s.sb.push_back(b);
    s.sd.push_back(d);
    s.shortrow[key] = static_cast<int>(s.sa.size());
  };
  if (from_restraints) {
    for (int i = 1; i <= q::ndco; ++i) {
      const int a = q::idcoa(1, i), b = q::idcoa(2, i);
      if (a < 1 || b < 1 || a == b || !s.observable(a) || !s.observable(b)) continue;
      if (q::dco(i) <= 0.0 || q::dco(i) > kShortCutoff || q::weidco(i) > widen(1e-8f)) continue;
      const int ea = std::max(q::iael(a), 1), eb = std::max(q::iael(b), 1);
      bool match = false;
      for (int l = 1; l <= q::npkl && !match; ++l) {
        const int p1 = q::ipel(1, l), p2 = q::ipel(2, l);
        match = (ea == p1 && eb == p2) || (ea == p2 && eb == p1);
      }
      if (match) add(a, b, q::dco(i));
    }
  } else {
    if (q::nsstr > 0 && o.violation < 0.0)
      strdis(s.observable, kShortCutoff, kShortCutoff, pairs, dist, n);
    else
      shodis(s.observable, kShortCutoff, pairs, dist, n);
    for (int k = 1; k <= n; ++k) add(pairs(1, k), pairs(2, k), dist(k));
  }
  // Without short distances maxsep keeps its starting value INT_MIN.
  for (std::size_t k = 0; k < s.sa.size(); ++k) s.maxsep = std::max(s.maxsep, s.sep(s.sa[k], s.sb[k]));
  putlin(4, "Short distances: " + intp(static_cast<int>(s.sa.size())));
}

void shift_entry_counts(Setup& s) {
  sortcu(s.ptr);
  s.ncnt.allocate(1, std::max(q::na, 1));
  for (int a = 1; a <= q::na; ++a) {
    // sortcu has to run first: an atom's entries end at ptr(a) and begin after ptr(a - 1), so the
    // difference is their number.
    const int n = s.ptr(a) - s.ptr(a - 1);
    if (n >= 1)
      s.ncnt(a) = n;
    else
      s.ncnt(a) = q::npkl >= 1 && q::dshift(a, 1) >= s.o.unassigned ? -1 : -2;
  }
}

void molecule_pairs(Setup& s) {
  const int nm = std::max(q::nmol, 1);
  s.rep.allocate(nm, nm);
  s.rep.fill(0);
  if (!q::ipp.allocated() || q::nmol < 1) return;
  for (int i = 1; i <= q::nmol; ++i)
    for (int j = 1; j <= q::nmol; ++j) s.rep(i, j) = q::ipp(i, j);
  for (int i = 1; i <= q::nmol; ++i)
    for (int j = 1; j <= q::nmol; ++j) {
      const int v = s.rep(i, j);
      if (v <= 0) continue;
      // Clears every pair with the same code, then restores the current one, so the first pair in
      // row order represents the group. For two molecules with codes 1 2 / 2 1 this leaves 1 2 / 0
      // 0.
      for (int k = 1; k <= q::nmol; ++k)
        for (int m = 1; m <= q::nmol; ++m)
          if (s.rep(k, m) == v) s.rep(k, m) = 0;
      s.rep(i, j) = v;
    }
}

bool read_options(Array<Str<1000>>& params, int& nparam, Options& o, Array<bool>& noart) {
  quarn::params(params, nparam,
                "alignfactor=@r=0.5 matchfactor=@r=0.5 violation=@r=-1.0 distance=@r=10.0 probability=@r=0.2 "
                "delta=@r=-1.0 quality=@r=0.5 elasticity=@rr=1.0..1.0 confidence=0.0<=@r<=1.0=1.0 supportweight=0.0<=@r=1.0 "
                "pathlength=@i=3 prefer=@i=999999 interrange=@ii=0.. unassigned=@r=0.1 noartifact=*=none "
                "link=0<@i<3=1 noidentical guided short nosafe changevol");
  if (haverr()) return false;
  o.alignfactor = rparam("alignfactor");
  o.matchfactor = rparam("matchfactor");
  o.violation = rparam("violation");
  o.distance = rparam("distance");
  o.probability = rparam("probability");
  o.delta = rparam("delta");
  // A positive delta is a fraction of the violation limit: 0.5 with a limit of 0.4 A becomes 0.2
  // A. Other values pass unchanged.
  if (o.delta > 0.0) o.delta *= o.violation;
  o.quality = rparam("quality");
  rrange("elasticity", o.e1, o.e2);
  o.confidence = rparam("confidence");
  o.supportweight = rparam("supportweight");
  o.pathlength = iparam("pathlength");
  o.prefer = iparam("prefer");
  irange("interrange", o.interlo, o.interhi);
  o.unassigned = rparam("unassigned");
  o.link = iparam("link");
  o.noidentical = option("noidentical");
  o.shortonly = option("short");
  o.nosafe = option("nosafe");
  o.changevol = option("changevol");
  noart.allocate(1, std::max(q::npeaks, 1));
  noart.fill(false);
  if (havpar("noartifact")) getsel("noartifact", 3, noart);
  // Checked again because the selection may have failed after the parameters were accepted.
  return !haverr();
}

}  // namespace quarn::noe_assign
