// The hydrophobic-contact term (see hydpho_module.h).
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

#include "calc/molecule_setup_hooks.h"
#include "calc/target_function.h"
#include "data/quarndata.h"
#include "data/quarndata_contacts.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_settings.h"
#include "data/quarndata_structures.h"
#include "restraints/contact_frame.h"
#include "restraints/hbond_module.h"
#include "restraints/hydpho_module.h"
#include "support/allocation.h"

namespace quarn::hydphob_module {

namespace qd = quarndata;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double rebuild_threshold = 1.0;

// The two tables are matched at the same index, so CB counts in ALA or VAL but the CB of a LEU
// does not.
bool is_hydrophobic(int a) {
  const std::string_view res = qd::rnam(qd::iar(a)).str(), atom = qd::anam(a).str();
  for (std::size_t k = 0; k < hydphoresnames.size(); ++k)
    if (hydphoresnames[k] == res && hydphoatomnames[k] == atom) return true;
  return false;
}

double distance(int a, int b) {
  const double dx = qd::coo(1, a) - qd::coo(1, b), dy = qd::coo(2, a) - qd::coo(2, b),
               dz = qd::coo(3, a) - qd::coo(3, b);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool undefined(int a) { return !qd::atom_defined(a); }

bool term_present() { return qd::nhydpho > 0; }

}  // namespace

void halo(Array<hydphoentry>& a, int n, int extra) { detail::alo1(a, n, extra, __LINE__); }

void makehydrophoblistforall() {
  Array<bool> flags(1, std::max(qd::na, 1));
  flags.fill(true);
  makehydrophoblistfromselection(flags);
}

// Scans atoms in ascending number, which gives the list its order; flags must cover 1..na. The
// arrays indexed by list position are resized together here, with at least one column even when
// nothing is selected, because the map, value and gradient code index them by the same positions.
void makehydrophoblistfromselection(const Array<bool>& flags) {
  ialo(hydphoatoms, std::max(qd::nr, 1), 0);
  int n = 0;
  for (int i = 1; i <= qd::na; ++i) {
    if (!flags(i) || !is_hydrophobic(i)) continue;
    ++n;
    ialo(hydphoatoms, n, 100);
    hydphoatoms(n) = i;
  }
  ialo(hydphoatoms, std::max(n, 1), 0);
  qd::nhydpho = n;
  ialo(hydphocontactnumber, std::max(n, 1), 0);
  hydphocontactnumber.fill(0);
  hydphocontactmap = Array2<int>(6, std::max(n, 1));
  hydphocontactmap.fill(0);
  contactnumber = 0;
  fcnhydphovar = Array2<double>(3, std::max(n, 1));
  fcnhydphovar.fill(0.0);
  // The old contact list refers to positions of the old atom list.
  hydpholistlength = 0;
}

// Stores a pair once, under its lower position i, so a partner count covers later positions only
// and is not the full number of neighbours of an atom.
void makecontactlist() {
  const int n = qd::nhydpho;
  hydphocontactnumber.fill(0);
  hydphocontactmap.fill(0);
  contactnumber = 0;
  int rows = hydphocontactmap.ubound(1);
  for (int i = 1; i <= n; ++i) {
    const int a = hydphoatoms(i);
    if (undefined(a)) continue;
    for (int k = i + 1; k <= n; ++k) {
      const int b = hydphoatoms(k);
      if (qd::iar(a) == qd::iar(b)) continue;
      const double dx = qd::coo(1, a) - qd::coo(1, b), dy = qd::coo(2, a) - qd::coo(2, b),
                   dz = qd::coo(3, a) - qd::coo(3, b);
      if (dx * dx + dy * dy + dz * dz >= maxcontactdistance2) continue;
      const int c = ++hydphocontactnumber(i);
      // The row count is a shared capacity for all atoms. Starting from 6 rows, a seventh partner
      // gives c = 7 and a map of 27 rows; earlier partners are copied before the new one is
      // written.
      if (c > rows) {
        Array2<int> grown(c + 20, std::max(n, 1));
        grown.fill(0);
        for (int q = 1; q <= n; ++q)
          for (int r = 1; r <= rows; ++r) grown(r, q) = hydphocontactmap(r, q);
        hydphocontactmap = std::move(grown);
        rows = c + 20;
      }
      hydphocontactmap(c, i) = k;
      ++contactnumber;
    }
  }
}

// Filters the map left by makecontactlist, which must therefore match the current atom list and
// coordinates. Residues 10 and 12 are too close in sequence to be listed, 10 and 13 are not.
void makehydpholist() {
  hydpholistlength = 0;
  for (int i = 1; i <= qd::nhydpho; ++i) {
    for (int j = 1; j <= hydphocontactnumber(i); ++j) {
      const int k = hydphocontactmap(j, i);
      const int a = hydphoatoms(i), b = hydphoatoms(k);
      const double d = distance(a, b);
      if (d > maxhydphodistance || std::abs(qd::iar(a) - qd::iar(b)) < 3) continue;
      ++hydpholistlength;
      halo(hydpholist, hydpholistlength, 100);
      hydpholist(hydpholistlength) = hydphoentry{a, b, i, k, d};
    }
  }
  halo(hydpholist, std::max(hydpholistlength, 1), 0);
}

// Overwrites the stored distances while comparing, so the change is measured from the previous
// call and not from the last rebuild: two successive moves of 0.6 A return 0.6 each time.
double updatehydpho() {
  // This value exceeds rebuild_threshold, which is what makes hydpho_fcn search again after an
  // empty list.
  if (hydpholistlength == 0) return maxhydphodistance;
  double change = 0.0;
  for (int e = 1; e <= hydpholistlength; ++e) {
    hydphoentry& h = hydpholist(e);
    const double d = distance(h.atom1, h.atom2);
    change = std::max(change, std::fabs(d - h.dist));
    h.dist = d;
  }
  return change;
}

void makehydphos() {
  makecontactlist();
  makehydpholist();
}

void hydpho_init() { makehydphos(); }

bool setcbeta(const std::array<double, 3>& p0, const std::array<double, 3>& p1,
              const std::array<double, 3>& p2, std::array<double, 3>& out) {
  using V = std::array<double, 3>;
  const V d1{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]}, d2{p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
  // The negated comparisons also reject NaN lengths, and out is written only after every check has
  // passed.
  if (!(vlength2(d1) > 0.0) || !(vlength2(d2) > 0.0)) return false;
  V u1{}, u2{}, c{}, u3{};
  vnorm2(d1, u1);
  vnorm2(d2, u2);
  vcrossproduct(u1, u2, c);
  if (!(vlength2(c) > 0.0)) return false;
  vnorm2(c, u3);
  for (std::size_t k = 0; k < 3; ++k)
    out[k] = p0[k] - 0.800702537993655 * u1[k] - 0.799895732777625 * u2[k] + 1.23013154849064 * u3[k];
  return true;
}

// Refreshes the distances first, then sums over pairs, then scores atoms. The inverse tenth power
// lets the nearest partner dominate: two partners at 5 A give r = 5 * 2^-0.1, about 4.67 A.
double hydpho_fcn() {
  if (updatehydpho() > rebuild_threshold) makehydphos();
  fcnhydphovar.fill(0.0);
  for (int e = 1; e <= hydpholistlength; ++e) {
    const hydphoentry& h = hydpholist(e);
    const double t = ipow(h.dist, -pow);
    fcnhydphovar(1, h.pos1) += t;
    fcnhydphovar(1, h.pos2) += t;
  }
  double energy = 0.0;
  const int n = qd::nhydpho;
  for (int i = 1; i <= n; ++i) {
    energy += 1.0;
    const double s = fcnhydphovar(1, i);
    // The atom keeps its full penalty of 1, and its effective distance stays 0, which hydpho_grad
    // excludes by its range test.
    if (s <= 0.0) continue;
    const double r = std::pow(s, -1.0 / pow);
    fcnhydphovar(2, i) = r;
    double score = 0.0;
    if (r <= minhydphodistance) {
      score = 1.0;
    } else if (r < hydphocutoff) {
      // Maps the switching range onto 0..pi, so the score falls smoothly from 1 to 0; r = 6.75
      // gives x = pi/2 and a score of 0.5.
      const double x = (r - minhydphodistance) * kPi / (hydphocutoff - minhydphodistance);
      fcnhydphovar(3, i) = x;
      score = (std::cos(x) + 1.0) * 0.5;
    }
    energy -= score;
  }
  return n > 0 ? energy / n : 0.0;
}

// Relies on the distances and per-atom values left by hydpho_fcn, so that must have run last on
// the same coordinates.
void hydpho_grad(Array<double>& g) {
  const int n = qd::nhydpho;
  if (n == 0 || hydpholistlength == 0) return;
  // Holds the constant factors of the chain rule. The -1/10 from the root and the -10 from the
  // power cancel, so neither appears in the sum below.
  const double c = 0.5 * qd::whydpho * kPi / (n * (hydphocutoff - minhydphodistance));
  std::vector<PairTerm> pairs;
  for (int e = 1; e <= hydpholistlength; ++e) {
    const hydphoentry& h = hydpholist(e);
    double f = 0.0;
    // A pair distance enters the sums of both its atoms, so both ends contribute; an end on a flat
    // part of the switch has zero slope and is skipped.
    for (int p : {h.pos1, h.pos2}) {
      const double r = fcnhydphovar(2, p);
      if (r > minhydphodistance && r < hydphocutoff)
        f += c * std::sin(fcnhydphovar(3, p)) * std::pow(fcnhydphovar(1, p), -1.0 / pow - 1.0) *
             ipow(h.dist, -pow - 1);
    }
    // Dividing the derivative by the distance gives the factor that multiplies the coordinate
    // difference of the two atoms.
    if (f != 0.0) add_pair_term(pairs, h.atom1, h.atom2, f / h.dist);
  }
  pairtorsgrad(pairs, static_cast<int>(pairs.size()), g);
}

bool install_hooks() {
  target_hooks::hydrophobic.present = &term_present;
  target_hooks::hydrophobic.value = &hydpho_fcn;
  target_hooks::hydrophobic.gradient = &hydpho_grad;
  molecule_setup_hooks.hydrophobic_lists = &makehydrophoblistforall;
  return true;
}

namespace {
// Initialising this constant runs the registration during static initialisation, without an
// explicit call.
const bool hooks_installed = install_hooks();
}  // namespace

}  // namespace quarn::hydphob_module
