// The active pair list of a calculation and the start of a target-function
// calculation.
//
// The target function, the violation routine and the gradient never walk
// the distance-restraint store: setdco turns the restraints that count at
// the given levels into one flat list of atom pairs, in four consecutive
// ranges
//   1 .. nupl          entries of upper distance limits
//   nupl+1 .. nlol     entries of lower distance limits
//   nlol+1 .. nvdws    short-range van der Waals pairs
//   nvdws+1 .. nvdw    long-range van der Waals pairs (calc/vdw_lists.h)
// and the restraint heads iac: 1..mupl the upper-limit restraints (the
// single-entry ones first, up to head mupl1), mupl+1..mlol the lower-limit
// restraints (single-entry ones up to head mlol1). mupl1 and mlol1 are head
// indices, not counts.
//
// A restraint between residues r1 and r2 counts only when
// |irlev(r1) - irlev(r2)| does not exceed the level of its class; a
// negative level takes nothing of its class.
#pragma once

#include <cstdint>

#include "support/offset_array.h"

namespace quarn::quarndata {

// Per entry (1..nvdw): the two atoms (ordered by sorta), the bound (0 on the
// further entries of an ambiguous restraint), its square, and the weight of
// the stored restraint pair (restraint entries 1..nlol only).
inline Array<int> ia1;
inline Array<int> ia2;
inline Array<double> bound;
inline Array<double> bound2;
inline Array<double> weight;
// Per restraint entry (1..nlol): on the first entry of a restraint the
// number of its entries, on each further entry the negative offset back to
// the first; and the row of the distance-restraint store it was made from.
inline Array<int> inbd;
inline Array<int> idco;
// Restraint heads (1..mlol): first entry of every active restraint.
inline Array<int> iac;

// Ends of the ranges of the pair list and of the head classes.
inline std::int32_t nupl = 0;
inline std::int32_t nlol = 0;
inline std::int32_t nvdws = 0;
inline std::int32_t nvdw = 0;
inline std::int32_t mupl = 0;
inline std::int32_t mupl1 = 0;
inline std::int32_t mlol = 0;
inline std::int32_t mlol1 = 0;

// Counters of a calculation, set to 0 by inifcn: target-function
// evaluations and calls of the swap routine.
inline std::int32_t nfcn = 0;
inline std::int32_t nswa = 0;
// Residue window of the long-range van der Waals search: min(lrvdw, level).
inline std::int32_t irvdw = 0;
// Set when another user (the grid fragment) has rewritten the pair list in
// its own numbering; inifcn clears it, and the residue-wise target function
// starts a calculation anew while it is set.
inline bool lists_stale = false;

}  // namespace quarn::quarndata

namespace quarn {

// Rebuilds the active pair list for the levels of upper limits, lower limits
// and van der Waals pairs, over the residues whose mask flag (1..nr) is set.
// Drops the long-range van der Waals entries (nvdw = nvdws).
void setdco(int level_upl, int level_lol, int level_vdw, const Array<bool>& mask);

// Distance restraints that the last setdco left out only because an atom
// of theirs has no coordinates (in the current structure, or in a selected
// one while inifcn(2) makes the lists of a bundle).
int unplaced_distance_restraints();

// setdco at the current level over all residues; irvdw = min(lrvdw, level).
void setlev();

// Starts a target-function calculation. mode 1: ordinary start (long-range
// van der Waals pairs from the current coordinates); 2: analysis of a
// bundle (pairs of all selected structures); 0: light start for the further
// structures of a bundle (no van der Waals rebuild, swap lists kept).
void inifcn(int mode);

// Sets exactly min(k, n) of the n flags mask(1..n), chosen at random; k <= 0
// clears them all.
void ransel(Array<int>& mask, int n, int k);

}  // namespace quarn
