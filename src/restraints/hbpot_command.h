// The command hbpot: donor and acceptor lists of the hydrogen-bond term
// from an atom selection, listings, the PDB file of the H-bonds, and an
// evaluation of the term.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::hbond_module {

void hbond_cmd(Array<Str<1000>>& args, int& nargs);

// Lists the acceptors (mode 1), the donors (2) or both (3), one message
// each.
void printdonoracceptor(int mode);
// Rebuilds the contact map, burial values and H-bond list from the current
// coordinates and lists the H-bonds on standard output with their
// statistics.
void printhbonds();
// Writes the H-bonds of strength 0.1 or more (listonly) or the
// acceptor-donor contact map as pairs to a PDB file. False after an error.
bool writeconnectionmaptopdb_topath(const std::string& path, bool listonly = true);
// The same pairs written to out (no message), and as texts: atoms[c] the
// two ATOM records of pair c separated by a line feed, conects[c] its
// CONECT record; returns the number of pairs.
void writeconnectionmaptopdb_tounit(std::ostream& out, bool listonly = true);
int writeconnectionmaptopdb_tostr(std::vector<std::string>& atoms, std::vector<std::string>& conects,
                                  bool listonly = true);

}  // namespace quarn::hbond_module
