// The systematic grid search over the dihedral angles of the fragment, its
// per-level grid of values and the rotation of fragment atoms.
//
// Fragment coordinate slots: nfd+1 sets (slots 0..nfd) of the coordinates
// of the nfa fragment atoms, x, y, z of atom f of slot s at position
// 3*nfa*s + 3*(f-1) + c (c = 1..3) of an array counted from 1; slot s is
// block s+1 of the target-function routine tfadd. Slot nfd holds the
// reference conformation (every fragment angle 0); rotating the angle at
// search position p turns slot p into slot p-1.
#pragma once

#include <vector>

#include "support/offset_array.h"

namespace quarn {

// Per-level tables of one swap combination.
struct GridTables {
  std::vector<Array<double>> values;  // (1..nfd) surviving values of each angle, compacted
  std::vector<Array<double>> full;    // (1..nfd) all ngstep values after the angle's function
  Array2<double> tflev;               // (ngstep, nfl) level value of each surviving entry, -1 after
  Array2<int> orig;                   // (ngstep, nfl) grid index of each surviving entry
  Array<int> count;                   // (nfd) surviving values of each angle
};

// Writes slot p-1 from slot p: the angle at search position p rotated by v
// (radians) about its axis; p > nfd copies the slot.
void rotat(int p, Array<double>& slots, double v);

// Fills the tables for the grid step dstep and the cut-off tfcut (soft mode
// when tfcut <= 0) from the reference coordinates cref (3, na) of the
// combination: grid values with the angle functions applied, the allowed
// map, angle restraints, scalar couplings and the pairs within each level.
// Error "Illegal angle dependence." when a function cannot be evaluated.
void dihgrd(double dstep, double tfcut, const Array2<double>& cref, Array<double>& slots,
            const Array2<int>& levels, GridTables& t);

// The search of the action search: sets nconf, ftfmin, ftfmax and, after a
// finished search, the allowed-map columns of the fragment angles. The
// current structure is unchanged afterwards.
void grisea(double tfcut, bool test);

}  // namespace quarn
