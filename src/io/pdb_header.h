// Header and trailer records of PDB and mmCIF coordinate files.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "support/offset_array.h"

namespace quarn {

// Records that open a PDB (form 3..5) or mmCIF (form 6, 7) file; other
// forms write nothing. n: number of models (0 for an open-ended
// trajectory); flags: the atoms that will be written; details: the full
// set of deposition-style records; states: the write's option states or
// multistates is on; file: the name of the file (the mmCIF block name).
void pdbhed(std::ostream& out, int n, const Array<bool>& flags, std::string_view version,
            int form, bool details, bool states, std::string_view file);

// Records that close the file: for PDB, with details, CONECT records of the
// disulfide bridges, then END; for mmCIF the line "#".
void pdbend(std::ostream& out, int form, bool details);

// Data block name of an mmCIF file: the file name as given, without the
// part from its last "." on, every character below "!" replaced by "_".
std::string cif_block_name(std::string_view file);

}  // namespace quarn
