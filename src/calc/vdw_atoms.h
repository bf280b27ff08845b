// Van der Waals atoms and pair limits: which atoms take part in the steric
// check, their order by residue and rigid body, the block numbers that
// separate near pairs from far pairs, the one-time classification of the
// far pairs, and the lower distance limit of one atom pair.
//
// Inputs (central data): arad, iavgrp, ihbond, the exclusion slots nalik,
// isbond, icntct, the bond lists ibond/nbond, iar, the tree (iaunit, ida,
// lda), corr14 and vdwmode (modvdw).
// Outputs: iavdw(1..navdw), ifirav(1..nr+1) (quarndata_molecule.h), iarb
// (calc/tree.h), iavtyp, and the scalars below.
#pragma once

#include <cstdint>

#include "data/quarndata.h"
#include "calc/tree.h"

namespace quarn::quarndata {

// Number of van der Waals atoms (entries of iavdw).
inline std::int32_t navdw = 0;
// Pair-search cut-off: 1 + 2 x the largest radius among the van der Waals
// atoms; -1 without any.
inline double vdwcut = -1.0;
// Largest residue separation among scanned far pairs that carry a limit.
inline std::int32_t lrvdw = 0;
// Special far-pair classes present: 1 none; 2 only hydrogen-bond pairs;
// 3 link-excluded pairs (and possibly hydrogen-bond pairs) only; 0 other.
inline std::int32_t modlvw = 1;
// True when every atom is in van der Waals group 1.
inline bool novgrp = true;

}  // namespace quarn::quarndata

namespace quarn {

// Limit of a donor hydrogen / acceptor pair (single-precision 1.8 A).
inline constexpr double hbond_vdw_limit = widen(1.8f);

// Builds the van der Waals atom data (iarb, iavdw, navdw, ifirav, vdwcut,
// iavtyp, lrvdw, modlvw, novgrp) and the short-range list (setsvw). Runs
// after the molecule build and whenever radii, groups, links, the tree,
// corr14 or vdwmode change; the restraint lists of the current level must
// then be rebuilt by the caller.
void vdwatm();

// Lower distance limit of atoms i and j in angstrom; 0 when the pair is
// not tested (different or zero groups, fixed distance, linked pair). The
// 1-4 correction looks at the body of j. Allocates nothing.
double vdwlim(int i, int j);

}  // namespace quarn
