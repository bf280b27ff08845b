// The hydrogen-bond term of the target function (module hbond_module).
//
// Donors and acceptors come from the H-bond classes of the library atom
// types (positive: donor, negative: acceptor), each with its base atom, the
// first atom bonded to it. For a structure the term builds, from these
// lists, a contact map (acceptor-donor pairs of different residues closer
// than 11.4 A), a burial value per group (the length of the mean of the
// unit vectors towards its contacts, each weighted by a cosine switch
// between 3.3 and 11.4 A: short for a surrounded group) and the H-bond list
// (pairs within 4.0 A of buried groups at least three residues apart).
//
// Energy, per taking-part (buried or contact-less) group, from the
// effective distance F = (sum dist^-10)^-1/10 of its H-bonds and G, the
// same over the distances to the donor bases:
//   s(F) = 0 (F <= 2), (1 - cos(pi (F - 2)))/2 (2 < F < 3), 1 (F >= 3)
//   s'(G) the same between 3 and 4
//   E = sum_acc (s + s') / nburiedacc + sum_dnr (s + s') / nburieddnr
//       + sum over H-bonds shorter than 2.7 A of (2.7 - dist)^2 / nlol.
// A quotient whose count is 0 is left out. The map, burial values and list
// are kept between evaluations and rebuilt only when a listed distance
// moved by more than 1.0 A since the previous evaluation (or the list is
// empty); the gradient holds them fixed.
//
// The counts nhbdnr and nhbacc are in the central data; the full data
// reset sets them to 0, and making the lists empties the H-bond list, so
// that no list is used with a molecule or lists it was not made from.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "support/offset_array.h"
#include "support/single_precision.h"

namespace quarn::hbond_module {

struct hbondentry {
  std::int32_t iatom0 = 0;  // not filled; read by debugging listings only
  std::int32_t iacceptor = 0;
  std::int32_t idonor = 0;
  std::int32_t idonorbase = 0;
  std::int32_t accindex = 0;  // position in acceptoratoms
  std::int32_t dnrindex = 0;  // position in donoratoms
  std::int32_t itag = 0;
  std::array<double, 3> dirvec1{};  // not filled
  std::array<double, 3> dirvec2{};  // not filled
  double dist = 0.0;                // acceptor-donor distance
  double distbase = 0.0;            // acceptor-donor base distance
  double strength = 0.0;
};

// Constants of the term.
inline constexpr int pow = 10;
inline constexpr double minhbonddistance = 2.0;
inline constexpr double hbondcutoff = 3.0;
inline constexpr double maxhbonddistance = 4.0;
inline constexpr double mincontactdistance = 3.3;
inline constexpr double maxcontactdistance2 = 129.96;
inline constexpr double sasamax_default = widen(0.3f);

// Donor and acceptor lists: row 1 the base atom, row 2 the atom, one
// column per group (1..nhbdnr, 1..nhbacc), in ascending atom order.
inline Array2<int> donoratoms;
inline Array2<int> acceptoratoms;

// Contact map and burial values.
inline Array<int> acceptorcontactnumber;
inline Array<int> donorcontactnumber;
inline int contactnumber = 0;
inline Array2<int> acceptorcontactmap;  // (contact, acceptor): donor position
inline Array<double> acceptorsasa;
inline Array<double> donorsasa;
inline int nburiedacc = 0;
inline int nburieddnr = 0;
inline double sasamax = sasamax_default;

// The H-bond list: records 1..hbondlistlength are valid.
inline Array<hbondentry> hbondlist;
inline int hbondlistlength = 0;

// Energy state of the last evaluation: rows 1..6 per group (sum of
// dist^-10, F, its switch angle, sum of distbase^-10, G, its switch angle)
// and the lower-limit list (record position and violation).
inline Array2<double> fcnacceptorvar;
inline Array2<double> fcndonorvar;
inline int nlol = 0;
inline Array<int> fcnlollist;
inline Array<double> fcnlolvar;

// Makes the donor and acceptor lists from all atoms, or from the atoms
// whose flag (1..na) is set.
void makedonoracceptorlistforall();
void makedonoracceptorlistfromselection(const Array<bool>& flags);

// Sizes the record array like ialo (support/allocation.h).
void halo(Array<hbondentry>& a, int n, int extra);

// Refreshes dist and distbase of the listed H-bonds; returns the largest
// change of dist, or 6.0 when the list is empty.
double updatehbonds();

// The three stages: contact map, burial values, H-bond list.
void makecontactlist();
void makesasa();
void makehbondlist();
// The three stages in this order.
void makehbonds();
// The same three stages (makehbonds), under the name of the module's
// set-up.
void hbond_init();
// The module's tear-down and the burial term's set-up and tear-down: the
// lists live until the next molecule build, so these have nothing to do.
inline void hbond_destroy() {}
inline void sasa_init() {}
inline void sasa_destroy() {}

// Unweighted energy of the current structure (see above).
double hbond_fcn();
// Adds whbond times the derivative of the energy of the last hbond_fcn to
// g(1..ndfree).
void hbond_grad(Array<double>& g);

// Burial-weighted variant (no command or term uses it): the H-bond list of
// all contacts within 4.0 A at least three residues apart, each record
// with the strength exp(-4 (dist - 2.2)^2); per group the smooth
// neighbour count n (sum of the burial switch over its contacts, kept in
// fcnlist rows 2 and 3) turned into b(n) = 0 (n <= 8), 1 (n >= 10),
// (1 - cos((n - 8) pi/2))/2 between, held in acceptorsasa and donorsasa.
// Energy: sum over the records of (1 - strength) (b(acceptor) + b(donor)).
// It rebuilds the contact map and the list at every call and leaves
// acceptorsasa, donorsasa and the list with these meanings.
double sasa_hbond_fcn();
// Adds whbond times the derivative of the variant's energy of the last
// sasa_hbond_fcn to g(1..ndfree) (nothing when whbond is 0 or a list is
// empty).
void sasa_hbond_grad(Array<double>& g);
inline Array2<double> fcnlist;

// Small vector routines of the module: v replaced by v/|v|; w = v/|v|;
// v divided by its length, which goes to length; |v|^2; the angle of two
// unit vectors (acos of their product, not clamped); c = a x b; the
// determinant of the 3 x 3 matrix m stored by columns.
void vnorm1(std::array<double, 3>& v);
void vnorm2(const std::array<double, 3>& v, std::array<double, 3>& w);
void vnorm3(std::array<double, 3>& v, double& length);
double vlength2(const std::array<double, 3>& v);
double vangle(const std::array<double, 3>& a, const std::array<double, 3>& b);
void vcrossproduct(const std::array<double, 3>& a, const std::array<double, 3>& b, std::array<double, 3>& c);
double det(const std::array<double, 9>& m);

// Dihedral angle (0..pi, without sign) of a chain a1-a2-a3-a4 from its
// bond lengths b12, b34, b23, the end distance d14 and the bond angles
// alpha2, alpha3 (rad) at a2 and a3.
double calculatedihydralanglefromdist(double b12, double b34, double b23, double d14, double alpha2,
                                      double alpha3);
// The same from the current coordinates of the four atoms; the two bond
// angles go to alpha2 and alpha3.
double calculatedihydralanglefromatoms(int a1, int a2, int a3, int a4, double& alpha2, double& alpha3);

// Debugging aids (no command uses them).
// The structure model as PDB records: with a model number a MODEL record
// first and an ENDMDL record last; an ATOM record (value 0.0, element C)
// for every atom that is not a pseudo atom, then per listed H-bond two
// marker records "O" at the acceptor and "N" at the donor base (residue
// HBD 1, value 1.0), and further marker pairs at atom 1 up to one pair per
// residue.
void writestructuretopdb_tounit(std::ostream& out, std::optional<int> model = std::nullopt);
// The same into the file path, whole or not at all (restricted-mode name
// check); a file that cannot be opened or written is reported ("Could not
// write H-bond info to file ...") and false returned.
bool writestructuretopdb_topath(const std::string& path, std::optional<int> model = std::nullopt);
// Writes the structure model to "huhu.pdb" and, for every H-bond record e
// whose position is that of a PHI angle (dihedral angle e), prints "angle"
// with the dihedral angle of the chain acceptor base - acceptor - donor -
// donor base (degrees, F8.2) from its distances and bond angles and from
// the atoms' coordinates.
void check();
// The gradient check of the whole target function (contact_chkgrad).
void mychkgrad();

// Installs the term's hooks into the target function and the molecule
// build (done once when the unit is linked; calling it again is harmless).
// Returns true.
bool install_hooks();

}  // namespace quarn::hbond_module
