// Frequency clusters over the current population block (module
// eval_class): per coh the number of frequency groups and a convergence
// weight, and the consensus frequency of the largest group of agreeing
// frequencies. Neither prints anything or fails.
#pragma once

#include <cstdint>

#include "assignment/asndata_records.h"

namespace quarn::eval_class {

// Per coh: the frequency groups of the block (a member joins the group of
// the earliest earlier member within 1.5 x tol) into nfreqgroups; a
// unanimous coh with weight 0 gets the weight of the stage (2, 8, 10),
// any other coh weight 0.
void cluster_freqass(assigndata_class::assigndata& data, std::int32_t stage);

// Per coh: measfreq becomes the mean of the largest cluster of the first
// popsize / 2 slots from blockfirst, merged closest pair first while the
// spread stays within tol; 999.0 slots never merge.
void cluster_popfreq(assigndata_class::assigndata& data);

}  // namespace quarn::eval_class

namespace quarn::assigncs {

// The freqfromcluster action: the consensus frequencies as shift list 1,
// written to the init option outname with ".prot". Refused before any
// population block was scored.
void asn_freqfromcluster();

}  // namespace quarn::assigncs
