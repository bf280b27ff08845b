// Closure of the rings of amino-acid residues left open by the tree.
#include "calc/ring_closure.h"

#include <cmath>

#include "calc/target_function.h"
#include "data/quarndata.h"
#include "data/quarndata_library.h"
#include "data/quarndata_molecule.h"
#include "restraints/contact_frame.h"
#include "support/constants.h"
#include "support/text_utils.h"

namespace quarn {

namespace qd = quarndata;

namespace {

constexpr double deg = 1.0 / kDegree;  // radians per degree

std::vector<RingBound> bounds;
std::vector<RingPlace> places;
// The molecule the lists belong to: its atom count (0: none).
int lists_na = 0;
// Violations of the last evaluation: bound (or place) index, distance and
// signed violation (positive above the upper bound, negative below the
// lower); for a place the vector from b to the place.
struct Violation {
  int index = 0;
  double d = 0.0;
  double v = 0.0;
  double r[3] = {0.0, 0.0, 0.0};
};
std::vector<Violation> violated_bounds;
std::vector<Violation> violated_places;
// True while a minimisation runs.
bool minimizing = false;

// Factor of the current weight over ring_weight_factor * weight_vdw.
double stiffness() { return minimizing ? ring_minimize_factor : 1.0; }

// Library position of molecule atom a in residue r (0 when none).
int library_position(int a, int r) {
  const int v = qd::irlib(r);
  for (int k = qd::ifirat(v); k <= qd::lasat(v); ++k)
    if (qd::joffst(k, r) == a) return k;
  return 0;
}

double library_coordinate(int c, int a, int r) { return qd::coord(c, library_position(a, r), qd::irlib(r)); }

double library_distance(int a, int b, int r) {
  double s = 0.0;
  for (int c = 1; c <= 3; ++c) {
    const double d = library_coordinate(c, a, r) - library_coordinate(c, b, r);
    s += d * d;
  }
  return std::sqrt(s);
}

bool real_atom(int a) { return qd::iael(a) > 0 && qd::iael(a) < 200; }

// True when residue r has a backbone N, CA and C.
bool amino_acid(int r) {
  bool n = false, ca = false, c = false;
  for (int a = qd::ifira(r); a < qd::ifira(r + 1); ++a) {
    n = n || txteq(qd::anam(a), "N");
    ca = ca || txteq(qd::anam(a), "CA");
    c = c || txteq(qd::anam(a), "C");
  }
  return n && ca && c;
}

// Solves m x = y for 3 x 3 m (columns m[k]); false when singular.
bool solve3(const double m[3][3], const double y[3], double x[3]) {
  auto det = [](const double a[3], const double b[3], const double c[3]) {
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - b[0] * (a[1] * c[2] - a[2] * c[1]) +
           c[0] * (a[1] * b[2] - a[2] * b[1]);
  };
  const double d = det(m[0], m[1], m[2]);
  if (std::fabs(d) < 1e-9) return false;
  x[0] = det(y, m[1], m[2]) / d;
  x[1] = det(m[0], y, m[2]) / d;
  x[2] = det(m[0], m[1], y) / d;
  return true;
}

// The bounds and the place of the end a of the ring-closing bond a-b of
// residue r (see ring_closure.h).
void end_terms(int a, int b, int r) {
  const double lab = library_distance(a, b, r);
  std::vector<int> nb;
  bool turned = false;
  for (int n = 1; n <= qd::nbond(a); ++n) {
    const int x = qd::ibond(n, a);
    if (x == b || !real_atom(x) || qd::iar(x) != r || library_position(x, r) == 0) continue;
    nb.push_back(x);
    turned = turned || (qd::iael(x) == 1 && qd::iaunit(x) != qd::iaunit(a));
  }
  RingPlace p;
  if (turned && nb.size() == 3) {
    p.a = a;
    p.b = b;
    double m[3][3], y[3];
    for (int k = 0; k < 3; ++k) {
      p.n[k] = nb[static_cast<std::size_t>(k)];
      for (int c = 0; c < 3; ++c) m[k][c] = library_coordinate(c + 1, p.n[k], r) - library_coordinate(c + 1, a, r);
    }
    for (int c = 0; c < 3; ++c) y[c] = library_coordinate(c + 1, b, r) - library_coordinate(c + 1, a, r);
    if (solve3(m, y, p.c)) places.push_back(p);
  }
  for (int x : nb) {
    const bool hydrogen = qd::iael(x) == 1;
    // The hydrogens held by the place take no angle bounds.
    if (hydrogen && turned && p.a == a) continue;
    const double lax = library_distance(a, x, r), lxb = library_distance(x, b, r);
    const double g = std::acos(std::fmax(-1.0, std::fmin(1.0, (lab * lab + lax * lax - lxb * lxb) / (2.0 * lab * lax))));
    const double below = (hydrogen ? ring_hydrogen_span : ring_angle_below) * deg;
    const double above = (hydrogen ? ring_hydrogen_span : ring_angle_above) * deg;
    auto side = [&](double t) { return std::sqrt(lab * lab + lax * lax - 2.0 * lab * lax * std::cos(t)); };
    bounds.push_back({x, b, side(std::fmax(g - below, 0.0)), side(std::fmin(g + above, kPi))});
  }
}

double distance(int i, int j) {
  double s = 0.0;
  for (int c = 1; c <= 3; ++c) {
    const double d = qd::coo(c, i) - qd::coo(c, j);
    s += d * d;
  }
  return std::sqrt(s);
}

bool term_present() { return lists_na > 0 && lists_na == qd::na && (!bounds.empty() || !places.empty()); }

double term_value() { return stiffness() * ring_weight_factor * ring_closure_sum(); }

// A gradient G on the single atom a as a pair term with atom 0, which
// lies outside the tree (its unit is never projected onto an angle).
void add_atom_term(std::vector<PairTerm>& pairs, int a, const double g[3]) {
  const double* x = &qd::coo(1, a);
  PairTerm t;
  t.a1 = a;
  t.a2 = 0;
  t.w = {g[1] * x[2] - g[2] * x[1], g[2] * x[0] - g[0] * x[2], g[0] * x[1] - g[1] * x[0], g[0], g[1], g[2]};
  pairs.push_back(t);
}

void term_gradient(Array<double>& g) {
  const double w = 2.0 * stiffness() * ring_weight_factor * qd::wvdw;
  std::vector<PairTerm> pairs;
  pairs.reserve(violated_bounds.size() + 5 * violated_places.size());
  for (const Violation& e : violated_bounds) {
    const RingBound& b = bounds[static_cast<std::size_t>(e.index)];
    if (e.d > 0.0) add_pair_term(pairs, b.i, b.j, w * e.v / e.d);
  }
  for (const Violation& e : violated_places) {
    const RingPlace& p = places[static_cast<std::size_t>(e.index)];
    // dT/d(place) along the vector from b to the place
    double f[3];
    for (int c = 0; c < 3; ++c) f[c] = ring_place_weight * w * e.v * e.r[c] / e.d;
    double rest = 1.0;
    for (int k = 0; k < 3; ++k) {
      rest -= p.c[k];
      const double gk[3] = {p.c[k] * f[0], p.c[k] * f[1], p.c[k] * f[2]};
      add_atom_term(pairs, p.n[k], gk);
    }
    const double ga[3] = {rest * f[0], rest * f[1], rest * f[2]};
    add_atom_term(pairs, p.a, ga);
    const double gb[3] = {-f[0], -f[1], -f[2]};
    add_atom_term(pairs, p.b, gb);
  }
  pairtorsgrad(pairs, static_cast<int>(pairs.size()), g);
}

bool install_hooks() {
  target_hooks::ring.present = &term_present;
  target_hooks::ring.value = &term_value;
  target_hooks::ring.gradient = &term_gradient;
  return true;
}

const bool hooks_installed = install_hooks();

}  // namespace

void ring_closure_lists() {
  (void)hooks_installed;
  bounds.clear();
  places.clear();
  violated_bounds.clear();
  violated_places.clear();
  lists_na = qd::na;
  for (int l = qd::nlink0 + 1; l <= qd::nlink; ++l) {
    const int a = qd::ialink(1, l), b = qd::ialink(2, l);
    const int r = qd::iar(a);
    if (qd::iar(b) != r || !real_atom(a) || !real_atom(b) || !amino_acid(r)) continue;
    if (library_position(a, r) == 0 || library_position(b, r) == 0) continue;
    const double d = library_distance(a, b, r);
    bounds.push_back({a, b, d - ring_bond_span, d + ring_bond_span});
    end_terms(a, b, r);
    end_terms(b, a, r);
  }
}

bool ring_closure_minimizing(bool on) {
  const bool before = minimizing;
  minimizing = on;
  return before;
}

const std::vector<RingBound>& ring_closure_bounds() {
  static const std::vector<RingBound> none;
  return term_present() ? bounds : none;
}

const std::vector<RingPlace>& ring_closure_places() {
  static const std::vector<RingPlace> none;
  return term_present() ? places : none;
}

double ring_closure_sum() {
  violated_bounds.clear();
  violated_places.clear();
  if (!term_present()) return 0.0;
  double s = 0.0;
  // An atom without coordinates (a structure read without its hydrogens)
  // takes no bound or place, as it takes no van der Waals pair.
  for (std::size_t k = 0; k < bounds.size(); ++k) {
    const RingBound& b = bounds[k];
    if (!qd::atom_defined(b.i) || !qd::atom_defined(b.j)) continue;
    const double d = distance(b.i, b.j);
    double v = 0.0;
    if (d > b.upper) v = d - b.upper;
    if (d < b.lower) v = d - b.lower;
    if (v == 0.0) continue;
    violated_bounds.push_back({static_cast<int>(k), d, v, {0.0, 0.0, 0.0}});
    s += v * v;
  }
  for (std::size_t k = 0; k < places.size(); ++k) {
    const RingPlace& p = places[k];
    if (!qd::atom_defined(p.a) || !qd::atom_defined(p.b) || !qd::atom_defined(p.n[0]) ||
        !qd::atom_defined(p.n[1]) || !qd::atom_defined(p.n[2]))
      continue;
    Violation e;
    e.index = static_cast<int>(k);
    double d2 = 0.0;
    for (int c = 1; c <= 3; ++c) {
      double x = qd::coo(c, p.a);
      for (int n = 0; n < 3; ++n) x += p.c[n] * (qd::coo(c, p.n[n]) - qd::coo(c, p.a));
      e.r[c - 1] = x - qd::coo(c, p.b);
      d2 += e.r[c - 1] * e.r[c - 1];
    }
    e.d = std::sqrt(d2);
    if (e.d <= ring_align_span) continue;
    e.v = e.d - ring_align_span;
    violated_places.push_back(e);
    s += ring_place_weight * e.v * e.v;
  }
  return s;
}

void ring_closure_residues(Array<double>& values) {
  if (!term_present()) return;
  ring_closure_sum();
  const double w = qd::wvdw * stiffness() * ring_weight_factor;
  auto share = [&](int a, int b, double c) {
    values(qd::iar(a)) += 0.5 * c;
    values(qd::iar(b)) += 0.5 * c;
  };
  for (const Violation& e : violated_bounds) {
    const RingBound& b = bounds[static_cast<std::size_t>(e.index)];
    share(b.i, b.j, w * e.v * e.v);
  }
  for (const Violation& e : violated_places) {
    const RingPlace& p = places[static_cast<std::size_t>(e.index)];
    share(p.a, p.b, w * ring_place_weight * e.v * e.v);
  }
}

}  // namespace quarn
