// Cluster-wise optimal pairing of a current and a reference peak list.
#include "peaks/peak_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "peaks/entry_commands.h"
#include "support/hungar.h"
#include "support/interrupt.h"
#include "peaks/peak_link.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Union-find root with path halving.
int root(std::vector<int>& parent, int i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

}  // namespace

void pcomp(const Array<bool>& selection, double width, double distcut, double artifactweight) {
  Array<int> first, second;
  int n1 = 0, n2 = 0;
  if (!two_list_members(selection, first, n1, second, n2)) return;
  const int d = q::ndim(1);
  if (!(width > 0.0) || !std::isfinite(width)) {
    errmsg("Width must be positive.");
    return;
  }
  putlin(2, "Peak list 1   : " + plural(n1, "current peak") + " from " + strq(q::pklnam(1).str()));
  putlin(2, "Peak list 2   : " + plural(n2, "reference peak") + " from " + strq(q::pklnam(2).str()));

  // Scaled positions of the selected entries.
  std::vector<int> sel;
  for (int e = 1; e <= q::npeaks; ++e)
    if (selection(e)) sel.push_back(e);
  const int ns = static_cast<int>(sel.size());
  std::vector<double> x(static_cast<std::size_t>(ns) * std::max(d, 1));
  for (int s = 0; s < ns; ++s)
    for (int k = 1; k <= d; ++k)
      x[s * d + (k - 1)] = q::ppm(k, sel[s]) / (width * link_tolerance(k));
  auto sqdist = [&](int s, int t) {
    double sum = 0.0;
    for (int k = 0; k < d; ++k) {
      const double z = x[s * d + k] - x[t * d + k];
      sum += z * z;
    }
    return sum;
  };
  const double cut2 = distcut * distcut;

  // Connected components of the neighbour graph, labelled by the smallest
  // position of a member. A pair closer than distcut lies in one cell of
  // side distcut in the first two dimensions or in neighbouring ones, so
  // each peak meets only the peaks around it, however large the spectrum.
  std::vector<int> parent(ns);
  std::iota(parent.begin(), parent.end(), 0);
  std::vector<std::pair<int, int>> near;  // (current, reference) closer than distcut
  auto visit = [&](int s, int t) {
    bool inside = true;
    for (int k = 0; k < d && inside; ++k) inside = std::abs(x[t * d + k] - x[s * d + k]) <= distcut;
    if (!inside || !(sqdist(s, t) < cut2)) return;
    const int rs = root(parent, s), rt = root(parent, t);
    if (rs != rt) parent[std::max(rs, rt)] = std::min(rs, rt);
    // A current and a reference peak closer than distcut: a pair that
    // costs less than any pair farther apart.
    if (q::ipkl(sel[s]) == 1 && q::ipkl(sel[t]) == 2) near.emplace_back(s, t);
    if (q::ipkl(sel[s]) == 2 && q::ipkl(sel[t]) == 1) near.emplace_back(t, s);
  };
  if (distcut > 0.0) {
    // Cells beyond 2^40 on either side share the outermost one.
    constexpr double outermost = 1099511627776.0;
    auto cell_of = [&](int s, int k) -> std::int64_t {
      if (k >= d) return 0;
      const double c = std::floor(x[s * d + k] / distcut);
      return std::isnan(c) ? 0 : static_cast<std::int64_t>(std::clamp(c, -outermost, outermost));
    };
    using Key = std::pair<std::int64_t, std::int64_t>;
    std::vector<Key> key(ns);
    for (int s = 0; s < ns; ++s) key[s] = {cell_of(s, 0), cell_of(s, 1)};
    std::vector<int> order(ns);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int s, int t) { return key[s] < key[t]; });
    // The occupied cells in sorted order: [first[c], first[c + 1]) of order.
    std::vector<int> first;
    for (int u = 0; u < ns; ++u)
      if (u == 0 || key[order[u]] != key[order[u - 1]]) first.push_back(u);
    const int ncells = static_cast<int>(first.size());
    first.push_back(ns);
    auto cell_key = [&](int c) { return key[order[first[c]]]; };
    auto pairs = [&](int a, int b) {  // every pair of cell a with cell b, each once
      for (int u = first[a]; u < first[a + 1]; ++u)
        for (int v = a == b ? u + 1 : first[b]; v < first[b + 1]; ++v) visit(order[u], order[v]);
    };
    // Each pair of neighbouring cells once: a cell with itself, with the
    // next cell of its column and with the three of the next column, which
    // a cursor finds as the cells advance.
    int next_column = 0;
    for (int c = 0; c < ncells; ++c) {
      const auto [c0, c1] = cell_key(c);
      pairs(c, c);
      if (c + 1 < ncells && cell_key(c + 1) == Key{c0, c1 + 1}) pairs(c, c + 1);
      const Key low{c0 + 1, c1 - 1}, high{c0 + 1, c1 + 1};
      while (next_column < ncells && cell_key(next_column) < low) ++next_column;
      for (int e = next_column; e < ncells && cell_key(e) <= high; ++e) pairs(c, e);
    }
  }
  // Cluster numbers in order of the smallest member with list 1 or 2 peaks.
  std::vector<int> count1(ns, 0), count2(ns, 0);
  for (int s = 0; s < ns; ++s) {
    const int r = root(parent, s);
    if (q::ipkl(sel[s]) == 1) ++count1[r];
    if (q::ipkl(sel[s]) == 2) ++count2[r];
  }
  std::vector<int> cluster(ns, 0);
  int nclus = 0, maxsize = 0;
  for (int r = 0; r < ns; ++r) {
    if (root(parent, r) != r || count1[r] + count2[r] == 0) continue;
    cluster[r] = ++nclus;
    maxsize = std::max(maxsize, count1[r] + count2[r]);
  }
  putlin(4, "Peak clusters : " + intp(nclus) + " (maximal size " + plural(maxsize, "peak") + ")");
  std::vector<std::vector<int>> members1(nclus + 1), members2(nclus + 1);
  for (int s = 0; s < ns; ++s) {
    const int c = cluster[root(parent, s)];
    if (c == 0) continue;
    if (q::ipkl(sel[s]) == 1) members1[c].push_back(s);
    if (q::ipkl(sel[s]) == 2) members2[c].push_back(s);
  }

  // Optimal pairing inside each cluster. Every pair at distcut or farther
  // costs the same, 1 - exp(-distcut^2 / 2), so the pairing is optimal
  // when its closer pairs are: the assignment of every current peak either
  // to a reference peak closer than distcut or, at that cost, to none (a
  // task of its own), solved on those pairs alone. The peaks left over are
  // then paired in entry order within their cluster, farther apart than
  // distcut, so that every cluster pairs as many as its smaller side has.
  const double far = 1.0 - std::exp(-0.5 * cut2);
  std::vector<int> agent(ns, -1), reference(ns, -1), current_of, reference_of;
  for (const auto& [a, b] : near) {
    if (agent[a] < 0) {
      agent[a] = 0;
      current_of.push_back(a);
    }
    if (reference[b] < 0) {
      reference[b] = 0;
      reference_of.push_back(b);
    }
  }
  std::sort(current_of.begin(), current_of.end());
  std::sort(reference_of.begin(), reference_of.end());
  for (std::size_t k = 0; k < current_of.size(); ++k) agent[current_of[k]] = static_cast<int>(k);
  for (std::size_t k = 0; k < reference_of.size(); ++k) reference[reference_of[k]] = static_cast<int>(k);
  const int na = static_cast<int>(current_of.size()), nb = static_cast<int>(reference_of.size());
  std::sort(near.begin(), near.end(),
            [&](const auto& x, const auto& y) {
              return std::pair(agent[x.first], reference[x.second]) < std::pair(agent[y.first], reference[y.second]);
            });
  std::vector<std::size_t> start(static_cast<std::size_t>(na) + 1, 0);
  std::vector<int> task;
  std::vector<double> cost;
  task.reserve(near.size() + static_cast<std::size_t>(na));
  cost.reserve(near.size() + static_cast<std::size_t>(na));
  std::size_t e = 0;
  for (int k = 0; k < na; ++k) {
    for (; e < near.size() && agent[near[e].first] == k; ++e) {
      task.push_back(reference[near[e].second]);
      cost.push_back(1.0 - std::exp(-0.5 * std::min(sqdist(near[e].first, near[e].second), cut2)));
    }
    task.push_back(nb + k);  // no reference peak closer than distcut
    cost.push_back(far);
    start[static_cast<std::size_t>(k) + 1] = task.size();
  }
  std::vector<int> placed;
  sparse_assignment(na, nb + na, start, task, cost, placed);
  // An interrupt stopped the solve: nothing is reported.
  if (interrupt::pending()) return;
  std::vector<int> partner(ns, -1);
  std::vector<char> taken(ns, 0);
  for (int k = 0; k < na; ++k) {
    if (placed[k] < 0 || placed[k] >= nb) continue;
    partner[current_of[k]] = reference_of[placed[k]];
    taken[reference_of[placed[k]]] = 1;
  }
  for (int c = 1; c <= nclus; ++c) {
    auto next = members2[c].begin();
    for (const int s : members1[c]) {
      if (partner[s] >= 0) continue;
      while (next != members2[c].end() && taken[*next]) ++next;
      if (next == members2[c].end()) break;
      partner[s] = *next;
      taken[*next] = 1;
    }
  }

  {
    std::vector<int> first, second, entry_partner;
    std::unordered_map<int, int> index;  // entry -> its index in sel
    for (int s = 0; s < ns; ++s) {
      index[sel[s]] = s;
      if (q::ipkl(sel[s]) == 1) {
        first.push_back(sel[s]);
        entry_partner.push_back(partner[s] >= 0 ? sel[partner[s]] : 0);
      } else if (q::ipkl(sel[s]) == 2) {
        second.push_back(sel[s]);
      }
    }
    order_tied_partners(first, second, entry_partner);
    for (std::size_t i = 0; i < first.size(); ++i)
      partner[index[first[i]]] = entry_partner[i] > 0 ? index[entry_partner[i]] : -1;
  }

  // Report and scores.
  int k = 0;
  for (int s = 0; s < ns; ++s)
    if (q::ipkl(sel[s]) == 1 && partner[s] >= 0) ++k;
  putlin(4, "Peak matches  : " + intp(k));
  putlin(4, "Peak 1 Peak 2 Distance  Match  Assignment in first peak list     Assignment in second peak list");
  const bool listing = inflev() >= 4;
  double w = 0.0;
  for (int s = 0; s < ns; ++s) {
    if (q::ipkl(sel[s]) != 1) continue;
    const int p = sel[s];
    const int t = partner[s];
    double distance = 1000.0, value = 0.0;
    int number = -1;
    const bool matched = t >= 0 && sqdist(s, t) <= cut2;
    if (matched) {
      const double s2 = sqdist(s, t);
      distance = std::sqrt(s2);
      number = q::npk(sel[t]);
      value = std::exp(-0.5 * s2);
      w += value;
    }
    if (!listing) continue;
    std::string atoms(100, ' ');
    put_column(atoms, 1, pair_atoms(p));
    if (matched) put_column(atoms, 35, pair_atoms(sel[t]));
    putlin(4, intn(q::npk(p), 6) + intn(number, 7) + realf(distance, 9, 2) + realf(value, 7, 2) +
                  "  " + strp(trimr(atoms)));
  }
  putlin(4, "Weighted match: " + realf(w, 0, 2));
  putlin(2, "Find score    : " + realf(100.0 * w / n2, 0, 1) + "%% (" + intp(k) + " out of " +
                intp(n2) + " reference peaks with correspondence)");
  putlin(2, "Artifact score: " + realf(100.0 * (1.0 - w / n1), 0, 1) + "%% (" + intp(n1 - k) +
                " out of " + intp(n1) + " current peaks without correspondence)");
  putlin(2, "Overall score : " + realf(100.0 * (w - (n1 - w) * artifactweight) / n2, 0, 1) +
                "%% (artifact weight " + realf(artifactweight, 0, 2) + ")");
}

void compare_action(Array<Str<1000>>& params, int& nparam) {
  Array<bool> flags;
  if (!parse_selection(params, nparam, "selection=*= width=@r=1.0 distcut=@r=3.0 artifactweight=@r=0.2",
                       3, q::npeaks, flags))
    return;
  pcomp(flags, rparam("width"), rparam("distcut"), rparam("artifactweight"));
}

}  // namespace quarn
