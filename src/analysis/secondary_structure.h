// Secondary structure of the protein part of the molecule from the
// backbone hydrogen-bond pattern of the selected structures, in the manner
// of Kabsch and Sander: electrostatic hydrogen bonds, n-turns, bridges,
// ladders with bulges, sheets, 3-10, alpha and pi helices, bends and a
// CA chirality. A hydrogen bond (and a bend) counts when it is present in
// at least nmin selected structures, so one call gives the consensus of
// the bundle.
#pragma once

#include <string>

namespace quarn {

// Modes of dssp (the choice mode of "structures secondary").
enum SsMode { ss_classic = 1, ss_normal = 2, ss_psipred = 3, ss_simple = 4, ss_compute = 5 };

// Per-residue results of dssp, each nr characters (residue r at r-1).
struct SsStrings {
  std::string sheet;      // sheet letter of strand residues
  std::string bridge[2];  // ladder letters, bridge lines 1 and 2
  std::string chirality;  // "+", "-" or blank
  std::string summary;    // H G I E B T/t S/s (see dssp)
  std::string turn[3];    // 3-, 4- and 5-turn lines
};

// Assigns and prints (information level 2) the secondary structure of the
// selected structures. Modes 1 to 4 print the display of their mode, mode
// 5 prints nothing. No selected structure: error "No structures
// selected.". Without amino-acid residues all strings are blank.
void dssp(int nmin, int mode, SsStrings& out);

// True when carbonyl carbon c and amide nitrogen n form a backbone
// hydrogen bond (energy at most -0.5 kcal/mol) in at least nmin selected
// structures; residues of c and n must be at least 2 apart. A structure in
// which one of the four atoms has no coordinates has no such bond.
bool kshb(int c, int n, int nmin);

// target(k) = source(index(k)) for k = 1..n (positions from 1), the rest
// of target blank.
void seqaa(const std::string& source, const int* index, int n, std::string& target);

// Replaces every character of text that occurs in from by the character
// of to at its first position in from; others are kept.
void translt_psi(std::string_view from, std::string_view to, std::string& text);

}  // namespace quarn
