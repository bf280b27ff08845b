// Readers of the sequence: sequence files (read seq) and the sequence of a
// coordinate or angle file; both build the molecule from it.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "molecule/linkers.h"

namespace quarn {

// Reads a sequence file: residue names (a leading "c" before an upper-case
// letter marks a cis peptide bond), optional residue numbers and "link"
// lines (their residue numbers in full); a line is read whole, however
// many residues it holds. Then builds the molecule (build). mode: an
// unknown residue name is 0 an error, 1 a warning (residue skipped), 2
// skipped silently. On an error the sequence is dropped and the error flag
// is set. The caller completes the molecule (iniseq) when no error was
// reported.
void getseq(std::istream& in, int mode);

// Derives the sequence from a file of the given format: 0 angle file, 1 own
// coordinate file, 2 and 3 PDB, 4 mmCIF; then builds the molecule. chains
// selects the chains of PDB and mmCIF files ("*", "all", "first" or one
// chain identifier); with hetatm, HETATM records count like ATOM records.
// Stores the named result "ssbonds". The chains of PDB and mmCIF files are
// joined by linker residues (insert_linkers, molecule/linkers.h), counted
// in linkers when given. Errors as for getseq; a format outside 0..4 is
// fatal.
void extseq(std::istream& in, int format, std::string_view chains, bool hetatm, int mode,
            LinkerCount* linkers = nullptr);

// Drops the sequence: nr = na = nd = 0, rnam, rnum and cis freed.
void delseq();

// The terminal form (name and "+" or "-") of a residue that files name by
// its component, as NEF names every residue: the form whose atoms include
// one of the atom names the file gives for the residue that the entry of
// the name lacks (H1, H2, H3 or HO5' at the start of the molecule, OXT or
// HO3' at the end of a chain); empty when the entry of the name will do, or when the form
// cannot stand where the residue does (the first residue of the molecule,
// the last of a chain, the last of the molecule).
std::string terminal_form(std::string_view name, bool molecule_first, bool chain_last, bool molecule_last,
                          const std::vector<std::string>& names);

// Installs build, iniseq and delseq as the molecule hooks of the read
// command (done when this unit is linked; callable again).
void install_molecule_hooks();

}  // namespace quarn
