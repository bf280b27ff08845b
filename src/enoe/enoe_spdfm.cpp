/*
 * Computes NOE build-ups of all spin pairs from relaxation matrices and looks them up by atom
 * pair. fma builds the rate matrix of one structure for the atoms in ed::ipdbfm; spdfm
 * exponentiates it, so that magnetisation passing through third spins is included, while twospina
 * treats each pair by itself. Both depend on the index being set before fma is called, and both
 * keep a copy of it with their results, because fmasrch finds positions by that copy. With mode 4
 * a complex exchanges with its free partners, and fmaindx lays out the two states.
 */
#include "enoe/enoe_spdfm.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "calc/descriptors.h"
#include "data/quarndata.h"
#include "enoe/enoe_data.h"
#include "enoe/enoe_sharedfun.h"
#include "interpreter/messages.h"
#include "molecule/atomproperties.h"
#include "support/fortran_format.h"
#include "support/interrupt.h"

namespace quarn {

namespace q = quarndata;
namespace ed = enoe_data;
namespace sf = enoe_sharedfun;

namespace {

// Column-major place of the element (i, j), both counted from 1: at(2, 3, 5) is 1 + 2 * 5 = 11.
inline std::size_t at(int i, int j, int n) {
  return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(n);
}

// Positions beyond the end of the list get atom 0, which fma passes over; an empty list therefore
// clears the whole index.
void set_index(const Array<int>& list, int n) {
  ed::npdbfm = n;
  ed::ipdbfm.allocate(1, std::max(n, 0));
  for (int p = 1; p <= n; ++p) ed::ipdbfm(p) = p <= list.ubound() ? list(p) : 0;
}

// The two-spin build-up of a pair with auto-relaxation rates a, b and
// cross-relaxation rate c; every spin one proton.
void pair_build_up(double a, double b, double c, const Array<double>& time, int nt, Array<double>& out) {
  Array<int> s(1, 3);
  s(1) = s(2) = s(3) = 1;
  out.allocate(1, nt);
  sf::two_spins_build_up(sf::lambda_p(a, b, s, c), sf::lambda_m(a, b, s, c), s, c, time, nt, out);
}

}  // namespace

namespace enoe_fma {

void fma(double b0field, double wroe, int conf, enoe_expm::Matrix& r) {
  if (wroe != 0.0) {
    putlin(2, "NOE/ROE weighted spin diffusion calculations!");
    putlin(2, " weight ROE: " + realf(wroe, 0, 5));
  }
  const double f = b0field * 1e6;
  const int n = ed::npdbfm;
  const bool trace = inflev() >= 4;
  r.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
  for (int i = 1; i <= n; ++i) {
    const int a = ed::ipdbfm(i);
    if (a == 0) continue;
    const int p = q::iaq(a);
    // g is nonzero only for a group of three. Pairs inside such a group are left out of the cross
    // rates and of the auto rates alike, so its protons do not relax each other.
    const int g = p > 0 && q::nqa(p) == 3 ? p : 0;
    for (int j = 1; j <= n; ++j) {
      const int b = ed::ipdbfm(j);
      if (j == i || b == 0 || (g > 0 && q::iaq(b) == g)) continue;
      // The pair tumbles with the geometric mean of the two correlation times: 4 ns and 9 ns give
      // 6 ns.
      const double tau = std::sqrt(q::atauc(a) * q::atauc(b));
      const double j0 = sf::specdens(tau, f, 0), j1 = sf::specdens(tau, f, 1), j2 = sf::specdens(tau, f, 2);
      const double d = sf::spin_distance(a, b, conf);
      // The cross rate is symmetric, so it is computed once, for j < i, and mirrored. The auto
      // rate further down needs both orders, since each j adds to the diagonal element of i.
      if (j < i) {
        const double noe = (1.0 - wroe) * sf::sigmanoe(d, j0, j2), roe = wroe * sf::sigmaroe(d, j0, j1);
        r[at(i, j, n)] = r[at(j, i, n)] = noe + roe;
        if (trace)
          putlin(2, adescr(a) + " " + adescr(b) + " signmaNOE: " + realf(noe, 0, 5) + " sigmaROE: " +
                        realf(roe, 0, 5) + " total sigma " + realf(noe + roe, 0, 5));
      }
      const double noe = (1.0 - wroe) * sf::rhonoe(d, j0, j1, j2), roe = wroe * sf::rhoroe(d, j0, j1, j2);
      r[at(i, i, n)] += noe + roe;
      if (trace)
        putlin(2, adescr(a) + " " + adescr(b) + " rhoNOE: " + realf(noe, 0, 5) + " rhoROE: " + realf(roe, 0, 5));
    }
  }
}

}  // namespace enoe_fma

namespace enoe_spdfm {

bool same_spins() {
  if (!ed::fm_bup_h1h2.allocated() || !ed::twosp_bup_h1h2.allocated()) return true;
  if (same_values(ed::fm_spins, ed::twosp_spins)) return true;
  errmsg("The full-matrix and two-spin build-ups are not of the same spins: run \"enoe spindiff\" and \"enoe "
         "twospin\" with the same mode, selection and labile atoms.");
  return false;
}

// For n spins, nu of them protein, positions 1..n hold the complex, n+1..n+nu the free protein and
// the rest the free ligand. With nu = 3 and ns = 2 the first ligand spin sits at 4 when bound and
// at 9 when free: the two states of a spin are n apart, which the exchange terms in spdfm rely on.
void fmaindx(const Array<int>& list, const Array<bool>& sel, int& ns, int& nu, Array<int>& ifmfl,
             Array<int>& ifmfp, Array<int>& ifmb) {
  const int n = static_cast<int>(list.size());
  std::vector<int> protein, ligand;
  for (int k = 1; k <= n; ++k) (sel(list(k)) ? ligand : protein).push_back(list(k));
  ns = static_cast<int>(ligand.size());
  nu = static_cast<int>(protein.size());
  for (Array<int>* a : {&ifmfl, &ifmfp, &ifmb}) {
    a->allocate(1, std::max(2 * n, 1));
    for (long p = 1; p <= a->ubound(); ++p) (*a)(p) = 0;
  }
  for (int k = 0; k < nu; ++k) {
    ifmb(k + 1) = protein[static_cast<std::size_t>(k)];
    ifmfp(n + k + 1) = protein[static_cast<std::size_t>(k)];
  }
  for (int k = 0; k < ns; ++k) {
    ifmb(nu + k + 1) = ligand[static_cast<std::size_t>(k)];
    ifmfl(n + nu + k + 1) = ligand[static_cast<std::size_t>(k)];
  }
  ed::npdbfm = 2 * n;
}

void spdfm(const Array<double>& time, int nt, double b0field, double wroe, int mode, int freeconf,
           const Array<bool>& sel, const Array<bool>& labile, double kon, double koff, double p0, double l0) {
  Array<int> list;
  sf::setiredpdb(0, list, labile);
  const int nl = static_cast<int>(list.size());
  enoe_expm::Matrix r, m, e;
  if (mode == 3) {
    set_index(list, nl);
    const int n = nl;
    // Kept apart from ed::ipdbfm, which a later run overwrites.
    ed::fm_spins = ed::ipdbfm;
    ed::fm_times = time;
    ed::fm_bup_h1h2.allocate(n, n, nt);
    ed::fm_bup_h1h2.fill(0.0);
    for (int c = 1; c <= q::nsstr; ++c) {
      // An interrupt stops between conformers and time points; the caller
      // puts the stores back.
      if (interrupt::pending()) return;
      // The build-ups are averaged, not the rates: the matrix of each conformer is exponentiated
      // by itself, and the sum is divided by the number of conformers at the end.
      enoe_fma::fma(b0field, wroe, q::isstr(c), r);
      m.resize(r.size());
      for (int k = 1; k <= nt; ++k) {
        if (interrupt::pending()) return;
        for (std::size_t x = 0; x < r.size(); ++x) m[x] = -time(k) * r[x];
        enoe_expm::r12mat_expm1(n, m, e);
        for (int jj = 1; jj <= n; ++jj)
          for (int ii = 1; ii <= n; ++ii) ed::fm_bup_h1h2(ii, jj, k) += e[at(ii, jj, n)];
      }
    }
    const double count = q::nsstr;
    for (int k = 1; k <= nt; ++k)
      for (int jj = 1; jj <= n; ++jj)
        for (int ii = 1; ii <= n; ++ii) ed::fm_bup_h1h2(ii, jj, k) /= count;
    return;
  }
  if (mode != 4) return;
  int ns = 0, nu = 0;
  Array<int> ifmfl, ifmfp, ifmb;
  fmaindx(list, sel, ns, nu, ifmfl, ifmfp, ifmb);
  const int n2 = ed::npdbfm, n = nl;
  Array<int> none;
  set_index(none, n2);
  // The exchange rates stay 0 unless all four inputs are positive; the bound and free states then
  // do not mix.
  double rate_b = 0.0, rate_p = 0.0, rate_l = 0.0;
  if (kon > 0.0 && koff > 0.0 && p0 > 0.0 && l0 > 0.0) {
    // For P0 = L0 = 1 and koff / kon = 0.5, w is 2.5, the root s is 1.5 and qq is 0.5. The bound
    // at 0 under the root only catches rounding, as the exact value is not negative for positive
    // inputs.
    const double kd = koff / kon, w = p0 + l0 + kd;
    // qq is the equilibrium concentration of the complex, the root of
    // qq^2 - w qq + P0 L0 = 0 that lies between 0 and min(P0, L0), so the
    // free-state exchange rates are not negative.
    const double s = std::sqrt(std::max(0.0, w * w - 4.0 * p0 * l0)), qq = 0.5 * (w - s);
    rate_b = koff;
    rate_p = kon * ((kd + p0) * qq / p0);
    rate_l = ((kd + p0) * qq / l0) * kon;
  }
  enoe_expm::Matrix rc(static_cast<std::size_t>(n2) * static_cast<std::size_t>(n2), 0.0);
  for (int c = 1; c <= q::nsstr; ++c) {
    if (interrupt::pending()) return;
    const int s = q::isstr(c);
    // fma rebuilds r from the index at hand and leaves positions without an atom at 0, so a call
    // adds just its own block to rc.
    const auto accumulate = [&](const Array<int>& index) {
      ed::ipdbfm = index;
      enoe_fma::fma(b0field, wroe, s, r);
      for (std::size_t x = 0; x < rc.size(); ++x) rc[x] += r[x];
    };
    // The free structure is run twice, ligand and protein apart, which keeps the cross rates
    // between them at 0. freeconf is a structure number, not the counter c.
    if (s == freeconf) {
      accumulate(ifmfl);
      accumulate(ifmfp);
    } else {
      accumulate(ifmb);
    }
  }
  for (int i = 1; i <= n2; ++i) {
    const double rate = i <= n ? rate_b : i <= n + nu ? rate_p : rate_l;
    const int partner = i <= n ? i + n : i - n;
    rc[at(i, i, n2)] += rate;
    rc[at(i, partner, n2)] += -rate;
  }
  ed::fm_bup_h1h2.allocate(n, n, nt);
  ed::fm_bup_h1h2.fill(0.0);
  // The stored block is the complex: protein, then ligand spins.
  ed::fm_spins.allocate(1, n);
  for (int p = 1; p <= n; ++p) ed::fm_spins(p) = ifmb(p);
  ed::fm_times = time;
  m.resize(rc.size());
  for (int k = 1; k <= nt; ++k) {
    if (interrupt::pending()) return;
    for (std::size_t x = 0; x < rc.size(); ++x) m[x] = -time(k) * rc[x];
    enoe_expm::r12mat_expm1(n2, m, e);
    // The complex fills the first n positions, but e has n2 rows, so the stride has to be n2 here.
    for (int jj = 1; jj <= n; ++jj)
      for (int ii = 1; ii <= n; ++ii) ed::fm_bup_h1h2(ii, jj, k) = e[at(ii, jj, n2)];
  }
  // The index stays the one of the last structure: positions up to 2N,
  // of which lookups search only the N stored.
}

void fmasrch(int atom1, int atom2, int kind, Array<double>& result, int& count) {
  const Array3<double>& fm = ed::fm_bup_h1h2;
  const Array3<double>& ts = ed::twosp_bup_h1h2;
  const auto ext = [](const Array3<double>& a, int d) { return a.allocated() ? a.extent(d) : 0L; };
  // Mismatched build-ups leave result unallocated; a pair that is not found gives zeros. count is
  // 0 in both cases.
  result.deallocate();
  count = 0;
  // Both build-ups must match where both are present; either alone can be
  // looked up.
  if (fm.allocated() && ts.allocated() && (ext(fm, 3) != ext(ts, 3) || ext(fm, 2) != ext(ts, 2))) {
    errmsg("The time dimensions of FM and twospin are not the same.");
    return;
  }
  const int nt = static_cast<int>(fm.allocated() ? ext(fm, 3) : ext(ts, 3));
  result.allocate(1, nt);
  for (int k = 1; k <= nt; ++k) result(k) = 0.0;
  const Array3<double>& a = kind == 1 ? fm : kind == 2 ? ts : ed::bupcorr;
  // The positions are those of the build-up read, as its run placed the
  // spins; the index of the last run can differ (after the two-state
  // model with the free structure last it holds the free protein).
  const Array<int>& at_pos = kind == 1 ? ed::fm_spins : kind == 2 ? ed::twosp_spins : ed::bupcorr_spins;
  const int np = static_cast<int>(std::min(at_pos.size(), ext(a, 2)));
  const auto members = [](int x) {
    std::vector<int> m;
    // A single proton stands for itself, a pseudo atom for at most six members from iqa. Any other
    // atom gives an empty list and so a count of 0.
    if (q::numpro(x) == 1) {
      m.push_back(x);
    } else if (q::iael(x) <= 0) {
      for (int k = 1; k <= q::numpro(x) && k <= q::iqa.ubound(1) && m.size() < 6; ++k) m.push_back(q::iqa(k, x));
    }
    return m;
  };
  const std::vector<int> m1 = members(atom1), m2 = members(atom2);
  const int ntk = kind == 3 ? std::min(nt, static_cast<int>(ext(ed::bupcorr, 3))) : nt;
  for (const int w : m1) {
    for (const int x : m2) {
      // Where the member lists of two different atoms share a proton, its pairing with itself is
      // left out. With atom1 equal to atom2 the diagonal is wanted and stays in.
      if (w == x && atom1 != atom2) continue;
      bool found = false;
      for (int p = 1; p <= np && !found; ++p) {
        // Only a position holding one of the two members can start a match.
        if (at_pos(p) != w && at_pos(p) != x) continue;
        // Starting at p reads only the upper triangle, which is why the members are compared in
        // both orders.
        for (int qq = p; qq <= np; ++qq) {
          if (qq == p && atom1 != atom2) continue;
          const int u = at_pos(p), v = at_pos(qq);
          if ((u == w && v == x) || (u == x && v == w)) {
            ++count;
            for (int k = 1; k <= ntk; ++k) result(k) += a(p, qq, k);
            found = true;
            break;
          }
        }
      }
    }
  }
  // Build-ups add up over the member pairs, but corrections are averaged: three pairs with 0.9,
  // 0.8 and 1.0 give 0.9, not 2.7.
  if (kind == 3 && count > 0)
    for (int k = 1; k <= nt; ++k) result(k) /= count;
}

}  // namespace enoe_spdfm

namespace enoe_2spina {

void twospina(const Array<double>& time, int nt, double b0field, double wroe, int mode, int freeconf,
              const Array<bool>& sel, const Array<bool>& labile) {
  Array<int> list;
  sf::setiredpdb(0, list, labile);
  Array<int> ifmfl, ifmfp, ifmb;
  if (mode == 3) {
    ed::npdbfm = static_cast<int>(list.size());
  } else if (mode == 4) {
    int ns = 0, nu = 0;
    enoe_spdfm::fmaindx(list, sel, ns, nu, ifmfl, ifmfp, ifmb);
    // Only the complex is treated here, so the doubled count left by fmaindx goes back to n.
    ed::npdbfm /= 2;
  }
  const int n = ed::npdbfm;
  Array<int> none;
  set_index(none, n);
  ed::twosp_bup_h1h2.allocate(n, n, nt);
  ed::twosp_bup_h1h2.fill(0.0);
  enoe_expm::Matrix r;
  Array<double> b;
  if (mode == 3) set_index(list, n);
  else if (mode == 4) set_index(ifmb, n);
  ed::twosp_spins = ed::ipdbfm;
  ed::twosp_times = time;
  if (mode == 3) {
    for (int c = 1; c <= q::nsstr; ++c) {
      enoe_fma::fma(b0field, wroe, q::isstr(c), r);
      for (int k = 1; k <= n; ++k) {
        // The diagonal is a plain decay: a rate of 2 per second leaves exp(-0.1), about 0.905,
        // after 0.05 s.
        for (int t = 1; t <= nt; ++t) ed::twosp_bup_h1h2(k, k, t) += std::exp(-r[at(k, k, n)] * time(t));
        for (int l = k + 1; l <= n; ++l) {
          // The auto rates are the sums over all neighbours from fma, not those of an isolated
          // pair; what is left out is the magnetisation that arrives through third spins.
          pair_build_up(r[at(k, k, n)], r[at(l, l, n)], r[at(l, k, n)], time, nt, b);
          for (int t = 1; t <= nt; ++t) {
            ed::twosp_bup_h1h2(k, l, t) += b(t);
            ed::twosp_bup_h1h2(l, k, t) = ed::twosp_bup_h1h2(k, l, t);
          }
        }
      }
    }
    const double count = q::nsstr;
    for (int t = 1; t <= nt; ++t)
      for (int l = 1; l <= n; ++l)
        for (int k = 1; k <= n; ++k) ed::twosp_bup_h1h2(k, l, t) /= count;
  } else if (mode == 4) {
    for (int c = 1; c <= q::nsstr; ++c) {
      // The index holds the complex, so the structure of the free state is passed over.
      if (q::isstr(c) == freeconf) continue;
      enoe_fma::fma(b0field, wroe, q::isstr(c), r);
      for (int j = 1; j <= n; ++j)
        for (int k = j + 1; k <= n; ++k) {
          pair_build_up(r[at(j, j, n)], r[at(k, k, n)], r[at(k, j, n)], time, nt, b);
          for (int t = 1; t <= nt; ++t) ed::twosp_bup_h1h2(j, k, t) = ed::twosp_bup_h1h2(k, j, t) = b(t);
        }
    }
  }
}

}  // namespace enoe_2spina

}  // namespace quarn
