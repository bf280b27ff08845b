// Finding residues, atoms and dihedral angles of the current molecule by
// the texts that files use for them.
//
// Every lookup takes a mode: 0 reports a failure as an error (error flag
// set), 1 as a warning, 2 (or more) says nothing. A failed lookup returns 0.
//
// iatom accepts the usual written forms of hydrogen and pseudo-atom names:
// the molecule's own names (HB2, QB, QQD), the stereo suffixes x (first
// atom of the prefix) and y (last), H-names of pseudo atoms with or without
// a trailing "#", "%" or "*", and "#" or "%" as one-character wildcards.
// iaxp reads one atom selection of an X-PLOR restraint line, such as
// ( segid "A" and resid 15 and name HB# ).
#pragma once

#include <cstdint>
#include <string_view>

namespace quarn {

// Residue whose residue-number text equals text (a leading "A" may stand
// for a chain the molecule stores without chain part); name is checked
// against the residue name ("*": no check). Warnings are not repeated for
// the same text and name as the previous call.
std::int32_t iresid(std::string_view text, std::string_view name, int mode);
// Atom of residue r (a valid residue number) named name.
std::int32_t iatom(std::string_view name, int r, int mode);
// Dihedral angle of residue r (a valid residue number) named name.
std::int32_t iangle(std::string_view name, int r, int mode);
// Atom named by an X-PLOR atom selection (up to 200 characters are read).
std::int32_t iaxp(std::string_view text, int mode);

// The first library entry of kind "RESID" named name (5 characters count);
// 0 when there is none.
int residue_type(std::string_view name);

}  // namespace quarn
