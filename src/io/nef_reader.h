// Reading NMR Exchange Format (NEF) files: the molecular system, chemical
// shift lists, distance, dihedral-angle and RDC restraint lists, and
// spectra with their peak lists, in one pass (read nef).
#pragma once

#include <istream>
#include <string>
#include <string_view>

#include "molecule/linkers.h"
#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Linker residues put into each chain break of a NEF sequence unless the
// option linkers says otherwise.
inline constexpr int kNefLinkers = kChainLinkers;
// Most linker residues per chain break (1000 span about 3500 A).
inline constexpr int kNefMaxLinkers = 1000;

// Branch of the read command for NEF files: options take, skip and linkers,
// then getnef and the summary line.
void read_nef(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& kind,
              const std::string& file, int mode);

// The read command's mode when its option unknown is not given: what cannot
// be used (rows, residues, tags) is left out with a warning, while damage to
// the file's structure (frames, loops) is an error.
inline constexpr int kNefUnknownNotGiven = -1;

// Reads the NEF file open on in (named file, for the report). mode: names
// not in the molecule and bad lines are 0 errors (the reading ends, the
// strict reading), 1 warnings (the line is skipped), 2 skipped silently
// (one line counts them); kNefUnknownNotGiven see above. take (not blank):
// only frames whose category occurs in it are read; otherwise frames whose
// category occurs in skip are skipped. Every restraint and peak list held
// before is replaced; the molecule only when the file has a sequence.
// linkers: linker residues LL put into each chain break of the sequence.
void getnef(std::istream& in, std::string_view file, int mode, std::string_view take,
            std::string_view skip, int linkers = kNefLinkers);

// Atom of a NEF atom reference (chain code, sequence code, atom name), or 0.
// Chain "." means no chain part; "." for all three is no atom (0, no
// message). Unknown names are reported by mode as by iresid and iatom.
int ianef(std::string_view chain, std::string_view seq, std::string_view atom, int mode);

}  // namespace quarn
