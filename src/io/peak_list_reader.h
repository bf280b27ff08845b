// Peak-list files (read actions peaks and xpk). One reader for three forms,
// told apart by their content:
//   - the system's own XEASY form: "#" header tags ("# Number of dimensions",
//     "#SPECTRUM", "#TOLERANCE"), one line per peak (number, positions,
//     colour, volume, integration mode, assignments, "#QU"/"#VC"/"#SUP"/
//     "#MAP" tags) and further assignment lines;
//   - ANSIG cross-peak exports (first line "ANSIG", fixed columns);
//   - NMRView peak lists (first line "label", five header lines, one line
//     per peak with brace-grouped labels).
// The peaks go into a new peak list (number quarndata::npkl, created by
// the caller); the entries are appended after the quarndata::npeaks
// entries present at the call.
#pragma once

#include <istream>
#include <string_view>

#include "support/fixed_text.h"

namespace quarn {

// An XEASY peak line names an atom by its shift-list number when that is
// below this bound (larger numbers mark atoms given by name); writers name
// an atom of a larger number by its name.
constexpr int xeasy_shift_numbers = 10000000;

// Reads the open file in into peak list quarndata::npkl.
//   mode       unknown residue and atom names: 0 error, 1 warning, 2 silent
//   filter     comma-separated wildcard patterns; a comment line right after
//              a peak that matches one drops the peak
//   format     spectrum-type text of the list (blank: from the file or
//              guessed from the assignments); receives the text used
//   weight     factor applied to every volume
//   integrated skip peaks whose integration mode is "-"
//   assigned   skip entries whose first two dimensions are not assigned
//   intensity  NMRView: volume from the "int" column instead of "vol"
//   killed     NMRView: skip peaks of status -1
// On error (error flag set) nothing of the file is kept: quarndata::npeaks
// is as before; the caller takes the list back.
void getpik(std::istream& in, int mode, std::string_view filter, Str<200>& format, double weight,
            bool integrated, bool assigned, bool intensity, bool killed);

// Replaces every character of text that is one of chars by a blank.
void naked(std::string& text, std::string_view chars);

}  // namespace quarn
