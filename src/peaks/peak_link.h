// Linking of peak lists 1 and 2 (the "peaks" action link): the one-to-one
// mapping of the selected peaks of list 1 onto those of list 2 with the
// smallest sum of tolerance-scaled distances, reported pair by pair and
// optionally drawn as a plot file.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// True when peak entries p and q correspond: the same atoms in every
// dimension when p is fully assigned, otherwise the same peak number.
bool ppeq(int p, int q);

// The mapping; plot (may be null) receives the plot file of a
// two-dimensional mapping; mark 1 both, 2 match, 3 reference lines.
void plink(const Array<bool>& selection, std::ostream* plot, int mark);

// The action with its options (params(1..nparam) after the action word).
void link_action(Array<Str<1000>>& params, int& nparam);

// Tolerance of dimension k for the comparisons of lists 1 and 2: the
// larger of the global and the first list's tolerance.
double link_tolerance(int k);

// Checks shared by link and compare: two lists, equal dimensions and
// nuclei, selected peaks in both, no zero tolerance. Fills the selected
// entries of list 1 and 2 in entry order; false after an error.
bool two_list_members(const Array<bool>& selection, Array<int>& first, int& n1, Array<int>& second,
                      int& n2);

// Where entries share a position, several pairings are equally good; the
// pairs are put in entry order there. first and second are the entries of
// lists 1 and 2, partner (parallel to first) the entry of list 2 paired
// with each (0: none). Of the entries of list 2 at one position, the one
// earlier in the list goes to the partner earlier in list 1; then of the
// entries of list 1 at one position, the earlier one takes the earlier
// partner (none last). Positions compare in dimensions 1..ndim(1).
void order_tied_partners(const std::vector<int>& first, const std::vector<int>& second,
                         std::vector<int>& partner);

// Text of the atoms of dimensions 1 and 2 of a fully assigned entry
// (blank otherwise), 31 characters.
std::string pair_atoms(int e);

}  // namespace quarn
