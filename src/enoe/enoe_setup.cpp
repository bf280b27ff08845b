#include "enoe/enoe_setup.h"

#include <algorithm>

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

// Atoms of peak entry p and its intensities over the time points: the
// matching entry of each list with the highest number wins.
template <class Record>
void collect(Record& r, int p) {
  for (int d = 1; d <= 3; ++d) r.dimatoms(d) = q::ipa(d, p);
  r.intens.fill(0.0);
  r.ipeak.fill(0);
  for (int j = 1; j <= q::npeaks; ++j) {
    const int k = q::ipkl(j);
    if (k < 1 || k > ed::u_nt) continue;
    if (q::ipa(1, j) != r.dimatoms(1) || q::ipa(2, j) != r.dimatoms(2)) continue;
    r.intens(k) = std::abs(q::vol(j));
    r.ipeak(k) = j;
  }
}

}  // namespace

void enoediag(const Array<int>& idiag, int ndiag, int opt, const std::string& plotfile) {
  const int nt = ed::u_nt;
  sigdata::time = ed::u_time;
  sigdata::ntpts = nt;
  for (int i = 1; i <= ndiag; ++i) collect(ed::diagpeak(i), idiag(i));
  if (nt == 1) {
    for (int i = 1; i <= ndiag; ++i) {
      ed::DiagPeak& d = ed::diagpeak(i);
      d.iclass = 1;
      d.rho = -1.0;
      d.izero = d.intens(1);
    }
  } else if (nt >= 2) {
    // Every decay must be positive before anything is fitted or stored.
    for (int i = 1; i <= ndiag; ++i) {
      const ed::DiagPeak& d = ed::diagpeak(i);
      for (int t = 1; t <= nt; ++t)
        if (d.intens(t) <= 0.0) {
          errmsg("Diagonal intensity not positive for " + strp(adescr(d.dimatoms(1))) + ".");
          return;
        }
    }
    Array<double> err(1, 2);
    for (int i = 1; i <= ndiag; ++i) {
      ed::DiagPeak& d = ed::diagpeak(i);
      sf::fitrho(d.intens, ed::u_time, nt, d.rho, d.izero, err);
      d.izeroerr = err(1);
      d.rhoerr = err(2);
      d.iclass = 1;
    }
  }
  if (nt < 1) return;
  for (int i = 1; i <= ndiag; ++i) {
    const ed::DiagPeak& d = ed::diagpeak(i);
    const int a = d.dimatoms(1);
    q::arho(a) = d.rho;
    q::aizero(a) = d.izero;
    q::iaclass(a) = d.iclass;
  }
  if (opt == 1) return;
  ed::erho = q::arho;
  ed::eizero = q::aizero;
  ed::eclass = q::iaclass;
  avgexprhoizero(ed::erho, ed::eizero, ed::eclass, plotfile);
  if (haverr()) return;
  if (opt == 2)
    for (int a = 1; a <= q::na; ++a)
      if (ed::eclass(a) != 1) ed::eizero(a) = -1.0;
  q::arho = ed::erho;
  q::aizero = ed::eizero;
  q::iaclass = ed::eclass;
}

void enoecross(const Array<int>& icross, int ncross) {
  const int nt = ed::u_nt;
  sigdata::build_up.allocate(1, std::max(nt, 0));
  sigdata::build_up.fill(0.0);
  sigdata::time = ed::u_time;
  sigdata::ntpts = nt;
  for (int i = 1; i <= ncross; ++i) {
    ed::CrossPeak& c = ed::crosspeak(i);
    collect(c, icross(i));
    const int a1 = c.dimatoms(1);
    const int a2 = c.dimatoms(2);

    // Rates of both atoms: the per-atom value wins over the diagonal record.
    c.rho1 = c.rho2 = 0.0;
    c.iclass1 = c.iclass2 = 0;
    for (int d = 1; d <= ed::ndiag; ++d) {
      const ed::DiagPeak& g = ed::diagpeak(d);
      if (g.dimatoms(1) == a1) {
        c.rho1 = g.rho;
        c.iclass1 = g.iclass;
      }
      if (g.dimatoms(1) == a2) {
        c.rho2 = g.rho;
        c.iclass2 = g.iclass;
      }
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

  // Symmetric pairs a->b and b->a.
  for (int i = 1; i <= ncross - 1; ++i) {
    ed::CrossPeak& c = ed::crosspeak(i);
    if (c.idir != 0) continue;
    for (int j = i + 1; j <= ncross; ++j) {
      ed::CrossPeak& m = ed::crosspeak(j);
      if (m.dimatoms(1) == c.dimatoms(2) && m.dimatoms(2) == c.dimatoms(1)) {
        c.ipartner = j;
        m.ipartner = i;
        c.idir = 1;
        m.idir = 2;
        break;
      }
    }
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
