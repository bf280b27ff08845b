// Cluster-wise optimal pairing of a current and a reference peak list.
#include "peaks/peak_compare.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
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
  // position of a member (sorted sweep along dimension 1 with the box test).
  std::vector<int> parent(ns);
  std::iota(parent.begin(), parent.end(), 0);
  std::vector<int> order(ns);
  std::iota(order.begin(), order.end(), 0);
  if (d >= 1)
    std::sort(order.begin(), order.end(), [&](int s, int t) { return x[s * d] < x[t * d]; });
  for (int u = 0; u < ns; ++u) {
    const int s = order[u];
    for (int v = u + 1; v < ns; ++v) {
      const int t = order[v];
      if (d >= 1 && x[t * d] > x[s * d] + distcut) break;
      bool inside = true;
      for (int k = 0; k < d && inside; ++k) inside = std::abs(x[t * d + k] - x[s * d + k]) <= distcut;
      if (!inside || !(sqdist(s, t) < cut2)) continue;
      const int rs = root(parent, s), rt = root(parent, t);
      if (rs != rt) parent[std::max(rs, rt)] = std::min(rs, rt);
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
  int nclus = 0, maxn1 = 0, maxn2 = 0, maxsize = 0;
  for (int r = 0; r < ns; ++r) {
    if (root(parent, r) != r || count1[r] + count2[r] == 0) continue;
    cluster[r] = ++nclus;
    maxn1 = std::max(maxn1, count1[r]);
    maxn2 = std::max(maxn2, count2[r]);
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

  // Optimal pairing inside each cluster.
  Array2<double> cost(std::max(maxn1, 1), std::max(maxn2, 1));
  Array<int> match(1, std::max({maxn1, maxn2, 1}));
  std::vector<int> partner(ns, -1);
  for (int c = 1; c <= nclus; ++c) {
    const std::vector<int>& a = members1[c];
    const std::vector<int>& b = members2[c];
    if (a.empty() || b.empty()) continue;
    const int na = static_cast<int>(a.size()), nb = static_cast<int>(b.size());
    if (na == 1 && nb == 1) {
      partner[a[0]] = b[0];
      continue;
    }
    for (int j = 1; j <= nb; ++j)
      for (int i = 1; i <= na; ++i)
        cost(i, j) = 1.0 - std::exp(-0.5 * std::min(sqdist(a[i - 1], b[j - 1]), cut2));
    double total = 0.0;
    hungar(1, cost, na, nb, match, total);
    // An interrupt stopped the solve: nothing is reported.
    if (interrupt::pending()) return;
    for (int i = 1; i <= na; ++i)
      if (match(i) > 0) partner[a[i - 1]] = b[match(i) - 1];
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
