// The assign command: automated assignment of the selected NOE peaks from
// chemical shifts, a structure bundle and network anchoring, with per-peak
// upper limits, quality factors and volume contributions written back into
// the peak store. The steps of the road are in noe_assign_setup.h,
// noe_assign_possibilities.h, noe_assign_network.h and
// noe_assign_iterations.h, the report and the reference comparison in
// noe_assign_report.h, the small routines in noe_assign_aux.h.
//
// Road of one command: options and set-up (observable atoms, short
// distances, shift-entry counts, molecule-pair representatives) ->
// possibilities of each selected peak with their shift probabilities,
// measured on the bundle with the peak's upper limit adapted -> network
// anchoring -> probability iterations and choice -> report -> rebuilt peak
// store -> comparison with the reference assignment.
#pragma once

#include <string>
#include <vector>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Work record of one peak entry of the rebuilt store.
struct AssignEntry {
  int peak = 0;          // processed peak it belongs to (0 = none)
  double dmin = -1.0;    // smallest and largest distance of the pair in the bundle
  double dmax = -1.0;    // (-1.0 when not measured)
  double pshift = 1.0;   // shift probability
  double pdist = 1.0;    // distance probability
  double pnet = 1.0;     // network factor
  double p = 1.0;        // probability
  std::string text;      // support text (at most 32 characters)
  double oldupl = 0.0;   // upper limit of the peak before the command
  bool noartifact = false;
  bool chosen = true;
};

// Row of the processed-peak table.
struct AssignPeak {
  int first = 0;   // first entry in the store
  int good = 0;    // number of good possibilities (entries first..first+good-1)
  bool diag = false;
  int group = 0;
  bool selected = true;  // false for fully assigned peaks that only support
};

// Work data of one assign command.
struct AssignWork {
  std::vector<AssignEntry> entries;  // entry e at entries[e-1]
  std::vector<AssignPeak> peaks;     // processed peak p at peaks[p-1]
  AssignEntry& e(int i) { return entries[static_cast<std::size_t>(i - 1)]; }
  const AssignEntry& e(int i) const { return entries[static_cast<std::size_t>(i - 1)]; }
  AssignPeak& p(int i) { return peaks[static_cast<std::size_t>(i - 1)]; }
  const AssignPeak& p(int i) const { return peaks[static_cast<std::size_t>(i - 1)]; }
  int npeaks() const { return static_cast<int>(peaks.size()); }
};

// Handler of the command assign.
void assnoe(Array<Str<1000>>& params, int& nparam);

// Atoms connected to atom that have the element code element (mode 1:
// covalent bond, for a proton its heavy atom; mode 2: same residue; other
// modes: none), in scan order.
void conatm(int atom, int element, int mode, std::vector<int>& list);

}  // namespace quarn
