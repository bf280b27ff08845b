// Restraint violations of the current structure: squared distances of the
// active pair list (calc/target_lists.h), r^-6 sums of ambiguous restraints
// with caps and populations, the violated entries by class and their
// violation values in the form of tf_type.
//
// Restraint atoms are read through the stereo permutation ias of slot 0,
// van der Waals atoms directly. Coordinates are never regenerated here: the
// caller runs gener first (except during a swap test).
//
// The distance pass reads the coordinates padded to four per atom and takes
// four pairs at a time where the processor has AVX2; both forms give the
// same values bit for bit. The effective squared distances are the C
// library's pow: a power formed by multiplication (Newton's iteration for
// s^(-1/3) and a short series, within three units in the last place, four
// at a time with AVX2) was faster but was dropped, because its rounding left
// the automated NOE runs worse (reduced 2l9r: RMSD to the reference 0.744 ->
// 0.918 A, worse on 10 of 10 seeds).
#pragma once

#include <cstdint>

#include "support/offset_array.h"

namespace quarn::quarndata {

// Squared distance of every evaluated pair; on the first pair of every
// restraint whose r^-6 sum was formed, the effective squared distance of
// the restraint, and in dsq0 that pair's own squared distance. A full
// evaluation forms the effective squared distance only where the sum does
// not show the restraint satisfied for certain; a restraint so satisfied
// holds its bound squared (it is no violation entry, and nothing reads the
// distances of other entries).
inline Array<double> dsq;
inline Array<double> dsq0;
// Violation entries 1..jvdw: the active pair (first pair of a restraint),
// the violation value in the form of tf_type and the auxiliary values of
// the forms (sviol: forms 2..5; qviol, tviol: form 5).
inline Array<int> iviol;
inline Array<double> viol;
inline Array<double> sviol;
inline Array<double> qviol;
inline Array<double> tviol;
// Ends of the classes of the violation entries: violated one-pair upper
// restraints 1..jupl1, all upper entries ..jupl, one-pair lower ..jlol1,
// all lower ..jlol, van der Waals pairs ..jvdw.
inline std::int32_t jupl1 = 0;
inline std::int32_t jupl = 0;
inline std::int32_t jlol1 = 0;
inline std::int32_t jlol = 0;
inline std::int32_t jvdw = 0;

// Stereo pair under test by the swap routine (0 = none) and, per swappable
// pair p, the first pairs it affects: iacsw(niacsw(p) .. niacsw(p+1)-1).
inline std::int32_t jaswap = 0;
inline Array<int> iacsw;
inline Array<int> niacsw;

}  // namespace quarn::quarndata

namespace quarn {

// Violations of the current structure against the active pair list, then
// those of the other restraint kinds (violat_other,
// calc/restraint_violations.h). tf_type outside 1..5 is a fatal error.
void violat();

// Stops with "Illegal target function mode <n>." unless tf_type is 1..5.
void check_tf_type();

// For checks: whether violat leaves the effective squared distances of
// ambiguous restraints satisfied for certain unformed (the default); when
// not, every one is formed by pow.
void allow_power_shortcut(bool allowed);

}  // namespace quarn
