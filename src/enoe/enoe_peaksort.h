// Sorting the assigned peaks of peak list 1 into diagonal and cross peaks.
#pragma once

#include "support/offset_array.h"

namespace quarn::enoe_peaksort {

// Fills idiag and icross with the peak entries of list 1 whose atoms of
// dimensions 1 and 2 are equal (diagonal) or differ (cross), leaving out
// entries with a labile atom; prints the counts, keeps only normalisable
// cross peaks when enoe_data::u_normed is 1, and builds the records of the
// store (enoe_data::datainit).
void peaksort(Array<int>& icross, int& ncross, Array<int>& idiag, int& ndiag, const Array<bool>& labile);

}  // namespace quarn::enoe_peaksort
