// Reading coordinate and angle files into the structure store: the read
// kinds ang, cor, pdb and cif.
#pragma once

#include <istream>
#include <string>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// The files of the kinds ang, cor, pdb and cif: angle files, the own
// coordinate format, PDB and mmCIF.
enum class StructureFile { angles, own, pdb, cif };

// The branch of the read command for the kinds ang, cor, pdb and cif:
// parses the options of the file's form from args(1..nargs), builds the sequence from
// the file when there is no molecule or "new" is given, then reads either
// the structure chosen by "structure" into the current structure or every
// structure of the file into the store (after the kept ones with
// "append"), and reports. mode: names not in the molecule are 0 an error,
// 1 a warning, 2 skipped silently. Errors set the error flag.
void read_structures(Array<Str<1000>>& args, int& nargs, std::istream& in, StructureFile form,
                     const std::string& file, int mode);

}  // namespace quarn
