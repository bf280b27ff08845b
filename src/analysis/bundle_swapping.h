// Stereospecific swapping over a bundle: decides the swaps of each selected
// structure against the current restraints and keeps its stereo
// permutation with the structure (calc/swapping.h does one structure).
#pragma once

namespace quarn {

// For every selected structure: load it, start the target function (which
// runs the swap test without van der Waals terms) and store the resulting
// permutation in its slot. The current structure comes back unchanged,
// except for its permutation block. Nothing without selected structures.
void swapup();

}  // namespace quarn
