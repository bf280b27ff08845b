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
inline double stprms = 0.0;  // rms torsion-angle step of the last step (rad)
inline double stpmax = 0.0;  // largest torsion-angle step of the last step (rad)
inline double emean = 0.0;   // mean total energy
inline double erms = 0.0;    // rms fluctuation of the total energy
inline double ekmean = 0.0;  // mean kinetic energy
inline double ekrms = 0.0;   // rms fluctuation of the kinetic energy
inline double derms = 0.0;   // rms relative energy error per step

// The van der Waals update settings (ddev, minrep, nvrep) are with the
// lists in calc/vdw_lists.h, the masses (tinert) with the tree in
// calc/tree.h.

// Radius of gyration from the last structure analysis.
inline double radgyr = 0.0;

}  // namespace quarn::quarndata
