// Writer of distance-restraint files (write upl, write lol).
#pragma once

#include <ostream>
#include <string>

namespace quarn {

// Writes the selected upper (upper true) or lower distance limits in the
// program's own line format or, with xplor, as X-PLOR assign statements.
// order != 0 writes each atom pair in canonical order (sorta); sorted
// orders the restraints by their atoms; swapped writes atoms through the
// stereo permutation of the current structure; nocomments leaves out tags
// and comments. Returns the number of restraints and of atom pairs
// (lines) written.
void putdco(std::ostream& out, bool upper, int order, bool sorted, bool swapped, bool xplor,
            bool nocomments, int& nrestraints, int& nlines);

// A distance bound in a field of w columns with 2 decimals; in exponent
// form when the field cannot hold it so that it reads back: a positive
// bound that would show as 0 (on reading, the mark of a further atom pair)
// or one too large for the field. Also the limits of NEF files.
std::string bound_field(double b, int w);

}  // namespace quarn
