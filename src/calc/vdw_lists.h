// Van der Waals pair lists: the short-range list of near pairs (built once
// from the covalent geometry) and the long-range entries of the active
// pair list (far pairs within the cut-off in the current coordinates, or in
// any selected structure of a bundle), with the rule that decides when the
// long-range entries are rebuilt during a run.
//
// The long-range entries are entries nvdws+1 .. nvdw of the active pair
// list (ia1, ia2, bound, bound2; calc/target_lists.h). They are appended in
// the order: first atom by van der Waals index, partner by van der Waals
// index within the residue window irvdw.
//
// The target function applies the power vdw_power to the magnitude of the
// violation |d - bound|, so an odd power never rewards a deeper overlap.
#pragma once

#include <cstdint>
#include <vector>

#include "data/quarndata.h"
#include "support/offset_array.h"

namespace quarn::quarndata {

// Short-range list: atoms (1..2, 1..nsvw) in sorta order, lower limits.
inline Array2<int> isvwa;
inline Array<double> svw;
inline std::int32_t nsvw = 0;
// Leading short-range pairs that lie within one residue.
inline std::int32_t nsvw0 = 0;

// Refresh state of the long-range entries.
inline std::int32_t nvfcn = 0;    // nfcn at the last long-range rebuild
inline std::int32_t nvrep = 0;    // evaluations after which a rebuild is due
inline std::int32_t minrep = 0;   // evaluations before an angle test is made
inline double ddev = 0.0;         // angle movement (rad) that forces a rebuild
inline std::int32_t nlvw = 0;     // long-range rebuilds since inifcn

}  // namespace quarn::quarndata

namespace quarn {

// Rebuilds the short-range list (called by vdwatm).
void setsvw();

// The pairs of the short-range list without its covalent test: every near
// pair with a limit, in the order of the list, and (within) how many lead
// that lie within one residue. The covalent test holds for the geometry
// the list was built in only; a rigid structure has its own bond lengths
// and angles and takes these pairs instead.
struct NearPair {
  int a, c;
  double limit;
};
std::vector<NearPair> near_pairs_with_limit(int& within);

// Rebuilds the long-range entries when van der Waals entries are active
// and check is 0 or the refresh rule says so (regenerating the coordinates
// first).
void updvdw(int& check);

// Rebuilds the long-range entries when atoms of the current structure have
// moved so far since the last rebuild from the current structure that a
// pair missing from the list could have come within its limit: when two
// atoms' displacements plus radii add up to more than the cut-off, or two
// displacements to more than the cut-off minus the hydrogen-bond limit.
// Does nothing for lists of several structures or after the list was
// replaced otherwise.
void movvdw();

// Rebuilds the long-range entries for the current structure.
void setlvw();

// Rebuilds the long-range entries for the selected structures.
void alllvw();

// Resizes the pair arrays to nvdw and sets bound, bound2 of the long-range
// entries.
void lvwlol();

// For checks of setlvw. The long-range entries of the current structure
// found plainly (every atom against every atom of its residue window, all
// tests in double precision), with the limits lvwlol gives, in list order.
struct LongRangeEntry {
  int a, c;
  double limit;
  bool operator==(const LongRangeEntry&) const = default;
};
std::vector<LongRangeEntry> plain_long_range_entries();

}  // namespace quarn
