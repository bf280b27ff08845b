// The assign command (see noe_assign.h).
#include "restraints/noe_assign.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analysis/bundle_swapping.h"
#include "calc/geometry.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "molecule/selection.h"
#include "data/pointers.h"
#include "restraints/noe_assign_aux.h"
#include "restraints/noe_assign_paths.h"
#include "restraints/noe_assign_team.h"
#include "restraints/noe_assign_report.h"
#include "restraints/shift_check.h"
#include "restraints/short_distances.h"
#include "support/allocation.h"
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
  std::vector<std::vector<int>> observed;  // per list and dimension 1, 2: the atoms of its element it observes (made when first asked)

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
//
// The paths of each entry are searched once, sorted by key and kept in the
// path store (noe_assign_paths.h), whose threshold bounds the size of the
// network. The search never builds a path that cannot pass the test: the
// probabilities of the sources, the shortest length of a half-edge group
// and the position agreement with the assigned peak bound the weight from
// above before the remaining factors are computed, and each agreement of a
// half-edge's peak with an assigned peak is computed once.

using noe_paths::PathStore;
constexpr int kSampleStep = 64;  // every kSampleStep-th entry estimates the path threshold

// Open-addressing table from an atom pair to a half-edge group.
class PairIndex {
 public:
  void reset(std::size_t n) {
    std::size_t cap = 16;
    while (cap < 2 * n) cap *= 2;
    keys_.assign(cap, 0);
    values_.assign(cap, -1);
  }
  void insert(int a, int b, int value) {
    const std::uint64_t k = pair_key(a, b);
    std::size_t i = slot(k);
    while (keys_[i] != 0) i = (i + 1) & (keys_.size() - 1);
    keys_[i] = k;
    values_[i] = value;
  }
  int find(int a, int b) const {
    const std::uint64_t k = pair_key(a, b);
    for (std::size_t i = slot(k);; i = (i + 1) & (keys_.size() - 1)) {
      if (keys_[i] == k) return values_[i];
      if (keys_[i] == 0) return -1;
    }
  }

 private:
  std::size_t slot(std::uint64_t k) const {
    return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ULL) >> 20) & (keys_.size() - 1);
  }
  std::vector<std::uint64_t> keys_;  // 0 = free (atoms are >= 1)
  std::vector<int> values_;
};

// The half-edges of one atom towards one neighbour: first..last - 1.
struct EdgeGroup {
  int neighbour, first, last;
  double maxp;    // largest source probability among them
  double minlen;  // shortest length among them
};

// An upper bound of prob2(a, b, c) for every b >= bmin from p = prob2(a,
// bmin, c): prob2 falls as a leg grows (the far end spreads over a larger
// ball); the margin covers the rounding of its polynomial. (The searches
// keep p for the paths whose leg is the shortest, b = bmin.)
double prob2_bound(double p) { return p + 1e-9; }

// The source of a half-edge as the path search reads it: everything in one
// record, so that the half-edges of a group are a few adjacent cache lines.
struct EdgeSource {
  double p = 1.0;         // probability of its source (1 for a short distance)
  double length = 0.0;    // as in the half-edge
  double strength = 1.0;  // of its source in the reduced search (1 for a short distance)
  double ppm[4] = {0.0, 0.0, 0.0, 0.0};  // positions 1..4 of its source's peak (entries only)
  int source = 0;         // as in the half-edge
  int first = 0;          // first entry of its source's peak (0 for a short distance)
  int group = -1;         // group of its source's peak (-1 for a short distance)
  int slot = 0;           // which of the source peaks of its atom's half-edges it is (0, 1, ...)
  int list = 0;           // peak list of its source (entries only)
  std::int8_t dim = 2;    // 1 when its atom is the source's dimension-1 atom, else 2
  std::int8_t dim2 = 1;   // 2 when its atom is the source's dimension-2 atom, else 1
};

struct Network {
  std::vector<HalfEdge> edges;
  std::vector<EdgeSource> src;     // per half-edge: its source as the search reads it
  std::vector<int> atom_begin;     // half-edges of atom x: atom_edges[atom_begin[x] .. atom_begin[x + 1])
  std::vector<int> atom_edges;     //   in edge order
  std::vector<double> atom_p;      // per position k: source probability of half-edge atom_edges[k]
  std::vector<int> atom_neighbour; //   its neighbour
  std::vector<int> group_begin;    // groups of atom x: groups[group_begin[x] .. group_begin[x + 1])
  std::vector<EdgeGroup> groups;   //   by ascending neighbour
  int most_slots = 0;              // the largest number of source peaks of one atom's half-edges
  PairIndex index;                 // (atom, neighbour) -> group
  std::vector<std::vector<std::pair<int, double>>> near;  // atom -> near neighbours
  PathStore paths;
  std::vector<PathStore::Place> places;  // per entry: where its paths are
  std::vector<double> rest;              // per entry: product of 1 - value of the runs left out (or empty)
  noe_team::Team team;                   // the processes sharing the paths and the network factors
  PathStore::Span paths_of(int e) const { return paths.span(places[static_cast<std::size_t>(e)]); }
};

// First entry of the peak of entry e.
int first_of(int e) { return q::inpk(e) < 0 ? e + q::inpk(e) : e; }

// The path search of single entries.
class PathSearch {
 public:
  PathSearch(const Setup& s, const Network& net)
      : s_(s),
        net_(net),
        memo_(2 * static_cast<std::size_t>(net.most_slots), 0.0),
        memo_stamp_(2 * static_cast<std::size_t>(net.most_slots), 0),
        focus_group_(static_cast<std::size_t>(q::na + 1), -1),
        focus_atom_(static_cast<std::size_t>(q::na + 1), 0),
        agree_(s.o.alignfactor) {}

  // Gives every path of good entry e (of the peak with first entry t, upper
  // limit U and group g) whose test value exceeds tau, in search order, to
  // sink(s1, s2, weight, key); with direct_only the direct paths alone. With
  // KeysOnly the weight given for a path of length 2 may be a lower bound
  // (for callers that only count the paths).
  template <bool KeysOnly = false, class Sink>
  void run(int t, int g, double U, int e, double tau, Sink&& sink, bool direct_only = false) {
    const Entry x = entry(e);
    if (direct(t, g, U, x, tau, sink) || direct_only) return;
    if (s_.o.pathlength >= 2) second<KeysOnly>(t, g, U, x, tau, sink);
    if (s_.o.pathlength >= 3 && !x.doubtful) third(g, U, x.a, x.b, tau, sink);
  }

  // Strengths (normalised probabilities) of the entries for the reduced
  // search.
  // (Those of the half-edges' sources are in the network's records.)
  void set_strengths(const std::vector<double>& n) {
    entry_strength_ = n;
    group_strength_.assign(net_.groups.size(), 0.0);
    for (std::size_t k = 0; k < net_.groups.size(); ++k)
      for (int m = net_.groups[k].first; m < net_.groups[k].last; ++m) {
        const int src = net_.edges[static_cast<std::size_t>(m)].source;
        group_strength_[k] = std::max(group_strength_[k], src > 0 ? n[static_cast<std::size_t>(src)] : 1.0);
      }
  }

  // The reduced search of a network too large to keep whole: of each run
  // (the paths of one key) only the k paths of the largest value at the
  // first iteration's probabilities (the weight times the strength of each
  // entry source) are given to sink, in search order; direct paths are all
  // kept. A path must still pass the test (tau) to count.
  //
  // With runs > 0 only about the `runs` strongest runs of the entry are
  // wanted: the runs of length 3 are made first, then those of length 2 in
  // the order of a bound of their value, up to the first whose bound does
  // not exceed the `runs`-th largest value found.
  //
  // The paths go to sink in key order: those of length 3 (negative keys),
  // the direct ones (key 0), those of length 2 (by intermediate atom); within
  // a key in search order.
  //
  // Of each run given, the number of its paths and its value (that of its
  // strongest path; DBL_MAX for the direct paths) are in given() after.
  struct GivenRun {
    int count;
    double value;
  };
  const std::vector<GivenRun>& given() const { return given_; }
  template <class Sink>
  void run_strongest(int t, int g, double U, int e, double tau, int k, int runs, Sink&& sink) {
    const Entry x = entry(e);
    direct_.clear();
    given_.clear();
    auto keep = [&](int s1, int s2, double wt, int key) { direct_.push_back({s1, s2, wt, key}); };
    auto put_direct = [&] {
      for (const Direct& p : direct_) sink(p.s1, p.s2, p.w, p.key);
      if (!direct_.empty()) given_.push_back({static_cast<int>(direct_.size()), DBL_MAX});
    };
    if (direct(t, g, U, x, tau, keep)) {
      put_direct();
      return;
    }
    floor_.clear();
    if (s_.o.pathlength >= 3 && !x.doubtful) {
      third_.clear();
      third(g, U, x.a, x.b, tau, [&](int, int src, double wt, int key) {
        third_.push_back({wt * entry_strength_[static_cast<std::size_t>(src)], static_cast<int>(third_.size()), key, src,
                          wt});
      });
      // By key, the strongest first (equal ones in search order).
      std::sort(third_.begin(), third_.end(), [](const Third& l, const Third& r) {
        return l.key < r.key || (l.key == r.key && (l.value > r.value || (l.value == r.value && l.order < r.order)));
      });
      kept_.clear();
      for (std::size_t i = 0; i < third_.size();) {
        std::size_t j = i;
        for (; j < third_.size() && third_[j].key == third_[i].key; ++j)
          if (static_cast<int>(j - i) < k) kept_.push_back(third_[j]);
        i = j;
      }
      for (std::size_t i = 0; i < kept_.size(); ++i)
        if (i == 0 || kept_[i].key != kept_[i - 1].key) {  // the best of its run
          given_.push_back({1, kept_[i].value});
          if (runs > 0) offer(kept_[i].value, runs);
        } else {
          ++given_.back().count;
        }
      auto in_order = [](const Third& l, const Third& r) { return l.key < r.key || (l.key == r.key && l.order < r.order); };
      if (!std::is_sorted(kept_.begin(), kept_.end(), in_order)) std::sort(kept_.begin(), kept_.end(), in_order);
      for (const Third& p : kept_) sink(0, p.src, p.w, p.key);
    }
    put_direct();
    if (s_.o.pathlength >= 2) second_strongest(t, g, U, x, tau, k, runs, sink);
  }

 private:
  // The entry searched: its atoms and whether its shifts are uncertain.
  struct Entry {
    int a, b;
    bool ua, ub, doubtful;
    double bend(double w) const { return doubtful ? 1.0 - (1.0 - w) * (1.0 - w) : w; }
  };
  Entry entry(int e) const {
    const int a = q::ipa(1, e), b = q::ipa(2, e);
    const bool ua = s_.uncertain(a), ub = s_.uncertain(b);
    return {a, b, ua, ub, ua || ub};
  }

  // Direct paths; true when a known short distance settles the entry.
  template <class Sink>
  bool direct(int t, int g, double U, const Entry& x, double tau, Sink& sink) {
    const Options& o = s_.o;
    const double f = o.alignfactor;
    const int gab = net_.index.find(x.a, x.b);
    if (gab < 0) return false;
    const EdgeGroup& gr = net_.groups[static_cast<std::size_t>(gab)];
    for (int k = gr.first; k < gr.last; ++k) {
      const auto h = static_cast<std::size_t>(k);
      const EdgeSource& es = net_.src[h];
      const int src = es.source;
      if (src < 0) {
        if (x.doubtful) continue;
      } else if (es.group == g || (o.noidentical && q::ipa(1, src) == x.a)) {
        continue;
      }
      double wt = U < es.length ? std::pow(U / es.length, 3) : 1.0;
      if (src > 0 && f > 0.0) {
        const int d = q::ipa(1, src) == x.a ? 1 : 2;
        wt *= agrees_with(h, t, d, 1, x.a) * agrees_with(h, t, 3 - d, 2, x.b);
      }
      wt = x.bend(wt);
      if (wt * es.p > tau) sink(src, 0, wt, 0);
      if (src < 0 && wt > widen(0.99f)) return true;
    }
    return false;
  }

  // Paths of length 2: a - x by half-edge h1, x - b by half-edge h2, in the
  // order of the half-edges of a and then of the group (b, x).
  template <bool KeysOnly, class Sink>
  void second(int t, int g, double U, const Entry& x, double tau, Sink& sink) {
    const double f = s_.o.alignfactor;
    const bool align = f > 0.0;
    const int a = x.a, b = x.b;
    focus(b);
    const int lo = net_.atom_begin[static_cast<std::size_t>(a)], hi = net_.atom_begin[static_cast<std::size_t>(a) + 1];
    const int lob = net_.atom_begin[static_cast<std::size_t>(b)];
    const double* ag1 = align ? agreements(t, a, 1) : nullptr;
    const double* ag2 = align ? agreements(t, b, 2) : nullptr;
    for (int k = lo; k < hi; ++k) {
      const int y = net_.atom_neighbour[static_cast<std::size_t>(k)];
      if (y == b) continue;
      const double p1 = net_.atom_p[static_cast<std::size_t>(k)];
      if (!(p1 > tau)) continue;
      const int gy = focus_group_[static_cast<std::size_t>(y)];
      if (focus_atom_[static_cast<std::size_t>(y)] != b || gy < 0) continue;
      const EdgeGroup& gr = net_.groups[static_cast<std::size_t>(gy)];
      if (!(p1 * gr.maxp > tau)) continue;
      const auto h1 = static_cast<std::size_t>(net_.atom_edges[static_cast<std::size_t>(k)]);
      const EdgeSource& e1 = net_.src[h1];
      const int s1 = e1.source, g1 = e1.group, d1 = e1.dim;
      if (s1 < 0 ? x.ua : g1 == g) continue;
      const double shortest = prob2(e1.length, gr.minlen, U);
      double top = prob2_bound(shortest);
      if (!(x.bend(std::min(top, 1.0)) * p1 * gr.maxp > tau)) continue;
      if (align && s1 > 0) {
        top *= ag1[static_cast<int>(h1) - lo];
        if (!(x.bend(std::min(top, 1.0)) * p1 * gr.maxp > tau)) continue;
      }
      for (int m = gr.first; m < gr.last; ++m) {
        const auto h2 = static_cast<std::size_t>(m);
        const EdgeSource& e2 = net_.src[h2];
        const int s2 = e2.source;
        if (s2 < 0) {
          if (s1 < 0 || x.ub) continue;
        } else {
          const int g2 = e2.group;
          if (g2 == g || g2 == g1) continue;
        }
        const double p2 = e2.p;
        if (!(p1 * p2 > tau)) continue;  // the weight is at most 1
        double wt = e2.length == gr.minlen ? shortest : prob2(e1.length, e2.length, U);
        if (align) {
          if (s1 > 0) wt *= ag1[static_cast<int>(h1) - lo];
          int d2 = 0;
          if (s2 > 0) {
            d2 = e2.dim2;
            wt *= ag2[m - lob];
          }
          if (s1 > 0 && s2 > 0) {
            if (!(x.bend(wt) * p1 * p2 > tau)) continue;  // the last factor is at most 1
            if constexpr (KeysOnly) {
              // Whether the path passes, from bounds of the agreement where
              // they settle it.
              double ax = 0.0, agree = 0.0, lower = 0.0, upper = 0.0;
              if (sources_arg(h1, h2, 3 - d1, 3 - d2, y, ax, agree)) {
                if (tail_bounds_(ax, lower, upper)) {
                  if (!(x.bend(wt * upper) * p1 * p2 > tau)) continue;
                  if (x.bend(wt * lower) * p1 * p2 > tau) {
                    sink(s1, s2, x.bend(wt * lower), y);
                    continue;
                  }
                }
                agree = pagree_tail(ax);
              }
              wt *= agree;
            } else {
              wt *= sources_agree(h1, h2, 3 - d1, 3 - d2, y);
            }
          }
        }
        wt = x.bend(wt);
        if (wt * p1 * p2 > tau) sink(s1, s2, wt, y);
      }
    }
  }

  // Paths of length 3: a - y1 and y2 - b near pairs, y1 - y2 by a peak.
  template <class Sink>
  void third(int g, double U, int a, int b, double tau, Sink&& sink) {
    for (const auto& [y1, d1] : net_.near[static_cast<std::size_t>(a)])
      for (const auto& [y2, d2] : net_.near[static_cast<std::size_t>(b)]) {
        const int gy = net_.index.find(y1, y2);
        if (gy < 0) continue;
        const EdgeGroup& gr = net_.groups[static_cast<std::size_t>(gy)];
        if (!(gr.maxp > tau)) continue;
        const double shortest = prob2(d1 + d2, gr.minlen, U);
        if (!(std::min(prob2_bound(shortest), 1.0) * gr.maxp > tau)) continue;
        for (int m = gr.first; m < gr.last; ++m) {
          const auto h = static_cast<std::size_t>(m);
          const EdgeSource& es = net_.src[h];
          const int src = es.source;
          if (src < 0 || es.group == g) continue;
          const double p = es.p;
          if (!(p > tau)) continue;
          const double wt = es.length == gr.minlen ? shortest : prob2(d1 + d2, es.length, U);
          if (wt * p > tau) sink(0, src, wt, -es.first);
        }
      }
  }

  // A candidate half-edge of one side of a run for the assigned peak.
  struct Side {
    int pos;  // the half-edge (search order)
    int source, group, list, dim;
    double p, strength, length;
    double at_y[2];       // positions of the source's peak in dimensions 3 - dim and 2 + dim (of the other atom)
    double agree, bound;  // agreement with the assigned peak; bound = agree * strength
    double reach;         // the largest agree * p of this side and those after it
  };
  // A path of a run among the strongest so far.
  struct Best {
    double value;
    int pos1, pos2, s1, s2;
    double w;
  };
  struct Third {
    double value;
    int order, key, src;
    double w;
  };
  struct Direct {
    int s1, s2;
    double w;
    int key;
  };
  struct RunBound {
    double top;       // bound of the run's value
    double run;       //   and of the weight of its paths
    double shortest;  // prob2 of the shortest legs of both groups
    int q1, gy;  // the groups of a and b towards the intermediate atom
    int begin = 0, end = 0;  // its paths in taken_paths_ when it is taken
  };

  // Paths of length 2 of the reduced search: per intermediate atom y the k
  // strongest, found by bounds from the largest candidates of both sides.
  // The values of the strongest runs found (a heap, the smallest first) and
  // the smallest of them once there are `runs`.
  // (Only the smallest of a full heap is ever read, so the values are
  // gathered as they come and made a heap once there are `runs`.)
  void offer(double value, int runs) {
    if (static_cast<int>(floor_.size()) < runs) {
      floor_.push_back(value);
      if (static_cast<int>(floor_.size()) == runs) std::make_heap(floor_.begin(), floor_.end(), std::greater<>());
    } else if (value > floor_.front()) {
      // The smallest replaced: value sinks from the root.
      const std::size_t n = floor_.size();
      std::size_t i = 0;
      for (std::size_t c = 1; c < n; c = 2 * i + 1) {
        if (c + 1 < n && floor_[c + 1] < floor_[c]) ++c;
        if (!(floor_[c] < value)) break;
        floor_[i] = floor_[c];
        i = c;
      }
      floor_[i] = value;
    }
  }
  double floor(int runs) const { return static_cast<int>(floor_.size()) < runs ? -1.0 : floor_.front(); }

  template <class Sink>
  void second_strongest(int t, int g, double U, const Entry& x, double tau, int k, int runs, Sink& sink) {
    const double f = s_.o.alignfactor;
    const bool align = f > 0.0;
    const double kappa = x.doubtful ? 2.0 : 1.0;  // bend(w) <= kappa * w
    const int a = x.a, b = x.b;
    auto better = [](const Best& l, const Best& r) {
      return l.value > r.value || (l.value == r.value && (l.pos1 < r.pos1 || (l.pos1 == r.pos1 && l.pos2 < r.pos2)));
    };
    focus(b);
    SideSet& set1 = side_set(set1_, t, a);
    SideSet& set2 = side_set(set2_, t, b);
    // The runs: a's groups whose neighbour y is one of b's, with a bound of
    // their value at the strengths (the largest strengths of both groups).
    order_.clear();
    for (int q1 = net_.group_begin[static_cast<std::size_t>(a)]; q1 < net_.group_begin[static_cast<std::size_t>(a) + 1];
         ++q1) {
      const EdgeGroup& ga = net_.groups[static_cast<std::size_t>(q1)];
      const int y = ga.neighbour;
      if (y == b) continue;
      const int gy = focus_group_[static_cast<std::size_t>(y)];
      if (focus_atom_[static_cast<std::size_t>(y)] != b || gy < 0) continue;
      const EdgeGroup& gb = net_.groups[static_cast<std::size_t>(gy)];
      if (!(ga.maxp * gb.maxp > tau)) continue;
      // prob2 falls as a leg grows: a bound for the run.
      const double shortest = prob2(ga.minlen, gb.minlen, U);
      const double run = kappa * std::min(prob2_bound(shortest), 1.0);
      const double top = runs > 0 ? run * group_strength_[static_cast<std::size_t>(q1)] *
                                        group_strength_[static_cast<std::size_t>(gy)]
                                  : 0.0;
      order_.push_back({top, run, shortest, q1, gy, 0, 0});
    }
    // With runs > 0 they are taken by their bound, the largest first (equal
    // ones in group order), until one cannot enter.
    // They come in group order; by a small key (bound, place) sorted as far
    // as they are taken (most entries stop well before the end). Those whose
    // bound is already below the floor (from the paths of length 3) would
    // end the loop where they come and are left out of the sort.
    by_top_.clear();
    const double floor0 = runs > 0 ? floor(runs) : -1.0;
    for (std::size_t i = 0; i < order_.size(); ++i)
      if (order_[i].top > floor0) by_top_.push_back({order_[i].top, static_cast<int>(i)});
    const std::size_t nrun = by_top_.size();
    if (runs > 0) by_top_order_.start(by_top_.data(), by_top_.size());
    taken_paths_.clear();
    auto run_at = [&](std::size_t i) -> RunBound& { return order_[static_cast<std::size_t>(by_top_[i].at)]; };
    for (std::size_t next = 0; next < nrun; ++next) {
      if (runs > 0) by_top_order_.ensure(std::min(next + kAhead, nrun - 1));
      RunBound& rb = run_at(next);
      if (runs > 0 && !(rb.top > floor(runs))) break;
      // The groups a few runs ahead start loading (those not made yet).
      for (std::size_t ahead = next == 0 ? 1 : next + kAhead; ahead <= next + kAhead && ahead < nrun; ++ahead) {
        warm(set1, a, run_at(ahead).q1);
        warm(set2, b, run_at(ahead).gy);
      }
      const int q1 = rb.q1, gy = rb.gy;
      const EdgeGroup& ga = net_.groups[static_cast<std::size_t>(q1)];
      const int y = ga.neighbour;
      const EdgeGroup& gb = net_.groups[static_cast<std::size_t>(gy)];
      const Side* side1 = nullptr;
      const Side* side2 = nullptr;
      const int n1 = sides(set1, t, g, a, 1, x.ua, q1, side1);
      if (n1 == 0) continue;
      const int n2 = sides(set2, t, g, b, 2, x.ub, gy, side2);
      if (n2 == 0) continue;
      best_.clear();
      double kth = -1.0;  // the value of the k-th best so far (-1 before there are k)
      const double run_top = rb.run;
      // A path's test value is at most the bound times agree * p of both
      // sides, so the candidates left whose reach is too small can pass no
      // test.
      for (int i1 = 0; i1 < n1; ++i1) {
        const Side& u = side1[i1];
        if (!(run_top * u.bound * side2[0].bound > kth) || !(run_top * u.reach * side2[0].reach > tau)) break;
        const double shortest = u.length == ga.minlen ? rb.shortest : prob2(u.length, gb.minlen, U);
        const double top1 = kappa * std::min(prob2_bound(shortest), 1.0);
        const double top = top1 * u.bound, reach = top1 * u.agree * u.p;
        if (!(reach * side2[0].reach > tau)) continue;
        for (int i2 = 0; i2 < n2; ++i2) {
          const Side& v = side2[i2];
          if (!(top * v.bound > kth) || !(reach * v.reach > tau)) break;
          if (v.source < 0 ? u.source < 0 : v.group == u.group) continue;
          if (!(u.p * v.p > tau)) continue;
          double wt = v.length == gb.minlen ? shortest : prob2(u.length, v.length, U);
          if (align) {
            if (u.source > 0) wt *= u.agree;
            if (v.source > 0) wt *= v.agree;
            if (u.source > 0 && v.source > 0) {
              if (!(x.bend(wt) * u.p * v.p > tau) || !(x.bend(wt) * u.strength * v.strength > kth)) continue;
              // The agreement of the sources, unless a bound of it shows
              // that the path can neither pass nor enter.
              double ax = 0.0, agree = 0.0, lower = 0.0, upper = 0.0;
              if (sources_arg(u, v, y, ax, agree)) {
                if (tail_bounds_(ax, lower, upper)) {
                  const double top2 = x.bend(wt * upper);
                  if (!(top2 * u.p * v.p > tau) || top2 * u.strength * v.strength < kth) continue;
                }
                agree = pagree_tail(ax);
              }
              wt *= agree;
            }
          }
          wt = x.bend(wt);
          if (!(wt * u.p * v.p > tau)) continue;
          const Best cand{wt * u.strength * v.strength, u.pos, v.pos, u.source, v.source, wt};
          if (k == 1) {  // (the usual case: the strongest path of each run)
            if (best_.empty())
              best_.push_back(cand);
            else if (better(cand, best_[0]))
              best_[0] = cand;
            else
              continue;
            kth = cand.value;
            continue;
          }
          if (static_cast<int>(best_.size()) == k) {
            if (!better(cand, best_.back())) continue;
            best_.pop_back();
          }
          best_.insert(std::upper_bound(best_.begin(), best_.end(), cand, better), cand);
          if (static_cast<int>(best_.size()) == k) kth = best_.back().value;
        }
      }
      if (best_.empty()) continue;
      if (best_.size() > 1)
        std::sort(best_.begin(), best_.end(),
                [](const Best& l, const Best& r) { return l.pos1 < r.pos1 || (l.pos1 == r.pos1 && l.pos2 < r.pos2); });
      if (runs == 0) {  // in group order, that of the intermediate atoms
        double value = -1.0;
        for (const Best& p : best_) {
          sink(p.s1, p.s2, p.w, y);
          value = std::max(value, p.value);
        }
        given_.push_back({static_cast<int>(best_.size()), value});
        continue;
      }
      offer(best_.front().value, runs);
      rb.begin = static_cast<int>(taken_paths_.size());
      taken_paths_.insert(taken_paths_.end(), best_.begin(), best_.end());
      rb.end = static_cast<int>(taken_paths_.size());
    }
    // The runs taken by their bound go out by intermediate atom (the
    // neighbours of a's groups ascend, and so do the runs in order_).
    if (taken_paths_.empty()) return;
    for (const RunBound& r : order_) {
      if (r.begin == r.end) continue;
      const int y = net_.groups[static_cast<std::size_t>(r.q1)].neighbour;
      double value = -1.0;
      for (int i = r.begin; i < r.end; ++i) {
        const Best& p = taken_paths_[static_cast<std::size_t>(i)];
        sink(p.s1, p.s2, p.w, y);
        value = std::max(value, p.value);
      }
      given_.push_back({r.end - r.begin, value});
    }
  }

  // The candidates of half-edge group k of atom x for the assigned peak t
  // (group g) in dimension dim, the largest bound first; each group is made
  // once for the entries of t. Returns their number and sets first.
  struct SideSet {
    int atom = 0;
    int stamp = 0;                  // of its agreements in memo
    std::vector<double> memo;       // per source peak of the atom (slot) and dimension
    std::vector<int> memo_stamp;
    std::vector<Side>* arena = nullptr;  // where its candidates are (its pool's)
    std::vector<int> at, count;          // per group of the atom: where its candidates begin and how many (-1 before they are made)
  };
  // The side sets of one peak; their storage is kept for the next peak.
  struct SidePool {
    int peak = 0;  // made for this peak
    std::size_t used = 0;
    std::vector<SideSet> sets;
    std::vector<Side> arena;  // the candidates of the groups made for the peak, one group after the other
    std::vector<std::size_t> set_of;  // per atom: where its set may be (valid when the set there is its)
  };
  // The side set of atom x for peak t (made empty where there is none).
  SideSet& side_set(SidePool& pool, int t, int x) {
    if (pool.peak != t) {
      pool.peak = t;
      pool.used = 0;
      pool.arena.clear();
    }
    const auto ax = static_cast<std::size_t>(x);
    if (pool.set_of.empty()) pool.set_of.assign(static_cast<std::size_t>(q::na + 1), 0);
    const std::size_t at = pool.set_of[ax];
    if (at < pool.used && pool.sets[at].atom == x) return pool.sets[at];
    if (pool.used == pool.sets.size()) pool.sets.emplace_back();
    pool.set_of[ax] = pool.used;
    SideSet& c = pool.sets[pool.used++];
    c.atom = x;
    c.stamp = ++stamp_;
    if (c.memo.size() < 2 * static_cast<std::size_t>(net_.most_slots)) {
      c.memo.resize(2 * static_cast<std::size_t>(net_.most_slots));
      c.memo_stamp.resize(2 * static_cast<std::size_t>(net_.most_slots), 0);
    }
    c.arena = &pool.arena;
    const auto groups = static_cast<std::size_t>(net_.group_begin[ax + 1] - net_.group_begin[ax]);
    c.at.resize(groups);
    c.count.assign(groups, -1);
    return c;
  }
  // The candidates of group k in the side set c of atom x (from side_set for
  // peak t).
  int sides(SideSet& c, int t, int g, int x, int dim, bool uncertain, int k, const Side*& first) {
    const auto kg = static_cast<std::size_t>(k - net_.group_begin[static_cast<std::size_t>(x)]);
    const int n = c.count[kg];
    if (n < 0) return make_sides(c, t, g, x, dim, uncertain, k, first);
    first = c.arena->data() + c.at[kg];
    return n;
  }
  // The same for a group whose candidates are not made yet.
  [[gnu::noinline]] int make_sides(SideSet& c, int t, int g, int x, int dim, bool uncertain, int k,
                                   const Side*& first) {
    const EdgeGroup& gr = net_.groups[static_cast<std::size_t>(k)];
    const auto kg = static_cast<std::size_t>(k - net_.group_begin[static_cast<std::size_t>(x)]);
    int& n = c.count[kg];
    const bool align = s_.o.alignfactor > 0.0;
    // Made at the end of the arena in search order, then put in order of
    // their bound where they are not in it already.
    std::vector<Side>& arena = *c.arena;
    const std::size_t at = arena.size();
    c.at[kg] = static_cast<int>(at);
    bool ordered = true;
    double last = DBL_MAX;  // the bound of the candidate made last
    for (int m = gr.first; m < gr.last; ++m) {
      const auto h = static_cast<std::size_t>(m);
      const EdgeSource& es = net_.src[h];
      const int src = es.source;
      if (src < 0 ? uncertain : es.group == g) continue;
      const int d = dim == 1 ? es.dim : es.dim2;
      double agree = 1.0;
      if (align && src > 0) {
        // One agreement per source peak and dimension.
        const auto slot = 2 * static_cast<std::size_t>(es.slot) + static_cast<std::size_t>(d - 1);
        if (c.memo_stamp[slot] != c.stamp) {
          c.memo[slot] = agrees_with(h, t, d, dim, x);
          c.memo_stamp[slot] = c.stamp;
        }
        agree = c.memo[slot];
        if (!(agree > 0.0)) continue;  // no path through it has a weight
      }
      const double strength = es.strength;
      const double bound = agree * strength;
      if (bound > last) ordered = false;
      last = bound;
      Side& sd = arena.emplace_back(
          Side{m, src, es.group, 0, d, es.p, strength, es.length, {0.0, 0.0}, agree, bound, 0.0});
      if (src > 0) {
        sd.list = es.list;
        sd.at_y[0] = es.ppm[2 - d];
        sd.at_y[1] = es.ppm[1 + d];
      }
    }
    n = static_cast<int>(arena.size() - at);
    Side* out = arena.data() + at;
    // The largest bound first (equal ones by position, the order they were
    // made in): positions are distinct, so the order is that of any sort.
    if (!ordered) {
      if (n <= 16) {  // by insertion, each moved once to its place
        for (int i = 1; i < n; ++i) {
          if (!(out[i].bound > out[i - 1].bound)) continue;
          const Side moving = out[i];
          int j = i;
          for (; j > 0 && moving.bound > out[j - 1].bound; --j) out[j] = out[j - 1];
          out[j] = moving;
        }
      } else {
        rank_.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) rank_[static_cast<std::size_t>(i)] = {out[i].bound, out[i].pos, i};
        std::sort(rank_.begin(), rank_.end(),
                  [](const Rank& u, const Rank& v) { return u.bound > v.bound || (u.bound == v.bound && u.pos < v.pos); });
        made_.assign(out, out + n);
        for (int i = 0; i < n; ++i) out[i] = made_[static_cast<std::size_t>(rank_[static_cast<std::size_t>(i)].at)];
      }
    }
    double reach = 0.0;
    for (int i = n - 1; i >= 0; --i) out[i].reach = reach = std::max(reach, out[i].agree * out[i].p);
    first = out;
    return n;
  }

  // Starts loading what sides reads of half-edge group k of atom x unless
  // its candidates are made.
  static constexpr std::size_t kAhead = 3;  // runs ahead
  void warm(const SideSet& c, int x, int k) const {
    if (c.count[static_cast<std::size_t>(k - net_.group_begin[static_cast<std::size_t>(x)])] >= 0) return;
    const EdgeGroup& gr = net_.groups[static_cast<std::size_t>(k)];
    const char* from = reinterpret_cast<const char*>(&net_.src[static_cast<std::size_t>(gr.first)]);
    const char* to = reinterpret_cast<const char*>(&net_.src[static_cast<std::size_t>(gr.last)]);
    for (int i = 0; i < 8 && from < to; ++i, from += 64) __builtin_prefetch(from);
  }

  // pagree of the peaks of the sources of half-edges h1 and h2, and of the
  // source of h with the peak of first entry t, from the kept positions.
  double sources_agree(std::size_t h1, std::size_t h2, int d1, int d2, int atom) const {
    double ax = 0.0, value = 0.0;
    return sources_arg(h1, h2, d1, d2, atom, ax, value) ? pagree_tail(ax) : value;
  }
  bool sources_arg(std::size_t h1, std::size_t h2, int d1, int d2, int atom, double& ax, double& value) const {
    const double* pa = net_.src[h1].ppm;
    const double* pb = net_.src[h2].ppm;
    return agree_.arg(net_.src[h1].list, pa[d1 - 1], pa[4 - d1], d1, net_.src[h2].list, pb[d2 - 1], pb[4 - d2], d2,
                      atom, ax, value);
  }
  // The same for two sides of a run through atom y, in the two steps of
  // pagree_arg.
  bool sources_arg(const Side& u, const Side& v, int y, double& ax, double& value) const {
    return agree_.arg(u.list, u.at_y[0], u.at_y[1], 3 - u.dim, v.list, v.at_y[0], v.at_y[1], 3 - v.dim, y, ax, value);
  }
  double agrees_with(std::size_t h, int t, int d, int dt, int atom) const {
    const double* pa = net_.src[h].ppm;
    const double* pb = &q::ppm(1, t);
    double ax = 0.0, value = 0.0;
    return agree_.arg(net_.src[h].list, pa[d - 1], pa[4 - d], d, q::ipkl(t), pb[dt - 1], pb[4 - dt], dt, atom, ax,
                      value)
               ? pagree_tail(ax)
               : value;
  }

  // Agreements of the assigned peak t, in its dimension dim, with the source
  // peaks of the half-edges of atom x (by position among them; short
  // distances are left out): made once per peak, atom and dimension, and
  // each from one computation per source peak and dimension.
  struct AgreeTable {
    int atom = 0, dim = 0;
    std::vector<double> value;
  };
  const double* agreements(int t, int x, int dim) {
    if (tables_peak_ != t) {
      tables_peak_ = t;
      ntables_ = 0;
    }
    for (std::size_t i = 0; i < ntables_; ++i)
      if (tables_[i].atom == x && tables_[i].dim == dim) return tables_[i].value.data();
    if (ntables_ == tables_.size()) tables_.emplace_back();
    AgreeTable& tb = tables_[ntables_++];
    tb.atom = x;
    tb.dim = dim;
    const auto ax = static_cast<std::size_t>(x);
    const int lo = net_.atom_begin[ax], hi = net_.atom_begin[ax + 1];
    tb.value.resize(static_cast<std::size_t>(hi - lo));
    ++stamp_;
    for (int m = lo; m < hi; ++m) {
      const auto h = static_cast<std::size_t>(m);
      double& v = tb.value[static_cast<std::size_t>(m - lo)];
      v = 1.0;
      if (net_.src[h].source < 0) continue;
      const int d = dim == 1 ? net_.src[h].dim : net_.src[h].dim2;
      const auto slot = 2 * static_cast<std::size_t>(net_.src[h].slot) + static_cast<std::size_t>(d - 1);
      if (memo_stamp_[slot] != stamp_) {
        memo_[slot] = agrees_with(h, t, d, dim, x);
        memo_stamp_[slot] = stamp_;
      }
      v = memo_[slot];
    }
    return tb.value.data();
  }
  // Makes the groups of atom b findable by neighbour.
  void focus(int b) {
    if (focused_ == b) return;
    for (int k = net_.group_begin[static_cast<std::size_t>(b)]; k < net_.group_begin[static_cast<std::size_t>(b) + 1]; ++k) {
      const auto y = static_cast<std::size_t>(net_.groups[static_cast<std::size_t>(k)].neighbour);
      focus_group_[y] = k;
      focus_atom_[y] = b;
    }
    focused_ = b;
  }

  const Setup& s_;
  const Network& net_;
  std::vector<AgreeTable> tables_;  // of the peak tables_peak_: the first ntables_
  std::size_t ntables_ = 0;
  int tables_peak_ = 0;
  std::vector<double> memo_;  // per source peak of the atom (slot) and dimension, while a table is made
  std::vector<int> memo_stamp_;
  int stamp_ = 0;
  std::vector<int> focus_group_, focus_atom_;
  int focused_ = 0;
  std::vector<double> entry_strength_;  // strength of each entry for the reduced search
  std::vector<double> group_strength_;  //   and the largest of each half-edge group
  std::vector<double> floor_;
  std::vector<RunBound> order_;
  struct TopKey {
    double top;
    int at;  // in order_
  };
  struct TopBefore {
    bool operator()(const TopKey& l, const TopKey& r) const { return (l.top > r.top) | ((l.top == r.top) & (l.at < r.at)); }
  };
  std::vector<TopKey> by_top_;
  IncrementalSort<TopKey, TopBefore> by_top_order_;
  SidePool set1_, set2_;
  struct Rank {
    double bound;
    int pos, at;
  };
  std::vector<Side> made_;  // the candidates of a large group as they were made
  std::vector<Rank> rank_;  //   and their order
  TailBounds tail_bounds_;
  AtomAgreement agree_;
  std::vector<Best> best_;
  std::vector<Third> third_, kept_;
  std::vector<Direct> direct_;
  std::vector<GivenRun> given_;
  std::vector<Best> taken_paths_;
};

// Half-edges, their lookup structures and the near-neighbour lists.
void build_edges(const Setup& s, const AssignWork& w, Network& net) {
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
  const std::size_t nedges = net.edges.size();
  net.src.assign(nedges, EdgeSource{});
  for (std::size_t h = 0; h < nedges; ++h) {
    HalfEdge& he = net.edges[h];
    const int x = he.atom, src = he.source;
    if (src < 0) {
      const auto k = static_cast<std::size_t>(-src - 1);
      he.neighbour = s.sa[k] == x ? s.sb[k] : s.sa[k];
      he.length = s.sd[k];
      continue;
    }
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
    net.src[h].first = first_of(src);
    net.src[h].group = w.p(w.e(src).peak).group;
    net.src[h].p = w.e(src).p;
    net.src[h].dim = a1 == x ? 1 : 2;
    net.src[h].dim2 = a2 == x ? 2 : 1;
  }

  // The half-edges numbered by atom and neighbour (in the order they were
  // made within a group), so that each group is a range; and by atom in the
  // order they were made.
  const auto na = static_cast<std::size_t>(q::na);
  std::vector<int> order(nedges);
  for (std::size_t h = 0; h < nedges; ++h) order[h] = static_cast<int>(h);
  std::stable_sort(order.begin(), order.end(), [&](int u, int v) {
    const HalfEdge &eu = net.edges[static_cast<std::size_t>(u)], &ev = net.edges[static_cast<std::size_t>(v)];
    return eu.atom < ev.atom || (eu.atom == ev.atom && eu.neighbour < ev.neighbour);
  });
  auto renumber = [&](auto& v) {
    auto old = v;
    for (std::size_t m = 0; m < nedges; ++m) v[m] = old[static_cast<std::size_t>(order[m])];
  };
  renumber(net.edges);
  renumber(net.src);
  std::vector<int> renamed(nedges);
  for (std::size_t m = 0; m < nedges; ++m) renamed[static_cast<std::size_t>(order[m])] = static_cast<int>(m);
  net.atom_begin.assign(na + 2, 0);
  for (const HalfEdge& he : net.edges) ++net.atom_begin[static_cast<std::size_t>(he.atom) + 1];
  for (std::size_t x = 1; x <= na + 1; ++x) net.atom_begin[x] += net.atom_begin[x - 1];
  net.atom_edges.assign(nedges, 0);
  {
    std::vector<int> fill(net.atom_begin.begin(), net.atom_begin.end() - 1);
    for (std::size_t h = 0; h < nedges; ++h) {  // old numbers: the order they were made
      const int m = renamed[h];
      net.atom_edges[static_cast<std::size_t>(fill[static_cast<std::size_t>(net.edges[static_cast<std::size_t>(m)].atom)]++)] = m;
    }
  }
  net.atom_p.resize(nedges);
  net.atom_neighbour.resize(nedges);
  for (std::size_t k = 0; k < nedges; ++k) {
    const auto h = static_cast<std::size_t>(net.atom_edges[k]);
    net.atom_p[k] = net.src[h].p;
    net.atom_neighbour[k] = net.edges[h].neighbour;
  }
  for (std::size_t h = 0; h < nedges; ++h) {
    net.src[h].source = net.edges[h].source;
    net.src[h].length = net.edges[h].length;
    const int f = net.src[h].first;
    if (f <= 0) continue;
    for (int d = 1; d <= 4; ++d) net.src[h].ppm[d - 1] = q::ppm(d, f);
    net.src[h].list = q::ipkl(f);
  }
  {
    std::vector<int> slot(static_cast<std::size_t>(q::npeaks) + 1, 0), owner(slot);
    net.most_slots = 0;
    for (std::size_t x = 1; x <= na; ++x) {
      int n = 0;
      for (int m = net.atom_begin[x]; m < net.atom_begin[x + 1]; ++m) {
        const auto f = static_cast<std::size_t>(net.src[static_cast<std::size_t>(m)].first);
        if (f == 0) continue;
        if (owner[f] != static_cast<int>(x)) {
          owner[f] = static_cast<int>(x);
          slot[f] = n++;
        }
        net.src[static_cast<std::size_t>(m)].slot = slot[f];
      }
      net.most_slots = std::max(net.most_slots, n);
    }
  }
  net.group_begin.assign(na + 2, 0);
  net.groups.clear();
  for (std::size_t x = 1; x <= na; ++x) {
    net.group_begin[x] = static_cast<int>(net.groups.size());
    for (int m = net.atom_begin[x]; m < net.atom_begin[x + 1];) {
      const int nb = net.edges[static_cast<std::size_t>(m)].neighbour;
      EdgeGroup gr{nb, m, 0, 0.0, DBL_MAX};
      for (; m < net.atom_begin[x + 1] && net.edges[static_cast<std::size_t>(m)].neighbour == nb; ++m) {
        gr.maxp = std::max(gr.maxp, net.src[static_cast<std::size_t>(m)].p);
        gr.minlen = std::min(gr.minlen, net.edges[static_cast<std::size_t>(m)].length);
      }
      gr.last = m;
      net.groups.push_back(gr);
    }
  }
  net.group_begin[na + 1] = static_cast<int>(net.groups.size());
  net.index.reset(net.groups.size());
  for (std::size_t x = 1; x <= na; ++x)
    for (int k = net.group_begin[x]; k < net.group_begin[x + 1]; ++k)
      net.index.insert(static_cast<int>(x), net.groups[static_cast<std::size_t>(k)].neighbour, k);
}

// Of the paths of an entry in key order, in the runs given by the search
// (the number of paths of each and its value at the first iteration's
// strengths), the runs of the `most` largest values (ties: the first in
// key order; the direct paths have the largest value and are always kept):
// their places go to picked, the product of 1 - value of the other runs,
// in key order, to rest. Returns the number of paths picked.
template <class Run>
int strongest_runs(const std::vector<Run>& runs, int most, std::vector<int>& picked, double& rest) {
  static thread_local std::vector<int> rank;
  static thread_local std::vector<char> out;
  picked.clear();
  rest = 1.0;
  const int nruns = static_cast<int>(runs.size());
  out.assign(runs.size(), 0);
  if (nruns > most) {
    rank.resize(static_cast<std::size_t>(nruns));
    for (int j = 0; j < nruns; ++j) rank[static_cast<std::size_t>(j)] = j;
    std::nth_element(rank.begin(), rank.begin() + (most - 1), rank.end(), [&](int u, int v) {
      const double a = runs[static_cast<std::size_t>(u)].value, b = runs[static_cast<std::size_t>(v)].value;
      return a > b || (a == b && u < v);
    });
    const int last_at = rank[static_cast<std::size_t>(most - 1)];
    const double last = runs[static_cast<std::size_t>(last_at)].value;
    for (int j = 0; j < nruns; ++j) {
      const double value = runs[static_cast<std::size_t>(j)].value;
      if (!(value > last || (value == last && j <= last_at))) {
        rest *= 1.0 - value;
        out[static_cast<std::size_t>(j)] = 1;  // left out
      }
    }
  }
  int at = 0;
  for (int j = 0; j < nruns; ++j) {
    const int count = runs[static_cast<std::size_t>(j)].count;
    if (out[static_cast<std::size_t>(j)] == 0)
      for (int i = at; i < at + count; ++i) picked.push_back(i);
    at += count;
  }
  return static_cast<int>(picked.size());
}

void build_network(const Setup& s, AssignWork& w, Network& net) {
  const Options& o = s.o;
  build_edges(s, w, net);
  pagree(0, 0, 0, 0, 0, o.alignfactor);
  PathSearch search(s, net);
  const double lowest = widen(0.05f);

  // The entries whose paths are searched.
  struct Target {
    int t, g, e;
    double U;
    int member;  // the member of the team that searches its paths
  };
  net.team.start();
  std::vector<Target> targets;
  int ordinal = 0;
  for (const AssignPeak& pk : w.peaks) {
    if (!pk.selected || pk.diag) continue;
    const int member = ordinal++ % net.team.size();
    for (int e = pk.first; e < pk.first + pk.good; ++e)
      targets.push_back({pk.first, pk.group, e, q::pupl(pk.first), member});
  }

  // The first iteration's normalised probabilities, by which the reduced
  // network keeps the strongest paths.
  std::vector<double> n0(w.entries.size() + 1, 0.0);
  for (const AssignPeak& pk : w.peaks) {
    double sum = 0.0;
    for (int e = pk.first; e < pk.first + pk.good; ++e) sum += w.e(e).p;
    for (int e = pk.first; e < pk.first + pk.good; ++e)
      n0[static_cast<std::size_t>(e)] = sum > 0.0 ? w.e(e).p * o.confidence / sum : 0.0;
  }

  // The size of the whole network from a sample of the entries: the number
  // of paths and how many of them the k strongest of each run would keep.
  constexpr int kMostPerRun = 16;
  const noe_paths::Limits& limits = noe_paths::limits();
  const double room = 0.75 * static_cast<double>(limits.max_paths);
  int strongest = limits.per_run;  // 0: the whole network
  double whole = -1.0;              // estimated paths of the whole network (when sampled)
  int most_runs = limits.per_entry;  // 0: every run of an entry
  if (!targets.empty()) {
    std::vector<double> kept(kMostPerRun + 1, 0.0);  // kept[k]: paths of the k strongest per run
    double all = 0.0;
    std::vector<int> keys;
    struct Sampled {
      int direct = 0;
      std::vector<int> runs;  // sizes of the other runs
    };
    std::vector<Sampled> sample((targets.size() + kSampleStep - 1) / kSampleStep);
    // The paths of each key counted: intermediate atoms (keys 1..na) in a
    // table, the few of length 3 (negative keys) sorted. The members of the
    // team share the sampled entries (the j-th goes to member j mod size)
    // and exchange the counts. The sums are of whole numbers, exact in any
    // order.
    std::vector<int> per_atom(static_cast<std::size_t>(q::na) + 1, 0), touched;
    const auto members = static_cast<std::size_t>(net.team.size());
    const auto me = static_cast<std::size_t>(net.team.rank());
    std::string counts;
    for (std::size_t j = me; j < sample.size(); j += members) {
      const Target& tg = targets[j * kSampleStep];
      keys.clear();
      touched.clear();
      int direct = 0;
      search.run<true>(tg.t, tg.g, tg.U, tg.e, lowest, [&](int, int, double, int key) {
        if (key > 0) {
          if (per_atom[static_cast<std::size_t>(key)]++ == 0) touched.push_back(key);
        } else if (key == 0) {
          ++direct;
        } else {
          keys.push_back(key);
        }
      });
      Sampled& one = sample[j];
      one.direct = direct;
      for (int y : touched) {
        one.runs.push_back(per_atom[static_cast<std::size_t>(y)]);
        per_atom[static_cast<std::size_t>(y)] = 0;
      }
      std::sort(keys.begin(), keys.end());
      for (std::size_t i = 0; i < keys.size();) {
        std::size_t m = i;
        while (m < keys.size() && keys[m] == keys[i]) ++m;
        one.runs.push_back(static_cast<int>(m - i));
        i = m;
      }
      if (members > 1) {
        counts += std::to_string(one.direct) + ' ' + std::to_string(one.runs.size());
        for (int size : one.runs) counts += ' ' + std::to_string(size);
        counts += '\n';
      }
    }
    if (members > 1) {
      std::vector<std::string> parts;
      if (!net.team.exchange(counts, parts)) throw std::bad_alloc();
      for (std::size_t m = 0; m < members; ++m) {
        if (m == me) continue;
        std::istringstream in(parts[m]);
        for (std::size_t j = m; j < sample.size(); j += members) {
          Sampled& one = sample[j];
          std::size_t n = 0;
          in >> one.direct >> n;
          one.runs.resize(n);
          for (int& size : one.runs) in >> size;
        }
      }
    }
    for (const Sampled& one : sample) {
      all += static_cast<double>(one.direct);
      for (int k = 1; k <= kMostPerRun; ++k) kept[static_cast<std::size_t>(k)] += one.direct;  // all kept
      for (int size : one.runs) {
        all += static_cast<double>(size);
        for (int k = 1; k <= kMostPerRun; ++k) kept[static_cast<std::size_t>(k)] += std::min(k, size);
      }
    }
    const double scale = static_cast<double>(targets.size()) / static_cast<double>(sample.size());
    if (strongest == 0) {
      whole = all * scale;
      if (whole > room) {
        strongest = 1;
        while (strongest < kMostPerRun && kept[static_cast<std::size_t>(strongest + 1)] * scale <= room) ++strongest;
      }
    }
    if (strongest > 0 && most_runs == 0) {
      // Paths of the reduced network when each entry keeps its r strongest
      // runs (counted as the r largest).
      int longest = 0;
      for (Sampled& one : sample) {
        for (int& size : one.runs) size = std::min(size, strongest);
        std::sort(one.runs.begin(), one.runs.end(), std::greater<>());
        for (std::size_t j = 1; j < one.runs.size(); ++j) one.runs[j] += one.runs[j - 1];
        longest = std::max(longest, static_cast<int>(one.runs.size()));
      }
      auto paths_with = [&](int r) {
        double n = 0.0;
        for (const Sampled& one : sample)
          n += one.direct + (one.runs.empty() ? 0 : one.runs[static_cast<std::size_t>(std::min<int>(r, static_cast<int>(one.runs.size())) - 1)]);
        return n * scale;
      };
      if (longest > 0 && paths_with(longest) > static_cast<double>(limits.reduced_paths)) {
        int lo = 1, hi = longest;  // the largest r that fits (at least 1)
        while (lo < hi) {
          const int mid = (lo + hi + 1) / 2;
          if (paths_with(mid) <= static_cast<double>(limits.reduced_paths))
            lo = mid;
          else
            hi = mid - 1;
        }
        most_runs = lo;
      }
    }
  }
  if (strongest == 0) most_runs = 0;
  if (strongest > 0) {
    for (EdgeSource& es : net.src)
      if (es.source > 0) es.strength = n0[static_cast<std::size_t>(es.source)];
    search.set_strengths(n0);
  }
  if (most_runs > 0) net.rest.assign(w.entries.size() + 1, 1.0);

  net.places.assign(w.entries.size() + 1, {});
  std::vector<Path> list;
  std::vector<std::uint64_t> order;
  std::vector<int> picked;
  auto collect = [&](int s1, int s2, double wt, int key) { list.push_back({s1, s2, wt, key}); };
  for (const Target& tg : targets) {
    if (tg.member != net.team.rank()) continue;
    list.clear();
    if (strongest == 0)
      search.run(tg.t, tg.g, tg.U, tg.e, lowest, collect);
    else
      search.run_strongest(tg.t, tg.g, tg.U, tg.e, lowest, strongest, most_runs, collect);
    // By key, equal keys in search order (the first of equally strong paths
    // of a run is the one the listing names). The direct paths (key 0) and
    // those of length 2 (by ascending intermediate atom) come in order; with
    // paths of length 3 (negative keys, after them) the paths are sorted as
    // (key, place in the search) in one integer.
    const int n = static_cast<int>(list.size());
    const bool sorted =
        std::is_sorted(list.begin(), list.end(), [](const Path& u, const Path& v) { return u.key < v.key; });
    if (!sorted) {
      order.resize(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i)
        order[static_cast<std::size_t>(i)] =
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(list[static_cast<std::size_t>(i)].key) ^ 0x80000000u)
                << 32 |
            static_cast<std::uint32_t>(i);
      std::sort(order.begin(), order.end());
    }
    auto place = [&](int i) { return static_cast<int>(sorted ? i : order[static_cast<std::size_t>(i)] & 0xFFFFFFFFu); };
    int m = n;
    // (The paths of the reduced search come in key order, a run after the
    // other, as search.given() counts them.)
    if (most_runs > 0) m = strongest_runs(search.given(), most_runs, picked, net.rest[static_cast<std::size_t>(tg.e)]);
    net.places[static_cast<std::size_t>(tg.e)] = net.paths.append(m, [&](int i, int& s1, int& s2, double& wt, int& key) {
      const auto at = static_cast<std::size_t>(most_runs > 0 ? picked[static_cast<std::size_t>(i)] : place(i));
      const Path& p = list[at];
      s1 = p.s1;
      s2 = p.s2;
      wt = p.w;
      key = p.key;
    });
  }
  // The paths of the whole team.
  std::vector<std::string> parts;
  if (!net.team.exchange(std::to_string(net.paths.size()), parts)) throw std::bad_alloc();
  long paths = 0;
  for (const std::string& part : parts) paths += std::stol(part);
  if (!net.team.speaks()) return;
  putlin(4, "Paths: " + intp(static_cast<int>(paths)));
  if (strongest > 0)
    putlin(4, "Network limited to " + intp(static_cast<int>(limits.max_paths)) + " paths" +
                  (whole > 0.0 ? " (about " + intp(static_cast<int>(std::min(whole, 2.0e9))) + " in all)" : "") +
                  ": the " + plural(strongest, "strongest path") + " of each run kept" +
                  (most_runs > 0 ? ", of each entry the " + plural(most_runs, "strongest run") +
                                       " (the others as in the first iteration)."
                                 : "."));
}

int support_id(const Setup& s, int src) {
  if (src == 0) return 0;
  if (src < 0) return -static_cast<int>(std::lround(100.0 * s.sd[static_cast<std::size_t>(-src - 1)]));
  return q::npk(src);
}

// The factor of entry e (of a peak with upper limit U) that its paths do not
// change: the part of the volume within U outside the molecule's radius and
// the runs left out of a reduced network.
double outside_factor(const Setup& s, const Network& net, int e, double U) {
  double z = U < s.radius ? 1.0 - std::pow(U / s.radius, 3) : 1.0;
  if (!net.rest.empty()) z *= net.rest[static_cast<std::size_t>(e)];
  return z;
}

// N[src] is the strength of source src: of an entry (src >= 1), and 1 for
// a short distance (src < 0) or no source (0), so that these multiply by 1
// exactly without a test. z is outside_factor of the entry.
void network_factor(const Setup& s, AssignWork& w, const Network& net, const double* N, int e, double z,
                    bool report) {
  const PathStore::Span p = net.paths_of(e);
  if (report) supinf(0, 0, 1.0);
  auto value = [&](int i) { return p.w[i] * N[p.s1[i]] * N[p.s2(i)]; };
  int i = 0;
  if (!report) {
    // The same without the support texts, in a loop without branches: a
    // run's factor is taken where the next run begins (the factor 1 of the
    // other paths, and before the first, leaves z as it is).
    double best = 0.0;
    for (; i < p.n; ++i) {
      const double v = value(i);
      const bool starts = p.starts_run(i);
      z *= starts ? 1.0 - best : 1.0;
      best = starts || v > best ? v : best;
    }
    if (p.n > 0) z *= 1.0 - best;
  }
  while (i < p.n) {
    double best = -1.0;
    const int start = i;
    int bi = i;
    for (; i < p.n && (i == start || !p.starts_run(i)); ++i) {
      const double v = value(i);
      if (v > best) {
        best = v;
        bi = i;
      }
    }
    z *= 1.0 - best;
    if (report) supinf(support_id(s, p.s1[bi]), support_id(s, p.s2(bi)), best);
  }
  // (pow(x, 1) is x.)
  w.e(e).pnet = s.o.supportweight == 1.0 ? 1.0 - z : std::pow(1.0 - z, s.o.supportweight);
  if (report) w.e(e).text = supstr(32);
}

// The network factors of the team's members: each computes those of the
// peaks it searched (in the order of the targets) and all receive the
// others' (in the final iteration with the support texts).
void share_factors(AssignWork& w, Network& net, bool final) {
  noe_team::Team& team = net.team;
  auto each = [&](int member, auto&& f) {
    int ordinal = 0;
    for (const AssignPeak& pk : w.peaks) {
      if (!pk.selected || pk.diag) continue;
      if (ordinal++ % team.size() != member) continue;
      for (int e = pk.first; e < pk.first + pk.good; ++e) f(w.e(e));
    }
  };
  std::vector<double> mine;
  std::string part;
  each(team.rank(), [&](const AssignEntry& r) {
    mine.push_back(r.pnet);
    if (final) part += r.text + '\n';
  });
  std::string values;
  noe_team::put_doubles(values, mine);
  std::vector<std::string> parts;
  if (!team.exchange(std::to_string(values.size()) + ' ' + values + part, parts)) throw std::bad_alloc();
  for (int m = 0; m < team.size(); ++m) {
    if (m == team.rank()) continue;
    const std::string& got = parts[static_cast<std::size_t>(m)];
    const std::size_t blank = got.find(' ');
    const std::size_t n = std::stoul(got.substr(0, blank));
    const std::vector<double> pnet = noe_team::get_doubles(got.substr(blank + 1, n));
    std::size_t i = 0, at = blank + 1 + n;
    each(m, [&](AssignEntry& r) {
      r.pnet = pnet.at(i++);
      if (!final) return;
      const std::size_t end = got.find('\n', at);
      r.text = got.substr(at, end - at);
      at = end + 1;
    });
  }
}

void iterate(const Setup& s, AssignWork& w, Network& net) {
  const Options& o = s.o;
  // The strengths of the entries, after 1 for each short distance and for
  // no source (N[-nshort .. 0]).
  const std::size_t nshort = s.sa.size();
  std::vector<double> strengths(nshort + w.entries.size() + 1, 0.0);
  std::fill_n(strengths.begin(), nshort + 1, 1.0);
  double* const N = strengths.data() + nshort;
  bool final_marked = false;
  std::vector<double> outside;  // outside_factor of the entries searched here, in their order
  if (o.pathlength > 0) {
    int ordinal = 0;
    for (const AssignPeak& pk : w.peaks) {
      if (!pk.selected || pk.diag) continue;
      if (ordinal++ % net.team.size() != net.team.rank()) continue;
      for (int e = pk.first; e < pk.first + pk.good; ++e) outside.push_back(outside_factor(s, net, e, q::pupl(pk.first)));
    }
  }
  for (int k = 1; k <= kMaxIterations; ++k) {
    const bool final = final_marked;
    for (const AssignPeak& pk : w.peaks) {
      double sum = 0.0;
      for (int e = pk.first; e < pk.first + pk.good; ++e) sum += w.e(e).p;
      for (int e = pk.first; e < pk.first + pk.good; ++e)
        N[e] = sum > 0.0 ? w.e(e).p * o.confidence / sum : 0.0;
    }
    if (o.pathlength > 0) {
      int ordinal = 0;
      std::size_t at = 0;
      for (const AssignPeak& pk : w.peaks) {
        if (!pk.selected || pk.diag) continue;
        if (ordinal++ % net.team.size() != net.team.rank()) continue;
        for (int e = pk.first; e < pk.first + pk.good; ++e) network_factor(s, w, net, N, e, outside[at++], final);
      }
      if (net.team.size() > 1) share_factors(w, net, final);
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
    if (net.team.speaks())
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

namespace {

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

  // Observable atoms.
  int maxdim = 0;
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

  // Possibilities: new entries appended after the old ones.
  stage = __LINE__;
  const int old = q::npeaks;
  Array<double> oldupl(1, std::max(old, 1)), oldvol(1, std::max(old, 1));
  for (int e = 1; e <= old; ++e) {
    oldupl(e) = q::pupl(e);
    oldvol(e) = q::vol(e);
  }
  int listed = 0;
  AssignWork w;
  int unassigned = 0, total_good = 0;
  int room = 0;  // entries the peak store holds (nothing else changes its arrays here)
  auto append = [&](int from, AssignEntry rec) {
    const int n = q::npeaks + 1;
    if (n > room) {
      alopik(n, std::max(1000, n / 2));  // geometric growth: one copy per 50 % more entries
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
    listed += static_cast<int>(list.size());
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
  if (total_good == 0) {
    // Nothing to assign: the store stays as it was.
    q::npeaks = old;
    alopik(old, 0);
    for (int e = 1; e <= old; ++e) {
      q::pupl(e) = oldupl(e);
      q::vol(e) = oldvol(e);
    }
    const std::string none = "None of the " + intp(nselected) + " selected peaks has an assignment possibility";
    if (listed == 0)
      errmsg(none + " within the chemical shift tolerances.");
    else
      errmsg(none + " with a probability of at least " + realf(o.probability, 0, 2) + ".");
    return;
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
