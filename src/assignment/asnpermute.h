// Permutation tests of the search (module assign_class): for every residue
// of one residue type, every permutation of the frequencies of a list of
// its atoms is tried, the affected expected peaks are placed onto the
// measured peaks nearest to the permuted frequencies, each variant is
// scored and the best one is kept. Also the nearest-peak finder and the
// nearest-peak pass these tests use.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

#include "assignment/asndata_records.h"
#include "assignment/asnrun.h"
#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::assign_class {

// Most atom names a permutation test takes: the test visits n! variants,
// each with three full scorings.
inline constexpr std::int32_t max_permute_atoms = 6;

// The measured peak nearest to the frequencies of e's cohs (their given
// frequency and deviation when set, else measfreq and tol); 0 when a coh
// has neither an assigned position nor a given frequency, or the box is
// empty.
void get_closepeak(assign& a, const exppeak_class::exppeak& e, std::int32_t& p);

// Nearest-peak pass: every queued expected peak in state 2 is assigned to
// its nearest measured peak, or set aside.
void fill_ass(assign& a);

// Gives atom i (row i of cohs: its coh and the cohs of two bound protons,
// 0 none) the frequencies of row perm(i) of freqs as given frequencies
// (none where that entry is 999.0) and re-places the affected expected
// peaks.
void set_permutation(assign& a, const Array2<std::int32_t>& cohs, const Array2<double>& freqs,
                     const Array<std::int32_t>& perm);

// The permutation test for every residue of type restype over the atom
// names (1..n, n <= max_permute_atoms); mode 1 keeps the variant with the
// largest sum of frequency terms, mode 2 the one with the smallest
// difference to the stereo partners. Prints one line per residue tested.
// While a residue is tested the neighbours of its cohs hold their
// frequencies; a residue that keeps its frequencies gets its assignment
// from before the test back unchanged.
void permute_atoms(assign& a, std::int32_t restype, const Array<Str<5>>& names, std::int32_t mode);

// The fixed leucine test, which no command calls: for every LEU residue
// whose cohs CG, CD1, CD2, HG, QD1 and QD2 all have a frequency, the pairs
// (CG, HG), (CD1, QD1), (CD2, QD2) take each of the six orders of their
// frequencies; each order is placed by the nearest-peak pass and scored,
// and its trace is written to out: the watched expected peaks (those whose
// cohs differ when HG's pair is exchanged with a methyl pair) with their
// agreement flag, "Score" with the residue score and the sum of the
// carbons' frequency terms, "CORRECT" when the three carbons agree with
// their references, then "max in" with the order of the best residue
// score and which of the three measures chose a correct order. The
// residue gets its own frequencies back at the end.
void permute_leu(assign& a, std::ostream& out);

}  // namespace quarn::assign_class

namespace quarn::assigncs {

// The permutation action: the test over the residues of the type named
// residue (first 5 characters) and the atom names of atoms (split at ","),
// mode 2 for attribute "neighbour". Too many atoms, or an atom name that no
// residue of the type has, is an error and nothing is changed.
void asn_permutation(std::string_view residue, std::string_view atoms, std::string_view attribute);
// Its last step: the test (assign_class::permute_atoms) on a local
// search record over the residues of library type restype.
void asn_permute_resatoms(std::int32_t restype, const Array<Str<5>>& names, std::int32_t mode);

}  // namespace quarn::assigncs
