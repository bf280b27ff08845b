// The command grid and the life cycle of the grid-search state.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// The command grid with the actions fragment, search, memory, swap,
// correlate and aco.
void grid(Array<Str<1000>>& params, int& nparam);

// Frees the fragment and the allowed map, sets nfd and nfa to 0 and
// empties the grid memories. Run by the tree builder and the data reset.
void griini();

// The fragment atoms that have a diastereotopic partner of higher number
// and occur with it in a scalar coupling or a distance limit of the
// fragment, into list(1..n) (room for nfa entries); n = 0 without fragment.
void spairs(Array<int>& list, int& n);

// Turns the allowed maps into angle restraints (the action aco). merge:
// intersect every angle's existing restraints with its map and let the new
// restraints take their slots; multiple: one restraint per forbidden gap
// instead of one per angle.
void griaco(bool merge, bool multiple);

// Grid memories (the action memory): list (blank text), "_initialize_",
// show a memory, or name=expression for the selected dihedral angles.
void grimem(std::string_view text, const Array<bool>& selection);

// The grid memories as a whole (names, count, packed maps), exchanged with
// the given record: for a caller that has to put them back later.
struct GridMemories {
  Array<Str<100>> names;
  int nmem = 0;
  Array3<int> words;
};
void swap_grid_memories(GridMemories& m);

// Packing of n allowed flags into (n-1)/31+1 words of 31 bits and back.
void pakbit(const Array<bool>& flags, int n, Array<int>& words);
void upkbit(const Array<int>& words, int n, Array<bool>& flags);

// The picture of an allowed map of n bins on a line of width characters,
// -180 degrees at the left end.
std::string dihstr(const Array<bool>& flags, int n, int width);

// Makes one fragment angle follow another through function, or gives a
// single angle a function (the action correlate).
void gricor(const Array<bool>& selection, std::string_view function);

// Exchanges the selected diastereotopic pairs in the fragment's distance
// limits and toggles the coupling swap flags (the action swap).
void griswa(const Array<bool>& selection);

}  // namespace quarn
