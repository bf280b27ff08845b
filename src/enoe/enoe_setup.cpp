#include "enoe/enoe_setup.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "data/quarndata.h"
#include "enoe/avgexprhoizero.h"
#include "enoe/enoe_data.h"
#include "enoe/enoe_sharedfun.h"
#include "interpreter/messages.h"
#include "calc/descriptors.h"
#include "data/selectdata.h"

namespace quarn::enoe_setup {

namespace q = quarndata;
namespace ed = enoe_data;
namespace sf = enoe_sharedfun;

namespace {

// The peak entries of every assigned atom pair (dimensions 1 and 2) in each
// peak list of the analysis: per pair and list the entry with the highest
// number. Built once per action, so that collecting the intensities of
// many records does not go over all peak entries for each.
class PairEntries {
 public:
  PairEntries() {
    for (int j = 1; j <= q::npeaks; ++j) {
      const int k = q::ipkl(j);
      if (k < 1 || k > ed::u_nt) continue;
      std::vector<int>& e = entries_[{q::ipa(1, j), q::ipa(2, j)}];
      if (e.empty()) e.assign(static_cast<std::size_t>(ed::u_nt), 0);
      e[static_cast<std::size_t>(k - 1)] = j;
    }
  }
  // Entries of the pair in lists 1..u_nt (0: none), or nullptr.
  const std::vector<int>* find(int a1, int a2) const {
    const auto it = entries_.find({a1, a2});
    return it == entries_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::pair<int, int>, std::vector<int>> entries_;
};

// Atoms of peak entry p and its intensities over the time points: the
// matching entry of each list with the highest number wins.
template <class Record>
void collect(Record& r, int p, const PairEntries& pairs) {
  for (int d = 1; d <= 3; ++d) r.dimatoms(d) = q::ipa(d, p);
  r.intens.fill(0.0);
  r.ipeak.fill(0);
  const std::vector<int>* e = pairs.find(r.dimatoms(1), r.dimatoms(2));
  if (e == nullptr) return;
  for (int k = 1; k <= ed::u_nt; ++k) {
    const int j = (*e)[static_cast<std::size_t>(k - 1)];
    if (j == 0) continue;
    r.intens(k) = std::abs(q::vol(j));
    r.ipeak(k) = j;
  }
}

}  // namespace

void enoediag(const Array<int>& idiag, int ndiag, int opt, const std::string& plotfile) {
  const int nt = ed::u_nt;
  sigdata::time = ed::u_time;
  sigdata::ntpts = nt;
  // The records change only once every decay is known to be usable: a
  // refused fit leaves them, and the per-atom values, as they were.
  const PairEntries pairs;
  std::vector<ed::DiagPeak> fits(static_cast<std::size_t>(std::max(ndiag, 0)));
  for (int i = 1; i <= ndiag; ++i) {
    ed::DiagPeak& d = fits[static_cast<std::size_t>(i - 1)];
    d = ed::diagpeak(i);
    collect(d, idiag(i), pairs);
  }
  if (nt == 1) {
    for (ed::DiagPeak& d : fits) {
      d.iclass = 1;
      d.rho = -1.0;
      d.izero = d.intens(1);
    }
  } else if (nt >= 2) {
    // Every decay must be positive before anything is fitted or stored.
    for (const ed::DiagPeak& d : fits) {
      for (int t = 1; t <= nt; ++t)
        if (d.intens(t) <= 0.0) {
          errmsg("Diagonal intensity not positive for " + strp(adescr(d.dimatoms(1))) + ".");
          return;
        }
    }
    Array<double> err(1, 2);
    for (ed::DiagPeak& d : fits) {
      sf::fitrho(d.intens, ed::u_time, nt, d.rho, d.izero, err);
      d.izeroerr = err(1);
      d.rhoerr = err(2);
      d.iclass = 1;
    }
  }
  // The per-atom values: the own fits, then (opt other than 1) the class
  // medians for the atoms without one. Records and per-atom values are
  // stored together once all of it has succeeded (the class plot may fail).
  Array<double> rho = q::arho, izero = q::aizero;
  Array<int> cls = q::iaclass;
  if (nt >= 1) {
    for (const ed::DiagPeak& d : fits) {
      const int a = d.dimatoms(1);
      rho(a) = d.rho;
      izero(a) = d.izero;
      cls(a) = d.iclass;
    }
    if (opt != 1) {
      ed::erho = rho;
      ed::eizero = izero;
      ed::eclass = cls;
      avgexprhoizero(ed::erho, ed::eizero, ed::eclass, plotfile);
      if (haverr()) return;
      if (opt == 2)
        for (int a = 1; a <= q::na; ++a)
          if (ed::eclass(a) != 1) ed::eizero(a) = -1.0;
      rho = ed::erho;
      izero = ed::eizero;
      cls = ed::eclass;
    }
  }
  for (int i = 1; i <= ndiag; ++i) ed::diagpeak(i) = std::move(fits[static_cast<std::size_t>(i - 1)]);
  if (nt < 1) return;
  q::arho = std::move(rho);
  q::aizero = std::move(izero);
  q::iaclass = std::move(cls);
}

void enoecross(const Array<int>& icross, int ncross) {
  const int nt = ed::u_nt;
  sigdata::build_up.allocate(1, std::max(nt, 0));
  sigdata::build_up.fill(0.0);
  sigdata::time = ed::u_time;
  sigdata::ntpts = nt;
  const PairEntries pairs;
  // The diagonal record of each atom (the last one when there are several).
  std::map<int, int> diagonal;
  for (int d = 1; d <= ed::ndiag; ++d) diagonal[ed::diagpeak(d).dimatoms(1)] = d;
  for (int i = 1; i <= ncross; ++i) {
    ed::CrossPeak& c = ed::crosspeak(i);
    collect(c, icross(i), pairs);
    const int a1 = c.dimatoms(1);
    const int a2 = c.dimatoms(2);

    // Rates of both atoms: the per-atom value wins over the diagonal record.
    c.rho1 = c.rho2 = 0.0;
    c.iclass1 = c.iclass2 = 0;
    if (const auto g = diagonal.find(a1); g != diagonal.end()) {
      c.rho1 = ed::diagpeak(g->second).rho;
      c.iclass1 = ed::diagpeak(g->second).iclass;
    }
    if (const auto g = diagonal.find(a2); g != diagonal.end()) {
      c.rho2 = ed::diagpeak(g->second).rho;
      c.iclass2 = ed::diagpeak(g->second).iclass;
    }
    if (q::arho(a1) >= 0.0) {
      c.rho1 = q::arho(a1);
      c.iclass1 = 0;
    }
    if (q::arho(a2) >= 0.0) {
      c.rho2 = q::arho(a2);
      c.iclass2 = 0;
    }

    // Normalisation by the I0 of the atom of the normalising dimension.
    const int n = ed::u_norm == 2 ? a2 : a1;
    c.izero = ed::kDefaultIzero;
    c.inorm.fill(0);
    c.normalizable = false;
    if (q::aizero(n) >= 0.0) {
      c.inorm(1) = n;
      c.normalizable = true;
      c.izero = q::aizero(n);
      if (ed::u_norm == 2) {
        c.iclass2 = q::iaclass(n);
      } else {
        c.iclass1 = q::iaclass(n);
      }
    }
    if (ed::u_norm == 2) {
      c.normfac = static_cast<double>(q::numpro(a1)) / static_cast<double>(q::numpro(a2));
      c.izero *= c.normfac;
    } else {
      c.normfac = 1.0;
    }
    for (int t = 1; t <= nt; ++t) c.buildup(t) = c.intens(t) / c.izero;

    // Spin groups from the stereo partners.
    c.spin1.fill(0);
    c.spin2.fill(0);
    c.single1 = !(q::iap(a1) > 0);
    c.single2 = !(q::iap(a2) > 0);
    c.spin1(1) = a1;
    c.nspin1 = 1;
    if (!c.single1) c.spin1(++c.nspin1) = q::iap(a1);
    c.spin2(1) = a2;
    c.nspin2 = 1;
    if (!c.single2) c.spin2(++c.nspin2) = q::iap(a2);
    c.npairs = c.nspin1 * c.nspin2;
    for (int k = 1; k <= c.npairs; ++k) c.sdpair(k) = 0;
    c.idir = 0;
    c.ipartner = 0;
  }

  // Symmetric pairs a->b and b->a: each record not yet paired takes the
  // first later record with the atoms the other way round.
  std::map<std::pair<int, int>, std::vector<int>> records;
  for (int i = 1; i <= ncross; ++i) {
    const ed::CrossPeak& c = ed::crosspeak(i);
    records[{c.dimatoms(1), c.dimatoms(2)}].push_back(i);
  }
  for (int i = 1; i <= ncross - 1; ++i) {
    ed::CrossPeak& c = ed::crosspeak(i);
    if (c.idir != 0) continue;
    const auto r = records.find({c.dimatoms(2), c.dimatoms(1)});
    if (r == records.end()) continue;
    const auto later = std::upper_bound(r->second.begin(), r->second.end(), i);
    if (later == r->second.end()) continue;
    const int j = *later;
    ed::CrossPeak& m = ed::crosspeak(j);
    c.ipartner = j;
    m.ipartner = i;
    c.idir = 1;
    m.idir = 2;
  }

  Array<int> s(1, 3);
  for (int i = 1; i <= ncross; ++i) {
    ed::CrossPeak& c = ed::crosspeak(i);
    sf::seffsc(s, c.dimatoms(1), c.dimatoms(2));
    for (int k = 1; k <= 3; ++k) c.seff(k) = s(k);
  }

  // The peaks of non-normalisable cross peaks as the selection "NONORM".
  Array<bool> flags(1, std::max(q::npeaks, 1));
  flags.fill(false);
  for (int i = 1; i <= ncross; ++i) {
    const ed::CrossPeak& c = ed::crosspeak(i);
    if (c.normalizable) continue;
    for (int t = 1; t <= nt; ++t)
      if (c.ipeak(t) > 0) flags(c.ipeak(t)) = true;
  }
  savsel("NONORM", flags, 3);
  int selected = 0;
  for (int p = 1; p <= q::npeaks; ++p)
    if (flags(p)) ++selected;
  const int m = nt > 0 ? selected / nt : 0;
  putlin(2, plural(m, "non normalizable peak") +
                " selected. Write with: peaks select \"NONORM list=1\"; write peaks 1_NONORM.peaks names");
}

}  // namespace quarn::enoe_setup
