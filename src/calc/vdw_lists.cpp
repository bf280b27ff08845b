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
// current structure (x, y, z by van der Waals index from 0), the end of the
// pair list it made, and whether they describe the list in use.
std::vector<double> reference_xyz;
int reference_nvdw = 0;
bool reference_valid = false;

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
  reference_valid = true;
}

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
  ialo(ia1, n, pair_room);
  ialo(ia2, n, pair_room);
  ia1(n) = a;
  ia2(n) = c;
}

// Work storage of the long-range search, kept between rebuilds so that a
// rebuild allocates nothing once the sizes have settled. The van der Waals
// atoms with defined coordinates are packed by residue (in van der Waals
// index order) with their coordinates in separate arrays; each residue gets
// a bounding sphere (centre of its box, radius to the farthest atom).
struct Search {
  std::vector<double> x, y, z;      // packed coordinates
  std::vector<int> index;           // van der Waals index of each packed atom
  std::vector<int> first;           // first packed atom of residue r (0..nr)
  std::vector<double> cx, cy, cz;   // sphere centres by residue
  std::vector<double> reach;        // sphere radius + cut-off (+ margin)
  std::vector<int> near_first;      // candidate residues of residue r:
  std::vector<int> near;            //   near[near_first[r] .. near_first[r+1])
  std::vector<int> hits;            // accepted partners of one atom
};

Search search;

// Packs the defined van der Waals atoms of the current structure and sets
// the residue spheres.
void pack_residues(double cut) {
  Search& w = search;
  const std::size_t n = static_cast<std::size_t>(navdw);
  w.x.resize(n);
  w.y.resize(n);
  w.z.resize(n);
  w.index.resize(n);
  const std::size_t nres = static_cast<std::size_t>(nr);
  w.first.assign(nres + 2, 0);
  w.cx.assign(nres + 1, 0.0);
  w.cy.assign(nres + 1, 0.0);
  w.cz.assign(nres + 1, 0.0);
  w.reach.assign(nres + 1, -1.0);
  std::size_t m = 0;
  for (int r = 1; r <= nr; ++r) {
    const std::size_t f = m;
    w.first[static_cast<std::size_t>(r)] = static_cast<int>(f);
    double lo[3] = {0.0, 0.0, 0.0}, hi[3] = {0.0, 0.0, 0.0};
    for (int v = ifirav(r); v <= ifirav(r + 1) - 1; ++v) {
      const int a = iavdw(v);
      const double p[3] = {coo(1, a), coo(2, a), coo(3, a)};
      if (std::abs(p[0]) >= undefined_limit) continue;
      for (int k = 0; k < 3; ++k) {
        lo[k] = m == f ? p[k] : std::min(lo[k], p[k]);
        hi[k] = m == f ? p[k] : std::max(hi[k], p[k]);
      }
      w.x[m] = p[0];
      w.y[m] = p[1];
      w.z[m] = p[2];
      w.index[m] = v;
      ++m;
    }
    if (m == f) continue;
    const double c[3] = {0.5 * (lo[0] + hi[0]), 0.5 * (lo[1] + hi[1]), 0.5 * (lo[2] + hi[2])};
    double r2 = 0.0;
    for (std::size_t i = f; i < m; ++i) {
      const double dx = w.x[i] - c[0], dy = w.y[i] - c[1], dz = w.z[i] - c[2];
      r2 = std::max(r2, dx * dx + dy * dy + dz * dz);
    }
    const std::size_t ri = static_cast<std::size_t>(r);
    w.cx[ri] = c[0];
    w.cy[ri] = c[1];
    w.cz[ri] = c[2];
    // The margin keeps rounding from dropping a pair exactly at the cut-off.
    w.reach[ri] = std::sqrt(r2) + cut + 1e-6 * (1.0 + cut);
  }
  w.first[nres + 1] = static_cast<int>(m);
}

// Candidate residues of every residue r: those ra + d .. ra + irvdw whose
// sphere can hold an atom within the cut-off of an atom of r.
void near_residues(int d, double cut) {
  Search& w = search;
  w.near_first.assign(static_cast<std::size_t>(nr) + 2, 0);
  w.near.clear();
  for (int r = 1; r <= nr; ++r) {
    const std::size_t ri = static_cast<std::size_t>(r);
    w.near_first[ri] = static_cast<int>(w.near.size());
    if (w.reach[ri] < 0.0) continue;
    const double rad = w.reach[ri] - cut;
    for (int q = r + d; q <= std::min(nr, r + irvdw); ++q) {
      const std::size_t qi = static_cast<std::size_t>(q);
      if (w.reach[qi] < 0.0) continue;
      const double dx = w.cx[qi] - w.cx[ri], dy = w.cy[qi] - w.cy[ri], dz = w.cz[qi] - w.cz[ri];
      const double s = w.reach[qi] + rad;
      if (dx * dx + dy * dy + dz * dz <= s * s) w.near.push_back(q);
    }
  }
  w.near_first[static_cast<std::size_t>(nr) + 1] = static_cast<int>(w.near.size());
}

// Van der Waals indices of the candidate residues of residue r within the
// cut-off of the packed atom i (box test, then distance), ascending.
void partners(int r, std::size_t i, double cut, double cut2) {
  Search& w = search;
  w.hits.clear();
  const double xa = w.x[i], ya = w.y[i], za = w.z[i];
  const std::size_t ri = static_cast<std::size_t>(r);
  for (int t = w.near_first[ri]; t < w.near_first[ri + 1]; ++t) {
    const std::size_t q = static_cast<std::size_t>(w.near[static_cast<std::size_t>(t)]);
    const double sx = w.cx[q] - xa, sy = w.cy[q] - ya, sz = w.cz[q] - za;
    if (sx * sx + sy * sy + sz * sz > w.reach[q] * w.reach[q]) continue;
    const std::size_t j1 = static_cast<std::size_t>(w.first[q + 1]);
    for (std::size_t j = static_cast<std::size_t>(w.first[q]); j < j1; ++j) {
      const double dx = w.x[j] - xa, dy = w.y[j] - ya, dz = w.z[j] - za;
      const bool in = std::abs(dx) <= cut && std::abs(dy) <= cut && std::abs(dz) <= cut &&
                      dx * dx + dy * dy + dz * dz <= cut2;
      if (in) w.hits.push_back(w.index[j]);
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
  if (!reference_valid || nvdw <= nlol || nvdw != reference_nvdw ||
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
  reference_valid = false;
  if (!(wvdw > 0.0 && irvdw >= 1 && navdw >= 2)) {
    lvwlol();
    return;
  }
  const int d = modvdw == 2 ? 1 : 2;
  const double cut2 = vdwcut * vdwcut;
  pack_residues(vdwcut);
  near_residues(d, vdwcut);

  // Atoms in van der Waals index order, partners in residue order: the
  // entries come out ordered by first atom, then by partner.
  int n = nvdws;
  const int last = ifirav(nr) - d;
  for (int r = 1; r <= nr; ++r) {
    const std::size_t f = static_cast<std::size_t>(search.first[static_cast<std::size_t>(r)]);
    const std::size_t e = static_cast<std::size_t>(search.first[static_cast<std::size_t>(r) + 1]);
    for (std::size_t i = f; i < e; ++i) {
      const int v = search.index[i];
      if (v > last) break;
      partners(r, i, vdwcut, cut2);
      const int a = iavdw(v);
      for (int j : search.hits) {
        const int c = iavdw(j);
        if (!novgrp && iavgrp(c) != iavgrp(a)) continue;
        if (modvdw == 2 && std::abs(iarb(a) - iarb(c)) <= 1) continue;
        put_entry(++n, a, c);
      }
    }
  }
  nvdw = n;
  lvwlol();
  keep_reference_coordinates();
}

void alllvw() {
  reference_valid = false;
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
