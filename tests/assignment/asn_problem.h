// Small assignment problems built by hand for the unit tests: cohs with
// given frequencies, expected peaks naming them, and the measured peaks of
// the spectra with the expected peaks assigned to them.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "assignment/asndata_records.h"

namespace quarn::testing_asn {

struct Peak {
  int spec;
  int peak;  // assigned measured peak, 0 none
  std::vector<int> cohs;
  double pexist = 1.0;
};

// A problem of ncoh cohs (coh i on program atom 10 i, element 1, tolerance
// 0.02, frequency given per coh) and the expected peaks (numbered in the
// order given, which must go spectrum by spectrum); each coh lists the
// peaks it occurs in, and its neighbour list holds the other cohs of them.
inline void build(assigndata_class::assigndata& d, const std::vector<double>& freqs,
                  const std::vector<Peak>& peaks) {
  namespace pl = peaklist_class;
  const long n = static_cast<long>(freqs.size());
  d.atoms.ncoh = static_cast<int>(n);
  d.atoms.cohs.allocate(1, n);
  for (long i = 1; i <= n; ++i) {
    auto& c = d.atoms.cohs(i);
    c.id = static_cast<int>(i);
    c.atom = static_cast<int>(10 * i);
    c.element = 1;
    c.tol = 0.02;
    c.measfreq = freqs[static_cast<std::size_t>(i - 1)];
    pl::init_peaklist(c.neigh);
  }
  d.exps.npeaks = static_cast<int>(peaks.size());
  d.exps.exppeaks.allocate(1, d.exps.npeaks);
  int nspec = 0;
  for (const Peak& p : peaks) nspec = std::max(nspec, p.spec);
  d.exps.specpos.allocate(1, nspec);
  d.exps.specpos.fill(0);
  std::vector<linearlist_class::linearlist*> tail(static_cast<std::size_t>(n + 1), nullptr);
  for (int e = 1; e <= d.exps.npeaks; ++e) {
    const Peak& p = peaks[static_cast<std::size_t>(e - 1)];
    auto& x = d.exps.exppeaks(e);
    x.id = e;
    x.specid = p.spec;
    x.asspeak = p.peak;
    x.pexist = p.pexist;
    x.cohpointer = &d.atoms;
    x.nrdim = static_cast<int>(p.cohs.size());
    x.cohs.allocate(1, x.nrdim);
    d.exps.specpos(p.spec) = e;
    for (int k = 1; k <= x.nrdim; ++k) {
      const int c = p.cohs[static_cast<std::size_t>(k - 1)];
      x.cohs(k) = c;
      auto& coh = d.atoms.cohs(c);
      auto& t = tail[static_cast<std::size_t>(c)];
      if (t == nullptr) {
        coh.peaks = std::make_unique<linearlist_class::linearlist>();
        linearlist_class::init_linearlist(*coh.peaks, e);
        t = coh.peaks.get();
      } else if (t->id != e) {
        t = linearlist_class::add_id(t, e);
      } else {
        continue;
      }
      ++coh.npeaks;
      coh.haspeaks = true;
      for (int other : p.cohs)
        if (other != c && !pl::in_list(coh.neigh, other)) pl::add_peak(coh.neigh, other);
    }
  }
}

// Spectra with npeaks(s) measured peaks each (one dimension per coh of the
// spectrum's first expected peak); every expected peak with a measured
// peak is entered in that peak's list.
inline void measured(assigndata_class::assigndata& d, const std::vector<int>& npeaks) {
  namespace pl = peaklist_class;
  d.nspec = static_cast<int>(npeaks.size());
  d.spec.allocate(1, d.nspec);
  for (int s = 1; s <= d.nspec; ++s) {
    auto& sp = d.spec(s);
    sp.id = s;
    sp.npeaks = npeaks[static_cast<std::size_t>(s - 1)];
    sp.ndim = 2;
    sp.asslist.allocate(1, sp.npeaks);
    sp.nass.allocate(1, sp.npeaks);
    sp.nass.fill(0);
    for (auto& l : sp.asslist) pl::init_peaklist(l);
  }
  for (int e = 1; e <= d.exps.npeaks; ++e) {
    auto& x = d.exps.exppeaks(e);
    if (x.asspeak == 0) continue;
    auto& sp = d.spec(x.specid);
    pl::add_peak(sp.asslist(x.asspeak), e);
    ++sp.nass(x.asspeak);
    x.state = 1;
  }
}

// The linking arrays of a spectrum: nucleus accuracy acc in both dimensions,
// positions allocated (the caller sets them), list numbers 1..npeaks, no
// link groups, link kind 1.
template <class Spectrum>
inline void link_arrays(Spectrum& s, double acc) {
  s.accdefault.allocate(1, 2);
  s.accdefault.fill(acc);
  s.ppm.allocate(2, s.npeaks);
  s.npk.allocate(1, s.npeaks);
  s.resclass.allocate(s.npeaks, 2);
  s.resclass.fill(0);
  s.classkind.allocate(s.npeaks, 2);
  s.classkind.fill(1);
  for (int p = 1; p <= s.npeaks; ++p) s.npk(p) = p;
}

// The live ids of a list, in order.
inline std::vector<int> ids(const peaklist_class::peaklist& l) {
  std::vector<int> v;
  for (int k = 1; k <= peaklist_class::get_size2(l); ++k) v.push_back(peaklist_class::see_id(l, k));
  return v;
}

}  // namespace quarn::testing_asn
