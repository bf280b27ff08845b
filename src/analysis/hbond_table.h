// Hydrogen-bond table of the selected structures (action hbonds of the
// structures command).
#pragma once

#include <string>
#include <string_view>

#include "support/offset_array.h"

namespace quarn {

// Criteria of one hydrogen bond: a lower and an upper bound per measure; a
// bound above -1e10 or below 1e10 puts the measure in force. Distances in
// A, angles in degrees.
struct HbondCriteria {
  double dist_ha[2];    // H-A
  double dist_da[2];    // D-A
  double angle_hda[2];  // at D between H and A
  double angle_dha[2];  // at H between D and A
  double angle_dab[2];  // at A between D and B
  double energy[2];     // electrostatic energy, kcal/mol
};

// Lists the pairs of a hydrogen (hydrogens, mark 1) and an acceptor
// (acceptors, mark -1) whose distance can change and that meet the
// criteria in at least nmin selected structures, with one "+" per
// structure in selection order under a ruler; then, when unsatisfied
// flags any donor hydrogen or acceptor, those of them in no listed pair.
// unsatisfied keeps only hydrogens and acceptors of the two sets that
// every selected structure places.
void htable(const Array<bool>& hydrogens, const Array<bool>& acceptors, int nmin,
            const HbondCriteria& criteria, Array<bool>& unsatisfied);

// Ruler of a per-structure mark line: lead, "#", then the numbers 1, 5,
// 10, 15, ... up to n, each ending above the mark of its structure (the
// mark of structure 1 two columns after the "#"). Grows with n.
std::string structure_ruler(std::string_view lead, int n);

// The number of selected structures that get a mark on a printed line
// whose other text takes `other` of its 1000 characters: all of them when
// they fit, else as many as fit, with the warning that the others are
// counted but not marked (warn false: the number alone).
int marked_structures(int other, bool warn = false);

}  // namespace quarn
