// Dynamics and minimisation data of the central data: the state that the
// md command keeps between calls and the statistics of the last run, which
// the command language reads as program functions.
#pragma once

#include <cstdint>

#include "support/offset_array.h"

namespace quarn::quarndata {

// Results of the last dynamics run.
inline double ek = 0.0;      // current kinetic energy
inline double dt = 0.0;      // current time step
inline double stprms = 0.0;  // mean per-step rms torsion-angle change of the run (rad)
inline double stpmax = 0.0;  // largest single torsion-angle change of the run (rad)
inline double emean = 0.0;   // mean total energy
inline double erms = 0.0;    // standard deviation of the total energy
inline double ekmean = 0.0;  // mean kinetic energy
inline double ekrms = 0.0;   // standard deviation of the kinetic energy
inline double derms = 0.0;   // rms change of the total energy from step to step

// Total mass of the molecule (sum of the body masses of the tree).
inline double totmas = 0.0;

// The van der Waals update settings (ddev, minrep, nvrep) are with the
// lists in calc/vdw_lists.h, the masses (tinert) with the tree in
// calc/tree.h.

// Radius of gyration from the last structure analysis.
inline double radgyr = -1.0;  // mean radius of gyration (structures radius); < 0 none yet

}  // namespace quarn::quarndata
