#include "calc/vdw_lists.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// current structure (x, y, z by van der Waals index from 0; the search
// writes them) and the end of the pair list it made; not valid after the
// list was made otherwise.
std::vector<double> reference_xyz;
bool reference_valid = false;
int reference_nvdw = 0;

void keep_reference_angles() {
  if (!reference_angles.allocated() || reference_angles.size() != ndfree) ralo(reference_angles, ndfree, 0);
  for (int k = 1; k <= ndfree; ++k) reference_angles(k) = dval(k);
}

// Limit of a far pair whose atoms both belong to a special far pair class
// (iavtyp), by the classes present (modlvw).
double special_limit(int a, int b) {
  if (modlvw == 2 || modlvw == 3) {
    if (modlvw == 3 && excluded_pair(a, b)) return 0.0;
    return ihbond(a) + ihbond(b) == 0 ? hbond_vdw_limit : arad(a) + arad(b);
  }
  return vdwlim(a, b);
}

// Limit of the long-range entry (a, b).
double long_range_limit(int a, int b) {
  if (modlvw == 1 || iavtyp(a) == 0 || iavtyp(b) == 0) return arad(a) + arad(b);
  return special_limit(a, b);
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
// rebuild allocates nothing once the sizes have settled.
//
// The van der Waals atoms with defined coordinates are packed by residue
// into slots, in van der Waals index order, the run of each residue padded
// to a multiple of `lanes` slots. A slot holds everything the search reads
// of its atom: the coordinates in double precision (for the decisive test)
// and in single precision relative to an origin (for the filter), the atom
// number, check group, block number and radius, and whether the limit of a
// far pair with it is always the radius sum. Padding slots lie far away and
// never pass the filter.
//
// Each residue gets a bounding sphere (centre of its box, radius to its
// farthest atom plus the cut-off). The residues a residue can reach
// (Candidates) are found from the spheres in double precision; each atom
// then tests those spheres and, in the residues they let through, every
// slot, `lanes` at a time in single precision with the exclusions (groups,
// blocks) as masks. The single-precision distances carry a bound of their
// rounding error: a slot well inside the cut-off is taken at once, one near
// it is tested again in double precision exactly as the plain search
// tests it, so that the entries are those of the plain search.
constexpr int lanes = 4;
constexpr float far_away = 1.0e15f;
// Distinct block numbers kept per residue for the block test (a residue
// with more counts as able to hold any block).
constexpr int block_kinds = 4;

struct Search {
  // Slots.
  std::vector<double> x, y, z;       // coordinates
  std::vector<float> fx, fy, fz;     // coordinates - origin, single precision
  std::vector<int> index;            // van der Waals index (past navdw: padding)
  std::vector<int> atom;             // atom number
  std::vector<int> group;            // check group
  std::vector<int> block;            // block number
  std::vector<double> radius;        // radius
  std::vector<unsigned char> plain;  // 1: the limit is the radius sum
  // Residues (1..nr; first also nr+1).
  std::vector<int> first;            // first slot
  std::vector<double> cx, cy, cz;    // sphere centre
  std::vector<double> reach;         // sphere radius + cut-off (< 0: no atom)
  std::vector<int> nblock;           // distinct block numbers (-1: many)
  std::vector<int> blocks;           //   blocks[block_kinds * r + k]
  // Candidate residues of residue r: entries near_first[r] ..
  // near_first[r+1] - 1, padded to a multiple of lanes, with the residue,
  // whether a block exclusion can occur, and its sphere in single precision
  // (centre - origin, squared reach widened by the rounding bound; padding
  // has a negative reach).
  std::vector<int> near_first;
  std::vector<int> near;
  std::vector<unsigned char> near_blocks;
  std::vector<float> nx, ny, nz, nreach2;
  // Residue spheres in single precision (1..nr, padded).
  std::vector<float> rx, ry, rz, rreach;
  double origin[3] = {0.0, 0.0, 0.0};
  double slack = 0.0;    // bound of the rounding error of a distance
  float inner2 = -1.0f;  // below: within the cut-off for certain
  float outer2 = 0.0f;   // above: beyond the cut-off for certain
};

Search search;

template <class T>
void grow(std::vector<T>& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
}

// Bounding sphere of the slots f..e-1 for residue r.
void bound_sphere(std::size_t f, std::size_t e, double cut, std::size_t r) {
  Search& w = search;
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
  w.cx[r] = c[0];
  w.cy[r] = c[1];
  w.cz[r] = c[2];
  w.reach[r] = std::sqrt(r2) + cut + 1e-6 * (1.0 + cut);
}

// The distinct block numbers of the slots f..e-1 for residue r.
void residue_blocks(std::size_t f, std::size_t e, std::size_t r) {
  Search& w = search;
  int n = 0;
  int* b = w.blocks.data() + block_kinds * r;
  for (std::size_t i = f; i < e && n >= 0; ++i) {
    const int v = w.block[i];
    if (std::find(b, b + n, v) != b + n) continue;
    if (n == block_kinds) {
      n = -1;
    } else {
      b[n++] = v;
    }
  }
  w.nblock[r] = n;
}

// Whether an atom of residue r and one of residue q can be in blocks at
// most 1 apart.
bool blocks_meet(std::size_t r, std::size_t q) {
  const Search& w = search;
  const int nr_ = w.nblock[r], nq = w.nblock[q];
  if (nr_ < 0 || nq < 0) return true;
  const int* br = w.blocks.data() + block_kinds * r;
  const int* bq = w.blocks.data() + block_kinds * q;
  for (int i = 0; i < nr_; ++i)
    for (int k = 0; k < nq; ++k)
      if (std::abs(br[i] - bq[k]) <= 1) return true;
  return false;
}

// Packs the defined van der Waals atoms of the current structure, sets the
// residue spheres and the bounds of the filter, and keeps the coordinates
// of every van der Waals atom as the reference of the displacement rule.
void pack_residues(double cut) {
  Search& w = search;
  const std::size_t room = static_cast<std::size_t>(navdw) + static_cast<std::size_t>(nr) * (lanes - 1);
  for (auto* v : {&w.x, &w.y, &w.z, &w.radius}) grow(*v, room);
  for (auto* v : {&w.fx, &w.fy, &w.fz}) grow(*v, room);
  for (auto* v : {&w.index, &w.atom, &w.group, &w.block}) grow(*v, room);
  grow(w.plain, room);
  const std::size_t nres = static_cast<std::size_t>(nr) + 2;
  grow(w.first, nres);
  for (auto* v : {&w.cx, &w.cy, &w.cz, &w.reach}) grow(*v, nres);
  grow(w.nblock, nres);
  grow(w.blocks, block_kinds * nres);
  grow(reference_xyz, 3 * static_cast<std::size_t>(navdw));

  const double* c = coo.column(0);
  // The origin of the single-precision coordinates: the first defined atom.
  double* o = w.origin;
  o[0] = o[1] = o[2] = 0.0;
  for (int v = 1; v <= navdw; ++v) {
    const double* p = c + 3 * static_cast<std::ptrdiff_t>(iavdw(v));
    if (std::abs(p[0]) < undefined_limit) {
      o[0] = p[0];
      o[1] = p[1];
      o[2] = p[2];
      break;
    }
  }
  const bool all_plain = modlvw == 1;
  double extent = 0.0;
  double* ref = reference_xyz.data();
  std::size_t m = 0;
  for (int r = 1; r <= nr; ++r) {
    const std::size_t ri = static_cast<std::size_t>(r);
    const std::size_t f = m;
    w.first[ri] = static_cast<int>(f);
    for (int v = ifirav(r); v <= ifirav(r + 1) - 1; ++v) {
      const int a = iavdw(v);
      const double* p = c + 3 * static_cast<std::ptrdiff_t>(a);
      double* rv = ref + 3 * static_cast<std::ptrdiff_t>(v - 1);
      rv[0] = p[0];
      rv[1] = p[1];
      rv[2] = p[2];
      if (std::abs(p[0]) >= undefined_limit) continue;
      w.x[m] = p[0];
      w.y[m] = p[1];
      w.z[m] = p[2];
      const double u = p[0] - o[0], s = p[1] - o[1], t = p[2] - o[2];
      extent = std::max({extent, std::abs(u), std::abs(s), std::abs(t)});
      w.fx[m] = static_cast<float>(u);
      w.fy[m] = static_cast<float>(s);
      w.fz[m] = static_cast<float>(t);
      w.index[m] = v;
      w.atom[m] = a;
      w.group[m] = iavgrp(a);
      w.block[m] = iarb(a);
      w.radius[m] = arad(a);
      w.plain[m] = all_plain || iavtyp(a) == 0;
      ++m;
    }
    w.reach[ri] = -1.0;
    w.nblock[ri] = 0;
    if (m == f) continue;
    bound_sphere(f, m, cut, ri);
    residue_blocks(f, m, ri);
    for (; (m - f) % lanes != 0; ++m) {
      w.fx[m] = w.fy[m] = w.fz[m] = far_away;
      w.x[m] = w.y[m] = w.z[m] = far_away;
      w.index[m] = navdw + 1;
      w.group[m] = 0;
      w.block[m] = 0;
    }
  }
  w.first[nres - 1] = static_cast<int>(m);

  // A single-precision coordinate is within extent * 2^-24 of its value
  // (sphere centres lie within the same box), a difference within twice
  // that; a distance formed from the differences adds a few units of
  // rounding relative to its size. slack bounds both with room to spare.
  w.slack = 4.0 * extent * 0x1p-24 + (cut + 1.0) * 0x1p-20;
  const double outer = cut + 2.0 * w.slack, inner = cut - 2.0 * w.slack;
  constexpr float inf = std::numeric_limits<float>::infinity();
  w.outer2 = std::nextafter(static_cast<float>(outer * outer), inf);
  w.inner2 = inner > 0.0 ? std::nextafter(static_cast<float>(inner * inner), -inf) : -1.0f;
}

// Masks of `lanes` consecutive entries: bit l for entry s + l.
#if defined(__SSE2__)
struct Lanes {
  __m128 x, y, z;
  Lanes(float xa, float ya, float za) : x(_mm_set1_ps(xa)), y(_mm_set1_ps(ya)), z(_mm_set1_ps(za)) {}
  __m128 dist2(const float* px, const float* py, const float* pz) const {
    const __m128 dx = _mm_sub_ps(_mm_loadu_ps(px), x);
    const __m128 dy = _mm_sub_ps(_mm_loadu_ps(py), y);
    const __m128 dz = _mm_sub_ps(_mm_loadu_ps(pz), z);
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
  }
  // Entries whose squared distance is at most r2[l].
  unsigned within(const float* px, const float* py, const float* pz, const float* r2) const {
    return static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(dist2(px, py, pz), _mm_loadu_ps(r2))));
  }
};
#else
struct Lanes {
  float x, y, z;
  Lanes(float xa, float ya, float za) : x(xa), y(ya), z(za) {}
  unsigned within(const float* px, const float* py, const float* pz, const float* r2) const {
    unsigned m = 0;
    for (int l = 0; l < lanes; ++l) {
      const float dx = px[l] - x, dy = py[l] - y, dz = pz[l] - z;
      m |= static_cast<unsigned>(dx * dx + dy * dy + dz * dz <= r2[l]) << l;
    }
    return m;
  }
};
#endif

// Squared v rounded to single precision and widened past its rounding.
inline float widened_square(double v) { return static_cast<float>(v * v * (1.0 + 0x1p-20)); }

// Candidate residues of every residue r: those r + d .. r + irvdw whose
// sphere can hold an atom within the cut-off of an atom of r (tested in
// single precision with the rounding bound, which can only let more
// through).
void near_residues(int d, double cut) {
  Search& w = search;
  const std::size_t nres = static_cast<std::size_t>(nr);
  grow(w.near_first, nres + 2);
  // Residue spheres in single precision (centre - origin, reach + slack),
  // padded past nr; a residue without atoms lies far away.
  const std::size_t padded = nres + 1 + lanes;
  for (auto* v : {&w.rx, &w.ry, &w.rz, &w.rreach}) grow(*v, padded);
  const double* o = w.origin;
  for (std::size_t r = 1; r < padded; ++r) {
    const bool atoms = r <= nres && w.reach[r] >= 0.0;
    w.rx[r] = atoms ? static_cast<float>(w.cx[r] - o[0]) : far_away;
    w.ry[r] = atoms ? static_cast<float>(w.cy[r] - o[1]) : far_away;
    w.rz[r] = atoms ? static_cast<float>(w.cz[r] - o[2]) : far_away;
    w.rreach[r] = atoms ? static_cast<float>(w.reach[r] + w.slack) : 0.0f;
  }
  const bool blocks = modvdw == 2;
  std::size_t n = 0;
  auto put = [&](std::size_t q, bool b, float r2) {
    if (w.near.size() <= n) {
      const std::size_t k = std::max<std::size_t>(2 * n, 64);
      for (auto* v : {&w.nx, &w.ny, &w.nz, &w.nreach2}) v->resize(k);
      w.near.resize(k);
      w.near_blocks.resize(k);
    }
    w.near[n] = static_cast<int>(q);
    w.near_blocks[n] = b;
    w.nx[n] = w.rx[q];
    w.ny[n] = w.ry[q];
    w.nz[n] = w.rz[q];
    w.nreach2[n] = r2;
    ++n;
  };
  float limit2[lanes];
  for (std::size_t r = 1; r <= nres; ++r) {
    w.near_first[r] = static_cast<int>(n);
    if (w.reach[r] < 0.0) continue;
    const std::size_t q0 = r + static_cast<std::size_t>(d);
    const std::size_t q1 = std::min(nres, r + static_cast<std::size_t>(std::max(irvdw, 0)));
    const Lanes at(w.rx[r], w.ry[r], w.rz[r]);
    const float rad = static_cast<float>(w.reach[r] - cut + w.slack);
    for (std::size_t q = q0; q <= q1; q += lanes) {
      for (int l = 0; l < lanes; ++l) {
        const float t = w.rreach[q + static_cast<std::size_t>(l)] + rad;
        limit2[l] = t * t * (1.0f + 0x1p-18f);
      }
      unsigned m = at.within(&w.rx[q], &w.ry[q], &w.rz[q], limit2);
      if (q + lanes > q1 + 1) m &= (1U << (q1 + 1 - q)) - 1U;
      for (; m != 0; m &= m - 1) {
        const std::size_t k = q + static_cast<std::size_t>(std::countr_zero(m));
        put(k, blocks && blocks_meet(r, k), widened_square(w.reach[k] + w.slack));
      }
    }
    while ((n - static_cast<std::size_t>(w.near_first[r])) % lanes != 0) put(0, false, -1.0f);
  }
  w.near_first[nres + 1] = static_cast<int>(n);
}

// The work storage as plain pointers for the search loop.
struct View {
  const double *x, *y, *z, *radius;
  const float *fx, *fy, *fz;
  const int *atom, *group, *block, *first, *near_first, *near;
  const unsigned char *plain, *near_blocks;
  const float *nx, *ny, *nz, *nreach2;
  float inner2, outer2;
  explicit View(const Search& w)
      : x(w.x.data()), y(w.y.data()), z(w.z.data()), radius(w.radius.data()), fx(w.fx.data()),
        fy(w.fy.data()), fz(w.fz.data()), atom(w.atom.data()), group(w.group.data()), block(w.block.data()),
        first(w.first.data()), near_first(w.near_first.data()), near(w.near.data()), plain(w.plain.data()),
        near_blocks(w.near_blocks.data()), nx(w.nx.data()), ny(w.ny.data()), nz(w.nz.data()),
        nreach2(w.nreach2.data()), inner2(w.inner2), outer2(w.outer2) {}
};

// The slots s .. s + lanes - 1 that pass the single-precision filter for the
// atom in slot i (maybe: within the outer bound and not excluded) and those
// of them within the inner bound (sure).
struct Filter {
  Lanes at;
  int ga, ba;
#if defined(__SSE2__)
  __m128 inner2, outer2;
  __m128i g, b, one, minus_one;
  Filter(const View& w, std::size_t i)
      : at(w.fx[i], w.fy[i], w.fz[i]), ga(w.group[i]), ba(w.block[i]), inner2(_mm_set1_ps(w.inner2)),
        outer2(_mm_set1_ps(w.outer2)), g(_mm_set1_epi32(ga)), b(_mm_set1_epi32(ba)), one(_mm_set1_epi32(1)),
        minus_one(_mm_set1_epi32(-1)) {}
  template <bool groups>
  void operator()(const View& w, std::size_t s, bool blocks, unsigned& maybe, unsigned& sure) const {
    const __m128 d2 = at.dist2(w.fx + s, w.fy + s, w.fz + s);
    __m128 keep = _mm_cmple_ps(d2, outer2);
    if (groups) {
      const __m128i gs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w.group + s));
      keep = _mm_and_ps(keep, _mm_castsi128_ps(_mm_cmpeq_epi32(gs, g)));
    }
    if (blocks) {
      const __m128i bs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w.block + s));
      const __m128i diff = _mm_sub_epi32(bs, b);
      const __m128i apart = _mm_or_si128(_mm_cmpgt_epi32(diff, one), _mm_cmplt_epi32(diff, minus_one));
      keep = _mm_and_ps(keep, _mm_castsi128_ps(apart));
    }
    maybe = static_cast<unsigned>(_mm_movemask_ps(keep));
    sure = maybe & static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(d2, inner2)));
  }
#else
  float inner2, outer2;
  Filter(const View& w, std::size_t i)
      : at(w.fx[i], w.fy[i], w.fz[i]), ga(w.group[i]), ba(w.block[i]), inner2(w.inner2), outer2(w.outer2) {}
  template <bool groups>
  void operator()(const View& w, std::size_t s, bool blocks, unsigned& maybe, unsigned& sure) const {
    maybe = sure = 0;
    for (int l = 0; l < lanes; ++l) {
      const std::size_t j = s + static_cast<std::size_t>(l);
      const float dx = w.fx[j] - at.x, dy = w.fy[j] - at.y, dz = w.fz[j] - at.z;
      const float d2 = dx * dx + dy * dy + dz * dz;
      const bool keep = d2 <= outer2 && (!groups || w.group[j] == ga) && (!blocks || std::abs(w.block[j] - ba) > 1);
      maybe |= static_cast<unsigned>(keep) << l;
      sure |= static_cast<unsigned>(keep && d2 <= inner2) << l;
    }
  }
#endif
};

// Output of the search: the long-range entries from nvdws + 1 on, written
// straight into the pair arrays with their limits.
struct Entries {
  int n = 0;  // last entry written
  long room = 0;
  int *i1 = nullptr, *i2 = nullptr;
  double *b = nullptr, *b2 = nullptr;
  // Room for k more entries.
  void reserve(int k) {
    if (n + k <= room && i1 != nullptr) return;
    const int want = n + k;
    ialo(ia1, want, pair_room);
    ialo(ia2, want, pair_room);
    ralo(bound, want, pair_room);
    ralo(bound2, want, pair_room);
    room = std::min({ia1.size(), ia2.size(), bound.size(), bound2.size()});
    i1 = ia1.data() - 1;
    i2 = ia2.data() - 1;
    b = bound.data() - 1;
    b2 = bound2.data() - 1;
  }
};

// The long-range entries of the atom in slot i of residue r with the
// candidate residues of r, appended to out.
template <bool groups>
void partners(const View& w, std::size_t r, std::size_t i, double cut, double cut2, Entries& out) {
  const double xa = w.x[i], ya = w.y[i], za = w.z[i];
  const Filter filter(w, i);
  const int a = w.atom[i];
  const double ra = w.radius[i];
  const bool plain_a = w.plain[i] != 0;
  int n = out.n;
  const std::size_t t1 = static_cast<std::size_t>(w.near_first[r + 1]);
  for (std::size_t t0 = static_cast<std::size_t>(w.near_first[r]); t0 < t1; t0 += lanes) {
    unsigned reach = filter.at.within(w.nx + t0, w.ny + t0, w.nz + t0, w.nreach2 + t0);
    for (; reach != 0; reach &= reach - 1) {
      const std::size_t t = t0 + static_cast<std::size_t>(std::countr_zero(reach));
      const std::size_t q = static_cast<std::size_t>(w.near[t]);
      const bool blocks = w.near_blocks[t] != 0;
      const std::size_t s0 = static_cast<std::size_t>(w.first[q]), s1 = static_cast<std::size_t>(w.first[q + 1]);
      out.n = n;
      out.reserve(static_cast<int>(s1 - s0));
      int* const i1 = out.i1;
      int* const i2 = out.i2;
      double* const b = out.b;
      double* const b2 = out.b2;
      for (std::size_t s = s0; s < s1; s += lanes) {
        unsigned maybe, sure;
        filter.template operator()<groups>(w, s, blocks, maybe, sure);
        for (; maybe != 0; maybe &= maybe - 1) {
          const unsigned l = static_cast<unsigned>(std::countr_zero(maybe));
          const std::size_t j = s + l;
          if (((sure >> l) & 1U) == 0) {
            // Near the cut-off: the test of the plain search.
            const double dx = w.x[j] - xa, dy = w.y[j] - ya, dz = w.z[j] - za;
            if (!((std::abs(dx) <= cut) & (std::abs(dy) <= cut) & (std::abs(dz) <= cut) &
                  (dx * dx + dy * dy + dz * dz <= cut2)))
              continue;
          }
          const int c = w.atom[j];
          const double lim = plain_a || w.plain[j] ? ra + w.radius[j] : special_limit(a, c);
          ++n;
          i1[n] = a;
          i2[n] = c;
          b[n] = lim;
          b2[n] = lim * lim;
        }
      }
    }
  }
  out.n = n;
}

// Searches the long-range entries of the current coordinates into the pair
// arrays from nvdws + 1 on; returns the last entry.
int search_pairs(int d) {
  const double cut = vdwcut, cut2 = vdwcut * vdwcut;
  pack_residues(cut);
  near_residues(d, cut);
  // Atoms in van der Waals index order, partners in residue order: the
  // entries come out ordered by first atom, then by partner.
  const View w(search);
  const int* index = search.index.data();
  Entries out;
  out.n = nvdws;
  out.reserve(0);
  const int last = ifirav(nr) - d;
  for (std::size_t r = 1; r <= static_cast<std::size_t>(nr); ++r) {
    const std::size_t f = static_cast<std::size_t>(w.first[r]);
    const std::size_t e = static_cast<std::size_t>(w.first[r + 1]);
    for (std::size_t i = f; i < e; ++i) {
      if (index[i] > last) break;
      if (novgrp) {
        partners<false>(w, r, i, cut, cut2, out);
      } else {
        partners<true>(w, r, i, cut, cut2, out);
      }
    }
  }
  return out.n;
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
  mark_coordinates_current();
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
  // The search writes the entries with their limits (those lvwlol gives).
  nvdw = search_pairs(modvdw == 2 ? 1 : 2);
  reference_valid = true;
  reference_nvdw = nvdw;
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
    const double lim = long_range_limit(ia1(n), ia2(n));
    bound(n) = lim;
    bound2(n) = lim * lim;
  }
}

}  // namespace quarn
