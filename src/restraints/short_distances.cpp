// Short distances (see short_distances.h).
#include "restraints/short_distances.h"

#include <algorithm>
#include <cfloat>
#include <vector>

#include "calc/geometry.h"
#include "data/quarndata.h"
#include "restraints/covalent_bounds.h"
#include "support/allocation.h"
#include "support/single_precision.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;

namespace {

// The selected atoms in ascending order.
std::vector<int> selected_atoms(const Array<bool>& flags) {
  Array<int> idx(1, std::max(q::na, 1));
  int m = 0;
  selidx(flags, q::na, idx, m);
  return std::vector<int>(idx.data(), idx.data() + m);
}

}  // namespace

void shodis(const Array<bool>& flags, double cutoff, Array2<int>& pairs, Array<double>& dist,
            int& n) {
  const std::vector<int> atoms = selected_atoms(flags);
  const int m = static_cast<int>(atoms.size());
  auto res = [&](int j) { return q::iar(atoms[static_cast<std::size_t>(j - 1)]); };
  // Band of each position: the positions after it up to the next residue;
  // row j holds D(j, j+1 .. end(j)) from offset start(j).
  std::vector<int> end(static_cast<std::size_t>(m) + 1), start(static_cast<std::size_t>(m) + 1);
  std::vector<double> d;
  for (int j = 1, e = 1; j <= m; ++j) {
    e = std::max(e, j);
    while (e < m && res(e + 1) <= res(j) + 1) ++e;
    end[static_cast<std::size_t>(j)] = e;
    start[static_cast<std::size_t>(j)] = static_cast<int>(d.size()) - (j + 1);
    for (int l = j + 1; l <= e; ++l) {
      double lo = 0.0, hi = 0.0;
      prange(atoms[static_cast<std::size_t>(j - 1)], atoms[static_cast<std::size_t>(l - 1)], lo, hi);
      d.push_back(hi);
    }
  }
  auto bound = [&](int a, int b) -> double& {
    if (a > b) std::swap(a, b);
    return d[static_cast<std::size_t>(start[static_cast<std::size_t>(a)] + b)];
  };
  // Positions of the first atom of each residue window, for the search of
  // third atoms m with residue(l) - 1 <= residue(m) <= residue(j) + 1.
  const double step = widen(0.01f);
  for (int sweep = 1; sweep <= 4; ++sweep) {
    int changed = 0;
    for (int j = 1; j <= m; ++j) {
      for (int l = j + 1; l <= end[static_cast<std::size_t>(j)]; ++l) {
        const int rlo = res(l) - 1, rhi = res(j) + 1;
        double& djl = bound(j, l);
        const double before = djl;
        for (int k = 1; k <= m; ++k) {
          if (k == j || k == l || res(k) < rlo || res(k) > rhi) continue;
          djl = std::min(djl, bound(j, k) + bound(k, l));
        }
        if (before - djl > step) ++changed;
      }
    }
    if (changed == 0) break;
  }
  n = 0;
  for (double v : d)
    if (v <= cutoff) ++n;
  pairs.deallocate();
  dist.deallocate();
  pairs.allocate(1, 2, 1, std::max(n, 0));
  dist.allocate(1, std::max(n, 0));
  int c = 0;
  for (int j = 1; j <= m; ++j)
    for (int l = j + 1; l <= end[static_cast<std::size_t>(j)]; ++l) {
      if (bound(j, l) > cutoff) continue;
      ++c;
      pairs(1, c) = atoms[static_cast<std::size_t>(j - 1)];
      pairs(2, c) = atoms[static_cast<std::size_t>(l - 1)];
      dist(c) = bound(j, l);
    }
}

void strdis(const Array<bool>& flags, double dmax, double dmean, Array2<int>& pairs,
            Array<double>& dist, int& n) {
  const std::vector<int> atoms = selected_atoms(flags);
  Array<double> values(1, std::max(q::nsstr, 1));
  // A pair with an atom that a selected structure lacks has no distance
  // (not the distance 0 of two missing atoms): it is no short distance.
  const std::vector<bool> placed = q::placed_where_incomplete();
  // Largest and mean distance of a pair over the selected structures.
  auto stats = [&](int a, int b, double& big, double& mean) {
    if (q::nsstr > 0 && !distab_placed(a, b, placed)) {
      big = mean = DBL_MAX;
      return;
    }
    double sd = 0.0, lo = 0.0;
    distab(a, b, values, mean, sd, lo, big);
  };
  n = 0;
  ialo2(pairs, 2, 0, 0, 1000);
  ralo(dist, 0, 1000);
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    for (std::size_t j = i + 1; j < atoms.size(); ++j) {
      const int a = atoms[i], b = atoms[j];
      const int pa = q::iap(a), pb = q::iap(b);
      double big = 0.0, mean = 0.0;
      stats(a, b, big, mean);
      auto partner = [&](int x, int y) {
        double bx = 0.0, mx = 0.0;
        stats(x, y, bx, mx);
        big = std::min(big, bx);
        mean = std::min(mean, mx);
      };
      if (pa > 0 && pa != b) partner(pa, b);
      if (pb > 0 && pb != a) partner(a, pb);
      if (pa > 0 && pb > 0 && pa != pb) partner(pa, pb);
      if (big > dmax || mean > dmean) continue;
      ++n;
      ialo2(pairs, 2, n, 0, 1000);
      ralo(dist, n, 1000);
      pairs(1, n) = a;
      pairs(2, n) = b;
      dist(n) = dmean >= dmax ? big : mean;
    }
  }
  ialo2(pairs, 2, n, 0, 0);
  ralo(dist, n, 0);
}

}  // namespace quarn
