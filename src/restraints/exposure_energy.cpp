// The solvent-exposure term (see exposure_module.h).
#include <cmath>
#include <numbers>
#include <vector>

#include "calc/molecule_setup_hooks.h"
#include "calc/target_function.h"
#include "data/quarndata.h"
#include "data/quarndata_contacts.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_settings.h"
#include "data/quarndata_structures.h"
#include "restraints/contact_frame.h"
#include "restraints/exposure_module.h"
#include "support/allocation.h"

namespace quarn::sasa_module {

namespace qd = quarndata;

namespace {

// Computes a penalty for hydrophobic residues with too few neighbours, and its gradient, from one
// representative atom per residue. makecbetalist chooses the representatives for a molecule;
// sasa_fcn then rebuilds the pair list, sums the neighbour counts and derives the penalties.
// sasa_grad recomputes none of this: it reads the distances and counts left in the module's
// arrays, so it must follow a sasa_fcn call on the same coordinates. The target function and the
// molecule build reach these routines through hooks set during static initialisation.
constexpr double kPi = std::numbers::pi;

bool undefined(int a) { return !qd::atom_defined(a); }

double distance(int a, int b) {
  const double dx = qd::coo(1, a) - qd::coo(1, b), dy = qd::coo(2, a) - qd::coo(2, b),
               dz = qd::coo(3, a) - qd::coo(3, b);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool term_present() { return qd::ncbeta > 0; }

}  // namespace

// An unknown name gives 0, which sasa_fcn treats as not hydrophobic: such a residue is never
// penalised but still counts as a neighbour of others.
double hydrophobicity(std::string_view residue) {
  for (std::size_t k = 0; k < resname.size(); ++k)
    if (resname[k] == residue) return reshydro[k];
  return 0.0;
}

void makecbetalist() {
  int n = 0;
  ialo(cbeta, 1, 0);
  ialo(cbetares, 1, 0);
  ralo(cbetahydro, 1, 0);
  // Atoms beyond the coordinate store count as undefined.
  const int stored = qd::coo.allocated() ? static_cast<int>(qd::coo.ubound(2)) : 0;
  for (int i = 2; i <= qd::nr - 1; ++i) {
    const std::string_view res = qd::rnam(i).str();
    for (int a = qd::ifira(i); a < qd::ifira(i + 1); ++a) {
      // The bound is tested first so that no atom index past the coordinate store reaches the
      // lookup.
      if (a > stored || undefined(a)) continue;
      const std::string_view name = qd::anam(a).str();
      if (name != "CB" && !(name == "QA" && res == "GLY")) continue;
      ++n;
      ialo(cbeta, n, 100);
      ialo(cbetares, n, 100);
      ralo(cbetahydro, n, 100);
      cbeta(n) = a;
      cbetares(n) = i;
      cbetahydro(n) = hydrophobicity(res);
      // At most one representative per residue; a matching atom without coordinates was passed
      // over above, and the search went on.
      break;
    }
  }
  // One element is kept even when nothing was found, so the arrays exist for the fills below.
  const int size = n > 0 ? n : 1;
  ialo(cbeta, size, 0);
  ialo(cbetares, size, 0);
  ralo(cbetahydro, size, 0);
  ralo(sasa, size, 0);
  ralo(buried, size, 0);
  sasa.fill(0.0);
  buried.fill(0.0);
  // Old pairs hold positions in the previous representative list, so they are dropped until the
  // next evaluation.
  npairlist = 0;
  qd::ncbeta = n;
}

void makepairlist() {
  npairlist = 0;
  std::vector<int> first, second;
  std::vector<double> dist;
  for (int j = 1; j < qd::ncbeta; ++j) {
    const int a = cbeta(j);
    for (int k = j + 1; k <= qd::ncbeta; ++k) {
      const int b = cbeta(k);
      const double dx = qd::coo(1, a) - qd::coo(1, b), dy = qd::coo(2, a) - qd::coo(2, b),
                   dz = qd::coo(3, a) - qd::coo(3, b);
      // One coordinate difference above the bound already proves the distance is too large, which
      // saves the square root for most distant pairs.
      if (std::fabs(dx) > pairbound || std::fabs(dy) > pairbound || std::fabs(dz) > pairbound) continue;
      const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
      // The box test lets corners through: differences of 10, 10 and 0 pass it, yet the distance
      // is 14.1.
      if (d > pairbound) continue;
      first.push_back(j);
      second.push_back(k);
      dist.push_back(d);
    }
  }
  npairlist = static_cast<int>(first.size());
  const int size = npairlist > 0 ? npairlist : 1;
  if (!pairlist.allocated() || pairlist.ubound(2) != size) pairlist = Array2<int>(2, size);
  ralo(pairdist, size, 0);
  for (int p = 1; p <= npairlist; ++p) {
    pairlist(1, p) = first[static_cast<std::size_t>(p - 1)];
    pairlist(2, p) = second[static_cast<std::size_t>(p - 1)];
    pairdist(p) = dist[static_cast<std::size_t>(p - 1)];
  }
}

void updatepairdist() {
  for (int p = 1; p <= npairlist; ++p) pairdist(p) = distance(cbeta(pairlist(1, p)), cbeta(pairlist(2, p)));
}

double sasa_fcn() {
  if (qd::ncbeta == 0) return 0.0;
  makepairlist();
  updatepairdist();
  ddiff = maxcontactdistance - mincontactdistance;
  sasa.fill(0.0);
  for (int p = 1; p <= npairlist; ++p) {
    const double d = pairdist(p);
    double w = 0.0;
    if (d <= mincontactdistance) {
      w = 1.0;
    } else if (d < maxcontactdistance) {
      // The half cosine joins both plateaus without a step: 1 at 4.0, 0.5 at 7.7 and 0 at 11.4.
      w = (std::cos((d - mincontactdistance) * kPi / ddiff) + 1.0) * 0.5;
    }
    sasa(pairlist(1, p)) += w;
    sasa(pairlist(2, p)) += w;
  }
  buried.fill(0.0);
  double sum = 0.0;
  for (int j = 1; j <= qd::ncbeta; ++j) {
    // A hydrophobic residue with a count of 4 gets a penalty of 4; the others keep the 0 from the
    // fill.
    if (cbetahydro(j) > 0.0 && sasa(j) < sasamin) buried(j) = (sasa(j) - sasamin) * (sasa(j) - sasamin);
    sum += buried(j);
  }
  return sum;
}

void sasa_grad(Array<double>& g) {
  if (qd::wsasa == 0.0 || qd::ncbeta == 0) return;
  std::vector<PairTerm> pairs;
  for (int p = 1; p <= npairlist; ++p) {
    const double d = pairdist(p);
    // The weight is constant outside the switching range, so these pairs have no derivative.
    if (d <= mincontactdistance || d >= maxcontactdistance) continue;
    double sigma = 0.0;
    for (int m : {pairlist(1, p), pairlist(2, p)})
      if (sasa(m) < sasamin && cbetahydro(m) > 0.0) sigma += sasa(m) - sasamin;
    // The 2 from the squared penalty cancels the 0.5 of the cosine weight. With d = 7.7 and one
    // penalised member of count 4, sigma is -2 and u is about +0.85, so the term falls as the pair
    // closes up.
    const double u = -(kPi / ddiff) * std::sin((d - mincontactdistance) * kPi / ddiff) * sigma;
    // Dividing by d belongs to the derivative of a distance by a coordinate, which is the
    // coordinate difference over d; d is above 4.0 here, so it cannot be zero.
    if (u != 0.0) add_pair_term(pairs, cbeta(pairlist(1, p)), cbeta(pairlist(2, p)), qd::wsasa * u / d);
  }
  pairtorsgrad(pairs, static_cast<int>(pairs.size()), g);
}

bool install_hooks() {
  target_hooks::sasa.present = &term_present;
  target_hooks::sasa.value = &sasa_fcn;
  target_hooks::sasa.gradient = &sasa_grad;
  molecule_setup_hooks.sasa_lists = &makecbetalist;
  return true;
}

namespace {
const bool hooks_installed = install_hooks();
}  // namespace

}  // namespace quarn::sasa_module
