// Transfer of the current assignment into the program's peak entries:
// every measured peak of the problem becomes one entry per expected peak
// assigned to it (a run of consecutive entries with the usual peak
// pointers), or one unassigned entry; all other fields come from the entry
// the measured peak was made from. The measured peaks made from the entries
// of one peak give one run together. Entries of peak lists that are not
// part of the problem follow unchanged.
#pragma once

#include <cstdint>

#include "assignment/asndata_records.h"

namespace quarn::assigndata_class {

// Rebuilds the peak entries and returns their new number (also npeaks).
// When the entries the measured peaks were made from have changed since
// the problem was built, nothing is changed: an error asks for initdata
// again and the old number is returned. Afterwards each measured peak
// names its first new entry, so that the transfer can be repeated.
std::int32_t set_ipa(assigndata& data);

}  // namespace quarn::assigndata_class
