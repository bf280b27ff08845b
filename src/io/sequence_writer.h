// Writer of sequence files (write seq).
#pragma once

#include <ostream>

namespace quarn {

// One line per residue (name, residue number), cis residues as "c" before
// the name, then an empty line and one "link" line per covalent link of the
// sequence. With pure only the residue lines with the plain names.
void putseq(std::ostream& out, bool pure);

}  // namespace quarn
