// The structural statistics table of the selected structures: per structure
// its target-function value and, for every restraint class that takes part,
// the number of violations above the class's cut-off, their sum, average or
// root mean square, and the largest one; summary rows over the bundle and
// the cut-offs below. Each structure is re-evaluated in the current slot.
#pragma once

#include "support/offset_array.h"

namespace quarn {

// The thirteen restraint classes, in the order of the columns and of the
// cut-offs quarndata::cut.
enum ViolationClass {
  kUpl = 1, kLol, kVdw, kAco, kCco, kRdc, kPcs, kIde, kSym, kGyr, kAcs, kCsa, kFra
};
inline constexpr int kViolationClasses = 13;

// Violations per restraint (row) and selected structure (column s for the
// structure at position s of the selection), zero where not violated:
// vdist holds the active pair list (upper limits 1..nupl, lower limits
// ..nlol, van der Waals pairs ..nvdw); vaco the torsion-angle restraints
// (degrees); vfra one row per fragment group (degrees); the others one row
// per restraint of their kind.
struct ViolationTables {
  Array2<double> vdist, vaco, vcco, vrdc, vpcs, vide, vsyd, vgyr, vacs, vcsa, vfra;
};

// Violation of fragment group g in the last evaluation, in degrees: the
// root of the group's soft minimum (sum of vfra^-fra_pow)^(-1/fra_pow) of
// its fragments' mean squared angle differences. 0 when the group has no
// values (no evaluation with the term yet).
double fragment_group_violation(int g);

// Number of torsion-angle restraints that take part: type up to aco_type.
int active_angle_restraints();

// mode: 1 sum, 2 average, 3 rms. When significant <= nsstr the tables are
// filled and violst (analysis/violation_listing.h) lists the restraints
// violated in at least significant structures, deleting delete percent of
// them. Stores the re-evaluated target values of the selected structures;
// the free dihedral angles and tf of the current structure are restored.
void viosta(int mode, int significant, double delete_percent);

}  // namespace quarn
