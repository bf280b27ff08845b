// Residue identifiers in PDB records: the fixed-width residue field made
// from a residue-number text (pdbrid) and the composition of a
// residue-number text from a chain character and a number (genid).
// Splitting a residue-number text is rsplit (molecule/resnum.h).
#pragma once

#include <string>
#include <string_view>

namespace quarn {

// The residue field of n characters (n >= 5; a shorter field stops the
// program with "Residue id string too short."): the number right-aligned in
// the first 5 characters, the chain part (rsplit mode 1, "A" when none) in
// the leading blanks before it, the insertion text from position 6 on.
// For n = 6 that is columns 22 to 27 of a PDB atom record.
std::string pdbrid(std::string_view id, int n);

// Residue-number text from a chain character and a number: "A" and 12
// give A12, a digit chain "1" gives 1_12, a blank chain 12.
std::string genid(char chain, int number);

// The residue name of PDB records and of mmCIF's label columns (three
// characters, blank-padded): the first three characters of the name, cut
// at the first that is not a letter or digit, so that the terminal forms
// of nucleotides keep their chemical component name (DA for DA+, G for
// G-) as amino acids do (ALA for ALA+, HIS for HISD+, CYS for CYSS). A
// name that begins with another character keeps its first three.
std::string pdb_resnam(std::string_view name);

// The atom name of a PDB record's columns 13-16: a name that begins with
// a digit has it moved to its end (1HB gives HB1), others are trimmed.
std::string pdb_atom_name(std::string_view columns);

// The chain code of two characters (AA, B1) that an atom record of a PDB
// file of more chains than the 62 one-character codes gives in columns
// 21-22, as other programs write such files; empty when the record has a
// chain of one character. Columns 18-21 are read as a residue name of four
// characters when the library has a residue of that name; otherwise a
// letter or digit in column 21 after a library residue name of columns
// 18-20 is the first character of the chain code. PDB records do not hold
// such codes: the readers refuse them rather than take column 22 alone,
// which gave the residues of chain AA to chain A.
std::string pdb_long_chain(std::string_view line);
// The readers' message for such a code.
std::string long_chain_message(std::string_view chain);
// The readers' message for a residue that comes again within one model of
// a PDB or mmCIF file (two chains of one code).
std::string repeated_residue_message(std::string_view resid);

// Residue-number text from a chain text and a number text: the chain, "_"
// when the chain ends in a digit (1 and 12 give 1_12, not 12 of no chain),
// and the number. The readers of files that give chain and number apart
// (PDB, mmCIF, NEF) compose their residue ids with it.
std::string resid_text(std::string_view chain, std::string_view number);

// X-PLOR atom selection of atom name in residue r (r < 1: no residue):
// "(segid A     and resid 12    and name HA   )", without segid when the
// residue number has no chain; a residue number wider than its field is
// written whole.
std::string xplor_selection(int r, std::string_view name);
// The selection of atom a under its output name.
std::string xplor_atom(int a);

}  // namespace quarn
