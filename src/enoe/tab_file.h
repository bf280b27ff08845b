// Tab peak files: one table of a series of spectra with different mixing
// times, a row per peak (number, positions, reference height, assignment)
// and one amplitude-factor column "A_Am" per spectrum m + 1. The columns
// are named by "VARS" lines; "FORMAT", "DATA" and "REMARK" lines are
// ignored, "#" starts a comment. Each spectrum becomes one peak list of
// type "1D H1", "NOESY H1 H2" or "N15NOESY H1 H2 N2" by the number of
// position columns (X_PPM, Y_PPM, Z_PPM); an assignment is written
// "residue.atom" per dimension, dimensions separated by ";" (a
// one-dimensional table takes the text before the first ";"). The whole
// table is read before the peak store changes.
#pragma once

#include <istream>

namespace quarn {

// Reads the table into the peak store, replacing every peak and peak
// list; rev 1 reverses the order of the lists (each keeping the name of
// its place in the file). mode: lookup of unknown residues and atoms, 0
// error, 1 warning, 2 skip (the dimension stays unassigned). A malformed
// file is an error that leaves the peak store as it was.
void gettab(std::istream& in, int rev, int mode);

}  // namespace quarn
