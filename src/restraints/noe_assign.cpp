// The assign command (see noe_assign.h).
#include "restraints/noe_assign.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analysis/bundle_swapping.h"
#include "calc/geometry.h"
#include "core/peak_store.h"
#include "core/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "molecule/selection.h"
#include "peaks/pointers.h"
#include "restraints/noe_assign_aux.h"
#include "restraints/noe_assign_report.h"
#include "restraints/shift_check.h"
#include "restraints/short_distances.h"
#include "support/single_precision.h"
#include "support/sorting.h"
#include "support/specfun.h"

namespace quarn {

namespace q = quarndata;

namespace {

constexpr double kShortCutoff = 9.0;  // short distances considered, A
constexpr double kNearCutoff = 3.5;   // near pairs of the network, A
constexpr int kMaxIterations = 15;

std::uint64_t pair_key(int a, int b) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
}

// Option values of one command.
struct Options {
  double alignfactor, matchfactor, violation, distance, probability, delta, quality, e1, e2, confidence,
      supportweight, unassigned;
  int pathlength, prefer, interlo, interhi, link;
  bool noidentical, shortonly, nosafe, changevol;
};

// One candidate atom of a dimension.
struct Candidate {
  int atom;
  double score;
};

// One possibility of a peak.
struct Possibility {
  int a1, a2;
  double dmin, dmax, pdist, pshift;
  bool good;
};

// A path of the network.
struct Path {
  int s1, s2;
  double w;
  int key;
};

// A half-edge: atom, source (-k short distance row k, e peak entry),
// neighbour, length.
struct HalfEdge {
  int atom, source, neighbour;
  double length;
};

// Everything the stages share.
struct Setup {
  Options o;
  double radius = 0.0;
  std::vector<bool> inuse;           // lists 1..npkl
  Array<bool> observable;            // atoms
  std::vector<int> sa, sb;           // short distances (1-based rows at index k-1)
  std::vector<double> sd;
  std::unordered_map<std::uint64_t, int> shortrow;  // (min, max) -> row
  int maxsep = INT_MIN;
  Array<int> ptr;                    // shift-entry pointer (sortcu)
  Array<int> ncnt;                   // shift-entry count of each atom
  Array2<int> rep;                   // molecule-pair representatives
  Array<bool> noart;                 // artefact-free flags of the old entries
  bool bundle = false;               // distance probability from the structures
  int nsafe = 0;

  bool uncertain(int a) const { return ncnt(a) == -1 || ncnt(a) >= 2; }
  int short_row(int a, int b) const {
    const auto it = shortrow.find(pair_key(std::min(a, b), std::max(a, b)));
    return it == shortrow.end() ? 0 : it->second;
  }
  int sep(int a, int b) const { return std::abs(q::irlev(q::iar(a)) - q::irlev(q::iar(b))); }
};

bool multimer_atoms(int a1, int a2) {
  return q::nmol >= 2 && q::iamol.allocated() && q::iasym.allocated() && q::ipp.allocated() && q::iamol(a1) > 0 &&
         q::iamol(a2) > 0;
}

// ---- Set-up -------------------------------------------------------------------

void short_distances(Setup& s) {
  const Options& o = s.o;
  Array2<int> pairs;
  Array<double> dist;
  int n = 0;
  bool from_restraints = false;
  for (int i = 1; i <= q::ndco && !from_restraints; ++i) from_restraints = q::weidco(i) < widen(1e-8f);
  auto add = [&](int a, int b, double d) {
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
  for (std::size_t k = 0; k < s.sa.size(); ++k) s.maxsep = std::max(s.maxsep, s.sep(s.sa[k], s.sb[k]));
  putlin(4, "Short distances: " + intp(static_cast<int>(s.sa.size())));
}

void shift_entry_counts(Setup& s) {
  sortcu(s.ptr);
  s.ncnt.allocate(1, std::max(q::na, 1));
  for (int a = 1; a <= q::na; ++a) {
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
      for (int k = 1; k <= q::nmol; ++k)
        for (int m = 1; m <= q::nmol; ++m)
          if (s.rep(k, m) == v) s.rep(k, m) = 0;
      s.rep(i, j) = v;
    }
}

// ---- Possibilities --------------------------------------------------------------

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

bool agrees(int a, int l, int k) {
  return q::iprot(a, l) > 0 && q::aobs(a, l, k);
}

void candidates(const Setup& s, int e, int k, int l, const std::vector<double>& tol,
                std::vector<Candidate>& out) {
  out.clear();
  if (q::ipa(k, e) >= 1) {
    out.push_back({q::ipa(k, e), 0.0});
    return;
  }
  const int p = 5 - k, el = q::ipel(k, l);
  const bool partner = p <= q::ndim(l);
  const double tk = tol[static_cast<std::size_t>(k)];
  std::vector<int> linked;
  for (int a = 1; a <= q::na; ++a) {
    if (std::max(q::iael(a), 1) != el || !agrees(a, l, k)) continue;
    double dev = 0.0, eff = 0.0;
    deviation(s, a, l, q::ppm(k, e), tk, dev, eff);
    if (eff < dev) continue;
    double score = dev * dev / (tk * tk + eff * eff);
    if (partner) {
      conatm(a, q::ipel(p, l), s.o.link, linked);
      const double tp = tol[static_cast<std::size_t>(p)];
      double best = DBL_MAX, bdev = 0.0, beff = 0.0;
      bool any = false;
      for (int h : linked) {
        if (h < 1 || !agrees(h, l, p) || q::iael(h) != q::ipel(p, l)) continue;
        double dh = 0.0, eh = 0.0;
        deviation(s, h, l, q::ppm(p, e), tp, dh, eh);
        const double v = dh * dh / (tp * tp + eh * eh);
        if (!any || v < best) {
          best = v;
          bdev = dh;
          beff = eh;
          any = true;
        }
      }
      if (!any || beff < bdev) continue;
      score += best;
    }
    out.push_back({a, score});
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

// Distances of a pair in the bundle, with its symmetric copies.
void pair_distances(int a1, int a2, std::vector<double>& d, double& dmin, double& dmax) {
  Array<double> values(1, std::max(q::nsstr, 1));
  double mean = 0.0, sd = 0.0;
  distab(a1, a2, values, mean, sd, dmin, dmax);
  d.assign(values.begin(), values.begin() + q::nsstr);
  if (!multimer_atoms(a1, a2)) return;
  const int m1 = q::iamol(a1), m2 = q::iamol(a2), c = q::ipp(m1, m2);
  for (int i = 1; i <= q::nmol; ++i)
    for (int j = 1; j <= q::nmol; ++j) {
      if ((i == m1 && j == m2) || q::ipp(i, j) != c) continue;
      const int b1 = q::iasym(a1, i), b2 = q::iasym(a2, j);
      if (b1 <= 0 || b2 <= 0) continue;
      double lo = 0.0, hi = 0.0;
      distab(b1, b2, values, mean, sd, lo, hi);
      d.insert(d.end(), values.begin(), values.begin() + q::nsstr);
      dmin = std::min(dmin, lo);
      dmax = std::min(dmax, hi);
    }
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

// Builds the possibilities of the peak whose first entry is f (old store),
// adapting its upper limit to the bundle when one is used. Returns the
// possibilities with the good ones marked; diag receives the diagonal flag.
// A peak reduced to its safe short-range possibilities is counted in
// s.nsafe.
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
          const double pshift =
              o.matchfactor <= 0.0
                  ? 1.0
                  : gammq(nd * 0.5, (x1.score + x2.score) * 0.5 / (o.matchfactor * o.matchfactor));
          if (pshift < o.probability) continue;
          Possibility p{a1, a2, -1.0, -1.0, 1.0, pshift, false};
          if (measure) {
            pair_distances(a1, a2, d, p.dmin, p.dmax);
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
    for (const Possibility& p : list)
      if (p.good) {
        ex = std::max(ex, p.dmax);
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

// ---- Network ------------------------------------------------------------------

struct Network {
  std::vector<HalfEdge> edges;
  std::unordered_map<int, std::vector<int>> by_atom;                 // atom -> half-edges
  std::unordered_map<std::uint64_t, std::vector<int>> by_pair;       // (atom, neighbour) -> half-edges
  std::vector<std::vector<std::pair<int, double>>> near;            // atom -> near neighbours
  std::vector<std::vector<Path>> paths;                              // entry -> paths
};

// First entry of the peak of entry e.
int first_of(int e) { return q::inpk(e) < 0 ? e + q::inpk(e) : e; }

void build_network(const Setup& s, AssignWork& w, Network& net) {
  const Options& o = s.o;
  const int nshort = static_cast<int>(s.sa.size());
  net.near.assign(static_cast<std::size_t>(q::na + 1), {});
  int nnear = 0;
  for (int k = 1; k <= nshort; ++k) {
    const double d = s.sd[static_cast<std::size_t>(k - 1)];
    if (d > kNearCutoff) continue;
    const int a = s.sa[static_cast<std::size_t>(k - 1)], b = s.sb[static_cast<std::size_t>(k - 1)];
    net.near[static_cast<std::size_t>(a)].push_back({b, d});
    net.near[static_cast<std::size_t>(b)].push_back({a, d});
    ++nnear;
  }
  putlin(4, "Nearby atoms: " + intp(nnear));
  auto add = [&](int atom, int source) {
    if (atom > 0) net.edges.push_back({atom, source, 0, 0.0});
  };
  for (int end = 1; end <= 2; ++end) {
    for (int k = 1; k <= nshort; ++k)
      add(end == 1 ? s.sa[static_cast<std::size_t>(k - 1)] : s.sb[static_cast<std::size_t>(k - 1)], -k);
    for (const AssignPeak& pk : w.peaks) {
      if (pk.diag) continue;
      for (int e = pk.first; e < pk.first + pk.good; ++e) {
        if (!(w.e(e).p > widen(0.05f))) continue;
        const int a1 = q::ipa(1, e), a2 = q::ipa(2, e);
        if (!s.uncertain(a1) && !s.uncertain(a2) && s.sep(a1, a2) <= s.maxsep) {
          const int r = s.short_row(a1, a2);
          if (r > 0 && s.sd[static_cast<std::size_t>(r - 1)] < q::pupl(e)) continue;
        }
        add(q::ipa(end, e), e);
        if (multimer_atoms(a1, a2)) {
          const int m1 = q::iamol(a1), m2 = q::iamol(a2), c = q::ipp(m1, m2);
          for (int i = 1; i <= q::nmol; ++i)
            for (int j = 1; j <= q::nmol; ++j)
              if (!(i == m1 && j == m2) && q::ipp(i, j) == c)
                add(end == 1 ? q::iasym(q::ipa(1, e), i) : q::iasym(q::ipa(2, e), j), e);
        }
      }
    }
  }
  putlin(4, "Edges: " + intp(static_cast<int>(net.edges.size())));
  for (std::size_t h = 0; h < net.edges.size(); ++h) {
    HalfEdge& he = net.edges[h];
    const int x = he.atom, src = he.source;
    if (src < 0) {
      const auto k = static_cast<std::size_t>(-src - 1);
      he.neighbour = s.sa[k] == x ? s.sb[k] : s.sa[k];
      he.length = s.sd[k];
    } else {
      const int a1 = q::ipa(1, src), a2 = q::ipa(2, src);
      int nb = 0;
      if (a1 == x) {
        nb = a2;
      } else if (a2 == x) {
        nb = a1;
      } else if (multimer_atoms(a1, a2)) {
        const int m1 = q::iamol(a1), m2 = q::iamol(a2), c = q::ipp(m1, m2);
        for (int i = 1; i <= q::nmol && nb == 0; ++i)
          for (int j = 1; j <= q::nmol && nb == 0; ++j) {
            if ((i == m1 && j == m2) || q::ipp(i, j) != c) continue;
            if (q::iasym(a1, i) == x)
              nb = q::iasym(a2, j);
            else if (q::iasym(a2, j) == x)
              nb = q::iasym(a1, i);
          }
      }
      if (nb == 0) fatmsg("Path search messed up.");
      he.neighbour = nb;
      he.length = q::pupl(src);
    }
  }
  // Half-edges grouped by atom, in atom order.
  std::vector<int> order(net.edges.size());
  for (std::size_t h = 0; h < order.size(); ++h) order[h] = static_cast<int>(h);
  std::stable_sort(order.begin(), order.end(),
                   [&](int x, int y) { return net.edges[static_cast<std::size_t>(x)].atom < net.edges[static_cast<std::size_t>(y)].atom; });
  for (int h : order) {
    const HalfEdge& he = net.edges[static_cast<std::size_t>(h)];
    net.by_atom[he.atom].push_back(h);
    net.by_pair[pair_key(he.atom, he.neighbour)].push_back(h);
  }
  pagree(0, 0, 0, 0, 0, o.alignfactor);

  auto group_of = [&](int src) { return w.p(w.e(src).peak).group; };
  auto prob = [&](int src) { return src > 0 ? w.e(src).p : 1.0; };
  const std::vector<int> none;
  auto edges_of = [&](int atom) -> const std::vector<int>& {
    const auto it = net.by_atom.find(atom);
    return it == net.by_atom.end() ? none : it->second;
  };
  auto edges_between = [&](int atom, int nb) -> const std::vector<int>& {
    const auto it = net.by_pair.find(pair_key(atom, nb));
    return it == net.by_pair.end() ? none : it->second;
  };
  const bool align = o.alignfactor > 0.0;
  net.paths.assign(w.entries.size() + 1, {});
  long total = 0;
  for (const AssignPeak& pk : w.peaks) {
    if (!pk.selected || pk.diag) continue;
    const int t = pk.first, g = pk.group;
    const double U = q::pupl(t);
    for (int e = t; e < t + pk.good; ++e) {
      const int a = q::ipa(1, e), b = q::ipa(2, e);
      const bool ua = s.uncertain(a), ub = s.uncertain(b), doubtful = ua || ub;
      std::vector<Path>& list = net.paths[static_cast<std::size_t>(e)];
      bool done = false;
      for (int h : edges_between(a, b)) {
        const HalfEdge& he = net.edges[static_cast<std::size_t>(h)];
        const int src = he.source;
        if (src < 0) {
          if (ua || ub) continue;
        } else if (group_of(src) == g || (o.noidentical && q::ipa(1, src) == a)) {
          continue;
        }
        double wt = U < he.length ? std::pow(U / he.length, 3) : 1.0;
        if (src > 0 && align) {
          const int d = q::ipa(1, src) == a ? 1 : 2;
          const int fs = first_of(src);
          wt *= pagree(fs, t, d, 1, a, o.alignfactor) * pagree(fs, t, 3 - d, 2, b, o.alignfactor);
        }
        if (doubtful) wt = 1.0 - (1.0 - wt) * (1.0 - wt);
        if (wt * prob(src) > widen(0.05f)) list.push_back({src, 0, wt, 0});
        if (src < 0 && wt > widen(0.99f)) {
          done = true;
          break;
        }
      }
      if (!done && o.pathlength >= 2) {
        for (int h1 : edges_of(a)) {
          const HalfEdge& e1 = net.edges[static_cast<std::size_t>(h1)];
          const int s1 = e1.source, x = e1.neighbour;
          if (x == b) continue;
          int g1 = -1;
          if (s1 < 0) {
            if (ua) continue;
          } else {
            g1 = group_of(s1);
            if (g1 == g) continue;
          }
          for (int h2 : edges_between(b, x)) {
            const HalfEdge& e2 = net.edges[static_cast<std::size_t>(h2)];
            const int s2 = e2.source;
            if (s1 < 0 && s2 < 0) continue;
            if (s2 < 0) {
              if (ub) continue;
            } else {
              const int g2 = group_of(s2);
              if (g2 == g || g2 == g1) continue;
            }
            double wt = prob2(e1.length, e2.length, U);
            if (align) {
              int d1 = 0, d2 = 0;
              if (s1 > 0) {
                d1 = q::ipa(1, s1) == a ? 1 : 2;
                wt *= pagree(first_of(s1), t, d1, 1, a, o.alignfactor);
              }
              if (s2 > 0) {
                d2 = q::ipa(2, s2) == b ? 2 : 1;
                wt *= pagree(first_of(s2), t, d2, 2, b, o.alignfactor);
              }
              if (s1 > 0 && s2 > 0)
                wt *= pagree(first_of(s1), first_of(s2), 3 - d1, 3 - d2, x, o.alignfactor);
            }
            if (doubtful) wt = 1.0 - (1.0 - wt) * (1.0 - wt);
            if (wt * prob(s1) * prob(s2) > widen(0.05f)) list.push_back({s1, s2, wt, x});
          }
        }
      }
      if (!done && o.pathlength >= 3 && !ua && !ub) {
        for (const auto& [y1, d1] : net.near[static_cast<std::size_t>(a)])
          for (const auto& [y2, d2] : net.near[static_cast<std::size_t>(b)])
            for (int h : edges_between(y1, y2)) {
              const HalfEdge& he = net.edges[static_cast<std::size_t>(h)];
              const int src = he.source;
              if (src < 0 || group_of(src) == g) continue;
              const double wt = prob2(d1 + d2, he.length, U);
              if (wt * w.e(src).p > widen(0.05f)) list.push_back({0, src, wt, -first_of(src)});
            }
      }
      const int n = static_cast<int>(list.size());
      if (n > 1) {
        std::vector<int> keys(static_cast<std::size_t>(n)), perm(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) keys[static_cast<std::size_t>(i)] = list[static_cast<std::size_t>(i)].key;
        isort(keys.data(), perm.data(), n, 0);
        std::vector<Path> sorted(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) sorted[static_cast<std::size_t>(i)] = list[static_cast<std::size_t>(perm[static_cast<std::size_t>(i)] - 1)];
        list.swap(sorted);
      }
      total += n;
    }
  }
  putlin(4, "Paths: " + intp(static_cast<int>(total)));
}

int support_id(const Setup& s, int src) {
  if (src == 0) return 0;
  if (src < 0) return -static_cast<int>(std::lround(100.0 * s.sd[static_cast<std::size_t>(-src - 1)]));
  return q::npk(src);
}

void network_factor(const Setup& s, AssignWork& w, const Network& net, const std::vector<double>& N, int e,
                    double U, bool report) {
  double z = U < s.radius ? 1.0 - std::pow(U / s.radius, 3) : 1.0;
  const std::vector<Path>& paths = net.paths[static_cast<std::size_t>(e)];
  if (report) supinf(0, 0, 1.0);
  std::size_t i = 0;
  while (i < paths.size()) {
    const int key = paths[i].key;
    double best = -1.0;
    std::size_t bi = i;
    for (; i < paths.size() && paths[i].key == key; ++i) {
      const Path& p = paths[i];
      double v = p.w;
      if (p.s1 > 0) v *= N[static_cast<std::size_t>(p.s1)];
      if (p.s2 > 0) v *= N[static_cast<std::size_t>(p.s2)];
      if (v > best) {
        best = v;
        bi = i;
      }
    }
    z *= 1.0 - best;
    if (report) supinf(support_id(s, paths[bi].s1), support_id(s, paths[bi].s2), best);
  }
  w.e(e).pnet = std::pow(1.0 - z, s.o.supportweight);
  if (report) w.e(e).text = supstr(32);
}

void iterate(const Setup& s, AssignWork& w, const Network& net) {
  const Options& o = s.o;
  std::vector<double> N(w.entries.size() + 1, 0.0);
  bool final_marked = false;
  for (int k = 1; k <= kMaxIterations; ++k) {
    const bool final = final_marked;
    for (const AssignPeak& pk : w.peaks) {
      double sum = 0.0;
      for (int e = pk.first; e < pk.first + pk.good; ++e) sum += w.e(e).p;
      for (int e = pk.first; e < pk.first + pk.good; ++e)
        N[static_cast<std::size_t>(e)] = sum > 0.0 ? w.e(e).p * o.confidence / sum : 0.0;
    }
    if (o.pathlength > 0)
      for (const AssignPeak& pk : w.peaks) {
        if (!pk.selected || pk.diag) continue;
        for (int e = pk.first; e < pk.first + pk.good; ++e) network_factor(s, w, net, N, e, q::pupl(pk.first), final);
      }
    int count = 0;
    double biggest = 0.0;
    for (const AssignPeak& pk : w.peaks) {
      if (!pk.selected) continue;
      for (int e = pk.first; e < pk.first + pk.good; ++e) {
        AssignEntry& r = w.e(e);
        double p = r.pshift * r.pdist * r.pnet;
        if (k >= 6) p = (p + r.p) / 2.0;
        const double change = std::abs(p - r.p);
        if (change > widen(0.01f)) ++count;
        biggest = std::max(biggest, change);
        r.p = p;
      }
    }
    putlin(4, "Iteration " + intp(k) + ": " + plural(count, "probability change") + " > 1" + strp("%") +
                  ", maximum " + realf(biggest * 100.0, 0, 3) + strp("%"));
    if (final) break;
    final_marked = count == 0 || k == 14;
  }
}

void choose(const Setup& s, AssignWork& w) {
  const Options& o = s.o;
  for (const AssignPeak& pk : w.peaks) {
    if (!pk.selected || pk.good < 1) continue;
    const int f = pk.first, last = f + pk.good - 1;
    const int attempts = w.e(f).noartifact ? 2 : 1;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
      if (attempt == 2)
        for (int e = f; e <= last; ++e) w.e(e).p = w.e(e).pshift * w.e(e).pdist;
      double prod = 1.0;
      for (int e = f; e <= last; ++e) {
        AssignEntry& r = w.e(e);
        r.chosen = o.probability <= r.p;
        q::qf(e) = r.p;
        if (r.chosen) prod *= 1.0 - r.p;
      }
      const double ptot = 1.0 - prod;
      if (ptot < o.quality) {
        for (int e = f; e <= last; ++e) w.e(e).chosen = false;
      } else if (ptot > widen(0.95f)) {
        const int n = pk.good;
        Array<double> key(1, n);
        Array<int> perm(1, n);
        for (int i = 1; i <= n; ++i) key(i) = -w.e(f + i - 1).p;
        rsort(key, perm, n, 0);
        double cprev = 1.0 - (1.0 - w.e(f + perm(1) - 1).p);
        for (int k = 2; k <= n; ++k) {
          const double pk2 = w.e(f + perm(k) - 1).p;
          const double ck = 1.0 - (1.0 - cprev) * (1.0 - pk2);
          if (pk2 < o.quality && cprev * widen(1.02f) > ck) {
            for (int j = k; j <= n; ++j) w.e(f + perm(j) - 1).chosen = false;
            break;
          }
          cprev = ck;
        }
      }
      if (q::leveli >= o.prefer) {
        int sep = INT_MAX;
        for (int e = f; e <= last; ++e)
          if (w.e(e).chosen) sep = std::min(sep, s.sep(q::ipa(1, e), q::ipa(2, e)));
        if (o.prefer >= std::min(q::leveli, sep))
          for (int e = f; e <= last; ++e)
            if (w.e(e).chosen && q::iamol(q::ipa(1, e)) != q::iamol(q::ipa(2, e))) w.e(e).chosen = false;
      }
      bool any = false;
      for (int e = f; e <= last; ++e) any = any || w.e(e).chosen;
      if (any) break;
    }
  }
}

bool read_options(Array<Str<1000>>& params, int& nparam, Options& o, Array<bool>& noart) {
  quarn::params(params, nparam,
                "alignfactor=@r=0.5 matchfactor=@r=0.5 violation=@r=-1.0 distance=@r=10.0 probability=@r=0.2 "
                "delta=@r=-1.0 quality=@r=0.5 elasticity=@rr=1.0..1.0 confidence=@r=1.0 supportweight=@r=1.0 "
                "pathlength=@i=3 prefer=@i=999999 interrange=@ii=0.. unassigned=@r=0.1 noartifact=*=none "
                "link=0<@i<3=1 noidentical guided short nosafe changevol");
  if (haverr()) return false;
  o.alignfactor = rparam("alignfactor");
  o.matchfactor = rparam("matchfactor");
  o.violation = rparam("violation");
  o.distance = rparam("distance");
  o.probability = rparam("probability");
  o.delta = rparam("delta");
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
  return !haverr();
}

// Moves entries from..npeaks to the front of the store (from > 1) and
// shrinks it.
void drop_front(int from) {
  int w = 0;
  for (int i = from; i <= q::npeaks; ++i) coppik(i, ++w);
  q::npeaks = w;
  alopik(w, 0);
  pikpoi();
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

void assnoe(Array<Str<1000>>& params, int& nparam) {
  Setup s;
  Options& o = s.o;
  if (!read_options(params, nparam, o, s.noart)) return;
  s.radius = std::pow(widen(20.0f) * q::na / 4.1887902047863905, widen(1.0f / 3.0f));
  chkcsl(0, [](std::string_view t) { wrnmsg(t); });
  if (haverr()) return;
  swapup();
  if (haverr()) return;

  // Lists in use and observable atoms.
  s.inuse.assign(static_cast<std::size_t>(q::npkl + 1), false);
  int maxdim = 0;
  for (int e = 1; e <= q::npeaks; ++e)
    if (q::psel(e) && q::inpk(e) > 0 && q::ipkl(e) >= 1) s.inuse[static_cast<std::size_t>(q::ipkl(e))] = true;
  s.observable.allocate(1, std::max(q::na, 1));
  s.observable.fill(false);
  for (int l = 1; l <= q::npkl; ++l) {
    if (!s.inuse[static_cast<std::size_t>(l)]) continue;
    maxdim = std::max(maxdim, q::ndim(l));
    for (int a = 1; a <= q::na; ++a) {
      const int el = std::max(q::iael(a), 1);
      if ((el == q::ipel(1, l) || el == q::ipel(2, l)) && q::iprot(a, l) > 0 && q::aobs(a, l, 1) && q::aobs(a, l, 2))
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
  short_distances(s);
  shift_entry_counts(s);
  molecule_pairs(s);
  s.bundle = o.violation >= 0.0 && q::nsstr > 0;

  // Possibilities: new entries appended after the old ones.
  const int old = q::npeaks;
  Array<double> oldupl(1, std::max(old, 1));
  for (int e = 1; e <= old; ++e) oldupl(e) = q::pupl(e);
  AssignWork w;
  int unassigned = 0, total_good = 0;
  auto append = [&](int from, AssignEntry rec) {
    const int n = q::npeaks + 1;
    alopik(n, 1000);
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
        if (nd > 2) q::ipa(3, n) = q::iah(p.a2);
        if (nd > 3) q::ipa(4, n) = q::iah(p.a1);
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
  Network net;
  if (o.pathlength > 0) build_network(s, w, net);
  iterate(s, w, net);
  choose(s, w);

  // Report, then the store keeps only the chosen entries.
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

}  // namespace quarn
