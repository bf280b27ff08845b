// The probability iterations and the choice (see noe_assign_iterations.h).
#include "restraints/noe_assign_iterations.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "restraints/noe_assign_report.h"
#include "restraints/noe_assign_team.h"
#include "support/single_precision.h"
#include "support/sorting.h"

namespace quarn::noe_assign {

namespace q = quarndata;

namespace {

constexpr int kMaxIterations = 15;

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

}  // namespace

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

}  // namespace quarn::noe_assign
