// The target function of the current structure: the weighted sum of the
// distance-restraint, van der Waals and other restraint terms and of the
// optional potentials of other parts of the program.
//
// Set-up: inifcn (calc/target_lists.h) builds the active lists from the
// molecule and the restraints of the current level. Evaluation: fcn (or
// target_energy) regenerates the coordinates from the dihedral angles,
// runs violat (calc/violations.h) and forms the sum.
//
// Forms of the distance terms (tf_type), per violation entry i of pair k
// with restraint weight w = weight(k), a = tf_asymptote:
//   1, 2  w viol^2                      van der Waals |viol|^vdw_power
//   3     a^2/2 w (sviol - 1)           a^2/2 (sviol - 1)
//   4     2a^2 w bound2 (sviol - 1)     2a^2 bound2 (sviol - 1)
//   5     w viol^2/qviol^2 (qviol a + tviol viol^2/2)   |viol|^vdw_power
// The van der Waals violations are negative (too short); the power is
// applied to their magnitude, so that with an odd vdw_power a deeper
// overlap still raises the value.
#pragma once

#include "support/offset_array.h"

namespace quarn {

namespace target_hooks {
// Unweighted sums of the other restraint kinds, each over the violation
// entries its violation routine left (faco already holds weight and square
// for the angle restraints). An empty hook contributes 0.
struct RestraintTerms {
  double (*angle)() = nullptr;          // weight_aco
  double (*coupling)() = nullptr;       // weight_cco
  double (*rdc)() = nullptr;            // weight_rdc
  double (*csa)() = nullptr;            // weight_csa
  double (*pcs)() = nullptr;            // weight_pcs
  double (*identity)() = nullptr;       // weight_ide
  double (*symmetry)() = nullptr;       // weight_sym
  double (*gyration)() = nullptr;       // weight_gyr
  double (*accessibility)() = nullptr;  // weight_acs
};
inline RestraintTerms restraint_terms;

// A potential of another part of the program: present() tells whether its
// list is non-empty, value() computes its term.
struct Potential {
  bool (*present)() = nullptr;
  double (*value)() = nullptr;
};
// Fragment restraints (weighted by the routine itself; called while
// weight_fra > 0), hydrogen bonds (weight_hbond > 0), hydrophobic contacts
// (weight_hydrophobic > 0), solvent exposure (weight_sasa > 0) and distance
// potentials (no weight test; weight_distpot applied).
inline Potential fragment;
inline Potential hbond;
inline Potential hydrophobic;
inline Potential sasa;
inline Potential distpot;

// Gradient in torsion-angle space at the angles of the last fcn call.
inline void (*grad)(Array<double>& g) = nullptr;
}  // namespace target_hooks

// Target function of the current structure into tf and quarndata::tf;
// counts the evaluation in nfcn. Coordinates are regenerated unless a swap
// test runs.
void fcn(double& tf);

// Target function of the current structure; with a gradient array, also
// its gradient (entries 1..ndfree) where the gradient routine is present.
double target_energy(Array<double>* gradient = nullptr);

// n-th power of x by repeated squaring (n may be negative).
double ipow(double x, int n);

}  // namespace quarn
