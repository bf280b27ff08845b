// Texts that name residues, atoms and dihedral angles in reports, output
// names of atoms, and the canonical order of a stored atom pair.
//
// Residue descriptor (8 characters): the residue name padded to 8 with the
// residue-number text written right-aligned over its end (ALA     15 is
// "ALA   15"). Atom and angle descriptors (14 characters): the 5-character
// name, a blank and the residue descriptor. The squeezed forms drop leading
// blanks and reduce runs of blanks to one ("HA ALA 15"), still 14 long.
#pragma once

#include <string>

#include "support/fixed_text.h"

namespace quarn {

std::string rdescr(int r);
std::string rdesc(int r);
std::string adescr(int a);
std::string ddescr(int d);
// Kind 1: adescr(i); any other kind: ddescr(i).
std::string addesc(int i, int k);
std::string adesc(int a);
std::string ddesc(int d);

// Output name of atom a under the pseudo-atom naming mode ipseud (0..4),
// filled into name (blank-padded or cut to its length len).
void pseutr(int a, std::string& name, std::size_t len);
template <std::size_t N>
void pseutr(int a, Str<N>& name) {
  std::string s;
  pseutr(a, s, N);
  name = s;
}

// Name of atom a in NMR Exchange Format files, by NEF's convention: "%"
// (digits) or "*" (any text) for all the atoms of a pseudo atom (HB%, HD%,
// H5'*; alternatives "A|B" where no wildcard names exactly its atoms), x
// and y in place of the number that tells the two of a stereo pair apart
// while the pair is not assigned stereospecifically (HBx, HDx%, HGx1, CGx,
// H5x, HD2x), the library's numbers where it is (HB2, HD1%) or where an
// earlier pair of the residue has the same x and y names. as_assigned false:
// the name as if no pair were assigned.
std::string nefnam(int a, bool as_assigned = true);

// Orders the atom pair i, j: the atom of the lower rigid unit first, and
// within one unit the lower atom number.
void sorta(int& i, int& j);

}  // namespace quarn
