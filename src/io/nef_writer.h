// Writing NMR Exchange Format (NEF) files (write nef): meta data, the
// molecular system, chemical-shift lists, distance, dihedral-angle and RDC
// restraint lists, and spectra with their peak lists. read nef takes the
// files back.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace quarn {

// Writes the central data as one NEF data block to out. data selects the
// kinds written ("all", blank or "*": every kind; otherwise a list of kind
// names, each abbreviated and optionally preceded by "-"); an illegal kind
// is reported as an error and nothing is written. version is the
// program's version text; file names the file in the completion message,
// which is printed, or, with report, left there for the caller to print
// once the file is closed.
void putnef(std::ostream& out, std::string_view data, std::string_view version, std::string_view file,
            std::string* report = nullptr);

// NEF identifier of residue r: chain code, sequence code and residue name
// separated by blanks (".  .      ." for r < 1).
std::string nefrid(int r);

// NEF residue name of a residue name: the component name of PDB records
// (pdb_resnam), "." for a name that has none.
std::string nef_residue_name(std::string_view name);

}  // namespace quarn
