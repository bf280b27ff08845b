#include "calc/vdw_lists.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "calc/coordinates.h"
#include "calc/target_lists.h"
#include "calc/vdw_atoms.h"
#include "molecule/descriptors.h"
#include "molecule/links.h"
#include "restraints/covalent_bounds.h"
#include "support/allocation.h"

namespace quarn {

namespace {

using namespace quarndata;

constexpr double undefined_limit = 1.0e8;

// Free angles at the last long-range rebuild.
Array<double> reference_angles;

// Pair test of the short-range list.
void test_short_pair(int a, int c) {
  const double lim = vdwlim(a, c);
  if (lim <= 0.0) return;
  double dmin = 0.0, dmax = 0.0;
  drange(a, c, dmin, dmax);
  if (lim <= dmin) return;
  ++nsvw;
  ialo2(isvwa, 2, nsvw, 0, 4000);
  ralo(svw, nsvw, 4000);
  int p = a, q = c;
  sorta(p, q);
  isvwa(1, nsvw) = p;
  isvwa(2, nsvw) = q;
  svw(nsvw) = lim;
}

// Appends a long-range entry (a, c) at position n of the pair list.
void put_entry(int n, int a, int c) {
  ialo(ia1, n, 10000);
  ialo(ia2, n, 10000);
  ia1(n) = a;
  ia2(n) = c;
}

// Uniform grid of cubic cells over the van der Waals atoms with defined
// coordinates. Cells are at least as wide as the cut-off, so every pair
// that passes the box test lies in the same or in adjacent cells. Each
// cell holds its atoms' van der Waals indices in ascending order.
class CellGrid {
 public:
  CellGrid(const std::vector<int>& indices, const double* x, double cut) {
    if (indices.empty()) return;
    double lo[3], hi[3];
    for (int k = 0; k < 3; ++k) lo[k] = hi[k] = x[3 * static_cast<std::size_t>(indices[0]) + k];
    for (int v : indices)
      for (int k = 0; k < 3; ++k) {
        const double c = x[3 * static_cast<std::size_t>(v) + k];
        lo[k] = std::min(lo[k], c);
        hi[k] = std::max(hi[k], c);
      }
    // A small margin keeps rounding in the cell index from separating a
    // pair exactly at the cut-off; the cell count is bounded by the atom
    // count, widening the cells when the atoms are spread far apart.
    size_ = cut * (1.0 + 1e-9) + 1e-9;
    const double limit = 8.0 * static_cast<double>(indices.size()) + 64.0;
    for (;;) {
      double cells = 1.0;
      for (int k = 0; k < 3; ++k) cells *= std::floor((hi[k] - lo[k]) / size_) + 1.0;
      if (cells <= limit) break;
      size_ *= 1.5;
    }
    for (int k = 0; k < 3; ++k) {
      origin_[k] = lo[k];
      n_[k] = static_cast<long>(std::floor((hi[k] - lo[k]) / size_)) + 1;
    }
    start_.assign(static_cast<std::size_t>(n_[0] * n_[1] * n_[2] + 1), 0);
    for (int v : indices) ++start_[static_cast<std::size_t>(cell_of(x, v)) + 1];
    for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
    members_.resize(indices.size());
    std::vector<long> fill(start_.begin(), start_.end() - 1);
    for (int v : indices) members_[static_cast<std::size_t>(fill[static_cast<std::size_t>(cell_of(x, v))]++)] = v;
  }

  // Van der Waals indices in lo..hi of the cells around index v, ascending.
  void neighbours(const double* x, int v, int lo, int hi, std::vector<int>& out) const {
    out.clear();
    if (start_.empty() || lo > hi) return;
    long c[3];
    for (int k = 0; k < 3; ++k) c[k] = coordinate_cell(x, v, k);
    for (long i = std::max(c[0] - 1, 0L); i <= std::min(c[0] + 1, n_[0] - 1); ++i)
      for (long j = std::max(c[1] - 1, 0L); j <= std::min(c[1] + 1, n_[1] - 1); ++j)
        for (long k = std::max(c[2] - 1, 0L); k <= std::min(c[2] + 1, n_[2] - 1); ++k) {
          const long cell = (k * n_[1] + j) * n_[0] + i;
          const auto first = members_.begin() + start_[static_cast<std::size_t>(cell)];
          const auto last = members_.begin() + start_[static_cast<std::size_t>(cell) + 1];
          for (auto it = std::lower_bound(first, last, lo); it != last && *it <= hi; ++it) out.push_back(*it);
        }
    std::sort(out.begin(), out.end());
  }

 private:
  long coordinate_cell(const double* x, int v, int k) const {
    const long c = static_cast<long>(std::floor((x[3 * static_cast<std::size_t>(v) + k] - origin_[k]) / size_));
    return std::clamp(c, 0L, n_[k] - 1);
  }
  long cell_of(const double* x, int v) const {
    return (coordinate_cell(x, v, 2) * n_[1] + coordinate_cell(x, v, 1)) * n_[0] + coordinate_cell(x, v, 0);
  }

  double size_ = 1.0;
  double origin_[3] = {0.0, 0.0, 0.0};
  long n_[3] = {0, 0, 0};
  std::vector<long> start_;
  std::vector<int> members_;
};

}  // namespace

void setsvw() {
  nsvw = 0;
  if (navdw <= 1) {
    nsvw0 = 0;
    ialo2(isvwa, 2, 0, 0, 0);
    ralo(svw, 0, 0);
    return;
  }
  for (int i = 1; i <= navdw - 1; ++i) {
    const int a = iavdw(i);
    const int r = iar(a);
    for (int j = i + 1; j <= ifirav(r + 1) - 1; ++j) test_short_pair(a, iavdw(j));
  }
  nsvw0 = nsvw;
  for (int i = 1; i <= ifirav(nr) - 1; ++i) {
    const int a = iavdw(i);
    const int r = iarb(a);
    if (r > nr) continue;
    for (int j = ifirav(r + 1); j <= ifirav(r + 2) - 1; ++j) {
      const int c = iavdw(j);
      if (iarb(c) <= nr) test_short_pair(a, c);
    }
  }
  ialo2(isvwa, 2, nsvw, 0, 0);
  ralo(svw, nsvw, 0);
}

void updvdw(int& check) {
  if (nvdw <= nlol) return;
  bool rebuild = check == 0 || nfcn - nvfcn >= nvrep;
  if (!rebuild) {
    if (nfcn - nvfcn < minrep) return;
    if (reference_angles.allocated() && reference_angles.size() == ndfree) {
      for (int k = 1; k <= ndfree && !rebuild; ++k)
        if (std::abs(dval(k) - reference_angles(k)) > ddev) rebuild = true;
    } else {
      // No reference of this length yet: every angle counts as moved.
      rebuild = ndfree > 0;
    }
    if (!rebuild) return;
  }
  if (!reference_angles.allocated() || reference_angles.size() != ndfree) ralo(reference_angles, ndfree, 0);
  for (int k = 1; k <= ndfree; ++k) reference_angles(k) = dval(k);
  gener();
  setlvw();
}

void setlvw() {
  ++nlvw;
  nvfcn = nfcn;
  nvdw = nvdws;
  if (!(wvdw > 0.0 && irvdw >= 1 && navdw >= 2)) {
    lvwlol();
    return;
  }
  const int d = modvdw == 2 ? 1 : 2;

  // Coordinates of the van der Waals atoms by van der Waals index.
  std::vector<double> x(3 * static_cast<std::size_t>(navdw + 1), 0.0);
  std::vector<int> defined;
  defined.reserve(static_cast<std::size_t>(navdw));
  for (int v = 1; v <= navdw; ++v) {
    const int a = iavdw(v);
    for (int k = 0; k < 3; ++k) x[3 * static_cast<std::size_t>(v) + k] = coo(k + 1, a);
    if (std::abs(coo(1, a)) < undefined_limit) defined.push_back(v);
  }
  const CellGrid grid(defined, x.data(), vdwcut);
  const double cut2 = vdwcut * vdwcut;

  int n = nvdws;
  std::vector<int> candidates;
  for (int i = 1; i <= ifirav(nr) - d; ++i) {
    const int a = iavdw(i);
    if (std::abs(coo(1, a)) >= undefined_limit) continue;
    const int ra = iar(a);
    const int lo = ifirav(std::min(nr + 1, ra + d));
    const int hi = ifirav(std::min(nr, ra + irvdw) + 1) - 1;
    grid.neighbours(x.data(), i, lo, hi, candidates);
    const double* xa = &x[3 * static_cast<std::size_t>(i)];
    for (int j : candidates) {
      const int c = iavdw(j);
      const double* xc = &x[3 * static_cast<std::size_t>(j)];
      const double dx = xc[0] - xa[0], dy = xc[1] - xa[1], dz = xc[2] - xa[2];
      if (std::abs(dx) > vdwcut || std::abs(dy) > vdwcut || std::abs(dz) > vdwcut) continue;
      if (!novgrp && iavgrp(c) != iavgrp(a)) continue;
      if (dx * dx + dy * dy + dz * dz > cut2) continue;
      if (modvdw == 2 && std::abs(iarb(a) - iarb(c)) <= 1) continue;
      put_entry(++n, a, c);
    }
  }
  nvdw = n;
  lvwlol();
}

void alllvw() {
  nvdw = nvdws;
  if (navdw < 1) {
    lvwlol();
    return;
  }
  double c = -1.0;
  for (int v = 1; v <= navdw; ++v) c = std::max(c, arad(iavdw(v)));
  if (!(wvdw > 0.0 && irvdw >= 1 && navdw != 1)) {
    lvwlol();
    return;
  }
  std::vector<bool> marked(static_cast<std::size_t>(na) + 1, false);
  for (int s = 1; s <= nsstr; ++s) {
    const long base = static_cast<long>(na) * isstr(s);
    for (int a = 1; a <= na; ++a)
      if (std::abs(coo(1, base + a)) >= undefined_limit) marked[static_cast<std::size_t>(a)] = true;
  }
  c += widen(0.01f);
  const double far2 = (2.0 * c) * (2.0 * c);

  int n = nvdws;
  for (int i = 1; i <= ifirav(nr) - 1; ++i) {
    const int a = iavdw(i);
    if (marked[static_cast<std::size_t>(a)]) continue;
    const double box = c + arad(a);
    const int lo = ifirav(iar(a) + 1);
    const int hi = ifirav(std::min(nr, iar(a) + irvdw) + 1) - 1;
    for (int j = lo; j <= hi; ++j) {
      const int b = iavdw(j);
      if (marked[static_cast<std::size_t>(b)] || iavgrp(b) != iavgrp(a)) continue;
      if (std::abs(iarb(a) - iarb(b)) <= 1) continue;
      bool near_box = false, near = false;
      for (int s = 1; s <= nsstr; ++s) {
        const long base = static_cast<long>(na) * isstr(s);
        const double dx = coo(1, base + b) - coo(1, base + a);
        const double dy = coo(2, base + b) - coo(2, base + a);
        const double dz = coo(3, base + b) - coo(3, base + a);
        if (std::abs(dx) <= box && std::abs(dy) <= box && std::abs(dz) <= box) near_box = true;
        if (dx * dx + dy * dy + dz * dz <= far2) near = true;
      }
      if (near_box && near) put_entry(++n, a, b);
    }
  }
  nvdw = n;
  lvwlol();
}

void lvwlol() {
  ialo(ia1, nvdw, 0);
  ialo(ia2, nvdw, 0);
  ralo(bound, nvdw, 0);
  ralo(bound2, nvdw, 0);
  for (int n = nvdws + 1; n <= nvdw; ++n) {
    const int a = ia1(n), b = ia2(n);
    double lim;
    if (modlvw == 1 || iavtyp(a) == 0 || iavtyp(b) == 0) {
      lim = arad(a) + arad(b);
    } else if (modlvw == 2 || modlvw == 3) {
      if (modlvw == 3 && excluded_pair(a, b)) {
        lim = 0.0;
      } else {
        lim = ihbond(a) + ihbond(b) == 0 ? hbond_vdw_limit : arad(a) + arad(b);
      }
    } else {
      lim = vdwlim(a, b);
    }
    bound(n) = lim;
    bound2(n) = lim * lim;
  }
}

}  // namespace quarn
