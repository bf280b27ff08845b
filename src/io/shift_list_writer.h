// Writers of chemical-shift lists (write prot, write bmrb): the XEASY proton
// list and NMR-STAR shift lists of the dictionary versions 2.1, 2.1.1, 3.0
// and 3.1. The shift-list reader takes both back.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace quarn {

// Writes chemical-shift list `list` (checked by the caller). mode 1: XEASY
// (with multiple the individual shift entries instead of the list); 2:
// NMR-STAR; 3: NMR-STAR with the sequence frame and the ambiguity-code
// comment. version: the NMR-STAR dictionary version (modes 2 and 3); any
// other than the four written is an error and nothing is written. count
// receives the number of shifts written.
void putpro(std::ostream& out, int list, int mode, std::string_view version, bool multiple, int& count);

// One-letter code of a residue name: amino acids, the ribonucleotides RADE,
// RCYT, RGUA, ADE, CYT, GUA, THY, URA and the one-letter nucleotide names
// (A, C, G, T, U), and the deoxynucleotides DA, DC, DG, DT; "X" for any
// other. Only the first three characters count.
char rcode(std::string_view name);

// The text right-justified in width columns, with at least one leading blank.
std::string sepstr(std::string_view text, int width);

}  // namespace quarn
