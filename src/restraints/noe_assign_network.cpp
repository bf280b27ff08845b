// The network of the assign command (see noe_assign_network.h).
//
// The paths of each entry are searched once, sorted by key and kept in the
// path store (noe_assign_paths.h), whose threshold bounds the size of the
// network. The search never builds a path that cannot pass the test: the
// probabilities of the sources, the shortest length of a half-edge group
// and the position agreement with the assigned peak bound the weight from
// above before the remaining factors are computed, and each agreement of a
// half-edge's peak with an assigned peak is computed once.
#include "restraints/noe_assign_network.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "restraints/noe_assign_aux.h"
#include "support/single_precision.h"
#include "support/sorting.h"

namespace quarn::noe_assign {

namespace q = quarndata;

namespace {

constexpr double kNearCutoff = 3.5;   // near pairs of the network, A
constexpr int kSampleStep = 64;  // every kSampleStep-th entry estimates the path threshold

// A path of the network.
struct Path {
  int s1, s2;
  double w;
  int key;
};

// An upper bound of prob2(a, b, c) for every b >= bmin from p = prob2(a,
// bmin, c): prob2 falls as a leg grows (the far end spreads over a larger
// ball); the margin covers the rounding of its polynomial. (The searches
// keep p for the paths whose leg is the shortest, b = bmin.)
double prob2_bound(double p) { return p + 1e-9; }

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
    // The group's half-edges run up to gr.last, which may be the end of src.
    const char* from = reinterpret_cast<const char*>(net_.src.data() + gr.first);
    const char* to = reinterpret_cast<const char*>(net_.src.data() + gr.last);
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

}  // namespace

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

}  // namespace quarn::noe_assign
