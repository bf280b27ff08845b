// Simulated peak lists: the NOE peaks that the selected structures predict
// (makpik) and the peaks of the selected upper distance limits (uplpik).
// Both make a new list "simulated", which replaces all peak lists, or with
// additional follows them and leaves out the peaks they already have. When
// the creation fails the peak lists stay as they were.
#pragma once

#include <span>

namespace quarn {

// Peaks of every ordered pair of atoms with shifts whose r^-6 summed
// distance lies in dmin..dmax in at least nstr selected structures. A pair
// with an atom that a selected structure does not place, or whose
// expansion names one atom twice, has no distance and gives no peak.
// created: the number of rows made.
void makpik(double dmin, double dmax, int nstr, int spectrum, std::span<const int> elements,
            std::span<const int> permutation, bool additional, int& created);

// Peaks of the selected upper-limit restraints, one per orientation, with
// one assignment row per atom pair. created: the number of rows made.
void uplpik(int spectrum, std::span<const int> elements, std::span<const int> permutation,
            bool additional, int& created);

}  // namespace quarn
