// The command hydphopot: atom list of the hydrophobic-contact term from an
// atom selection, the listing and PDB file of its contacts, and a
// finite-difference check of the torsion-angle gradient.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::hydphob_module {

void hydpho_cmd(Array<Str<1000>>& args, int& nargs);

// Rebuilds the contact map and list from the current coordinates and lists,
// on standard output, every atom with contacts (with its shortest contact
// distance) followed by its partners in list order.
void printhydphocontact();
// Compares the gradient of the whole target function with forward
// differences of steps 1e-7, 1e-6 and 1e-5 and reports PHI and PSI angles
// that deviate by 1e-6 or more. The angles and coordinates are left as
// they were.
void mychkgrad();
// Writes the contact list (listonly) or the contact map as pairs to a PDB
// file. False after an error.
bool writeconnectionmaptopdb_topath(const std::string& path, bool listonly = true);
// The same pairs written to out (no message), and as texts: atoms[c] the
// two ATOM records of pair c separated by a line feed, conects[c] its
// CONECT record; returns the number of pairs.
void writeconnectionmaptopdb_tounit(std::ostream& out, bool listonly = true);
int writeconnectionmaptopdb_tostr(std::vector<std::string>& atoms, std::vector<std::string>& conects,
                                  bool listonly = true);

}  // namespace quarn::hydphob_module
