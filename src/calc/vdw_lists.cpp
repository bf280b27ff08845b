#include "calc/vdw_lists.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "support/vector_units.h"
#if QUARN_X86_DISPATCH
#include <immintrin.h>
#endif

#include "calc/coordinates.h"
#include "calc/descriptors.h"
#include "calc/links.h"
#include "calc/target_lists.h"
#include "calc/vdw_atoms.h"
#include "restraints/covalent_bounds.h"
#include "support/allocation.h"

namespace quarn {

namespace {

using namespace quarndata;

// Head room of the pair arrays when they grow.
constexpr int pair_room = 10000;

// Head room for a list grown to n entries: pair_room, or half the list
// once it is longer.
int room_after(int n) { return growth_room(n, pair_room); }

// Free angles at the last long-range rebuild.
Array<double> reference_angles;

// Coordinates of the van der Waals atoms at the last rebuild from the
// current structure (by van der Waals index from 0: the x of all, then the
// y, then the z; the search writes them) and the end of the pair list it
// made; not valid after the list was made otherwise.
std::vector<double> reference_xyz;
// The largest radius of the van der Waals atoms at that rebuild.
double reference_radius = 0.0;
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
  // The covalent test measures the current structure. A rigid one has the
  // bond lengths and angles of its file, which would decide the list for
  // the flexible structures that use it later: then every pair is kept.
  if (i0styp < 2) {
    double dmin = 0.0, dmax = 0.0;
    drange(a, c, dmin, dmax);
    if (lim <= dmin) return;
  }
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

// The candidates of the short-range list in list order: the later van der
// Waals atoms of the same residue, or (neighbours) the atoms of
// neighbouring blocks of at most nr, which under vdwmode 2 are the
// backbones of neighbouring residues.
template <class Take>
void walk_near_pairs(bool neighbours, Take take) {
  if (!neighbours) {
    for (int i = 1; i <= navdw - 1; ++i) {
      const int a = iavdw(i);
      const int r = iar(a);
      for (int j = i + 1; j <= ifirav(r + 1) - 1; ++j) take(a, iavdw(j));
    }
    return;
  }
  for (int i = 1; i <= ifirav(nr) - 1; ++i) {
    const int a = iavdw(i);
    const int r = iarb(a);
    if (r > nr) continue;
    for (int j = ifirav(r + 1); j <= ifirav(r + 2) - 1; ++j) {
      const int c = iavdw(j);
      if (iarb(c) <= nr) take(a, c);
    }
  }
}

// Appends a long-range entry (a, c) at position n of the pair list.
void put_entry(int n, int a, int c) {
  const int extra = room_after(n);
  ialo(ia1, n, extra);
  ialo(ia2, n, extra);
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
// far pair with it is always the radius sum. Padding slots hold no number
// as coordinates, so that no test passes them whatever the cut-off (a
// slot merely far away would be taken once the radii are large enough).
//
// Each residue and each run of `lanes` slots gets a bounding sphere (centre
// of its box, radius to its farthest atom; its reach adds the cut-off).
// The residues a residue can reach are found from the residue spheres; the
// runs of slots of those residues are the residue's candidates. Each atom
// tests the spheres of its candidates, `lanes` at a time, and then the
// slots of the runs it reaches, `lanes` at a time in single precision with
// the exclusions (groups, blocks) as masks; the slots that pass are packed
// into a list without a branch per slot. Every single-precision test is
// widened by a bound of its rounding error, so that it can only let more
// through; a slot well inside the cut-off is taken at once, one near it is
// tested again in double precision exactly as the plain search tests it,
// so that the entries are those of the plain search. Where the processor
// has AVX2 the tests run eight lanes at once, otherwise four (SSE2) or one.
constexpr int lanes = 8;
constexpr float far_away = 1.0e15f;
constexpr float no_coordinate = std::numeric_limits<float>::quiet_NaN();
// Distinct block numbers kept per residue for the block test (a residue
// with more counts as able to hold any block).
constexpr int block_kinds = 4;
// Set in a candidate run where a block exclusion can occur.
constexpr std::uint32_t block_bit = 0x80000000U;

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
  std::vector<double> bx, by, bz;    // sphere centre of each run of lanes slots
  std::vector<double> breach;        //   and its radius + cut-off
  std::vector<float> bfx, bfy, bfz;  //   the centre - origin in single precision
  std::vector<float> bfreach2;       //   and the squared reach widened by the rounding bound
  std::vector<int> nblock;           // distinct block numbers (-1: many)
  std::vector<int> blocks;           //   blocks[block_kinds * r + k]
  std::vector<int> block_lo, block_hi;  //   their smallest and largest
  // Candidates of residue r: entries near_first[r] .. near_first[r+1] - 1,
  // padded to a multiple of lanes, each a run of lanes slots of a candidate
  // residue (its first slot, with block_bit set when a block exclusion can
  // occur with it) and its sphere in single precision (centre - origin,
  // squared reach widened by the rounding bound; padding has a negative
  // reach).
  std::vector<int> near_first;
  std::vector<std::uint32_t> near;
  std::vector<float> nx, ny, nz, nreach2;
  // Residue spheres in single precision (1..nr, padded).
  std::vector<float> rx, ry, rz, rreach;
  // Per atom: the candidate residues it reaches and its candidate slots.
  std::vector<std::uint32_t> near_out, found;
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

// Bounding sphere of the slots f..e-1: centre of their box, radius to the
// farthest of them.
#if QUARN_X86_DISPATCH
__attribute__((target("avx2"))) void bound_sphere_avx2(std::size_t f, std::size_t e, double* c, double& radius);
#endif
void bound_sphere(std::size_t f, std::size_t e, double* c, double& radius) {
#if QUARN_X86_DISPATCH
  if (use_avx2()) {
    bound_sphere_avx2(f, e, c, radius);
    return;
  }
#endif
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
  for (int k = 0; k < 3; ++k) c[k] = 0.5 * (lo[k] + hi[k]);
  double r2 = 0.0;
  for (std::size_t i = f; i < e; ++i) {
    const double dx = w.x[i] - c[0], dy = w.y[i] - c[1], dz = w.z[i] - c[2];
    r2 = std::max(r2, dx * dx + dy * dy + dz * dz);
  }
  radius = std::sqrt(r2);
}

#if QUARN_X86_DISPATCH
// The same with AVX2, four slots at a time: minima, maxima and the largest
// squared distance do not depend on the order they are taken in, so the
// sphere is the same.
__attribute__((target("avx2"))) void bound_sphere_avx2(std::size_t f, std::size_t e, double* c, double& radius) {
  const Search& w = search;
  const double *x = w.x.data(), *y = w.y.data(), *z = w.z.data();
  double lo[3] = {x[f], y[f], z[f]}, hi[3] = {x[f], y[f], z[f]};
  std::size_t i = f;
  if (e - f >= 4) {
    __m256d lx = _mm256_loadu_pd(x + f), ly = _mm256_loadu_pd(y + f), lz = _mm256_loadu_pd(z + f);
    __m256d hx = lx, hy = ly, hz = lz;
    for (i = f + 4; i + 4 <= e; i += 4) {
      const __m256d vx = _mm256_loadu_pd(x + i), vy = _mm256_loadu_pd(y + i), vz = _mm256_loadu_pd(z + i);
      lx = _mm256_min_pd(lx, vx);
      hx = _mm256_max_pd(hx, vx);
      ly = _mm256_min_pd(ly, vy);
      hy = _mm256_max_pd(hy, vy);
      lz = _mm256_min_pd(lz, vz);
      hz = _mm256_max_pd(hz, vz);
    }
    alignas(32) double t[6][4];
    _mm256_store_pd(t[0], lx);
    _mm256_store_pd(t[1], ly);
    _mm256_store_pd(t[2], lz);
    _mm256_store_pd(t[3], hx);
    _mm256_store_pd(t[4], hy);
    _mm256_store_pd(t[5], hz);
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min({t[k][0], t[k][1], t[k][2], t[k][3]});
      hi[k] = std::max({t[k + 3][0], t[k + 3][1], t[k + 3][2], t[k + 3][3]});
    }
  }
  for (; i < e; ++i) {
    lo[0] = std::min(lo[0], x[i]);
    hi[0] = std::max(hi[0], x[i]);
    lo[1] = std::min(lo[1], y[i]);
    hi[1] = std::max(hi[1], y[i]);
    lo[2] = std::min(lo[2], z[i]);
    hi[2] = std::max(hi[2], z[i]);
  }
  for (int k = 0; k < 3; ++k) c[k] = 0.5 * (lo[k] + hi[k]);
  double r2 = 0.0;
  i = f;
  if (e - f >= 4) {
    const __m256d cx = _mm256_set1_pd(c[0]), cy = _mm256_set1_pd(c[1]), cz = _mm256_set1_pd(c[2]);
    __m256d m = _mm256_setzero_pd();
    for (; i + 4 <= e; i += 4) {
      const __m256d dx = _mm256_sub_pd(_mm256_loadu_pd(x + i), cx);
      const __m256d dy = _mm256_sub_pd(_mm256_loadu_pd(y + i), cy);
      const __m256d dz = _mm256_sub_pd(_mm256_loadu_pd(z + i), cz);
      m = _mm256_max_pd(
          m, _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)), _mm256_mul_pd(dz, dz)));
    }
    alignas(32) double t[4];
    _mm256_store_pd(t, m);
    r2 = std::max({t[0], t[1], t[2], t[3]});
  }
  for (; i < e; ++i) {
    const double dx = x[i] - c[0], dy = y[i] - c[1], dz = z[i] - c[2];
    r2 = std::max(r2, dx * dx + dy * dy + dz * dz);
  }
  radius = std::sqrt(r2);
}
#endif

#if QUARN_X86_DISPATCH
// Slots f .. f + 7 of v in two vectors, those past the n of the run
// (masks m0, m1) replaced by slot f.
__attribute__((target("avx2"), always_inline)) inline void run_lanes(const double* v, std::size_t f, __m256i m0,
                                                                    __m256i m1, __m256d& a, __m256d& b) {
  const __m256d first = _mm256_broadcast_sd(v + f);
  a = _mm256_blendv_pd(first, _mm256_loadu_pd(v + f), _mm256_castsi256_pd(m0));
  b = _mm256_blendv_pd(first, _mm256_loadu_pd(v + f + 4), _mm256_castsi256_pd(m1));
}

// The largest and smallest of the four lanes of v, in every lane.
__attribute__((target("avx2"), always_inline)) inline __m256d lanes_max(__m256d v) {
  v = _mm256_max_pd(v, _mm256_permute2f128_pd(v, v, 1));
  return _mm256_max_pd(v, _mm256_shuffle_pd(v, v, 0x5));
}
__attribute__((target("avx2"), always_inline)) inline __m256d lanes_min(__m256d v) {
  v = _mm256_min_pd(v, _mm256_permute2f128_pd(v, v, 1));
  return _mm256_min_pd(v, _mm256_shuffle_pd(v, v, 0x5));
}

// Squared distances of four slots from the centre, formed as bound_sphere
// forms them.
__attribute__((target("avx2"), always_inline)) inline __m256d run_d2(__m256d x, __m256d y, __m256d z, __m256d cx,
                                                                    __m256d cy, __m256d cz) {
  const __m256d dx = _mm256_sub_pd(x, cx), dy = _mm256_sub_pd(y, cy), dz = _mm256_sub_pd(z, cz);
  return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)), _mm256_mul_pd(dz, dz));
}

// bound_sphere of a run of 1 .. lanes slots from f with AVX2, the run in
// eight lanes at once: the lanes past it hold slot f again, which changes
// no minimum, maximum or largest distance, so the sphere is the same. The
// slots up to f + 7 lie within the storage (a run is padded to eight).
__attribute__((target("avx2"))) void run_sphere_avx2(std::size_t f, std::size_t e, double* c, double& radius) {
  const Search& w = search;
  const __m256i n = _mm256_set1_epi64x(static_cast<long long>(e - f));
  const __m256i m0 = _mm256_cmpgt_epi64(n, _mm256_setr_epi64x(0, 1, 2, 3));
  const __m256i m1 = _mm256_cmpgt_epi64(n, _mm256_setr_epi64x(4, 5, 6, 7));
  __m256d x0, x1, y0, y1, z0, z1;
  run_lanes(w.x.data(), f, m0, m1, x0, x1);
  run_lanes(w.y.data(), f, m0, m1, y0, y1);
  run_lanes(w.z.data(), f, m0, m1, z0, z1);
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d cx = _mm256_mul_pd(half, _mm256_add_pd(lanes_min(_mm256_min_pd(x0, x1)), lanes_max(_mm256_max_pd(x0, x1))));
  const __m256d cy = _mm256_mul_pd(half, _mm256_add_pd(lanes_min(_mm256_min_pd(y0, y1)), lanes_max(_mm256_max_pd(y0, y1))));
  const __m256d cz = _mm256_mul_pd(half, _mm256_add_pd(lanes_min(_mm256_min_pd(z0, z1)), lanes_max(_mm256_max_pd(z0, z1))));
  const __m256d r2 = lanes_max(_mm256_max_pd(run_d2(x0, y0, z0, cx, cy, cz), run_d2(x1, y1, z1, cx, cy, cz)));
  c[0] = _mm256_cvtsd_f64(cx);
  c[1] = _mm256_cvtsd_f64(cy);
  c[2] = _mm256_cvtsd_f64(cz);
  radius = std::sqrt(_mm256_cvtsd_f64(r2));
}
#endif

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
  if (n > 0) {
    w.block_lo[r] = *std::min_element(b, b + n);
    w.block_hi[r] = *std::max_element(b, b + n);
  }
}

// Whether an atom of residue r and one of residue q can be in blocks at
// most 1 apart.
bool blocks_meet(std::size_t r, std::size_t q) {
  const Search& w = search;
  const int nr_ = w.nblock[r], nq = w.nblock[q];
  if (nr_ < 0 || nq < 0) return true;
  // Ranges more than 1 apart hold no such pair.
  if (nr_ == 0 || nq == 0 || w.block_lo[q] - w.block_hi[r] > 1 || w.block_lo[r] - w.block_hi[q] > 1) return false;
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
  for (auto* v : {&w.bx, &w.by, &w.bz, &w.breach}) grow(*v, room / lanes + 1);
  const std::size_t nres = static_cast<std::size_t>(nr) + 2;
  grow(w.first, nres);
  for (auto* v : {&w.cx, &w.cy, &w.cz, &w.reach}) grow(*v, nres);
  grow(w.nblock, nres);
  grow(w.block_lo, nres);
  grow(w.block_hi, nres);
  grow(w.blocks, block_kinds * nres);
  // Exactly the atoms of this molecule: movvdw takes a reference of another
  // length (left by a larger molecule read before) as none at all, and the
  // list would then be rebuilt more often than in a fresh run.
  reference_xyz.resize(3 * static_cast<std::size_t>(navdw));

  const double* c = coo.column(0);
  // The origin of the single-precision coordinates: the first defined atom.
  double* o = w.origin;
  o[0] = o[1] = o[2] = 0.0;
  for (int v = 1; v <= navdw; ++v) {
    const double* p = c + 3 * static_cast<std::ptrdiff_t>(iavdw(v));
    if (coordinate_defined(p[0], p[1], p[2])) {
      o[0] = p[0];
      o[1] = p[1];
      o[2] = p[2];
      break;
    }
  }
  const bool all_plain = modlvw == 1;
#if QUARN_X86_DISPATCH
  const bool avx2 = use_avx2();
#endif
  double extent = 0.0;
  double* ref = reference_xyz.data();
  reference_radius = 0.0;
  std::size_t m = 0;
  for (int r = 1; r <= nr; ++r) {
    const std::size_t ri = static_cast<std::size_t>(r);
    const std::size_t f = m;
    w.first[ri] = static_cast<int>(f);
    for (int v = ifirav(r); v <= ifirav(r + 1) - 1; ++v) {
      const int a = iavdw(v);
      const double ra = arad(a);
      reference_radius = std::max(reference_radius, ra);
      const double* p = c + 3 * static_cast<std::ptrdiff_t>(a);
      double* rv = ref + (v - 1);
      rv[0] = p[0];
      rv[navdw] = p[1];
      rv[2 * navdw] = p[2];
      if (!coordinate_defined(p[0], p[1], p[2])) continue;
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
      w.radius[m] = ra;
      w.plain[m] = all_plain || iavtyp(a) == 0;
      ++m;
    }
    w.reach[ri] = -1.0;
    w.nblock[ri] = 0;
    if (m == f) continue;
    double c[3], radius;
    bound_sphere(f, m, c, radius);
    w.cx[ri] = c[0];
    w.cy[ri] = c[1];
    w.cz[ri] = c[2];
    w.reach[ri] = radius + cut + 1e-6 * (1.0 + cut);
    for (std::size_t g = f; g < m; g += lanes) {
      const std::size_t k = g / lanes;
#if QUARN_X86_DISPATCH
      if (avx2) {
        run_sphere_avx2(g, std::min(m, g + lanes), c, radius);
      } else {
        bound_sphere(g, std::min(m, g + lanes), c, radius);
      }
#else
      bound_sphere(g, std::min(m, g + lanes), c, radius);
#endif
      w.bx[k] = c[0];
      w.by[k] = c[1];
      w.bz[k] = c[2];
      w.breach[k] = radius + cut + 1e-6 * (1.0 + cut);
    }
    residue_blocks(f, m, ri);
    for (; (m - f) % lanes != 0; ++m) {
      w.fx[m] = w.fy[m] = w.fz[m] = no_coordinate;
      w.x[m] = w.y[m] = w.z[m] = std::numeric_limits<double>::quiet_NaN();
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

// The single-precision data of the atom that slots are tested against.
struct Probe {
  float x, y, z;
  int group, block;
  float inner2, outer2;
};

// Bit l set when entry l of the `lanes` entries at px, py, pz lies within
// sqrt(r2[l]) of the probe.
inline unsigned within(const Probe& p, const float* px, const float* py, const float* pz, const float* r2) {
#if defined(__SSE2__)
  unsigned m = 0;
  for (int h = 0; h < lanes; h += 4) {
    const __m128 dx = _mm_sub_ps(_mm_loadu_ps(px + h), _mm_set1_ps(p.x));
    const __m128 dy = _mm_sub_ps(_mm_loadu_ps(py + h), _mm_set1_ps(p.y));
    const __m128 dz = _mm_sub_ps(_mm_loadu_ps(pz + h), _mm_set1_ps(p.z));
    const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    m |= static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(d2, _mm_loadu_ps(r2 + h)))) << h;
  }
  return m;
#else
  unsigned m = 0;
  for (int l = 0; l < lanes; ++l) {
    const float dx = px[l] - p.x, dy = py[l] - p.y, dz = pz[l] - p.z;
    m |= static_cast<unsigned>(dx * dx + dy * dy + dz * dz <= r2[l]) << l;
  }
  return m;
#endif
}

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
  // The spheres of the runs in single precision, once for all residues
  // that have them as candidates.
  const std::size_t runs = static_cast<std::size_t>(w.first[nres + 1]) / lanes;
  for (auto* v : {&w.bfx, &w.bfy, &w.bfz, &w.bfreach2}) grow(*v, runs);
  for (std::size_t i = 0; i < runs; ++i) {
    w.bfx[i] = static_cast<float>(w.bx[i] - o[0]);
    w.bfy[i] = static_cast<float>(w.by[i] - o[1]);
    w.bfz[i] = static_cast<float>(w.bz[i] - o[2]);
    w.bfreach2[i] = widened_square(w.breach[i] + w.slack);
  }
  const bool blocks = modvdw == 2;
  std::size_t n = 0;
  // The candidate arrays (all of one size) through plain pointers, taken
  // again when they grow.
  std::size_t room = w.near.size();
  std::uint32_t* near = w.near.data();
  float *nx = w.nx.data(), *ny = w.ny.data(), *nz = w.nz.data(), *nreach2 = w.nreach2.data();
  auto put = [&](std::size_t k, bool b, float x, float y, float z, float r2) {
    if (room <= n) {
      room = std::max<std::size_t>(2 * n, 64);
      for (auto* v : {&w.nx, &w.ny, &w.nz, &w.nreach2}) v->resize(room);
      w.near.resize(room);
      near = w.near.data();
      nx = w.nx.data();
      ny = w.ny.data();
      nz = w.nz.data();
      nreach2 = w.nreach2.data();
    }
    near[n] = static_cast<std::uint32_t>(lanes * k) | (b ? block_bit : 0U);
    nx[n] = x;
    ny[n] = y;
    nz[n] = z;
    nreach2[n] = r2;
    ++n;
  };
  float limit2[lanes];
  for (std::size_t r = 1; r <= nres; ++r) {
    w.near_first[r] = static_cast<int>(n);
    if (w.reach[r] < 0.0) continue;
    const std::size_t q0 = r + static_cast<std::size_t>(d);
    const std::size_t q1 = std::min(nres, r + static_cast<std::size_t>(std::max(irvdw, 0)));
    const Probe at{w.rx[r], w.ry[r], w.rz[r], 0, 0, 0.0f, 0.0f};
    const float rad = static_cast<float>(w.reach[r] - cut + w.slack);
    for (std::size_t q = q0; q <= q1; q += lanes) {
      for (int l = 0; l < lanes; ++l) {
        const float t = w.rreach[q + static_cast<std::size_t>(l)] + rad;
        limit2[l] = t * t * (1.0f + 0x1p-18f);
      }
      unsigned m = within(at, &w.rx[q], &w.ry[q], &w.rz[q], limit2);
      if (q + lanes > q1 + 1) m &= (1U << (q1 + 1 - q)) - 1U;
      for (; m != 0; m &= m - 1) {
        const std::size_t k = q + static_cast<std::size_t>(std::countr_zero(m));
        const bool b = blocks && blocks_meet(r, k);
        for (std::size_t g = static_cast<std::size_t>(w.first[k]); g < static_cast<std::size_t>(w.first[k + 1]); g += lanes) {
          const std::size_t i = g / lanes;
          put(i, b, w.bfx[i], w.bfy[i], w.bfz[i], w.bfreach2[i]);
        }
      }
    }
    while ((n - static_cast<std::size_t>(w.near_first[r])) % lanes != 0) put(0, false, far_away, far_away, far_away, -1.0f);
  }
  w.near_first[nres + 1] = static_cast<int>(n);
}

// The work storage as plain pointers for the search loop.
struct View {
  const double *x, *y, *z, *radius;
  const float *fx, *fy, *fz;
  const int *atom, *group, *block, *first, *near_first;
  const std::uint32_t* near;
  const unsigned char* plain;
  const float *nx, *ny, *nz, *nreach2;
  float inner2, outer2;
  explicit View(const Search& w)
      : x(w.x.data()), y(w.y.data()), z(w.z.data()), radius(w.radius.data()), fx(w.fx.data()),
        fy(w.fy.data()), fz(w.fz.data()), atom(w.atom.data()), group(w.group.data()), block(w.block.data()),
        first(w.first.data()), near_first(w.near_first.data()), near(w.near.data()), plain(w.plain.data()),
        nx(w.nx.data()), ny(w.ny.data()), nz(w.nz.data()),
        nreach2(w.nreach2.data()), inner2(w.inner2), outer2(w.outer2) {}
};

// Of the slots s .. s + lanes - 1, those that pass the single-precision
// filter for the probe (maybe: within the outer bound and not excluded by
// group or, when blocks is set, by block) and those of them within the
// inner bound (sure).
template <bool groups>
inline void filter(const View& w, const Probe& p, std::size_t s, bool blocks, unsigned& maybe, unsigned& sure) {
#if defined(__SSE2__)
  maybe = sure = 0;
  for (int h = 0; h < lanes; h += 4) {
    const std::size_t j = s + static_cast<std::size_t>(h);
    const __m128 dx = _mm_sub_ps(_mm_loadu_ps(w.fx + j), _mm_set1_ps(p.x));
    const __m128 dy = _mm_sub_ps(_mm_loadu_ps(w.fy + j), _mm_set1_ps(p.y));
    const __m128 dz = _mm_sub_ps(_mm_loadu_ps(w.fz + j), _mm_set1_ps(p.z));
    const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    __m128 keep = _mm_cmple_ps(d2, _mm_set1_ps(p.outer2));
    if (groups) {
      const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w.group + j));
      keep = _mm_and_ps(keep, _mm_castsi128_ps(_mm_cmpeq_epi32(g, _mm_set1_epi32(p.group))));
    }
    if (blocks) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w.block + j));
      const __m128i diff = _mm_sub_epi32(b, _mm_set1_epi32(p.block));
      const __m128i apart =
          _mm_or_si128(_mm_cmpgt_epi32(diff, _mm_set1_epi32(1)), _mm_cmplt_epi32(diff, _mm_set1_epi32(-1)));
      keep = _mm_and_ps(keep, _mm_castsi128_ps(apart));
    }
    const unsigned m = static_cast<unsigned>(_mm_movemask_ps(keep));
    maybe |= m << h;
    sure |= (m & static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(d2, _mm_set1_ps(p.inner2))))) << h;
  }
#else
  maybe = sure = 0;
  for (int l = 0; l < lanes; ++l) {
    const std::size_t j = s + static_cast<std::size_t>(l);
    const float dx = w.fx[j] - p.x, dy = w.fy[j] - p.y, dz = w.fz[j] - p.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    const bool keep =
        d2 <= p.outer2 && (!groups || w.group[j] == p.group) && (!blocks || std::abs(w.block[j] - p.block) > 1);
    maybe |= static_cast<unsigned>(keep) << l;
    sure |= static_cast<unsigned>(keep && d2 <= p.inner2) << l;
  }
#endif
}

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
    const int extra = room_after(want);
    ialo(ia1, want, extra);
    ialo(ia2, want, extra);
    ralo(bound, want, extra);
    ralo(bound2, want, extra);
    room = std::min({ia1.size(), ia2.size(), bound.size(), bound2.size()});
    i1 = ia1.data() - 1;
    i2 = ia2.data() - 1;
    b = bound.data() - 1;
    b2 = bound2.data() - 1;
  }
};

// Candidates of one atom: a slot number, with sure_bit set when the slot
// lies within the inner bound (no double-precision test needed).
constexpr std::uint32_t sure_bit = 0x80000000U;

// The slots of the candidate residues near_first[r] .. that pass the
// single-precision filter for the probe, in residue and slot order, into
// out (room for every slot of those residues and `lanes` more); returns
// their number. The candidate runs the probe reaches are collected first
// (their entries of near, into near_out), so that each loop runs over a
// known count.
template <bool groups>
std::size_t candidates(const View& w, const Probe& p, std::size_t r, std::uint32_t* near_out, std::uint32_t* out) {
  const std::size_t t1 = static_cast<std::size_t>(w.near_first[r + 1]);
  std::size_t nq = 0;
  for (std::size_t t0 = static_cast<std::size_t>(w.near_first[r]); t0 < t1; t0 += lanes) {
    const unsigned m = within(p, w.nx + t0, w.ny + t0, w.nz + t0, w.nreach2 + t0);
    for (int l = 0; l < lanes; ++l) {
      near_out[nq] = w.near[t0 + static_cast<std::size_t>(l)];
      nq += (m >> l) & 1U;
    }
  }
  std::size_t n = 0;
  for (std::size_t k = 0; k < nq; ++k) {
    const std::uint32_t u = near_out[k];
    const std::size_t s = u & ~block_bit;
    unsigned maybe, sure;
    filter<groups>(w, p, s, (u & block_bit) != 0, maybe, sure);
    for (int l = 0; l < lanes; ++l) {
      out[n] = static_cast<std::uint32_t>(s + static_cast<std::size_t>(l)) | (((sure >> l) & 1U) != 0 ? sure_bit : 0U);
      n += (maybe >> l) & 1U;
    }
  }
  return n;
}

#if QUARN_X86_DISPATCH
// Lane numbers of the set bits of an 8-bit mask, packed in bytes from the
// lowest.
struct Compress {
  std::uint64_t lanes_of[256];
  constexpr Compress() : lanes_of() {
    for (unsigned m = 0; m < 256; ++m) {
      std::uint64_t v = 0;
      int k = 0;
      for (unsigned l = 0; l < 8; ++l)
        if ((m >> l) & 1U) v |= static_cast<std::uint64_t>(l) << (8 * k++);
      lanes_of[m] = v;
    }
  }
};
constexpr Compress compress;

// The same with AVX2, eight lanes at once, the passing lanes packed with a
// permutation (the same single-precision operations, so the same slots).
// Stores the lanes of values whose bit is set in m, packed from to[0];
// returns their number.
__attribute__((target("avx2"), always_inline)) inline std::size_t pack8(__m256i values, unsigned m,
                                                                       std::uint32_t* to) {
  const __m256i order = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(compress.lanes_of[m])));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_permutevar8x32_epi32(values, order));
  return static_cast<std::size_t>(std::popcount(m));
}

// Squared distances of the eight entries at x, y, z from (px, py, pz).
__attribute__((target("avx2"), always_inline)) inline __m256 dist2_8(const float* x, const float* y,
                                                                    const float* z, __m256 px, __m256 py,
                                                                    __m256 pz) {
  const __m256 dx = _mm256_sub_ps(_mm256_loadu_ps(x), px);
  const __m256 dy = _mm256_sub_ps(_mm256_loadu_ps(y), py);
  const __m256 dz = _mm256_sub_ps(_mm256_loadu_ps(z), pz);
  return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)), _mm256_mul_ps(dz, dz));
}

// The same as candidates with AVX2, eight lanes at once, the passing lanes
// packed with a permutation (the same single-precision operations, so the
// same slots).
template <bool groups, bool blocks>
__attribute__((target("avx2"))) std::size_t candidates_avx2(const View& w, const Probe& p, std::size_t r,
                                                            std::uint32_t* near_out, std::uint32_t* out) {
  // Local copies: the vector stores may alias anything, so fields read
  // through w would be loaded again after each of them.
  const float *const fx = w.fx, *const fy = w.fy, *const fz = w.fz;
  const int *const block = w.block, *const group = w.group;
  const std::uint32_t* const near = w.near;
  const __m256 px = _mm256_set1_ps(p.x), py = _mm256_set1_ps(p.y), pz = _mm256_set1_ps(p.z);
  const __m256i iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const std::size_t t1 = static_cast<std::size_t>(w.near_first[r + 1]);
  std::size_t nq = 0;
  for (std::size_t t0 = static_cast<std::size_t>(w.near_first[r]); t0 < t1; t0 += lanes) {
    const __m256 d2 = dist2_8(w.nx + t0, w.ny + t0, w.nz + t0, px, py, pz);
    const unsigned m =
        static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(d2, _mm256_loadu_ps(w.nreach2 + t0), _CMP_LE_OQ)));
    nq += pack8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(near + t0)), m, near_out + nq);
  }
  const __m256 outer2 = _mm256_set1_ps(p.outer2), inner2 = _mm256_set1_ps(p.inner2);
  const __m256i g = _mm256_set1_epi32(p.group), b = _mm256_set1_epi32(p.block);
  const __m256i one = _mm256_set1_epi32(1), minus_one = _mm256_set1_epi32(-1);
  const __m256i sure_lane = _mm256_set1_epi32(static_cast<int>(sure_bit));
  std::size_t n = 0;
  for (std::size_t k = 0; k < nq; ++k) {
    const std::uint32_t u = near_out[k];
    const std::size_t s = u & ~block_bit;
    {
      const __m256 d2 = dist2_8(fx + s, fy + s, fz + s, px, py, pz);
      __m256 keep = _mm256_cmp_ps(d2, outer2, _CMP_LE_OQ);
      if (groups) {
        const __m256i gs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group + s));
        keep = _mm256_and_ps(keep, _mm256_castsi256_ps(_mm256_cmpeq_epi32(gs, g)));
      }
      // Only slots of the candidates where a block exclusion can occur
      // (block_bit, never without block numbers) are tested by block;
      // they are those of the next residue, the first candidates of a probe.
      if (blocks && (u & block_bit) != 0) {
        const __m256i diff = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + s)), b);
        const __m256i apart = _mm256_or_si256(_mm256_cmpgt_epi32(diff, one), _mm256_cmpgt_epi32(minus_one, diff));
        keep = _mm256_and_ps(keep, _mm256_castsi256_ps(apart));
      }
      const __m256i sure = _mm256_and_si256(_mm256_castps_si256(_mm256_cmp_ps(d2, inner2, _CMP_LE_OQ)), sure_lane);
      const __m256i slots = _mm256_or_si256(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(s)), iota), sure);
      n += pack8(slots, static_cast<unsigned>(_mm256_movemask_ps(keep)), out + n);
    }
  }
  return n;
}
#endif

// Writes the candidates found[0 .. nc - 1] of the atom in slot i as entries
// after out.n and returns the last entry taken; special: the atom is not
// plain, so that a partner that is not plain either takes special_limit.
// Each candidate is written at n + 1 and counted when it is taken: a
// candidate within the inner bound at once, one near the cut-off by the
// test of the plain search (both are decided at random, so without a
// branch; the test is made for every candidate, which changes nothing for
// those within the inner bound). out.reserve left room for one more.
template <bool special>
__attribute__((always_inline)) inline int put_entries(const View& w, std::size_t i, const std::uint32_t* found,
                                                      std::size_t nc, double cut, double cut2, const Entries& out) {
  const double xa = w.x[i], ya = w.y[i], za = w.z[i];
  const int a = w.atom[i];
  const double ra = w.radius[i];
  int n = out.n;
  int* const i1 = out.i1;
  int* const i2 = out.i2;
  double* const b = out.b;
  double* const b2 = out.b2;
  for (std::size_t k = 0; k < nc; ++k) {
    const std::uint32_t u = found[k];
    const std::size_t j = u & ~sure_bit;
    bool near = true;
    if ((u & sure_bit) == 0) {
      const double dx = w.x[j] - xa, dy = w.y[j] - ya, dz = w.z[j] - za;
      near = (int{std::abs(dx) <= cut} & int{std::abs(dy) <= cut} & int{std::abs(dz) <= cut} &
              int{dx * dx + dy * dy + dz * dz <= cut2}) != 0;
    }
    const int c = w.atom[j];
    double lim = ra + w.radius[j];
    if (special && w.plain[j] == 0) lim = special_limit(a, c);
    i1[n + 1] = a;
    i2[n + 1] = c;
    b[n + 1] = lim;
    b2[n + 1] = lim * lim;
    n += static_cast<int>(near);
  }
  return n;
}

// The long-range entries of the atom in slot i of residue r with the
// candidate residues of r, appended to out (the candidates by
// candidates_avx2 when avx2 is set).
template <bool groups, bool blocks, bool avx2>
__attribute__((always_inline)) inline void partners(const View& w, std::size_t r, std::size_t i, double cut,
                                                    double cut2, Entries& out) {
  Search& ws = search;
  const Probe probe{w.fx[i], w.fy[i], w.fz[i], w.group[i], w.block[i], w.inner2, w.outer2};
  std::uint32_t* const near_out = ws.near_out.data();
  std::uint32_t* const found = ws.found.data();
  std::size_t nc = 0;
#if QUARN_X86_DISPATCH
  if constexpr (avx2) {
    nc = candidates_avx2<groups, blocks>(w, probe, r, near_out, found);
  } else {
    nc = candidates<groups>(w, probe, r, near_out, found);
  }
#else
  nc = candidates<groups>(w, probe, r, near_out, found);
#endif
  out.reserve(static_cast<int>(nc) + 1);
  const bool plain_a = w.plain[i] != 0;
  out.n = plain_a ? put_entries<false>(w, i, found, nc, cut, cut2, out)
                  : put_entries<true>(w, i, found, nc, cut, cut2, out);
}

// The long-range entries of the atoms of every residue up to van der Waals
// index last, appended to out.
template <bool groups, bool blocks, bool avx2>
__attribute__((always_inline)) inline void residue_partners(const View& w, int last, double cut, double cut2,
                                                            Entries& out) {
  const int* index = search.index.data();
  for (std::size_t r = 1; r <= static_cast<std::size_t>(nr); ++r) {
    const std::size_t f = static_cast<std::size_t>(w.first[r]);
    const std::size_t e = static_cast<std::size_t>(w.first[r + 1]);
    for (std::size_t i = f; i < e; ++i) {
      if (index[i] > last) break;
      partners<groups, blocks, avx2>(w, r, i, cut, cut2, out);
    }
  }
}

#if QUARN_X86_DISPATCH
// The same with the AVX2 filter inlined in the loop over the atoms (the
// double-precision tests and limits are the same operations).
template <bool groups, bool blocks>
__attribute__((target("avx2"))) void residue_partners_avx2(const View& w, int last, double cut, double cut2,
                                                           Entries& out) {
  residue_partners<groups, blocks, true>(w, last, cut, cut2, out);
}
#endif

template <bool groups, bool blocks>
void all_partners(const View& w, int last, double cut, double cut2, Entries& out) {
#if QUARN_X86_DISPATCH
  if (use_avx2()) {
    residue_partners_avx2<groups, blocks>(w, last, cut, cut2, out);
    return;
  }
#endif
  residue_partners<groups, blocks, false>(w, last, cut, cut2, out);
}

// Searches the long-range entries of the current coordinates into the pair
// arrays from nvdws + 1 on; returns the last entry.
int search_pairs(int d) {
  const double cut = vdwcut, cut2 = vdwcut * vdwcut;
  pack_residues(cut);
  near_residues(d, cut);
  grow(search.found, static_cast<std::size_t>(search.first[static_cast<std::size_t>(nr) + 1]) + lanes);
  grow(search.near_out, search.near.size() + lanes);
  // Atoms in van der Waals index order, partners in residue order: the
  // entries come out ordered by first atom, then by partner.
  const View w(search);
  Entries out;
  out.n = nvdws;
  out.reserve(0);
  const int last = ifirav(nr) - d;
  // Block exclusions (near_residues marks the candidates where one can occur).
  const bool blocks = modvdw == 2;
  if (novgrp) {
    if (blocks) {
      all_partners<false, true>(w, last, cut, cut2, out);
    } else {
      all_partners<false, false>(w, last, cut, cut2, out);
    }
  } else if (blocks) {
    all_partners<true, true>(w, last, cut, cut2, out);
  } else {
    all_partners<true, false>(w, last, cut, cut2, out);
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
  walk_near_pairs(false, test_short_pair);
  nsvw0 = nsvw;
  walk_near_pairs(true, test_short_pair);
  ialo2(isvwa, 2, nsvw, 0, 0);
  ralo(svw, nsvw, 0);
}

std::vector<NearPair> near_pairs_with_limit(int& within) {
  std::vector<NearPair> pairs;
  within = 0;
  if (navdw <= 1) return pairs;
  const auto take = [&](int a, int c) {
    const double lim = vdwlim(a, c);
    if (lim <= 0.0) return;
    int p = a, q = c;
    sorta(p, q);
    pairs.push_back({p, q, lim});
  };
  walk_near_pairs(false, take);
  within = static_cast<int>(pairs.size());
  walk_near_pairs(true, take);
  return pairs;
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

#if QUARN_X86_DISPATCH
// Of the van der Waals atoms v0 .. v0 + 3 (atom numbers atoms[v0..], the
// reference r by coordinate columns of n), the squared displacements (dx
// dx + dy dy + dz dz, as movvdw forms them) into s, and the mask of those
// that movvdw's tests with the values t2, e2 and below do not pass over
// (each test in the same operations; margin as there).
__attribute__((target("avx2"))) unsigned displacements4(const double* x, const double* radius, const int* atoms,
                                                       const double* r, int n, int v0, double t2, double e2,
                                                       double below, double margin, double* s) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(atoms + v0));
  const __m128i i = _mm_add_epi32(_mm_add_epi32(a, a), a);
  // (Masked gathers with a zero source: the plain one reads an undefined
  // source, which the compiler warns of.)
  const __m256d zero = _mm256_setzero_pd(), all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  const __m256d dx = _mm256_sub_pd(_mm256_mask_i32gather_pd(zero, x, i, all, 8), _mm256_loadu_pd(r + v0));
  const __m256d dy = _mm256_sub_pd(_mm256_mask_i32gather_pd(zero, x + 1, i, all, 8), _mm256_loadu_pd(r + n + v0));
  const __m256d dz =
      _mm256_sub_pd(_mm256_mask_i32gather_pd(zero, x + 2, i, all, 8), _mm256_loadu_pd(r + 2 * n + v0));
  const __m256d d2 =
      _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)), _mm256_mul_pd(dz, dz));
  _mm256_storeu_pd(s, d2);
  const __m256d ra = _mm256_mask_i32gather_pd(zero, radius, a, all, 8);
  const __m256d bt = _mm256_sub_pd(_mm256_sub_pd(_mm256_set1_pd(t2), ra), _mm256_set1_pd(margin));
  const double be = e2 - margin;
  __m256d pass = _mm256_cmp_pd(d2, _mm256_set1_pd(below), _CMP_LT_OQ);
  if (be > 0.0) {
    const __m256d c = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(bt, zero, _CMP_GT_OQ),
                                                  _mm256_cmp_pd(d2, _mm256_mul_pd(bt, bt), _CMP_LT_OQ)),
                                    _mm256_cmp_pd(d2, _mm256_set1_pd(be * be), _CMP_LT_OQ));
    pass = _mm256_or_pd(pass, c);
  }
  return ~static_cast<unsigned>(_mm256_movemask_pd(pass)) & 0xFU;
}
#endif

void movvdw() {
  if (!reference_valid || nvdw <= nlol || nvdw != reference_nvdw ||
      reference_xyz.size() != 3 * static_cast<std::size_t>(navdw))
    return;
  // The limit of a long-range pair (a, c) is at most the larger of the
  // radius sum and the hydrogen-bond limit, and a pair left out was farther
  // apart than vdwcut. It can have come within its limit only if the two
  // atoms together moved by more than vdwcut minus that bound: so a rebuild
  // is due when the two largest values of displacement + radius (of two
  // atoms) add up to more than vdwcut, or the two largest displacements to
  // more than vdwcut minus the hydrogen-bond limit.
  const double* r = reference_xyz.data();
  double t1 = 0.0, t2 = 0.0, e1 = 0.0, e2 = 0.0;
  auto top2 = [](double v, double& m1, double& m2) {
    if (v > m1) {
      m2 = m1;
      m1 = v;
    } else if (v > m2) {
      m2 = v;
    }
  };
  // An atom whose squared displacement lies clearly (by more than any
  // rounding) below what it would need to enter either pair of largest
  // values changes neither: no square root for it. The test takes the
  // largest radius for every atom (one comparison per atom); an atom that
  // passes it is tested as before. With AVX2 four atoms at a time are
  // tested with the values at their start: the values only grow along the
  // loop, so an atom passed over so would be passed over in its turn, and
  // the others are taken in turn as the portable loop takes them.
  constexpr double margin = 1e-9;
  const double* x = coo.column(0);
  const int* atoms = iavdw.data() - 1;
  const int n = navdw;
  double below = -1.0;
  auto take = [&](int v, double s) {
    if (s < below) return;
    const double* rv = r + (v - 1);
    if (!coordinate_defined(rv[0], rv[n], rv[2 * n])) return;
    const int a = atoms[v];
    const double ra = arad(a);
    const double below_t = t2 - ra - margin, below_e = e2 - margin;
    if (below_t > 0.0 && below_e > 0.0 && s < below_t * below_t && s < below_e * below_e) return;
    const double e = std::sqrt(s);
    top2(e + ra, t1, t2);
    top2(e, e1, e2);
    const double bt = t2 - reference_radius - margin, be = e2 - margin;
    below = bt > 0.0 && be > 0.0 ? std::min(bt * bt, be * be) : -1.0;
  };
  int v = 1;
#if QUARN_X86_DISPATCH
  if (use_avx2()) {
    const int* ia = atoms + 1;
    const double* radius = arad.data() - arad.lbound();
    double s[4];
    for (; v + 3 <= n; v += 4)
      for (unsigned m = displacements4(x, radius, ia, r, n, v - 1, t2, e2, below, margin, s); m != 0; m &= m - 1)
        take(v + std::countr_zero(m), s[std::countr_zero(m)]);
  }
#endif
  for (; v <= n; ++v) {
    const double* p = x + 3L * atoms[v];
    const double* rv = r + (v - 1);
    const double dx = p[0] - rv[0], dy = p[1] - rv[n], dz = p[2] - rv[2 * n];
    take(v, dx * dx + dy * dy + dz * dz);
  }
  if (e1 == 0.0 || (t1 + t2 <= vdwcut && e1 + e2 <= vdwcut - hbond_vdw_limit)) return;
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
  const std::vector<bool> placed = placed_in_selected_structures();
  c += widen(0.01f);
  const double far2 = (2.0 * c) * (2.0 * c);
  const int last = ifirav(nr) - 1;

  // The test of a pair over the selected structures: near along every
  // axis in one, near in distance in one.
  auto entry = [&](int a, int b) {
    bool near_box = false, near = false;
    const double box = c + arad(a);
    for (int s = 1; s <= nsstr; ++s) {
      const long base = static_cast<long>(na) * isstr(s);
      const double dx = coo(1, base + b) - coo(1, base + a);
      const double dy = coo(2, base + b) - coo(2, base + a);
      const double dz = coo(3, base + b) - coo(3, base + a);
      if (std::abs(dx) <= box && std::abs(dy) <= box && std::abs(dz) <= box) near_box = true;
      if (dx * dx + dy * dy + dz * dz <= far2) near = true;
    }
    return near_box && near;
  };
  // The pairs that the range of residues, the groups and the bonds allow.
  auto allowed = [&](int i, int j) {
    const int a = iavdw(i), b = iavdw(j);
    if (j < ifirav(iar(a) + 1) || j > ifirav(std::min(nr, iar(a) + irvdw) + 1) - 1) return false;
    if (!placed[static_cast<std::size_t>(b)] || iavgrp(b) != iavgrp(a)) return false;
    return std::abs(iarb(a) - iarb(b)) > 1;
  };

  // A pair that passes the test comes within 2 c along every axis in a
  // structure (box <= 2 c, distance <= 2 c): the partners of each atom are
  // looked for in the neighbouring cells of a grid of that width, one
  // structure after the other, so that the work grows with the atoms, not
  // with their pairs.
  const double width = 2.0 * c * 1.01;
  std::vector<std::vector<int>> partners(static_cast<std::size_t>(std::max(last, 0)) + 1);
  const bool grid = width > 0.0 && std::isfinite(width);
  if (grid) {
    struct Cell {
      long long x, y, z;
      int v;
      bool operator<(const Cell& o) const { return x != o.x ? x < o.x : y != o.y ? y < o.y : z != o.z ? z < o.z : v < o.v; }
    };
    std::vector<Cell> cells;
    for (int s = 1; s <= nsstr; ++s) {
      const long base = static_cast<long>(na) * isstr(s);
      cells.clear();
      for (int v = 1; v <= navdw; ++v) {
        const int a = iavdw(v);
        if (!placed[static_cast<std::size_t>(a)]) continue;
        cells.push_back({static_cast<long long>(std::floor(coo(1, base + a) / width)),
                         static_cast<long long>(std::floor(coo(2, base + a) / width)),
                         static_cast<long long>(std::floor(coo(3, base + a) / width)), v});
      }
      std::sort(cells.begin(), cells.end());
      for (const Cell& p : cells) {
        if (p.v > last) continue;
        const int a = iavdw(p.v);
        for (long long dx = -1; dx <= 1; ++dx)
          for (long long dy = -1; dy <= 1; ++dy)
            for (long long dz = -1; dz <= 1; ++dz) {
              const Cell from{p.x + dx, p.y + dy, p.z + dz, p.v + 1};
              for (auto it = std::lower_bound(cells.begin(), cells.end(), from);
                   it != cells.end() && it->x == from.x && it->y == from.y && it->z == from.z; ++it) {
                const int b = iavdw(it->v);
                if (std::abs(coo(1, base + b) - coo(1, base + a)) > width ||
                    std::abs(coo(2, base + b) - coo(2, base + a)) > width ||
                    std::abs(coo(3, base + b) - coo(3, base + a)) > width)
                  continue;
                if (allowed(p.v, it->v)) partners[static_cast<std::size_t>(p.v)].push_back(it->v);
              }
            }
      }
    }
  }

  int n = nvdws;
  for (int i = 1; i <= last; ++i) {
    const int a = iavdw(i);
    if (!placed[static_cast<std::size_t>(a)]) continue;
    if (grid) {
      std::vector<int>& js = partners[static_cast<std::size_t>(i)];
      std::sort(js.begin(), js.end());
      js.erase(std::unique(js.begin(), js.end()), js.end());
      for (const int j : js)
        if (entry(a, iavdw(j))) put_entry(++n, a, iavdw(j));
      std::vector<int>().swap(js);
      continue;
    }
    const int lo = ifirav(iar(a) + 1);
    const int hi = ifirav(std::min(nr, iar(a) + irvdw) + 1) - 1;
    for (int j = lo; j <= hi; ++j)
      if (allowed(i, j) && entry(a, iavdw(j))) put_entry(++n, a, iavdw(j));
  }
  nvdw = n;
  lvwlol();
}

std::vector<LongRangeEntry> plain_long_range_entries() {
  std::vector<LongRangeEntry> out;
  if (!(wvdw > 0.0 && irvdw >= 1 && navdw >= 2)) return out;
  const int d = modvdw == 2 ? 1 : 2;
  const double cut = vdwcut;
  for (int i = 1; i <= ifirav(nr) - d; ++i) {
    const int a = iavdw(i);
    if (!atom_defined(a)) continue;
    const int last = std::min(nr, iar(a) + irvdw);
    for (int j = ifirav(iar(a) + d); j <= ifirav(last + 1) - 1; ++j) {
      const int c = iavdw(j);
      if (!atom_defined(c)) continue;
      const double dx = coo(1, c) - coo(1, a), dy = coo(2, c) - coo(2, a), dz = coo(3, c) - coo(3, a);
      if (std::abs(dx) > cut || std::abs(dy) > cut || std::abs(dz) > cut) continue;
      if (!novgrp && iavgrp(c) != iavgrp(a)) continue;
      if (dx * dx + dy * dy + dz * dz > cut * cut) continue;
      if (modvdw == 2 && std::abs(iarb(a) - iarb(c)) <= 1) continue;
      out.push_back({a, c, long_range_limit(a, c)});
    }
  }
  return out;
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
