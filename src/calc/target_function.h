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
// A potential of another part of the program: present() tells whether its
// list is non-empty, value() computes its term and keeps what gradient()
// needs; gradient() adds the term's weighted derivative to g(1..ndfree)
// through its own pass over the tree.
struct Potential {
  bool (*present)() = nullptr;
  double (*value)() = nullptr;
  void (*gradient)(Array<double>& g) = nullptr;
};
// Fragment restraints (weighted by the routine itself; called while
// weight_fra > 0), hydrogen bonds (weight_hbond > 0), hydrophobic contacts
// (weight_hydrophobic > 0), solvent exposure (weight_sasa > 0) and distance
// potentials (no weight test; weight_distpot applied). The gradient calls
// gradient() under the same conditions.
inline Potential fragment;
inline Potential hbond;
inline Potential hydrophobic;
inline Potential sasa;
inline Potential distpot;
// Closure of the rings that the tree leaves open in amino acids
// (calc/ring_closure.h; weighted by weight_vdw).
inline Potential ring;

}  // namespace target_hooks

// Target function of the current structure into tf and quarndata::tf;
// counts the evaluation in nfcn. Coordinates are regenerated unless a swap
// test runs.
void fcn(double& tf);

// Target function of the current structure; with a gradient array, also
// its gradient (entries 1..ndfree, calc/gradient.h).
double target_energy(Array<double>* gradient = nullptr);

// n-th power of x by repeated squaring (n may be negative).
double ipow(double x, int n);

// True when the potential has a value routine and its list is not empty.
bool present(const target_hooks::Potential& p);

}  // namespace quarn
