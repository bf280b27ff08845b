// The assignment possibilities of one peak (see noe_assign_possibilities.h).
#include "restraints/noe_assign_possibilities.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "calc/geometry.h"
#include "data/quarndata.h"
#include "restraints/noe_assign.h"
#include "support/single_precision.h"
#include "support/specfun.h"

namespace quarn::noe_assign {

namespace q = quarndata;

namespace {

// One candidate atom of a dimension.
struct Candidate {
  int atom;
  double score;
  int partner = 0;  // linked heavy atom that agreed in the partner dimension
};

double tolerance(int d, int l) { return std::max(q::tolppm(d), q::tolpkl(d, l)); }

// Deviation and effective tolerance of atom a against position x of list l.
void deviation(const Setup& s, int a, int l, double x, double tol, double& dev, double& eff) {
  if (s.ncnt(a) < 0) {
    dev = std::abs(x - q::shift(a, l));
    eff = std::max(tol, q::dshift(a, l));
    return;
  }
  double best = DBL_MAX;
  for (int j = s.ptr(a - 1); j < s.ptr(a); ++j) {
    const double dj = std::abs(x - q::cu(j)), ej = std::max(tol, q::dcu(j));
    const double r = ej > 0.0 ? dj / ej : (dj > 0.0 ? DBL_MAX : 0.0);
    if (r < best) {
      best = r;
      dev = dj;
      eff = ej;
    }
  }
}

// An entry that holds no value (999.0, as shifts initialize leaves it) is
// no shift: it would match a peak position that is not known (999.000).
bool agrees(int a, int l, int k) {
  return q::has_shift(a, l) && q::aobs(a, l, k);
}

// The atoms of the element of dimension k (1, 2) of list l that the list
// observes there, ascending.
const std::vector<int>& observed_atoms(Setup& s, int k, int l) {
  if (s.observed.empty()) s.observed.resize(2 * static_cast<std::size_t>(std::max(q::npkl, 0)) + 2);
  std::vector<int>& atoms = s.observed[2 * static_cast<std::size_t>(l) + static_cast<std::size_t>(k - 1)];
  if (atoms.empty()) {
    const int el = q::ipel(k, l);
    for (int a = 1; a <= q::na; ++a)
      if (std::max(q::iael(a), 1) == el && agrees(a, l, k)) atoms.push_back(a);
    if (atoms.empty()) atoms.push_back(0);  // none: a 0 marks the list as made
  }
  return atoms;
}

void candidates(Setup& s, int e, int k, int l, const std::vector<double>& tol,
                std::vector<Candidate>& out) {
  out.clear();
  if (q::ipa(k, e) >= 1) {
    out.push_back({q::ipa(k, e), 0.0});
    return;
  }
  const int p = 5 - k;
  const bool partner = p <= q::ndim(l);
  const double tk = tol[static_cast<std::size_t>(k)];
  std::vector<int> linked;
  for (int a : observed_atoms(s, k, l)) {
    if (a == 0) continue;
    double dev = 0.0, eff = 0.0;
    deviation(s, a, l, q::ppm(k, e), tk, dev, eff);
    if (eff < dev) continue;
    double score = dev * dev / (tk * tk + eff * eff);
    int bh = 0;  // the linked atom that agreed best in the partner dimension
    if (partner) {
      conatm(a, q::ipel(p, l), s.o.link, linked);
      const double tp = tol[static_cast<std::size_t>(p)];
      double best = DBL_MAX, bdev = 0.0, beff = 0.0;
      for (int h : linked) {
        if (h < 1 || !agrees(h, l, p) || q::iael(h) != q::ipel(p, l)) continue;
        double dh = 0.0, eh = 0.0;
        deviation(s, h, l, q::ppm(p, e), tp, dh, eh);
        const double v = dh * dh / (tp * tp + eh * eh);
        if (bh == 0 || v < best) {
          best = v;
          bdev = dh;
          beff = eh;
          bh = h;
        }
      }
      if (bh == 0 || beff < bdev) continue;
      score += best;
    }
    out.push_back({a, score, bh});
  }
  // A pseudo atom and the atoms it stands for: keep the best-scoring one.
  std::vector<bool> removed(out.size(), false);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (removed[i]) continue;
    const int c = out[i].atom, qa = q::iaq(c);
    if (qa <= 0) continue;
    const int r = q::iaq(qa);
    auto member = [&](int x) { return x == c || x == qa || (r > 0 && x == r); };
    std::size_t keep = out.size();
    for (std::size_t j = 0; j < out.size(); ++j)
      if (!removed[j] && member(out[j].atom) && (keep == out.size() || out[j].score < out[keep].score)) keep = j;
    for (std::size_t j = 0; j < out.size(); ++j)
      if (j != keep && !removed[j] && member(out[j].atom)) removed[j] = true;
  }
  std::size_t w = 0;
  for (std::size_t i = 0; i < out.size(); ++i)
    if (!removed[i]) out[w++] = out[i];
  out.resize(w);
}

// Distances of a pair in the bundle, with its symmetric copies that the
// bundle places. False, with nothing measured, when the bundle lacks an atom
// of the pair itself: it then says nothing about the pair.
bool pair_distances(const std::vector<bool>& placed, int a1, int a2, std::vector<double>& d, double& dmin,
                    double& dmax) {
  if (!distab_placed(a1, a2, placed)) return false;
  Array<double> values(1, std::max(q::nsstr, 1));
  double mean = 0.0, sd = 0.0;
  distab(a1, a2, values, mean, sd, dmin, dmax);
  d.assign(values.begin(), values.begin() + q::nsstr);
  if (!multimer_atoms(a1, a2)) return true;
  const int m1 = q::iamol(a1), m2 = q::iamol(a2), c = q::ipp(m1, m2);
  for (int i = 1; i <= q::nmol; ++i)
    for (int j = 1; j <= q::nmol; ++j) {
      if ((i == m1 && j == m2) || q::ipp(i, j) != c) continue;
      const int b1 = q::iasym(a1, i), b2 = q::iasym(a2, j);
      if (b1 <= 0 || b2 <= 0 || !distab_placed(b1, b2, placed)) continue;
      double lo = 0.0, hi = 0.0;
      distab(b1, b2, values, mean, sd, lo, hi);
      d.insert(d.end(), values.begin(), values.begin() + q::nsstr);
      dmin = std::min(dmin, lo);
      dmax = std::min(dmax, hi);
    }
  return true;
}

// Weighted fraction of the distances within limit (counting form for
// delta <= 0, exponential decay beyond the limit otherwise).
double agreement(const std::vector<double>& d, double limit, double delta, double w) {
  double sum = 0.0;
  for (double x : d) sum += delta <= 0.0 ? (x <= limit ? 1.0 : 0.0) : std::exp(-std::max(x - limit, 0.0) / delta);
  return w * sum;
}

bool molecule_filter(const Setup& s, int a1, int a2, int colour) {
  if (!multimer_atoms(a1, a2)) return true;
  const int m1 = q::iamol(a1), m2 = q::iamol(a2);
  if (s.rep(m1, m2) < 1) return false;
  if (colour == 8) return m1 == m2;
  if (colour == 9) return m1 != m2;
  if (m1 == m2) return true;
  const int b = q::iasym(a2, m1);
  if (b == 0) return true;
  const int sep = s.sep(a1, b);
  return sep >= s.o.interlo && sep <= s.o.interhi;
}

}  // namespace

std::vector<Possibility> possibilities(Setup& s, int f, bool& diag) {
  const Options& o = s.o;
  const int l = q::ipkl(f), nd = q::ndim(l), last = f + q::inpk(f) - 1;
  std::vector<double> tol(9, 0.0);
  for (int k = 1; k <= nd; ++k) tol[static_cast<std::size_t>(k)] = tolerance(k, l);
  const double t12 = std::max(tol[1], tol[2]);
  diag = std::abs(q::ppm(1, f) - q::ppm(2, f)) <= t12 && t12 < 100.0;
  if (nd > 3) {
    const double t34 = std::max(tol[3], tol[4]);
    diag = diag && std::abs(q::ppm(3, f) - q::ppm(4, f)) <= t34 && t34 < 100.0;
  }
  const bool measure = s.bundle && !diag;
  double U = q::pupl(f);
  std::vector<Possibility> list;
  std::vector<Candidate> c1, c2;
  std::vector<double> d;
  for (int pass = 1; pass <= 2; ++pass) {
    list.clear();
    std::unordered_set<std::uint64_t> seen;
    double stretch = o.e2 + 1.0;
    for (int e = f; e <= last; ++e) {
      candidates(s, e, 1, l, tol, c1);
      candidates(s, e, 2, l, tol, c2);
      for (const Candidate& x1 : c1)
        for (const Candidate& x2 : c2) {
          const int a1 = x1.atom, a2 = x2.atom;
          if (diag != (a1 == a2)) continue;
          if (s.uncertain(a1) && s.uncertain(a2)) continue;
          if (e != f && seen.count(pair_key(a1, a2))) continue;
          if (o.shortonly && (s.uncertain(a1) || s.uncertain(a2)) &&
              (s.sep(a1, a2) > s.maxsep || s.short_row(a1, a2) == 0))
            continue;
          if (!molecule_filter(s, a1, a2, q::icolor(f))) continue;
          ++s.matched;
          const double pshift =
              o.matchfactor <= 0.0
                  ? 1.0
                  : gammq(nd * 0.5, (x1.score + x2.score) * 0.5 / (o.matchfactor * o.matchfactor));
          if (pshift < o.probability) continue;
          Possibility p{a1, a2, -1.0, -1.0, 1.0, pshift, false, x1.partner, x2.partner};
          if (measure && pair_distances(s.placed, a1, a2, d, p.dmin, p.dmax)) {
            const double w = widen(1.0f / static_cast<float>(d.size()));
            p.pdist = o.delta <= 0.0 ? agreement(d, U + o.violation, 0.0, w) : agreement(d, U, o.delta, w);
            if (pass == 1 && stretch > 1.0) {
              if (agreement(d, U, 0.0, w) >= widen(0.8f)) {
                stretch = 1.0;
              } else {
                for (int k = 1; k <= 4; ++k) {
                  const double t = 1.0 + k * 0.25 * (o.e2 - 1.0);
                  if (agreement(d, t * U, o.delta, w) > widen(0.8f)) {
                    stretch = std::min(stretch, t);
                    break;
                  }
                }
              }
            }
          }
          if (o.probability <= pshift * p.pdist)
            p.good = true;
          else if (!(o.distance >= p.dmin))
            continue;
          list.push_back(p);
          seen.insert(pair_key(a1, a2));
        }
    }
    if (pass == 2 || !measure || list.empty()) break;
    double ex = -DBL_MAX;
    bool anygood = false;
    // A good pair that the structures do not place has no distance (dmax
    // -1): its largest distance is unknown, so the limit is not shrunk
    // towards -1 as if it were a pair in contact.
    for (const Possibility& p : list)
      if (p.good) {
        ex = std::max(ex, p.dmax < 0.0 ? DBL_MAX : p.dmax);
        anygood = true;
      }
    double u = stretch <= o.e2 ? stretch : 1.0;
    if (anygood && ex < U) u = std::max(o.e1, (ex / U + 1.0) * 0.5);
    const double nu = std::max(q::uplval(1), std::min(q::uplval(q::nuv), u * U));
    if (std::abs(U - nu) < widen(0.01f) * U) break;
    q::pupl(f) = nu;
    if (o.changevol) q::vol(f) *= std::pow(U / nu, 6);
    U = nu;
  }
  if (!o.nosafe && !s.bundle) {
    std::vector<Possibility> kept;
    for (const Possibility& p : list) {
      const int r = s.short_row(p.a1, p.a2);
      if (r > 0 && s.sd[static_cast<std::size_t>(r - 1)] <= U) kept.push_back(p);
    }
    if (!kept.empty()) {
      ++s.nsafe;
      for (Possibility& p : kept) p.good = o.probability <= p.pshift * p.pdist;
      list.swap(kept);
    }
  }
  return list;
}

}  // namespace quarn::noe_assign
