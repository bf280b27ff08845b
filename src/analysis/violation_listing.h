// The listing of the restraints violated in many structures of the bundle,
// below the structural statistics table (analysis/violation_statistics.h),
// the deletion of the worst of them and the violation summary lines.
#pragma once

#include <string>

#include "analysis/violation_statistics.h"

namespace quarn {

// Lists, class by class, every restraint violated above its class's cut-off
// in at least significant selected structures, with its bound, the number
// of such structures, the mean and largest violation over the bundle and
// one mark per structure ("*" at the largest violation, "+" for the others
// above the cut-off). With delete_percent > 0 deletes that share of the
// listed restraints of each deletable class, the largest mean violations
// first, each with its whole group, and rebuilds the active pair list.
// Ends with one summary line per class. The tables are those of viosta,
// filled against the current active pair list.
void violst(int significant, double delete_percent, const ViolationTables& v);

// Number of restraints that delete_percent of n listed ones deletes: the
// integer part of n f + 0.5 with f = min(delete_percent 0.01, 1), the
// factor 0.01 in single precision (so 25 at 10 percent gives 2).
int deletion_count(int n, double delete_percent);

// The ruler line above the listing for ns structures: the last digit of
// structure number n (1, 5, 10, 15, ...) stands in column 64 + n.
std::string violation_ruler(int ns);

}  // namespace quarn
