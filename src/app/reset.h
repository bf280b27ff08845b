// Full data reset: drops everything that belongs to one built molecule and
// the experimental data attached to it.
#pragma once

namespace quarn {

// Releases the molecule's per-atom, per-residue and per-angle arrays,
// empties the restraint, peak and structure stores (they stay allocated
// with no entries), frees the peak-list attributes and chemical-shift lists
// and the expected peaks, and sets the counts of restraints, peaks, peak
// lists and selected structures to 0 so that no count points past an
// emptied store. The residue library, the sequence (rnam, rnum, cis, ifira,
// ifird, irlib, ialink), the molecule counts na, nr, nd and all settings are
// kept. May be called at any time, also repeatedly.
void dstroy();

// When set, dstroy calls it before it frees anything: a read that may still
// fail takes the data of the feature modules over there, to give them back
// when it does fail (io/read_transaction.h).
inline void (*before_reset)() = nullptr;

}  // namespace quarn
