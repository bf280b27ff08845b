// Restraint generation and rewriting actions of the distances command (see
// distances_make.h).
#include "restraints/distances_make.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "calc/geometry.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "calc/descriptors.h"
#include "molecule/atomproperties.h"
#include "molecule/selection.h"
#include "peaks/entry_commands.h"
#include "data/pointers.h"
#include "restraints/hbond.h"
#include "restraints/limit_check.h"
#include "restraints/short_distances.h"
#include "support/random.h"

namespace quarn {

namespace q = quarndata;

namespace {

using Params = Array<Str<1000>>;

// Seed of the random choices of falsify, kept from one call to the next.
std::int32_t falsify_seed = 1;

// Appends one entry with the defaults and returns its number.
int append_entry() {
  const int c = q::ndco + 1;
  alodco(c, 1000);
  inidco(c);
  q::ndco = c;
  return c;
}

void set_pair(int e, int i, int j) {
  sorta(i, j);
  q::idcoa(1, e) = i;
  q::idcoa(2, e) = j;
}

void update_indcap() {
  q::indcap = false;
  for (int e = 1; e <= q::ndco; ++e)
    if (q::dcocap(e) < 1.0e10) q::indcap = true;
}

// Atom flags of the atom selection option name. kind 1: an option not
// given stands for the current atom selection; -1: for its default in the
// option definition.
bool atom_flags(std::string_view name, Array<bool>& flags, int kind = 1) {
  flags.allocate(1, std::max(q::na, 1));
  getsel(name, kind, flags);
  return !haverr();
}

}  // namespace

void distance_make_action(Params& params, int& nparam) {
  quarn::params(params, nparam,
                "first=* second=* levels=@ii=0..99999 signedlevels=@ii=-99999..99999 "
                "distance=@rr=0.0..99999.9 upl=0.0<@r=1.0 lol=0.0<@r=1.0 weight=0.0<@r=1.0 "
                "confine=@r=1.0E20 ambiguous");
  if (haverr()) return;
  Array<bool> first, second;
  if (!atom_flags("first", first) || !atom_flags("second", second)) return;
  int llo = 0, lhi = 0, slo = 0, shi = 0;
  irange("levels", llo, lhi);
  irange("signedlevels", slo, shi);
  double dlo = 0.0, dhi = 0.0;
  rrange("distance", dlo, dhi);
  const bool by_distance = havpar("distance") && q::nsstr > 0;
  const double weight = rparam("weight"), confine = rparam("confine");
  const bool ambiguous = option("ambiguous");
  const int old = q::ndco;
  // A pair has a mean distance only where the selected structures place
  // both atoms (a bundle read without its protons has none for them).
  const std::vector<bool> placed =
      by_distance ? q::placed_in_selected_structures() : std::vector<bool>();
  int kinds = 0, last = 0, unplaced = 0;
  for (int kind = 1; kind <= 2; ++kind) {
    const char* name = kind == 1 ? "upl" : "lol";
    if (!havpar(name)) continue;
    ++kinds;
    unplaced = 0;
    const double bound = kind == 1 ? rparam(name) : -rparam(name);
    int head = 0;
    last = 0;
    // The dummy atoms of linker residues are no part of the molecule that a
    // restraint could bound (a name such as "H" selects theirs too).
    for (int i = 1; i <= q::na; ++i) {
      if (!first(i) || atomproperties::adummy(i)) continue;
      for (int j = 1; j <= q::na; ++j) {
        if (!second(j) || atomproperties::adummy(j)) continue;
        const int d = q::iar(j) - q::iar(i);
        if (d < slo || d > shi || std::abs(d) < llo || std::abs(d) > lhi) continue;
        if (!(i < j || !second(i) || !first(j))) continue;
        if (by_distance) {
          if (!placed[static_cast<std::size_t>(i)] || !placed[static_cast<std::size_t>(j)]) {
            ++unplaced;
            continue;
          }
          double mean = 0.0, sd = 0.0, lo = 0.0, hi = 0.0;
          mdist(i, j, mean, sd, lo, hi);
          if (mean < dlo || mean > dhi) continue;
        }
        const int e = append_entry();
        set_pair(e, i, j);
        q::dcocap(e) = confine;
        q::weidco(e) = weight;
        ++last;
        if (ambiguous && head > 0) {
          q::dco(e) = 0.0;
          q::indco(e) = head - e;
          ++q::indco(head);
        } else {
          q::dco(e) = bound;
          head = e;
        }
      }
    }
  }
  update_indcap();
  alodco(q::ndco, 0);
  if (unplaced > 0)
    wrnmsg(plural(unplaced, "atom pair") + " left out: atoms without coordinates in the selected structures.");
  if (ambiguous && q::ndco > old)
    putlin(2, plural(kinds, "distance restraint") + " with " + plural(last, "assignment") +
                  " added.");
  else
    putlin(2, plural(q::ndco - old, "distance restraint") + " added.");
  if (havpar("lol")) check_limits(old + 1);
}

void distance_short_action(Params& params, int& nparam) {
  quarn::params(params, nparam, "atoms=*=* distance=0.0<@r=9.0 structure append");
  if (haverr()) return;
  // Without atoms= every atom takes part, whatever the current selection.
  Array<bool> atoms;
  if (!atom_flags("atoms", atoms, -1)) return;
  const double cutoff = rparam("distance");
  const bool structure = option("structure");
  if (structure && q::nsstr < 1) {
    errmsg("No structures selected.");
    return;
  }
  Array2<int> pairs;
  Array<double> dist;
  int n = 0;
  if (structure)
    strdis(atoms, cutoff, cutoff, pairs, dist, n);
  else
    shodis(atoms, cutoff, pairs, dist, n);
  if (!option("append")) q::ndco = 0;
  const int old = q::ndco;
  // As in make, a pair with a dummy atom of a linker residue is no restraint.
  const auto taken = [&pairs, &dist](int k) {
    return dist(k) >= 0.01 && !atomproperties::adummy(pairs(1, k)) && !atomproperties::adummy(pairs(2, k));
  };
  int m = 0;
  for (int k = 1; k <= n; ++k)
    if (taken(k)) ++m;
  alodco(old + m, 0);
  for (int k = 1; k <= n; ++k) {
    if (!taken(k)) continue;
    const int e = ++q::ndco;
    inidco(e);
    q::idcoa(1, e) = pairs(1, k);
    q::idcoa(2, e) = pairs(2, k);
    q::dco(e) = dist(k);
    q::weidco(e) = 0.0;
  }
  putlin(2, plural(m, "distance restraint") + " added.");
}

void distance_expand_action(Params& params, int& nparam) {
  quarn::params(params, nparam, " ");
  if (haverr()) return;
  const int saved = q::iexpnd;
  if (q::iexpnd < 2) q::iexpnd = 1;
  const int old = q::ndco;
  int c = old;
  Array2<int> pairs;
  for (int e = 1; e <= old; ++e) {
    int n = 0;
    expand(q::idcoa(1, e), q::idcoa(2, e), pairs, n);
    for (int k = 1; k <= n; ++k) {
      ++c;
      alodco(c, 2000);
      copdco(e, c);
      q::idcoa(1, c) = pairs(1, k);
      q::idcoa(2, c) = pairs(2, k);
      if (k >= 2) q::dco(c) = 0.0;
    }
  }
  for (int e = old + 1; e <= c; ++e) copdco(e, e - old);
  q::ndco = c - old;
  alodco(q::ndco, 0);
  q::iexpnd = saved;
  dcopoi();
  putlin(2, plural(q::ndco - old, "assignment") + " added.");
}

void distance_stereoexpand_action(Params& params, int& nparam) {
  Array<bool> flags;
  if (!parse_selection(params, nparam, "selection=*= shrink", 4, q::ndco, flags)) return;
  const bool shrink = option("shrink");
  int count = 0;
  for (int e = 1; e <= q::ndco; ++e) {
    if (!flags(e)) continue;
    const int i = q::idcoa(1, e), j = q::idcoa(2, e);
    if (i >= 1 && j == q::iap(i)) continue;
    auto pseudo = [](int x) { return x >= 1 && q::iap(x) >= 1 && q::iaq(x) >= 1 ? q::iaq(x) : 0; };
    const int pi = pseudo(i), pj = pseudo(j);
    if (pi == 0 && pj == 0) continue;
    ++count;
    if (shrink && q::dco(e) > 0.0 && q::indco(e) == 1) {
      const double s = q::dco(e);
      const double bi = pi ? cdist(i, pi, 0) : 0.0, bj = pj ? cdist(j, pj, 0) : 0.0;
      double sum = std::pow(s, -6);
      if (pi) sum += std::pow(s + bi, -6);
      if (pj) sum += std::pow(s + bj, -6);
      if (pi && pj) sum += std::pow(s + bi + bj, -6);
      q::dco(e) = std::pow(sum, -1.0 / 6.0);
    }
    if (pi) q::idcoa(1, e) = pi;
    if (pj) q::idcoa(2, e) = pj;
  }
  putlin(2, "Pseudoatoms introduced in " + plural(count, "assignment") + ".");
}

int restraint_count() {
  int r = 0;
  for (int e = 1; e <= q::ndco; ++e)
    if (q::indco(e) > 0) ++r;
  return r;
}

void distance_unique_action(Params& params, int& nparam) {
  Array<bool> flags;
  if (!parse_selection(params, nparam, "selection=*= ", 4, q::ndco, flags)) return;
  const int r0 = restraint_count();
  // Duplicates are marked apart from the weight; a restraint with a
  // negative weight of its own is dropped as well (below).
  // Of restraints with equal assignments and bounds of one kind (upper,
  // lower; bounds that are no number among themselves) the one with the
  // smallest bound stays, the last of them at equal bounds.
  Array<bool> duplicate(1, std::max(q::ndco, 1));
  duplicate.fill(false);
  for (const auto& members : dco_classes(flags)) {
    for (int kind = 0; kind < 3; ++kind) {
      int best = 0;
      for (int e : members) {
        const double b = q::dco(e);
        if ((b > 0.0 ? 0 : b < 0.0 ? 1 : 2) != kind) continue;
        if (best == 0 || b <= q::dco(best) || std::isnan(b)) {
          if (best) duplicate(best) = true;
          best = e;
        } else {
          duplicate(e) = true;
        }
      }
    }
  }
  int kept = 0;
  for (int e = 1; e <= q::ndco; ++e) {
    if (q::indco(e) <= 0) continue;
    const int n = q::indco(e);
    if (duplicate(e) || q::weidco(e) < 0.0) continue;
    double w = q::weidco(e), qf = q::qfdco(e);
    for (int k = e; k < e + n; ++k) {
      w = std::max(w, q::weidco(k));
      qf = std::max(qf, q::qfdco(k));
    }
    const int first = kept + 1;
    for (int k = e; k < e + n; ++k) copdco(k, ++kept);
    q::weidco(first) = w;
    q::qfdco(first) = qf;
  }
  q::ndco = kept;
  alodco(kept, 0);
  putlin(2, plural(r0 - restraint_count(), "duplicate distance restraint") + " deleted.");
}

void distance_correct_action(Params& params, int& nparam) {
  Array<bool> flags;
  if (!parse_selection(params, nparam, "selection=*= ", 4, q::ndco, flags)) return;
  int count = 0;
  for (int e = 1; e <= q::ndco; ++e) {
    if (!flags(e) || q::dco(e) <= 0.0) continue;
    const double c = q::pacorr(q::idcoa(1, e)) + q::pacorr(q::idcoa(2, e));
    q::dco(e) += c;
    if (c > 0.0001) ++count;
  }
  putlin(2, "Pseudo atom corrections added to " + plural(count, "upper limit") + ".");
}

void distance_falsify_action(Params& params, int& nparam) {
  Array<bool> flags;
  if (!parse_selection(params, nparam,
                       "selection=*= fraction=@r=0.05 shiftdev=@r=100000.0 resshift=@i=100000", 4,
                       q::ndco, flags))
    return;
  const double fraction = rparam("fraction"), shiftdev = rparam("shiftdev");
  // A fraction of the entries: beyond 0..1 (or not a number) it would
  // reassign more entries than there are, for ever at 1e9.
  if (!(fraction >= 0.0 && fraction <= 1.0)) {
    errmsg("Illegal value " + realp(fraction, 6) +
           " for parameter \"fraction\" of \"distances falsify\" (0.0..1.0).");
    return;
  }
  const int resshift = iparam("resshift");
  Array<int> list(1, std::max(q::ndco, 1));
  int n = 0;
  for (int e = 1; e <= q::ndco; ++e)
    if (flags(e)) list(++n) = e;
  const long f = std::lround(n * fraction);
  auto shift1 = [](int a) { return q::shift.allocated() && q::shift.extent(2) >= 1 ? q::shift(a, 1) : 0.0; };
  for (long t = 1; t <= f && n >= 1; ++t) {
    // Every selected entry, the first and the last included, and either
    // atom with the same chance.
    const int e = list(ranint(falsify_seed, n));
    const int s = ranint(falsify_seed, 2);
    const int x = q::idcoa(s, e), y = q::idcoa(3 - s, e);
    if (x < 1 || x > q::na) continue;
    // The residues within resshift of the atom's residue, inside the
    // sequence (none for a negative resshift).
    const long rlo = std::max<long>(static_cast<long>(q::iar(x)) - resshift, 1);
    const long rhi = std::min<long>(static_cast<long>(q::iar(x)) + resshift, q::nr);
    if (rlo > rhi) continue;
    const int from = q::ifira(static_cast<int>(rlo));
    const int to = q::ifira(static_cast<int>(rhi) + 1) - 1;
    Array<int> cand(1, std::max(to - from + 1, 1));
    int m = 0;
    for (int a = from; a <= to; ++a)
      if (a != x && a != y && q::iael(a) < 2 && std::fabs(shift1(a) - shift1(x)) <= shiftdev)
        cand(++m) = a;
    if (m >= 1) q::idcoa(s, e) = cand(ranint(falsify_seed, m));
  }
  putlin(2, std::to_string(n >= 1 ? f : 0) + " assignments falsified.");
}

void distance_hbond_action(Params& params, int& nparam) {
  const int structures = std::max(1, static_cast<int>(0.75 * q::nsstr));
  const std::string definition =
      "donors=*=* acceptors=*=* distance=0.0<@r=3.5 angledonor=0.0<@r=90.0 "
      "angleacceptor=0.0<@r=75.0 structures=0<@i=" +
      std::to_string(structures) + " weight=@r=1.0 ambiguous append";
  quarn::params(params, nparam, definition);
  if (haverr()) return;
  Array<bool> donors, acceptors;
  if (!atom_flags("donors", donors) || !atom_flags("acceptors", acceptors)) return;
  // With too few structures makehb refuses with a warning; the restraints
  // stay then (they were discarded for nothing).
  if (!option("append") && q::nsstr >= iparam("structures")) q::ndco = 0;
  const int old = q::ndco;
  makehb(donors, acceptors, rparam("distance"), rparam("angledonor"), rparam("angleacceptor"),
         iparam("structures"), option("ambiguous") ? 100000 : 1, rparam("weight"));
  if (!haverr()) putlin(2, plural(q::ndco - old, "distance restraint") + " added.");
}

}  // namespace quarn
