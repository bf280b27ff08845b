// Linker residues: residues of dummy atoms only (LL between amino acids,
// LN between nucleotides, LNA and LAN at a change of kind, and the tensor
// residue TEN) that the calculation puts between the chains of a molecule,
// so that the library's overlap atoms join no two chains by a bond and the
// chains can move against each other. They are the calculation's device,
// not part of the molecule: the PDB, mmCIF, NEF and NMR-STAR writers leave
// them out, and the readers of files that give chains apart (NEF, PDB,
// mmCIF) put them back into every chain break with insert_linkers, so that
// a molecule read from any of these files has the same linkers.
#pragma once

#include <string>
#include <vector>

namespace quarn {

// Linker residues put into each chain break: 20 residues of dummy atoms
// span up to about 70 A, enough for the ends of two chains in contact to
// lie wherever their fold puts them.
inline constexpr int kChainLinkers = 20;

// True when library entry t holds dummy atoms only in its residue proper
// (the overlap atoms of the entry before it aside).
bool linker_type(int t);

// True when residue r of the built molecule is a linker residue.
bool linker_residue(int r);

// Chain breaks bridged and linker residues put in by insert_linkers.
struct LinkerCount {
  int breaks = 0;
  int residues = 0;
};

// Puts count linker residues into each chain break of the sequence (nr,
// rnam, rnum, cis) before the molecule is built: residue i (1..nr) begins
// a new chain when starts[i-1] is true and neither residue i-1 nor i is a
// linker residue already. chains[i-1] is the chain of residue i: the text
// that its residue number begins with ("A" for A12, "1_" for 1_12); the
// linkers continue the numbering of the chain before the break above its
// highest number, on numbers that no residue has.
// Between amino acids they are LL, between nucleotides LN, and the last
// one LNA (nucleotide to amino acid) or LAN (amino acid to nucleotide) at
// a change of kind. Without these entries in the library, or with count 0,
// the chains are joined and a warning says so. False after the error
// "Illegal residue number ..." (a linker number that cannot be held); the
// sequence is then unchanged.
bool insert_linkers(const std::vector<bool>& starts, const std::vector<std::string>& chains, int count,
                    LinkerCount& added);

}  // namespace quarn
