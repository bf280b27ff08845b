#include "enoe/enoe_fm.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "calc/descriptors.h"
#include "data/quarndata.h"
#include "enoe/enoe_expm.h"
#include "enoe/enoe_sharedfun.h"
#include "interpreter/messages.h"

namespace quarn {

namespace q = quarndata;
namespace sf = enoe_sharedfun;

namespace {

struct Rates {
  double sigma = 0.0;
  double rho = 0.0;
};

// Cross- and auto-relaxation contributions of atoms a and b in istr.
Rates pair_rates(int a, int b, int istr, double f) {
  const double tau = std::sqrt(q::atauc(a) * q::atauc(b));
  const double j0 = sf::specdens(tau, f, 0), j1 = sf::specdens(tau, f, 1), j2 = sf::specdens(tau, f, 2);
  const double d = sf::spin_distance(a, b, istr);
  return {sf::sigmanoe(d, j0, j2), sf::rhonoe(d, j0, j1, j2)};
}

// True when w is, or is represented one or two levels up by, atom x.
bool stands_for(int w, int x) {
  const int p = q::iaq(w);
  if (p == x) return true;
  return p >= 1 && q::iaq(p) == x;
}

// Simulated auto-relaxation rate of atom a in istr: the rates with the
// atoms of list within maxdist, weighted by their protonation level; -1
// without such an atom.
double simulated_rho(int a, int istr, const Array<int>& list, double f, double maxdist) {
  bool any = false;
  double sum = 0.0;
  for (long k = list.lbound(); k <= list.ubound(); ++k) {
    const int w = list(k);
    if (w == a || stands_for(w, a)) continue;
    if (sf::spin_distance(a, w, istr) > maxdist) continue;
    any = true;
    sum += q::aprotlev(w) * pair_rates(a, w, istr, f).rho;
  }
  return any ? sum : -1.0;
}

void two_spin(const enoe_expm::Matrix& r, int n, const Array<int>& s, const Array<double>& time, int nt,
              Array<double>& bup2) {
  const double a = r[0], b = r[static_cast<std::size_t>(1 + n)], c = r[1];
  bup2.allocate(1, nt);
  sf::two_spins_build_up(sf::lambda_p(a, b, s, c), sf::lambda_m(a, b, s, c), s, c, time, nt, bup2);
}

}  // namespace

namespace enoe_fm {

void partners(int i, int j, int istr, double maxdist, const Array<int>& cand, bool both, Array<int>& list) {
  std::vector<int> l{i, j};
  for (long k = cand.lbound(); k <= cand.ubound(); ++k) {
    const int w = cand(k);
    if (w == i || w == j) continue;
    if (stands_for(w, i) || stands_for(w, j)) continue;
    const bool near1 = sf::spin_distance(i, w, istr) <= maxdist, near2 = sf::spin_distance(j, w, istr) <= maxdist;
    if (both ? (near1 && near2) : (near1 || near2)) l.push_back(w);
  }
  list.allocate(1, static_cast<long>(l.size()));
  for (std::size_t k = 0; k < l.size(); ++k) list(static_cast<long>(k) + 1) = l[k];
}

void enoefm(int i, int j, int istr, const Array<int>& s, const Array<double>& time, int nt, double b0field,
            double maxdist, const Array<int>& cand, Array<double>& bup2, Array<double>& bupfm, int& npart) {
  const double f = 1e6 * b0field;
  Array<int> l;
  partners(i, j, istr, maxdist, cand, false, l);
  const int n = static_cast<int>(l.size());
  npart = n - 2;
  const auto at = [n](int a, int b) { return static_cast<std::size_t>(a - 1) + static_cast<std::size_t>(b - 1) * n; };
  enoe_expm::Matrix r(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
  putlin(2, "eNOE: " + adescr(i) + "  " + adescr(j));
  // Rates of every pair once; the auto-relaxation sums take the symmetric
  // contributions of both atoms.
  for (int a = 1; a < n; ++a) {
    for (int b = a + 1; b <= n; ++b) {
      putlin(2, adescr(l(a)) + "  " + adescr(l(b)));
      const Rates rt = pair_rates(l(a), l(b), istr, f);
      const double na = q::numpro(l(a)), nb = q::numpro(l(b));
      r[at(a, b)] = r[at(b, a)] = rt.sigma * na * nb;
      const double contribution = rt.rho * na * nb;
      r[at(a, a)] += contribution;
      r[at(b, b)] += contribution;
    }
  }
  bupfm.allocate(1, nt);
  enoe_expm::Matrix m(r.size()), e;
  for (int k = 1; k <= nt; ++k) {
    for (std::size_t x = 0; x < r.size(); ++x) m[x] = -time(k) * r[x];
    enoe_expm::r12mat_expm1(n, m, e);
    bupfm(k) = e[at(2, 1)];
  }
  two_spin(r, n, s, time, nt, bup2);
}

}  // namespace enoe_fm

namespace enoe_3spin {

void enoe3spin(int i, int j, int istr, const Array<int>& s, const Array<double>& time, int nt, double b0field,
               double maxdist, const Array<int>& cand, int rmode, const Array<double>& rhocalc, Array<double>& bup2,
               Array<double>& bup2sum, Array<double>& bup3sum, int& npart) {
  const double f = 1e6 * b0field;
  Array<int> l;
  enoe_fm::partners(i, j, istr, maxdist, cand, true, l);
  const int n = static_cast<int>(l.size());
  npart = n - 2;
  const auto at = [n](int a, int b) { return static_cast<std::size_t>(a - 1) + static_cast<std::size_t>(b - 1) * n; };
  enoe_expm::Matrix r(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
  for (int a = 1; a <= 2; ++a)
    for (int b = a + 1; b <= n; ++b) r[at(a, b)] = r[at(b, a)] = pair_rates(l(a), l(b), istr, f).sigma;
  for (int a = 1; a <= n; ++a) {
    const int atom = l(a);
    double rate = rmode == 2 && q::arho(atom) > 0.0 ? q::arho(atom) : rhocalc(atom);
    // -1 marks a rate that the structure of rhocalc could not give (the
    // atom has no coordinates or no neighbour there): it is no relaxation
    // rate. The conformer at hand gives it then; without any neighbour the
    // atom does not relax.
    if (rate < 0.0) rate = std::max(0.0, simulated_rho(atom, istr, cand, f, maxdist));
    r[at(a, a)] = rate;
  }
  two_spin(r, n, s, time, nt, bup2);
  bup2sum.allocate(1, nt);
  bup3sum.allocate(1, nt);
  for (int k = 1; k <= nt; ++k) bup2sum(k) = bup3sum(k) = 0.0;
  enoe_expm::Matrix m3(9), e3;
  for (int p = 3; p <= n; ++p) {
    const int pos[3] = {1, 2, p};
    const double w = q::aprotlev(l(p));
    for (int k = 1; k <= nt; ++k) {
      for (int c = 0; c < 3; ++c)
        for (int x = 0; x < 3; ++x) m3[static_cast<std::size_t>(x + 3 * c)] = -time(k) * r[at(pos[x], pos[c])];
      enoe_expm::r12mat_expm1(3, m3, e3);
      bup2sum(k) += w * bup2(k);
      bup3sum(k) += w * e3[1];
    }
  }
}

}  // namespace enoe_3spin

namespace enoe_rhosim {

void rhosim(int istr, const Array<int>& list, double b0field, double maxdist, Array<double>& rho) {
  const double f = 1e6 * b0field;
  rho.allocate(1, q::na);
  for (int a = 1; a <= q::na; ++a) rho(a) = simulated_rho(a, istr, list, f, maxdist);
}

}  // namespace enoe_rhosim

}  // namespace quarn
