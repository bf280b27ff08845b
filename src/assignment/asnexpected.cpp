/*
 * Turns the program's expected-peak lists into the records an assignment run works on and links
 * them to each other. load_exppeaks drives it: build_exppeaks fills the records, registers the
 * peaks with their cohs and marks the end of each list in specpos; then the threshold is applied
 * and active counts and residue spans are derived. make_equivpeaks later joins interchangeable
 * peaks of such records into classes. Peaks are named by their 1-based position in exppeaks, while
 * equivmaster and cohpointer hold plain addresses, so the peak array and the coh collection must
 * stay in place.
 */
#include "assignment/asnexpected.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "assignment/asncohs.h"
#include "assignment/asnspectra.h"
#include "assignment/asntools/output_class.h"
#include "assignment/asnvalues.h"
#include "interpreter/messages.h"
#include "data/spectradata.h"
#include "support/single_precision.h"

namespace quarn {

namespace exppeak_class {

// Resets the whole record first, so nothing survives from an earlier use. build_exppeaks scales
// pexist later, while pexist0 keeps the value from the list. A peak that comes with a given
// measured peak (givenpeak not 0) starts inactive.
void init_exppeak(exppeak& p, std::int32_t id, std::int32_t spec, double pexist,
                  double threshold, std::int32_t ndim, std::int32_t kind, std::int32_t givenpeak) {
  p = exppeak();
  p.id = id;
  p.specid = spec;
  p.nrdim = ndim;
  p.pexist = pexist;
  p.pexist0 = pexist;
  p.threshold = threshold;
  const long n = std::max<std::int32_t>(ndim, 0);
  p.cohs.allocate(1, n);
  p.cohs.fill(0);
  p.doublecoh.allocate(1, n);
  p.doublecoh.fill(false);
  p.dimscore.allocate(1, n);
  p.dimscore.fill(0.0);
  p.state = 2;
  p.pathnr = kind;
  p.givenpeak = givenpeak;
  p.active = givenpeak == 0;
  // Pointing at itself marks the root of an equivalence chain, where add_equiv ends its walk. A
  // copied or moved record would still point to the old address.
  p.equivmaster = &p;
  p.resspan = 1;
  p.mark = -1;
  p.pnew = 1.0;
}

void init_equivs(exppeak& p, std::int32_t n) { p.nrequivmax = n; }

// Set the dimensions in ascending order, because a coh is compared with the lower ones only. With
// cohs 7, 9, 7 the third call flags dimensions 1 and 3 and leaves 2 alone.
void add_cohtopeak(exppeak& p, std::int32_t c, std::int32_t d) {
  p.cohs(d) = c;
  for (std::int32_t e = 1; e < d; ++e) {
    if (p.cohs(e) != c) continue;
    p.doublecoh(e) = true;
    p.doublecoh(d) = true;
  }
}

// equivowner is set on every peak of a group; the peak that holds the member list is the one whose
// equivs is allocated. b is hung under a, which may itself be a plain member, so the holder has to
// be found by walking up equivmaster.
void add_equiv(exppeak& a, exppeak& b) {
  // A partner already in a group stays in it: moving it would leave it
  // listed in two groups.
  if (b.equivowner) {
    errmsg("problem with equivalent peaks");
    return;
  }
  exppeak* owner = &a;
  while (owner->equivmaster != nullptr && owner->equivmaster != owner) owner = owner->equivmaster;
  // The list grows with its class (doubling, never beyond the nrequivmax + 1
  // entries a class of the whole spectrum needs): an array of the
  // spectrum's size for every class costs tens of megabytes on NOESY lists.
  const long full = std::max<std::int32_t>(a.nrequivmax, 2) + 1;
  if (owner->equivs.allocated()) {
    auto& list = owner->equivs;
    // list(1) is the next free index, not a member count. With nrequivmax 10 the list starts at 4
    // entries and grows to 8, then 11; the outer max guarantees that the slot about to be written
    // exists.
    if (list(1) > list.ubound()) {
      Array<std::int32_t> wider(1, std::max<long>(std::min(2 * list.ubound(), full), list(1)));
      wider.fill(0);
      for (long k = 1; k <= list.ubound(); ++k) wider(k) = list(k);
      list = std::move(wider);
    }
    list(list(1)) = b.id;
    ++list(1);
  } else {
    owner->equivs.allocate(1, std::min<long>(full, 4));
    owner->equivs.fill(0);
    // Slots 2 and 3 take the first two members, so 4 is the next free one. Members are therefore
    // found in slots 2 to list(1) - 1.
    owner->equivs(1) = 4;
    owner->equivs(2) = a.id;
    owner->equivs(3) = b.id;
    owner->equivowner = true;
  }
  b.equivowner = true;
  b.equivmaster = &a;
}

// Dimensions without a coh are skipped. Residues 12, 14 and 13 give firstres 12, resspan 2 and
// multires true; a peak with no coh at all gets 0, 0 and false.
void set_connectres(exppeak& p, const allatoms_class::allatoms& atoms) {
  std::int32_t m = 0;
  std::int32_t hi = 0;
  bool flag = false;
  for (std::int32_t d = 1; d <= p.nrdim; ++d) {
    const std::int32_t c = p.cohs(d);
    if (c < 1) continue;
    const std::int32_t r = atoms.cohs(c).res;
    if (m == 0) {
      m = r;
    } else {
      if (r != m) flag = true;
      m = std::min(m, r);
    }
    hi = std::max(hi, r);
  }
  p.multires = flag;
  p.firstres = m;
  p.resspan = hi - m;
}

// Compares position by position: the same coh in another dimension does not count, while two unset
// dimensions (0 and 0) do.
std::int32_t count_commoncoh(const exppeak& p, const exppeak& b) {
  std::int32_t n = 0;
  for (std::int32_t d = 1; d <= p.nrdim && d <= b.nrdim; ++d) n += p.cohs(d) == b.cohs(d) ? 1 : 0;
  return n;
}

std::int32_t cohs_match(const exppeak& p, const allatoms_class::allatoms& atoms) {
  std::int32_t n = 0;
  for (std::int32_t d = 1; d <= p.nrdim; ++d)
    if (p.cohs(d) >= 1 && atom_class::match_freqc(atoms.cohs(p.cohs(d)))) ++n;
  return n;
}

std::int32_t cohs_match2(const exppeak& p) {
  return p.cohpointer != nullptr ? cohs_match(p, *p.cohpointer) : 0;
}

// Keeps the address only, so atoms has to outlive the peak's use of it.
void set_cohpointer(exppeak& p, const allatoms_class::allatoms& atoms) { p.cohpointer = &atoms; }

std::int32_t get_coh(const exppeak& p, std::int32_t d) { return p.cohs(d); }

void set_bbdistance(exppeak& p, const Array<std::int32_t>& v) {
  std::int32_t bb = 0;
  for (const std::int32_t x : v) bb = std::max(bb, x);
  p.bbdistance = bb;
}

void print_peak2(const exppeak& p, std::ostream& out, bool keep_open) {
  for (std::int32_t d = 1; d <= p.nrdim; ++d) {
    const std::int32_t c = p.cohs(d);
    if (c >= 1 && p.cohpointer != nullptr) atom_class::print_name2(p.cohpointer->cohs(c), out);
  }
  if (!keep_open) out << '\n';
}

void del_exppeak(exppeak& p) {
  p.cohs.deallocate();
  p.doublecoh.deallocate();
  p.dimscore.deallocate();
  p.equivs.deallocate();  // only the owner of a list holds it
  peaklist_class::del_peaklist(p.equivqueue1);
  peaklist_class::del_peaklist(p.equivqueue2);
  // Null ends a chain walk in add_equiv just as a pointer to itself does.
  p.equivmaster = nullptr;
  p.equivowner = false;
  p.popass.deallocate();
  p.popvalue.deallocate();
  p.cohpointer = nullptr;
}

// Looks up each coh without a test for 0, unlike print_peak2, so the peak needs a coh in every
// dimension.
std::string get_exppeakname(const exppeak& p, const allatoms_class::allatoms& atoms) {
  std::string name;
  for (std::int32_t d = 1; d <= p.nrdim; ++d) {
    if (d > 1) name += ' ';
    name += atom_class::get_atomname(atoms.cohs(p.cohs(d))).substr(0, 16);
  }
  return name.substr(0, 100);
}

// Not symmetric: dimensions b has beyond those of p are ignored, but a b with fewer dimensions
// fails. A twinid of 0 means that the coh has no twin, so only the same coh will do.
bool twin_peaks(const exppeak& p, const exppeak& b) {
  for (std::int32_t d = 1; d <= p.nrdim; ++d) {
    if (d > b.nrdim) return false;
    const std::int32_t c = p.cohs(d);
    if (b.cohs(d) == c) continue;
    if (c < 1 || p.cohpointer == nullptr) return false;
    const std::int32_t twin = p.cohpointer->cohs(c).twinid;
    if (twin == 0 || b.cohs(d) != twin) return false;
  }
  return true;
}

}  // namespace exppeak_class

namespace allexppeaks_class {

void init_allexppeaks(allexppeaks& exps, std::int32_t nexp, std::int32_t nspec) {
  exps = allexppeaks();
  exps.exppeaks.allocate(1, std::max<std::int32_t>(nexp, 0));
  exps.itpos = 0;
  exps.npeaks = nexp;
  exps.specpos.allocate(1, std::max<std::int32_t>(nspec, 0));
  exps.specpos.fill(0);
  exps.listnames.allocate(1, std::max<std::int32_t>(nspec, 0));
  if (nspec >= 1) exps.specpos(nspec) = nexp;
}

void start_iteration(allexppeaks& exps) { exps.itpos = 0; }

// itpos moves on even past the end, so further calls keep giving null until start_iteration.
exppeak_class::exppeak* get_next(allexppeaks& exps) {
  ++exps.itpos;
  return exps.itpos >= 1 && exps.itpos <= exps.npeaks ? &exps.exppeaks(exps.itpos) : nullptr;
}

exppeak_class::exppeak* get_next(allexppeaks& exps, std::int32_t& counter) {
  const std::int32_t i = counter++;
  return i >= 1 && i <= exps.npeaks ? &exps.exppeaks(i) : nullptr;
}

exppeak_class::exppeak& get_peak(allexppeaks& exps, std::int32_t i) { return exps.exppeaks(i); }

void set_specpos(allexppeaks& exps, std::int32_t s, std::int32_t last) { exps.specpos(s) = last; }

void del_allexppeaks(allexppeaks& exps) {
  for (std::int32_t i = 1; i <= exps.npeaks && i <= exps.exppeaks.ubound(); ++i)
    exppeak_class::del_exppeak(exps.exppeaks(i));
  exps.exppeaks.deallocate();
  exps.specpos.deallocate();
  exps.listnames.deallocate();
  exps.npeaks = 0;
}

// A list without peaks comes out as an empty range: with specpos 40, 40, 65 list 2 gives 41 to 40
// and list 3 gives 41 to 65. Entries of skipped lists must therefore be filled too, as
// build_exppeaks does.
void get_specpos(const allexppeaks& exps, std::int32_t s, std::int32_t& first, std::int32_t& last) {
  first = s == 1 ? 1 : exps.specpos(s - 1) + 1;
  last = exps.specpos(s);
}

std::int32_t get_nrspecpeaks(const allexppeaks& exps, std::int32_t s) {
  std::int32_t first = 0;
  std::int32_t last = 0;
  get_specpos(exps, s, first, last);
  std::int32_t n = 0;
  for (std::int32_t i = first; i <= last; ++i) n += exps.exppeaks(i).active ? 1 : 0;
  return n;
}

// ok is only ever set to false here, so the caller has to preset it. The records must be grouped
// by list with rising list numbers: the last record's list sizes the list arrays, and a change of
// number closes the list before it.
void build_exppeaks(allexppeaks& exps, allatoms_class::allatoms& atoms, bool fixedonly, bool& ok) {
  namespace sd = spectradata;
  using output_class::print_outputmes;
  if (sd::nexp == 0) {
    errmsg("No expected peaks");
    ok = false;
    return;
  }
  const std::int32_t n = sd::nexp;
  const std::int32_t nlists = sd::expik(n).list;
  init_allexppeaks(exps, n, nlists);
  print_outputmes("", 2);
  print_outputmes("Number of exp Peaks: " + std::to_string(n), 2);
  for (auto& c : atoms.cohs) atom_class::init_measfspec(c, nlists);
  if (fixedonly) print_outputmes("Just use peaks with fixed frequency", 2);
  std::int32_t list = 0;
  std::int32_t k = 0;
  std::int32_t previous = 0;
  // Closes the current list, which has k peaks and ends at peak a - 1. It must run before list and
  // k move on to the new record; k also becomes the size limit of the equivalence classes in this
  // list.
  auto close = [&](std::int32_t a) {
    output_class::clean_out();
    output_class::add_int2out1(k);
    output_class::add_str2out1("expected Peaks for list");
    const std::string name = list <= sd::explists.ubound() ? sd::explists(list).name.str() : "";
    output_class::add_str2out1(name);
    output_class::print_outputint(2);
    set_specpos(exps, list, a - 1);
    for (std::int32_t i = a - k; i <= a - 1; ++i) exppeak_class::init_equivs(exps.exppeaks(i), k);
    exps.listnames(list) = name;
    k = 0;
    // Lists passed over since the previous one inherit its end. With 40 peaks in list 1, none in
    // list 2 and 25 in list 3, specpos becomes 40, 40, 65.
    for (std::int32_t s = previous + 1; s < list; ++s)
      exps.specpos(s) = previous == 0 ? 0 : exps.specpos(previous);
    previous = list;
  };
  for (std::int32_t a = 1; a <= n; ++a) {
    const auto& rec = sd::expik(a);
    if (list != 0 && rec.list != list) close(a);
    list = rec.list;
    ++k;
    auto& p = exps.exppeaks(a);
    exppeak_class::init_exppeak(p, a, rec.list, rec.prob, 0.0, rec.ndim, rec.ipath, rec.ipeak);
    exppeak_class::set_cohpointer(p, atoms);
    for (std::int32_t d = 1; d <= rec.ndim; ++d) {
      const int atom = rec.atoms(d);
      const std::int32_t c =
          atom >= 1 && atom <= atoms.atomcoh.ubound() ? atoms.atomcoh(atom) : 0;
      // The dimension keeps coh 0 and the build goes on, so further bad selections are reported
      // too. The steps below skip cohs under 1 for this reason.
      if (c == 0) {
        errmsg("atom selection for expected peaks not valid");
        ok = false;
        continue;
      }
      exppeak_class::add_cohtopeak(p, c, d);
    }
    if (fixedonly) {
      bool all = true;
      for (std::int32_t d = 1; d <= p.nrdim; ++d)
        if (p.cohs(d) >= 1 && !atoms.cohs(p.cohs(d)).givenshift) all = false;
      if (!all) {
        // The peak is switched off but stays in the array, so that ids remain equal to positions.
        p.active = false;
        p.state = 4;
      }
    }
    Array<std::int32_t> bb(1, p.nrdim);
    for (std::int32_t d = 1; d <= p.nrdim; ++d) {
      const std::int32_t c = p.cohs(d);
      if (c < 1) continue;
      auto& x = atoms.cohs(c);
      // Each dimension multiplies in its own factor, a repeated coh once per dimension. A list
      // probability of 0.9 with factors 0.9 and 0.8 ends as 0.648.
      p.pexist *= atomlib_class::get_pobsatom(x.atom);
      bool earlier = false;
      for (std::int32_t e = 1; e < d; ++e) earlier = earlier || p.cohs(e) == c;
      // A coh standing in two dimensions gets the peak once only; otherwise its peak list would
      // name the same id twice.
      if (!earlier) atom_class::add_exppeak(x, a);
      bb(d) = atomlib_class::bbdistance(x.name.str());
    }
    exppeak_class::set_bbdistance(p, bb);
  }
  // No change of list follows the last record, so the final list is closed here.
  close(n + 1);
}

// Peaks with cohs 5, 9, 12 and 5, 9, 13 share two of three positions and count as degenerate; an
// identical peak shares all three and does not.
std::int32_t get_nrdegen(const allexppeaks& exps, const Array<std::int32_t>& ids, std::int32_t c) {
  std::int32_t n = 0;
  const auto& pc = exps.exppeaks(c);
  for (const auto t : ids)
    if (t != c && exppeak_class::count_commoncoh(pc, exps.exppeaks(t)) == pc.nrdim - 1) ++n;
  return n;
}

namespace {

// The neighbours of peak a through its cohs; secure: only through the
// dimensions whose coh and dimension score are both above 0.
void append_neighbours(const allexppeaks& exps, allatoms_class::allatoms& atoms, std::int32_t a,
                       peaklist_class::peaklist& list, bool secure) {
  const auto& pa = exps.exppeaks(a);
  for (std::int32_t d = 1; d <= pa.nrdim; ++d) {
    if (pa.cohs(d) < 1) continue;
    auto& c = atoms.cohs(pa.cohs(d));
    if (secure && !(c.score > 0.0 && pa.dimscore.allocated() && pa.dimscore(d) > 0.0)) continue;
    std::int32_t b = 0;
    // b is both result and cursor: the call with true starts the walk through the coh's peaks, and
    // 0 ends it.
    for (atom_class::get_nextpeak(c, b, true); b != 0; atom_class::get_nextpeak(c, b)) {
      // in_list also sees what the caller left in the list, so several calls can collect into one
      // list without repeats.
      if (b == a || !exps.exppeaks(b).active || peaklist_class::in_list(list, b)) continue;
      peaklist_class::add_peak(list, b);
    }
  }
}

}  // namespace

void get_neighbours(const allexppeaks& exps, allatoms_class::allatoms& atoms, std::int32_t a,
                    peaklist_class::peaklist& list) {
  append_neighbours(exps, atoms, a, list, false);
}

void get_secureneighbours(const allexppeaks& exps, allatoms_class::allatoms& atoms,
                          std::int32_t a, peaklist_class::peaklist& list) {
  append_neighbours(exps, atoms, a, list, true);
}

void make_equivpeaks(allexppeaks& exps, const allatoms_class::allatoms& atoms) {
  // Only peaks of one spectrum with the same repeat pattern and residue
  // span can be equivalent: bucket them on these first, keeping the peak
  // order inside each bucket, so that the pair test stays within buckets.
  using Key = std::tuple<std::int32_t, std::vector<std::int32_t>, std::int32_t>;
  std::map<Key, std::vector<std::int32_t>> buckets;
  for (std::int32_t i = 1; i <= exps.npeaks; ++i) {
    const auto& p = exps.exppeaks(i);
    std::vector<std::int32_t> pattern(p.doublecoh.begin(), p.doublecoh.end());
    buckets[Key{p.specid, std::move(pattern), allatoms_class::get_seqrange(atoms, p.cohs)}]
        .push_back(i);
  }
  // Two cohs can only be equivalent when their spin groups and name
  // classes agree; a second bucketing on these, dimension by dimension,
  // keeps every pair the test can join and the order of the pairs within
  // each bucket (peaks of different buckets never meet), so the classes
  // come out as from one pass over all pairs, in a fraction of the time
  // on NOESY lists.
  using Classes = std::vector<std::pair<std::int32_t, std::int32_t>>;
  for (const auto& bucket : buckets) {
    std::map<Classes, std::vector<std::int32_t>> groups;
    for (const std::int32_t i : bucket.second) {
      const auto& p = exps.exppeaks(i);
      Classes k;
      bool usable = true;
      for (std::int32_t d = 1; d <= p.nrdim && usable; ++d) {
        // A peak with an unset dimension cannot be compared and stays outside all classes.
        usable = p.cohs(d) >= 1;
        if (!usable) break;
        const auto& c = atoms.cohs(p.cohs(d));
        k.emplace_back(c.spintype, atomlib_class::equiv(c.name.str()));
      }
      if (usable) groups[k].push_back(i);
    }
    for (const auto& group : groups) {
      const auto& ids = group.second;
      for (std::size_t x = 0; x + 1 < ids.size(); ++x) {
        auto& pi = exps.exppeaks(ids[x]);
        for (std::size_t y = x + 1; y < ids.size() && pi.active; ++y) {
          auto& pj = exps.exppeaks(ids[y]);
          if (!pj.active) continue;
          // Both peaks already belong to a class. When 1, 2 and 3 are equivalent, peak 1 takes in
          // 2 and 3, and the pair 2 and 3 must be passed over or add_equiv would report it as a
          // problem.
          if (pi.equivowner && pj.equivowner) continue;
          if (pi.nrdim != pj.nrdim) continue;
          bool same = true;
          // Cohs are compared within the same dimension only; a match with swapped dimensions does
          // not join two peaks.
          for (std::int32_t d = 1; d <= pi.nrdim && same; ++d)
            same = allatoms_class::test_equivcoh(atoms, pi.cohs(d), pj.cohs(d));
          if (same) exppeak_class::add_equiv(pi, pj);
        }
      }
    }
  }
}

}  // namespace allexppeaks_class

namespace assigndata_class {

// Counts active peaks only, so it has to run again once active flags change. Spectra beyond the
// expected lists get 0.
void calc_degfactor(assigndata& data) {
  for (std::int32_t k = 1; k <= data.nspec; ++k)
    spec_class::set_exppeaknr(data.spec(k),
                              k <= data.exps.specpos.ubound()
                                  ? allexppeaks_class::get_nrspecpeaks(data.exps, k)
                                  : 0);
}

void load_exppeaks(assigndata& data, double threshold, bool fixedonly, bool& ok) {
  allexppeaks_class::build_exppeaks(data.exps, data.atoms, fixedonly, ok);
  // With no expected peaks the builder stops before it allocates anything. An invalid atom
  // selection, in contrast, clears ok but lets the load run on.
  if (!data.exps.exppeaks.allocated()) return;
  // More lists than spectra are refused, while fewer are accepted.
  if (data.exps.specpos.size() > data.nspec) {
    errmsg("Number of expected peak types and peak lists do not match");
    ok = false;
    return;
  }
  // A threshold of 0 or next to it means none: the peaks keep the 0.0 given by the builder and
  // none becomes optional.
  if (threshold > widen(1.0e-30f)) {
    data.exps.pthreshold = threshold;
    for (auto& p : data.exps.exppeaks) {
      p.threshold = threshold;
      // pexist already contains the atom factors here, so a list probability of 0.6 that was
      // scaled down to 0.4 is optional at a threshold of 0.5.
      if (p.pexist < threshold) p.optional = true;
    }
  }
  calc_degfactor(data);
  for (auto& p : data.exps.exppeaks) exppeak_class::set_connectres(p, data.atoms);
}

}  // namespace assigndata_class

}  // namespace quarn
