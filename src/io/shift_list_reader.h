// Reader of chemical-shift lists: XEASY proton lists, NMR-STAR (2.1 and
// 3.x) shift loops and NMRView shift lists.
#pragma once

#include <istream>

namespace quarn {

// Kinds of shift-list file.
inline constexpr int kShiftXeasy = 1;
inline constexpr int kShiftNmrStar = 2;
inline constexpr int kShiftNmrView = 3;

// Reads the open shift-list file of the given kind into chemical-shift list
// `list` (a list the per-list arrays hold). Without add the list is
// emptied first; with add the atoms it already holds keep their shifts.
// A value below 1e9 for deviation is the fixed tolerance of the comparison
// of repeated shifts; unknown is the mode for unknown names and bad lines
// (0 error: the reading stops, 1 warning, 2 silent; the line is skipped).
// With multiple the file, read in the XEASY layout, fills the individual
// shift entries (ncu, cu, dcu, iacu) instead of the list. index takes
// NMR-STAR residue numbers from the sequence index column. count returns
// the number of assigned shifts stored (with multiple: of entries).
// Failures set the error flag; what was stored up to the failing line stays.
void getpro(std::istream& in, int kind, bool add, double deviation, int unknown, int list, bool multiple,
            bool index, int& count);

}  // namespace quarn
