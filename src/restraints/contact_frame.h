// The frame shared by the contact terms of the target function (hydrogen
// bonds, hydrophobic contacts, solvent exposure): a term's gradient is a
// list of pair terms, one per atom pair whose distance the energy depends
// on, turned into torsion-angle derivatives by one pass over the tree.
//
// Pair term of atoms a1, a2 with factor f = (1/d) dE/dd, d = |r1 - r2|,
// E the weighted energy as a function of this distance (the factor holds
// the term's weight): the six-vector W = (f r1 x r2, f (r1 - r2)).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

struct PairTerm {
  int a1 = 0;
  int a2 = 0;
  // Torque part (0..2) and force part (3..5).
  std::array<double, 6> w{};
};

// Appends the pair term of atoms a1, a2 with factor f at the current
// coordinates (quarndata::coo).
void add_pair_term(std::vector<PairTerm>& pairs, int a1, int a2, double f);

// Adds the torsion-angle derivatives of the first npairs pair terms to
// g(1..ndfree): W is added to the rigid unit of a1 and subtracted from that
// of a2, the unit sums are carried from the leaves to the base, and unit i
// is projected onto the axis of angle i. The positions are those of the
// atoms named in the pairs (the stereo permutation is applied by the term
// when it chooses its atoms). g is added to, never cleared.
void pairtorsgrad(const std::vector<PairTerm>& pairs, int npairs, Array<double>& g);

// Shared by the commands of the contact terms. The atoms of the make
// action: option select= (default: the current atom selection) as flags
// flags(1..na); false after an error.
bool contact_make_atoms(Array<Str<1000>>& args, int& nargs, Array<bool>& flags);
// The file of the write action: option path= with the given default; false
// after an error.
bool contact_write_path(Array<Str<1000>>& args, int& nargs, const std::string& fallback, std::string& path);

// Debugging check of the gradient of the whole target function (the
// check action of hydphopot): forward differences of steps 1e-7, 1e-6 and
// 1e-5 (single-precision values) over every free angle; a PHI or PSI angle
// whose gradient deviates from one of the three quotients by 1e-6 or more
// gets one line at level 2: descriptor, gradient, then each quotient with
// its difference from the gradient (F20.10). The angles and coordinates are
// left as they were.
void contact_chkgrad();

}  // namespace quarn
