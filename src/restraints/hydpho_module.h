// The hydrophobic-contact term of the target function (module
// hydphob_module).
//
// One representative side-chain atom stands for each hydrophobic residue
// (ALA CB, VAL CB, CYS SG, PRO CG, LEU CG, ILE CD1, MET CE, TRP CE2,
// PHE CZ). The contact map holds the pairs of these atoms in different
// residues closer than 12 A (squared distance below 144), the contact list
// those at most 11.5 A apart and at least three residues apart. Per atom,
// the effective distance r = (sum dist^-10)^-1/10 over its listed pairs
// gives the burial score s = 1 (r <= 4), 0 (r >= 9.5), (cos x + 1)/2 with
// x = (r - 4) pi/5.5 between; the term is the mean of 1 - s over the
// atoms (an atom without a pair counts 1).
//
// The map and list are kept between evaluations and rebuilt only when a
// listed distance moved by more than 1.0 A since the previous evaluation
// (an empty list is rebuilt every time); the gradient holds them fixed.
// Making the atom list empties the contact list, so that no entry refers
// to an atom list or molecule it was not made from.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "restraints/hbond_module.h"
#include "support/offset_array.h"

namespace quarn::hydphob_module {

struct hydphoentry {
  std::int32_t atom1 = 0;
  std::int32_t atom2 = 0;
  std::int32_t pos1 = 0;  // position of atom1 in hydphoatoms (pos1 < pos2)
  std::int32_t pos2 = 0;
  double dist = 0.0;      // distance at the last evaluation
};

// The hydrophobic atom table: hydphoatomnames[k] is the representative atom
// of residue type hydphoresnames[k].
inline constexpr std::array<std::string_view, 9> hydphoresnames = {"ALA", "VAL", "CYS", "PRO", "LEU",
                                                                   "ILE", "MET", "TRP", "PHE"};
inline constexpr std::array<std::string_view, 9> hydphoatomnames = {"CB", "CB", "SG", "CG", "CG",
                                                                    "CD1", "CE", "CE2", "CZ"};

inline constexpr double maxcontactdistance2 = 144.0;
inline constexpr double maxhydphodistance = 11.5;
inline constexpr double minhydphodistance = 4.0;
inline constexpr double hydphocutoff = 9.5;
inline constexpr int pow = 10;

// Atom list 1..quarndata::nhydpho, ascending.
inline Array<int> hydphoatoms;
// Contact map: partners (positions k > i) of position i.
inline Array<int> hydphocontactnumber;
inline Array2<int> hydphocontactmap;
inline int contactnumber = 0;
// Contact list 1..hydpholistlength.
inline Array<hydphoentry> hydpholist;
inline int hydpholistlength = 0;
// Per atom of the last evaluation: sum of dist^-10, effective distance,
// switch argument.
inline Array2<double> fcnhydphovar;

void makehydrophoblistforall();
void makehydrophoblistfromselection(const Array<bool>& flags);
void makecontactlist();
void makehydpholist();
// The contact map and then the contact list from the current coordinates;
// hydpho_init is the same under the name of the module's set-up.
void makehydphos();
void hydpho_init();
// The module's tear-down: the list lives until the next molecule build, so
// this has nothing to do.
inline void hydpho_destroy() {}
// Refreshes the listed distances; returns the largest change (11.5 for an
// empty list).
double updatehydpho();
// Unweighted term of the current structure.
double hydpho_fcn();
// Adds whydpho times the derivative of the last hydpho_fcn to g(1..ndfree).
void hydpho_grad(Array<double>& g);
// Sizes the record array like ialo (support/allocation.h).
void halo(Array<hydphoentry>& a, int n, int extra);

// The vector operations of the contact modules (hbond_module.h).
using hbond_module::vangle;
using hbond_module::vcrossproduct;
using hbond_module::vlength2;
using hbond_module::vnorm1;
using hbond_module::vnorm2;
using hbond_module::vnorm3;

// A virtual C-beta position from three positions p0, p1, p2 (for example
// CA, N and C of a residue): with u1, u2 the unit vectors from p0 to p1
// and p2 and u3 the unit vector of u1 x u2,
// out = p0 - 0.800702537993655 u1 - 0.799895732777625 u2 + 1.23013154849064 u3.
// False (out unchanged) when two positions coincide or the three are
// collinear.
bool setcbeta(const std::array<double, 3>& p0, const std::array<double, 3>& p1,
              const std::array<double, 3>& p2, std::array<double, 3>& out);

// Installs the term's hooks into the target function and the molecule
// build (done once when the unit is linked). Returns true.
bool install_hooks();

}  // namespace quarn::hydphob_module
