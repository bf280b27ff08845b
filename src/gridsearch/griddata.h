// The state of the grid search (module griddata): the fragment of dihedral
// angles that a search varies, its atoms and their pairs, the dependences
// between its angles, the allowed map of every free dihedral angle, and the
// results of the last search. The settings (ngstep, soft, gritim, gripts)
// and nfd live with the other settings (data/quarndata_settings.h), the
// results read by program functions (nconf, ftfmin, ftfmax, nfa) with them
// (data/quarndata_results.h).
//
// A fragment angle k is counted 1..nfd, a fragment atom f 1..nfa (fragment
// atoms are numbered in increasing atom number), a pair p is an entry of the
// central active pair list (calc/target_lists.h), which a fragment
// definition rewrites in fragment atom numbering.
//
// Allowed map: allow(b, j) for bin b = 1..180 of free dihedral angle j; bin b
// stands for the angle (b-1)*2 degrees; true = allowed.
#pragma once

#include <cstdint>

#include "data/quarndata_results.h"
#include "data/quarndata_settings.h"
#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::griddata {

inline constexpr int kBins = 180;               // bins of the allowed map of one angle
inline constexpr double kBinWidth = 0.03490658503988659;  // 2 degrees in radians

inline Array<int> ifd;       // (nfd) dihedral-angle number of each fragment angle, ascending
inline Array<int> ifa;       // (nfa) atom number of each fragment atom, ascending
inline Array2<int> ifda;     // (4, nfd) fragment numbers of the defining atoms, 0 outside
inline Array<int> lfda;      // (nfd) last fragment atom moved by the angle
inline Array<int> idd;       // (nfd) 0 independent; m > 0 follows angle m; -c master of c angles
inline Array<Str<200>> cdf;  // (nfd) function of the angle in the variable p; blank when none
inline Array<int> ifdord;    // (nfd) search order: the fragment angle at each position
inline std::int32_t nfl = 0; // number of search levels
inline Array<int> ndcod;     // (pairs) number of fragment angles that change the pair's distance
inline Array2<int> idcod;    // (nfd, pairs) those angles, ascending
inline Array2<bool> swcco;   // (2, ncco) coupling atom stands for its diastereotopic partner
inline Array2<bool> allow;   // (180, ndfree) allowed map
// The fragment's own copy of its pair list (fragment numbering), which the
// search loads into the central active list: any target-function start in
// between rebuilds the central list in atom numbering.
inline Array<int> pia1;
inline Array<int> pia2;
inline Array<double> pbound;
inline Array<double> pweight;
inline std::int32_t pnupl = 0;
inline std::int32_t pnlol = 0;
inline std::int32_t pnvdw = 0;

// Frees an array of the state when it exists.
template <class A>
void release(A& a) {
  if (a.allocated()) a.deallocate();
}

}  // namespace quarn::griddata
