// Violations of the restraints other than distance limits: torsion-angle
// restraints, scalar couplings, residual dipolar couplings (RDC),
// pseudocontact shifts (PCS), chemical shift anisotropy (CSA), angle
// identity, distance symmetry, radius of gyration and accessibility
// (calc/shape_restraints.h), measured in this order at the end of violat.
//
// A kind is evaluated only when it has restraints and its target-function
// weight is positive; otherwise its count is 0 and its arrays keep what they
// held. Lists are filled from entry 1. A signed violation is negative when
// the calculated value lies below the allowed range (or the observed value),
// positive above.
//
// Angle restraints joined by OR form a group: the group counts as violated
// only when every member that takes part (type up to aco_type, its angle
// placed) is violated;
// its value is the geometric mean of the member terms
//   gaco(m) = (1 - dviopr(m)/2) weiaco(m) dviol(m)^2.
// Couplings, RDC and PCS joined by AND compare the mean of the group's
// calculated values with the observed value of its first member.
#pragma once

#include <cstdint>

#include "support/offset_array.h"

namespace quarn::quarndata {

// Torsion-angle restraints: violated groups 1..jaco with their first
// member idviol and value faco (weight and square included); per restraint
// the signed violation dviol, dviopr = (acowid dviol)^2 and the member term
// gaco (written for the members of violated groups only).
inline std::int32_t jaco = 0;
inline Array<int> idviol;
inline Array<double> dviol;
inline Array<double> dviopr;
inline Array<double> faco;
inline Array<double> gaco;

// Scalar couplings: violated groups 1..jcco (first member, signed violation
// in Hz); per restraint the cosine and sine of its dihedral angle.
inline std::int32_t jcco = 0;
inline Array<int> icviol;
inline Array<double> cviol;
inline Array<double> coscco;
inline Array<double> sincco;

// RDC: violated groups 1..jrdc; per restraint the unit bond vector rdce and
// its direction cosines in the tensor frame rdcf (3, nrdc); per tensor its
// unit axes rtene (3, 3, nrten); useten is set when the tensors of the last
// evaluation came from their tensor atoms (cleared when they were fitted
// by singular value decomposition).
inline std::int32_t jrdc = 0;
inline Array<int> irviol;
inline Array<double> rviol;
inline Array2<double> rdce;
inline Array2<double> rdcf;
inline Array3<double> rtene;
inline bool useten = true;
// The tensors themselves (irten, rdcmag, rdcrho, irtena; ipgrp, pcsmag,
// pcsrho, iptena) are with the restraints in data/quarndata_restraints.h.

// PCS: violated groups 1..jpcs (in descending restraint order); per tensor
// t and restraint m: pcsd(t, m) = 1/r^2 (r from the tensor origin to the
// atom), pcse(1..3, m, t) the unit vector from the origin to the atom and
// pcsf(1..3, m, t) its direction cosines in the tensor frame; ptene the
// tensors' unit axes (3, 3, npten).
inline std::int32_t jpcs = 0;
inline Array<int> ipviol;
inline Array<double> pviol;
inline Array2<double> pcsd;
inline Array3<double> pcse;
inline Array3<double> pcsf;
inline Array3<double> ptene;

// CSA: violated restraints 1..jcsa (written by the CSA evaluation) and its
// work arrays, re-created at the start of a calculation.
inline std::int32_t jcsa = 0;
inline Array<int> iaviol;
inline Array<double> aviol;
inline Array3<double> csae;
inline Array3<double> csaf;
inline Array3<double> tennormals;

// Angle-identity restraints 1..nide: the two dihedral angles ided(1..2, i)
// and their difference diviol, wrapped into (-pi, pi] (0 when an angle has
// no value in the current structure, angle_placed); jide = nide while the
// kind is evaluated.
inline std::int32_t nide = 0;
inline std::int32_t jide = 0;
inline Array2<int> ided;
inline Array<double> diviol;

// Distance-symmetry restraints 1..nsyd: atoms isyda(1..4, i) of two pairs,
// their distances dsyd(1..2, i) and syviol = d1 - d2 (all 0 when one of the
// atoms has no coordinates in the current structure); jsyd = nsyd while
// the kind is evaluated.
inline std::int32_t nsyd = 0;
inline std::int32_t jsyd = 0;
inline Array2<int> isyda;
inline Array2<double> dsyd;
inline Array<double> syviol;

}  // namespace quarn::quarndata

namespace quarn {

namespace target_hooks {
// Back-calculated dipolar couplings values(1..nrdc) and pseudocontact
// shifts values(1..npcs) of the current coordinates, leaving rdce, rdcf,
// rtene, useten, respectively pcsd, pcse, pcsf, ptene for the gradient. A
// failed PCS back-calculation sets the error flag. A dipolar coupling
// without a value (NaN: outside the tensor fit) is not judged.
inline void (*rdcval)(Array<double>& values) = nullptr;
inline void (*pcsval)(Array<double>& values) = nullptr;
// CSA: violations of the current coordinates into jcsa, iaviol, aviol; the
// sum of weicsa(iaviol(i)) aviol(i)^2 over them; the weighted derivative of
// the term added to g(1..ndfree) through its own pass over the tree.
inline void (*violcsa)() = nullptr;
inline double (*csa_term)() = nullptr;
inline void (*gradcsa)(Array<double>& g) = nullptr;
}  // namespace target_hooks

// The violations of every kind above, in the order of the kinds; the
// second half of violat. A failed PCS back-calculation is reported as the
// error "Cannot calculate pseudocontact shifts." (error flag set, no PCS
// entries).
void violat_other();

// Unweighted terms of the target function, each over the entries the last
// violat_other left: angle restraints sum faco; couplings, RDC and PCS the
// restraint weight of the group's first member times the squared
// violation; identity, symmetry, gyration and accessibility the sum of the
// squared violations.
double angle_term();
double coupling_term();
double rdc_term();
double pcs_term();
double identity_term();
double symmetry_term();
double gyration_term();
double accessibility_term();

// Re-creates the violation work arrays of the angle, coupling, RDC, CSA and
// PCS restraints for the current restraint and tensor counts (contents
// undefined), after giving tensor indices of RDC restraints beyond nrten
// their slots (complete_rdc_tensors); run at the start of a calculation.
void violation_work_arrays();

// True when the work arrays of violation_work_arrays() have the sizes of
// the current restraint and tensor counts (false before the first
// calculation and after a read that changed a count).
bool violation_work_arrays_current();

// True when angle restraint i takes part in the evaluation: its type is at
// most aco_type, its angle is one of the molecule's and has a value in the
// current structure (angle_placed). The others hold no violation of the
// current structure, neither open nor close a group and get no gradient.
bool angle_restraint_takes_part(int i);

// True when the atoms that define dihedral angle k (1..nd) have coordinates
// in the current structure. A rigid structure read with atoms missing holds
// its undefined angles as 0, which is no value to judge.
bool angle_placed(int k);

// Signed violation of angle x (radians, any turn) against the interval
// lo..hi (0..2pi; lo > hi wraps through 0): 0 inside, the bounds included;
// otherwise -(distance to lo) when lo is not farther than hi, else
// +(distance to hi), distances measured around the circle.
double angle_violation(double x, double lo, double hi);

}  // namespace quarn
