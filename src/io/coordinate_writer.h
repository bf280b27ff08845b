// Writer of coordinate files: the program's own coordinate format, PDB and
// mmCIF (write cor, write pdb, write cif), and the atom records of one
// model (putcor), which the md trajectory uses as well.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "support/offset_array.h"

namespace quarn {

// Format codes shared by the coordinate writer, the PDB/mmCIF header and
// trailer and the md trajectory.
enum CoordinateForm : int {
  form_own = 1,            // own format
  form_own_bonds = 2,      // own format with bond columns
  form_pdb_bvalue = 3,     // PDB, constant B value in the B-factor column
  form_pdb_digits = 4,     // PDB, extra coordinate digits in the B-factor column
  form_pdb_occupancy = 5,  // PDB, occupancy in the B-factor column
  form_cif_bvalue = 6,     // mmCIF, constant B value
  form_cif_occupancy = 7,  // mmCIF, occupancy as B value
};

// The coordinate files of the write command: the own format (write cor),
// PDB (write pdb) and mmCIF (write cif).
enum class CoordinateFile { own, pdb, cif };

// Option definitions of a coordinate file for the write command's second
// parse.
constexpr std::string_view coordinate_options(CoordinateFile file) {
  return file == CoordinateFile::own ? "all connect selected"
                                     : "bfactor=@r=0.0 details selected all old ter ssf occupancy multistates states";
}

// Two-character element symbol in capitals for the element code (a
// one-letter symbol followed by a blank), "?" outside 1..110.
std::string element_symbol(int code);

// True when atom a goes into a coordinate file of the form: its
// coordinates are defined, it is a real or dummy atom (or a pseudo atom
// under a pseudo-atom naming mode, pseudo not 0), and in PDB and mmCIF
// files it is not an atom of a linker residue (molecule/linkers.h). The
// own format keeps the linker residues: it holds the molecule of the
// calculation, and reads back as the same flexible structure. slot: the
// structure whose coordinates are looked at (0, the current one).
bool coordinate_atom(int a, int form, int slot = 0);

// Atom records of the current structure for the flagged atoms (flags(1..na))
// as one model. The record serial counter continues over the calls of one
// file for the own format and mmCIF (model >= 2) and restarts for every PDB
// model. Atoms whose coordinates do not fit 8 columns with 3 decimals (PDB)
// or are undefined (mmCIF) are skipped with a warning.
void putcor(std::ostream& out, int form, int model, const Array<bool>& flags, double bvalue,
            bool old, bool ter, bool multistates, bool states);

// Whether PDB records (format codes 3 to 5; any other code: true) hold the
// flagged atoms: residue numbers from -999 to 9999, atom names of up to four
// characters, at most 99999 records
// (atoms and TER) in a model, occupancies and the B value in six columns.
// False after an error that names the first value they cannot hold.
bool pdb_holds(int form, const Array<bool>& flags, double bvalue, bool ter, bool multistates, bool states);

// Record serial number of atom in the last model that putcor wrote (0 when
// it was not written).
int written_serial(int atom);

// The B-factor field (6 characters) of the extra coordinate digits for a
// position: sign code and one further digit per coordinate.
std::string extra_digits(double x, double y, double z);

// The coordinate actions of the write command, after the output file is
// open on out and the options of coordinate_options(coordinates) are parsed:
// writes the header, the current structure or (option all) every selected
// structure superimposed on the first, the trailer, and reports. file is
// the name of the target file (for messages and the mmCIF block name). The
// completion message is printed, or, with report, left there for the
// caller to print once the file is closed.
void wrtcor(std::ostream& out, CoordinateFile coordinates, std::string_view file,
            std::string_view version, std::string* report = nullptr);

}  // namespace quarn
