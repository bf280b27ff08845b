// Stereospecific swapping of diastereotopic groups: the list of groups that
// the restraints can decide, built at each full start of a calculation.
// The per-group restraint lists (iacsw, niacsw) and the group under test
// (jaswap) are read by the violation routine and live in
// calc/violations.h; the run counter nswa lives in calc/target_lists.h.
#pragma once

#include <cstdint>

#include "support/offset_array.h"

namespace quarn::quarndata {

// Swappable groups: their number and the representative atom of each, in
// ascending atom order.
inline std::int32_t naswap = 0;
inline Array<int> iaswap;
// Per group the signed relative change of the target function on swapping
// with the smallest magnitude seen since the lists were built (1e20: none).
inline Array<double> tfdiff;

}  // namespace quarn::quarndata
