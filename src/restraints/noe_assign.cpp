// The assign command (see noe_assign.h).
#include "restraints/noe_assign.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/bundle_swapping.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "data/pointers.h"
#include "restraints/noe_assign_aux.h"
#include "restraints/noe_assign_iterations.h"
#include "restraints/noe_assign_network.h"
#include "restraints/noe_assign_possibilities.h"
#include "restraints/noe_assign_report.h"
#include "restraints/noe_assign_setup.h"
#include "restraints/shift_check.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Moves entries from..npeaks to the front of the store (from > 1) and
// shrinks it.
void drop_front(int from) {
  int w = 0;
  for (int i = from; i <= q::npeaks; ++i) coppik(i, ++w);
  q::npeaks = w;
  alopik(w, 0);
  pikpoi();
}

// Atom of the attached dimension of a new entry whose dimension 1 or 2 holds
// atom: a proton's heavy atom; for a heavy atom there (a spectrum type of
// one's own, such as an HNCO) the bonded atom whose shift agreed.
int attached_atom(int atom, int partner) {
  if (atom < 1) return 0;
  return q::iael(atom) < 2 || partner < 1 ? q::iah(atom) : partner;
}

// The first dimension of list l in which atoms of its element have shifts
// but none is observable ("atoms observable" left them all out, e.g. the
// nitrogens of a 15N NOESY given only the protons), 0 when there is none:
// no position can match there, so the list stays unassigned whatever its
// shifts and tolerances.
int hidden_dimension(int l) {
  for (int k = 1; k <= std::min(q::ndim(l), 4); ++k) {
    bool shifted = false, seen = false;
    for (int a = 1; a <= q::na && !seen; ++a) {
      if (std::max(q::iael(a), 1) != q::ipel(k, l) || !q::has_shift(a, l)) continue;
      shifted = true;
      seen = q::aobs(a, l, k);
    }
    if (shifted && !seen) return k;
  }
  return 0;
}

std::string list_name(int l) {
  const std::string name(trimr(q::pklnam(l).str()));
  return name.empty() ? intp(l) : strq(name);
}

}  // namespace

void conatm(int atom, int element, int mode, std::vector<int>& list) {
  list.clear();
  if (mode == 1) {
    if (q::iael(atom) < 2) {
      list.push_back(q::iah(atom));
    } else {
      for (int k = 1; k <= q::nbond(atom); ++k) {
        const int b = q::ibond(k, atom);
        if (b > 0 && q::iael(b) == element) list.push_back(b);
      }
    }
  } else if (mode == 2) {
    const int r = q::iar(atom);
    for (int a = q::ifira(r); a < q::ifira(r + 1); ++a)
      if (a != atom && std::max(q::iael(a), 1) == element) list.push_back(a);
  }
}

namespace {

using namespace noe_assign;

// The command; `stage` follows its steps for the report of an allocation
// failure.
void assign_command(Array<Str<1000>>& params, int& nparam, int& stage) {
  stage = __LINE__;
  Setup s;
  Options& o = s.o;
  if (!read_options(params, nparam, o, s.noart)) return;
  s.radius = std::pow(widen(20.0f) * q::na / 4.1887902047863905, widen(1.0f / 3.0f));

  // Lists in use: the command needs selected peaks in lists whose
  // dimensions 1 and 2 name their nuclei (a spectrum type).
  s.inuse.assign(static_cast<std::size_t>(q::npkl + 1), false);
  int nselected = 0;
  for (int e = 1; e <= q::npeaks; ++e)
    if (q::psel(e) && q::inpk(e) > 0 && q::ipkl(e) >= 1) {
      s.inuse[static_cast<std::size_t>(q::ipkl(e))] = true;
      ++nselected;
    }
  if (nselected == 0) {
    errmsg("No peaks selected.");
    return;
  }
  for (int l = 1; l <= q::npkl; ++l)
    if (s.inuse[static_cast<std::size_t>(l)] && (q::ipel(1, l) < 1 || q::ipel(2, l) < 1)) {
      const std::string name(trimr(q::pklnam(l).str()));
      errmsg("Peak list " + (name.empty() ? intp(l) : strq(name)) + " has no spectrum type.");
      return;
    }

  chkcsl(0, [](std::string_view t) { wrnmsg(t); });
  if (haverr()) return;
  swapup();
  if (haverr()) return;

  // Observable atoms: those a list can show in dimension 1 or 2. A filtered
  // NOESY makes different atoms observable in its two dimensions, and both
  // kinds take part in the short distances and the network.
  int maxdim = 0;
  s.observable.allocate(1, std::max(q::na, 1));
  s.observable.fill(false);
  for (int l = 1; l <= q::npkl; ++l) {
    if (!s.inuse[static_cast<std::size_t>(l)]) continue;
    maxdim = std::max(maxdim, q::ndim(l));
    for (int a = 1; a <= q::na; ++a) {
      const int el = std::max(q::iael(a), 1);
      if ((el == q::ipel(1, l) || el == q::ipel(2, l)) && q::has_shift(a, l) && (q::aobs(a, l, 1) || q::aobs(a, l, 2)))
        s.observable(a) = true;
    }
  }
  if (maxdim >= 1) {
    double lowest = DBL_MAX;
    for (int d = 1; d <= maxdim; ++d) lowest = std::min(lowest, q::tolppm(d));
    if (lowest <= 0.0) {
      errmsg("Illegal chemical shift tolerance value.");
      return;
    }
  }
  bool anyobs = false;
  for (int a = 1; a <= q::na && !anyobs; ++a) anyobs = s.observable(a);
  if (!anyobs) {
    errmsg("No atom has a chemical shift for the selected peak lists.");
    return;
  }
  stage = __LINE__;
  short_distances(s);
  shift_entry_counts(s);
  molecule_pairs(s);
  s.bundle = o.violation >= 0.0 && q::nsstr > 0;
  if (s.bundle) s.placed = q::placed_where_incomplete();

  // Possibilities: new entries appended after the old ones.
  stage = __LINE__;
  const int old = q::npeaks;
  Array<double> oldupl(1, std::max(old, 1)), oldvol(1, std::max(old, 1));
  for (int e = 1; e <= old; ++e) {
    oldupl(e) = q::pupl(e);
    oldvol(e) = q::vol(e);
  }
  // Per peak list: selected peaks, and those with a possibility within
  // the tolerances (a list of none is reported once the store is set).
  std::vector<int> list_selected(static_cast<std::size_t>(q::npkl) + 1, 0);
  std::vector<int> list_listed(static_cast<std::size_t>(q::npkl) + 1, 0);
  AssignWork w;
  int unassigned = 0, total_good = 0;
  int room = 0;  // entries the peak store holds (nothing else changes its arrays here)
  auto append = [&](int from, AssignEntry rec) {
    const int n = q::npeaks + 1;
    if (n > room) {
      alopik(n, 1000);  // alopik grows by half: one copy per 50 % more entries
      room = pikcap();
    }
    coppik(from, n);
    q::npeaks = n;
    w.entries.push_back(std::move(rec));
    return n;
  };
  for (int f = 1; f <= old; ++f) {
    if (q::inpk(f) <= 0) continue;
    if (!q::psel(f)) {
      for (int e = f; e < f + q::inpk(f); ++e) {
        AssignEntry rec;
        rec.oldupl = oldupl(e);
        rec.noartifact = s.noart(e);
        append(e, rec);
      }
      continue;
    }
    bool diag = false;
    const int matched = s.matched;
    std::vector<Possibility> list = possibilities(s, f, diag);
    int good = 0;
    for (const Possibility& p : list) good += p.good ? 1 : 0;
    if (good == 0 && !list.empty() && s.noart(f)) {
      for (Possibility& p : list) {
        p.pdist = 1.0;
        p.good = true;
      }
      good = static_cast<int>(list.size());
    }
    const int pnum = w.npeaks() + 1;
    AssignPeak pk;
    pk.first = q::npeaks - old + 1;
    pk.good = good;
    pk.diag = diag;
    w.peaks.push_back(pk);
    if (good == 0) ++unassigned;
    total_good += good;
    if (q::ipkl(f) >= 1 && q::ipkl(f) <= q::npkl) {
      ++list_selected[static_cast<std::size_t>(q::ipkl(f))];
      if (s.matched > matched) ++list_listed[static_cast<std::size_t>(q::ipkl(f))];
    }
    const int nd = q::ndim(q::ipkl(f));
    for (int pass = 0; pass < 2; ++pass)
      for (const Possibility& p : list) {
        if (p.good != (pass == 0)) continue;
        AssignEntry rec;
        rec.peak = pnum;
        rec.dmin = p.dmin;
        rec.dmax = p.dmax;
        rec.pshift = p.pshift;
        rec.pdist = p.pdist;
        rec.p = p.pshift * p.pdist;
        rec.oldupl = oldupl(f);
        rec.noartifact = s.noart(f);
        rec.chosen = p.good;
        const int n = append(f, rec);
        q::ipa(1, n) = p.a1;
        q::ipa(2, n) = p.a2;
        if (nd > 2) q::ipa(3, n) = attached_atom(p.a2, p.h2);
        if (nd > 3) q::ipa(4, n) = attached_atom(p.a1, p.h1);
        q::volcon(n) = p.pshift * p.pdist;
      }
    if (list.empty()) {
      AssignEntry rec;
      rec.peak = pnum;
      rec.oldupl = oldupl(f);
      rec.noartifact = s.noart(f);
      const int n = append(f, rec);
      for (int k = 1; k <= 8; ++k) q::ipa(k, n) = 0;
      q::volcon(n) = 1.0;
    }
  }
  if (total_good == 0) {
    // Nothing to assign: the store stays as it was.
    q::npeaks = old;
    alopik(old, 0);
    for (int e = 1; e <= old; ++e) {
      q::pupl(e) = oldupl(e);
      q::vol(e) = oldvol(e);
    }
    const std::string none = "None of the " + intp(nselected) + " selected peaks has an assignment possibility";
    int hidden = 0, list = 0;
    for (int l = 1; l <= q::npkl && hidden == 0; ++l)
      if (s.inuse[static_cast<std::size_t>(l)] && (hidden = hidden_dimension(l)) > 0) list = l;
    if (s.matched == 0 && hidden > 0)
      errmsg(none + ": no atom with a chemical shift is observable in dimension " + intp(hidden) + " of peak list " +
             list_name(list) + ".");
    else if (s.matched == 0)
      errmsg(none + " within the chemical shift tolerances.");
    else
      errmsg(none + " with a probability of at least " + realf(o.probability, 0, 2) + ".");
    return;
  }
  // A list that none of the shifts fit (a spectrum of another type than
  // its peaks, shifts missing for its atoms) stays unassigned beside lists
  // that are assigned: said here, at every information level.
  for (int l = 1; l <= q::npkl; ++l) {
    const int n = list_selected[static_cast<std::size_t>(l)];
    if (n == 0 || list_listed[static_cast<std::size_t>(l)] > 0) continue;
    const std::string none = "None of the " + intp(n) + " selected peaks of peak list " + list_name(l) +
                             " has an assignment possibility";
    const int hidden = hidden_dimension(l);
    if (hidden > 0)
      wrnmsg(none + ": no atom with a chemical shift is observable in its dimension " + intp(hidden) + ".");
    else
      wrnmsg(none + " within the chemical shift tolerances.");
  }
  drop_front(old + 1);
  const int nsel = w.npeaks();
  putlin(4, "Unassigned peaks: " + intp(unassigned));
  putlin(4, "Assignment possibilities: " + intp(total_good));
  putlin(4, "Safe short-range peaks: " + intp(s.nsafe));

  // Fully assigned peaks that were not processed support the others.
  for (int f = 1; f <= q::npeaks; ++f) {
    if (q::inpk(f) <= 0 || q::psel(f)) continue;
    bool full = true;
    for (int e = f; e < f + q::inpk(f) && full; ++e)
      full = q::ipa(1, e) >= 1 && q::ipa(2, e) >= 1 && q::ipa(1, e) != q::ipa(2, e);
    if (!full) continue;
    AssignPeak pk;
    pk.first = f;
    pk.good = q::inpk(f);
    pk.selected = false;
    w.peaks.push_back(pk);
    for (int e = f; e < f + q::inpk(f); ++e) {
      w.e(e).peak = w.npeaks();
      w.e(e).p = 1.0;
    }
  }
  {
    const int n = w.npeaks();
    Array<int> first(1, std::max(n, 1)), group(1, std::max(n, 1));
    for (int p = 1; p <= n; ++p) first(p) = w.p(p).first;
    dupass(first, n, group, o.alignfactor);
    for (int p = 1; p <= n; ++p) w.p(p).group = group(p);
  }
  stage = __LINE__;
  Network net;
  try {
    if (o.pathlength > 0) build_network(s, w, net);
    stage = __LINE__;
    iterate(s, w, net);
  } catch (...) {
    if (net.team.subprocess()) net.team.leave(false);  // the process reports it
    throw;
  }
  if (net.team.subprocess()) net.team.leave(true);
  net.team.finish();
  choose(s, w);

  // Report, then the store keeps only the chosen entries.
  stage = __LINE__;
  Array<int> result;
  asinfo(o.probability, o.quality, o.violation, nsel, w, s.observable, s.ncnt, result);
  for (int p = 1; p <= nsel; ++p) {
    const AssignPeak& pk = w.p(p);
    const int f = pk.first, last = f + q::inpk(f) - 1;
    bool any = false;
    for (int e = f; e <= last; ++e) any = any || w.e(e).chosen;
    if (any) continue;
    for (int k = 1; k <= 8; ++k) q::ipa(k, f) = 0;
    w.e(f).chosen = true;
    q::volcon(f) = 1.0;
  }
  int kept = 0;
  for (int e = 1; e <= q::npeaks; ++e) {
    if (!w.e(e).chosen) continue;
    ++kept;
    if (kept != e) {
      coppik(e, kept);
      result(kept) = result(e);
    }
  }
  q::npeaks = kept;
  alopik(kept, 0);
  pikpoi();
  pikvol();
  pikcmp(result);
}

}  // namespace

void assnoe(Array<Str<1000>>& params, int& nparam) {
  int stage = 0;
  try {
    assign_command(params, nparam, stage);
  } catch (const std::bad_alloc&) {
    aloerr("noe_assign", stage);
  } catch (const std::length_error&) {
    aloerr("noe_assign", stage);
  }
}

}  // namespace quarn
