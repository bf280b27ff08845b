// Integration of torsion-angle dynamics: the start of a run and one step.
//
// A step is a leap-frog integration of the dihedral angles and the seven
// base-body coordinates with a variable time step: optional weak coupling
// of the kinetic energy to a target, a kick and a drift in two halves, an
// energy test that redoes a bad step as two half steps, momentum removal
// every tenth step and an abort on an angle change above 90 degrees (or
// on coordinates that are no longer finite, which undoes the step). The
// time-step adaptation and the swap test follow the step (after the
// caller's output).
//
// Bounds that keep the integration stable for any number of steps:
// - The halves of a redone step are tested too, for the error of the
//   integration alone (the energy that the momentum removal takes out is
//   no error), and a half that fails is done in halves again, down to
//   1/64 of the step. Cold and without violated restraints, the molecule
//   flies free and the accuracy lets the time step grow twenty times and
//   more; the first van der Waals contact then heated it in untested
//   halves, and the 2.5 % per step by which the adaptation shrinks the
//   step could not catch up.
// - With the adaptation on (accuracy > 0), the step is no longer than
//   the fastest angle of the current velocities may turn by 45 degrees in
//   it (light rotors spin through 60 to 85 degrees in a step at high
//   temperature otherwise), and when a half of a redone step failed too,
//   the next step starts from twice the shortest part kept.
// A run whose steps pass the energy test at once is integrated as before.
//
// The run state lives in mdrun between commands, so that a later md with
// the flag continue resumes the same trajectory.
#pragma once

#include <array>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::mdrun {

// Velocity table: three vectors (-6..ndfree). Column a holds the velocities
// extrapolated to the current time, column b those of the last half step;
// the third is scratch for the exact mode.
inline std::array<Array<double>, 3> vel;
inline int ia = 1;
inline int ib = 2;
inline Array<double> g;          // (1..ndfree) gradient at the current angles
inline double epot = 0.0;        // target function at the current angles
inline double dtprev = 0.0;      // length of the previous step
inline double time = 0.0;        // simulation time
inline double tau = 0.0;         // coupling time in steps (0: no coupling)
inline int nprint = 0;           // row and model interval (0: last step only)
inline bool exact = false;       // velocity-dependent accelerations once more per step
inline double last_target = 0.0;    // kinetic-energy target of the last step
inline double last_accuracy = 0.0;  // accuracy of the last step
inline Str<1000> trajectory;     // trajectory file name (blank: none)
inline int model = 0;            // number of the last trajectory model written
// The run that the state belongs to: valid after a complete start, for
// this number of torsions and atoms.
inline bool valid = false;
inline int run_ndfree = -1;
inline int run_na = -1;

}  // namespace quarn::mdrun

namespace quarn {

// Accumulators of the steps since the last table row.
struct RowAccumulators {
  int steps = 0;          // accepted steps
  double rms_sum = 0.0;   // sum of the per-step rms angle changes (rad)
  double max_change = 0.0;  // largest angle change (rad)
};

// What one step leaves for the statistics: the kinetic and total energy of
// the full-length attempt and its relative energy error.
struct StepRecord {
  double ek = 0.0;
  double etot = 0.0;
  double err = 0.0;
};

// True when the run state belongs to the current molecule.
bool mdrun_usable();

// Starts a new run at the current angles: allocates the run state, sets
// the time, evaluates the target function and its gradient (inifcn mode 1
// first), draws random velocities, removes the momentum and scales them to
// the kinetic energy estart.
void mdstart(double estart, double tinit);

// Step i with the kinetic-energy target target (used when tau > 0) and the
// step's accuracy (above 0: the time step adapts). Returns false after
// reporting an angle change above 90 degrees, when the angles of the failed
// step stay, or a step that left coordinates without a finite value, when
// those from before the step are restored and the run state is no longer
// usable.
bool mdstep(int i, double target, double accuracy, RowAccumulators& row, StepRecord& rec);

// Time-step adaptation after step i toward the relative energy accuracy
// (nothing when accuracy <= 0); err from the step's record.
void mdadapt(double accuracy, double err);

// Stereospecific swap test when step i of steps is due for one.
void mdswap(int i, int steps);

}  // namespace quarn
