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
// Head room of the pair arrays when they grow.
constexpr int pair_room = 10000;

// Free angles at the last long-range rebuild.
Array<double> reference_angles;

// Coordinates of the van der Waals atoms at the last rebuild from the
// current structure (x, y, z by van der Waals index from 0; empty when they
// do not describe the list in use) and the end of the pair list it made.
std::vector<double> reference_xyz;
int reference_nvdw = 0;

void keep_reference_angles() {
  if (!reference_angles.allocated() || reference_angles.size() != ndfree) ralo(reference_angles, ndfree, 0);
  for (int k = 1; k <= ndfree; ++k) reference_angles(k) = dval(k);
}

void keep_reference_coordinates() {
  reference_xyz.resize(3 * static_cast<std::size_t>(navdw));
  for (int v = 1; v <= navdw; ++v) {
    const int a = iavdw(v);
    for (int k = 0; k < 3; ++k) reference_xyz[3 * static_cast<std::size_t>(v - 1) + static_cast<std::size_t>(k)] = coo(k + 1, a);
  }
  reference_nvdw = nvdw;
}

// Pair test of the short-range list.
void test_short_pair(int a, int c) {
  const double lim = vdwlim(a, c);
  if (lim <= 0.0) return;
  double dmin = 0.0, dmax = 0.0;
  drange(a, c, dmin, dmax);
  if (lim <= dmin) return;
  ++nsvw;
  // Room grows with the list, so that a long sequence is not copied over
  // and over; the list is cut to its length at the end.
  ialo2(isvwa, 2, nsvw, 0, std::max(4000, nsvw));
  ralo(svw, nsvw, std::max(4000, nsvw));
  int p = a, q = c;
  sorta(p, q);
  isvwa(1, nsvw) = p;
  isvwa(2, nsvw) = q;
  svw(nsvw) = lim;
}

// Appends a long-range entry (a, c) at position n of the pair list.
void put_entry(int n, int a, int c) {
  ialo(ia1, n, pair_room);
  ialo(ia2, n, pair_room);
  ia1(n) = a;
  ia2(n) = c;
}

// Work storage of the long-range search, kept between rebuilds so that a
// rebuild allocates nothing once the sizes have settled. The van der Waals
// atoms with defined coordinates are packed by residue (in van der Waals
// index order) with their coordinates in separate arrays. Each residue and
// each run of up to group_size consecutive packed atoms of one residue gets
// a bounding sphere (centre of its box, radius to its farthest atom), kept
// as the centre and the reach: radius + cut-off + a margin that keeps
// rounding from dropping a pair exactly at the cut-off.
constexpr int group_size = 8;

struct Spheres {
  std::vector<double> x, y, z, reach;
  void resize(std::size_t n) {
    x.resize(n);
    y.resize(n);
    z.resize(n);
    reach.resize(n);
  }
};

struct Search {
  std::vector<double> x, y, z;      // packed coordinates
  std::vector<int> index;           // van der Waals index of each packed atom
  std::vector<int> first;           // first packed atom of residue r (1..nr+1)
  Spheres residue;                  // by residue (reach < 0: no atom)
  Spheres group;                    // by group
  std::vector<int> group_first;     // first packed atom of group g (0..ng)
  std::vector<int> residue_group;   // first group of residue r (1..nr+1)
  std::vector<int> near_first;      // candidate residues of residue r:
  std::vector<int> near;            //   near[near_first[r] .. near_first[r+1])
  std::vector<int> hits;            // accepted partners of one atom
  std::vector<int> pairs;           // pairs found, two atoms each
};

Search search;

// Bounding sphere of the packed atoms f..e-1 into entry k of s.
void bound_sphere(std::size_t f, std::size_t e, double cut, Spheres& s, std::size_t k) {
  const Search& w = search;
  double lo[3] = {w.x[f], w.y[f], w.z[f]}, hi[3] = {w.x[f], w.y[f], w.z[f]};
  for (std::size_t i = f + 1; i < e; ++i) {
    lo[0] = std::min(lo[0], w.x[i]);
    hi[0] = std::max(hi[0], w.x[i]);
    lo[1] = std::min(lo[1], w.y[i]);
    hi[1] = std::max(hi[1], w.y[i]);
    lo[2] = std::min(lo[2], w.z[i]);
    hi[2] = std::max(hi[2], w.z[i]);
  }
  const double c[3] = {0.5 * (lo[0] + hi[0]), 0.5 * (lo[1] + hi[1]), 0.5 * (lo[2] + hi[2])};
  double r2 = 0.0;
  for (std::size_t i = f; i < e; ++i) {
    const double dx = w.x[i] - c[0], dy = w.y[i] - c[1], dz = w.z[i] - c[2];
    r2 = std::max(r2, dx * dx + dy * dy + dz * dz);
  }
  s.x[k] = c[0];
  s.y[k] = c[1];
  s.z[k] = c[2];
  s.reach[k] = std::sqrt(r2) + cut + 1e-6 * (1.0 + cut);
}

// Packs the defined van der Waals atoms of the current structure and sets
// the residue and group spheres.
void pack_residues(double cut) {
  Search& w = search;
  const std::size_t n = static_cast<std::size_t>(navdw);
  w.x.resize(n);
  w.y.resize(n);
  w.z.resize(n);
  w.index.resize(n);
  w.hits.resize(n);
  const std::size_t nres = static_cast<std::size_t>(nr);
  w.first.resize(nres + 2);
  w.residue.resize(nres + 1);
  w.residue_group.resize(nres + 2);
  w.group.resize(n + nres);
  w.group_first.resize(n + nres + 1);
  std::size_t m = 0, ng = 0;
  for (int r = 1; r <= nr; ++r) {
    const std::size_t ri = static_cast<std::size_t>(r);
    const std::size_t f = m;
    w.first[ri] = static_cast<int>(f);
    w.residue_group[ri] = static_cast<int>(ng);
    for (int v = ifirav(r); v <= ifirav(r + 1) - 1; ++v) {
      const int a = iavdw(v);
      if (std::abs(coo(1, a)) >= undefined_limit) continue;
      w.x[m] = coo(1, a);
      w.y[m] = coo(2, a);
      w.z[m] = coo(3, a);
      w.index[m] = v;
      ++m;
    }
    w.residue.reach[ri] = -1.0;
    if (m == f) continue;
    bound_sphere(f, m, cut, w.residue, ri);
    for (std::size_t g = f; g < m; g += group_size) {
      w.group_first[ng] = static_cast<int>(g);
      bound_sphere(g, std::min(m, g + group_size), cut, w.group, ng);
      ++ng;
    }
  }
  w.first[nres + 1] = static_cast<int>(m);
  w.residue_group[nres + 1] = static_cast<int>(ng);
  w.group_first[ng] = static_cast<int>(m);
}

// Candidate residues of every residue r: those r + d .. r + irvdw whose
// sphere can hold an atom within the cut-off of an atom of r.
void near_residues(int d, double cut) {
  Search& w = search;
  const Spheres& s = w.residue;
  w.near_first.resize(static_cast<std::size_t>(nr) + 2);
  w.near.clear();
  for (int r = 1; r <= nr; ++r) {
    const std::size_t ri = static_cast<std::size_t>(r);
    w.near_first[ri] = static_cast<int>(w.near.size());
    if (s.reach[ri] < 0.0) continue;
    const double rad = s.reach[ri] - cut;
    for (int q = r + d; q <= std::min(nr, r + irvdw); ++q) {
      const std::size_t qi = static_cast<std::size_t>(q);
      const double dx = s.x[qi] - s.x[ri], dy = s.y[qi] - s.y[ri], dz = s.z[qi] - s.z[ri];
      const double t = s.reach[qi] + rad;
      if (s.reach[qi] >= 0.0 && dx * dx + dy * dy + dz * dz <= t * t) w.near.push_back(q);
    }
  }
  w.near_first[static_cast<std::size_t>(nr) + 1] = static_cast<int>(w.near.size());
}

inline bool in_sphere(const Spheres& s, std::size_t k, double xa, double ya, double za) {
  const double dx = s.x[k] - xa, dy = s.y[k] - ya, dz = s.z[k] - za;
  return dx * dx + dy * dy + dz * dz <= s.reach[k] * s.reach[k];
}

// Van der Waals indices of the candidate residues of residue r within the
// cut-off of the packed atom i (box test and distance), ascending, into
// hits; returns their number.
int partners(int r, std::size_t i, double cut, double cut2) {
  const Search& w = search;
  const double* x = w.x.data();
  const double* y = w.y.data();
  const double* z = w.z.data();
  const int* index = w.index.data();
  int* out = search.hits.data();
  int n = 0;
  const double xa = x[i], ya = y[i], za = z[i];
  const std::size_t ri = static_cast<std::size_t>(r);
  for (int t = w.near_first[ri]; t < w.near_first[ri + 1]; ++t) {
    const std::size_t q = static_cast<std::size_t>(w.near[static_cast<std::size_t>(t)]);
    if (!in_sphere(w.residue, q, xa, ya, za)) continue;
    const std::size_t g1 = static_cast<std::size_t>(w.residue_group[q + 1]);
    for (std::size_t g = static_cast<std::size_t>(w.residue_group[q]); g < g1; ++g) {
      if (!in_sphere(w.group, g, xa, ya, za)) continue;
      const int j1 = w.group_first[g + 1];
      for (int j = w.group_first[g]; j < j1; ++j) {
        const double dx = x[j] - xa, dy = y[j] - ya, dz = z[j] - za;
        const bool in = (std::abs(dx) <= cut) & (std::abs(dy) <= cut) & (std::abs(dz) <= cut) &
                        (dx * dx + dy * dy + dz * dz <= cut2);
        out[n] = index[j];
        n += in ? 1 : 0;
      }
    }
  }
  return n;
}

// Searches the long-range pairs of the current coordinates into
// search.pairs.
void search_pairs(int d) {
  const double cut = vdwcut, cut2 = vdwcut * vdwcut;
  pack_residues(cut);
  near_residues(d, cut);
  // Atoms in van der Waals index order, partners in residue order: the
  // pairs come out ordered by first atom, then by partner.
  std::vector<int>& pairs = search.pairs;
  pairs.clear();
  const int last = ifirav(nr) - d;
  for (int r = 1; r <= nr; ++r) {
    const std::size_t f = static_cast<std::size_t>(search.first[static_cast<std::size_t>(r)]);
    const std::size_t e = static_cast<std::size_t>(search.first[static_cast<std::size_t>(r) + 1]);
    for (std::size_t i = f; i < e; ++i) {
      const int v = search.index[i];
      if (v > last) break;
      const int found = partners(r, i, cut, cut2);
      const int a = iavdw(v);
      for (int h = 0; h < found; ++h) {
        const int c = iavdw(search.hits[static_cast<std::size_t>(h)]);
        if (!novgrp && iavgrp(c) != iavgrp(a)) continue;
        if (modvdw == 2 && std::abs(iarb(a) - iarb(c)) <= 1) continue;
        pairs.push_back(a);
        pairs.push_back(c);
      }
    }
  }
}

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
  keep_reference_angles();
  gener();
  setlvw();
}

void movvdw() {
  if (reference_xyz.empty() || nvdw <= nlol || nvdw != reference_nvdw ||
      reference_xyz.size() != 3 * static_cast<std::size_t>(navdw))
    return;
  // Every limit of a long-range pair is at most the larger of twice the
  // largest radius (vdwcut - 1) and the hydrogen-bond limit; a pair left
  // out was farther apart than vdwcut. It can have come within its limit
  // only if two atoms together moved by more than the difference.
  const double skin = vdwcut - std::max(vdwcut - 1.0, hbond_vdw_limit);
  const double* r = reference_xyz.data();
  double most = 0.0;
  for (int v = 1; v <= navdw; ++v, r += 3) {
    const int a = iavdw(v);
    if (std::abs(r[0]) >= undefined_limit) continue;
    const double dx = coo(1, a) - r[0], dy = coo(2, a) - r[1], dz = coo(3, a) - r[2];
    most = std::max(most, dx * dx + dy * dy + dz * dz);
  }
  if (most == 0.0 || (skin > 0.0 && 4.0 * most <= skin * skin)) return;
  keep_reference_angles();
  setlvw();
}

void setlvw() {
  ++nlvw;
  nvfcn = nfcn;
  nvdw = nvdws;
  reference_xyz.clear();
  if (!(wvdw > 0.0 && irvdw >= 1 && navdw >= 2)) {
    lvwlol();
    return;
  }
  const int d = modvdw == 2 ? 1 : 2;
  search_pairs(d);
  const std::vector<int>& pairs = search.pairs;
  const int n = nvdws + static_cast<int>(pairs.size() / 2);
  ialo(ia1, n, pair_room);
  ialo(ia2, n, pair_room);
  for (int k = nvdws + 1; k <= n; ++k) {
    const std::size_t p = 2 * static_cast<std::size_t>(k - nvdws - 1);
    ia1(k) = pairs[p];
    ia2(k) = pairs[p + 1];
  }
  nvdw = n;
  lvwlol();
  keep_reference_coordinates();
}

void alllvw() {
  reference_xyz.clear();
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
  // The arrays keep their room between rebuilds; entries past nvdw are
  // left over from earlier lists and never read.
  ialo(ia1, nvdw, pair_room);
  ialo(ia2, nvdw, pair_room);
  ralo(bound, nvdw, pair_room);
  ralo(bound2, nvdw, pair_room);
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
