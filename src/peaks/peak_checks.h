// Peaks held against the chemical-shift lists, the structures and their
// neighbours: the "peaks" actions fit, deviations, align, protonize,
// distance, backcal and purge. Each works on the peak entries whose flag
// is set and prints its own report.
//
// The atom of stored dimension d of an entry: the assigned atom for d = 1
// and 2; for d = 3 the heavy atom bound to the atom of dimension 2, for
// d = 4 the one bound to the atom of dimension 1; none for d = 5..8, for
// an unassigned dimension, or a proton without heavy atom.
#pragma once

#include <string_view>

#include "support/offset_array.h"

namespace quarn {

// Copies every peak whose first entry is not marked, with all its entries,
// to the front in store order, trims the store and sets npeaks; returns the
// number of entries removed. Whole peaks move, so the pointers stay valid.
int drop_marked_peaks(const Array<bool>& marked);

// Atom of stored dimension d of peak entry e (0: none).
int dimension_atom(int e, int d);

// Statistics of the deviations of the positions from the shifts of the
// assigned atoms, per stored dimension (atoms without a shift left out);
// the median is subtracted from the positions of dimensions low..high.
void pikfit(const Array<bool>& flags, int low, int high);
// Lists every deviation larger than the tolerance.
void pikdev(const Array<bool>& flags);
// Sets positions to the shifts of the assigned atoms.
void pikali(const Array<bool>& flags);
// Replaces heavy-atom assignments of dimension 1 of three-dimensional
// lists by their protons.
void pikpro(const Array<bool>& flags);
// Lists the r^-6 summed distances of the peaks' assignments over the
// selected structures (error without selected structures).
void pikdis(const Array<bool>& flags);
// Volumes from upper limits: acal(1, list) / upl^exponent.
void pikbac(const Array<bool>& flags, double exponent);
// Removes peaks that have more than maxpeaks entries of their list inside
// a window around them (window text: "star", "star1D", "star2D" or
// comma-separated half-widths per dimension).
void pikpur(const Array<bool>& flags, std::string_view window, int maxpeaks);

}  // namespace quarn
