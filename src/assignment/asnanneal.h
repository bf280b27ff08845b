// Simulated annealing over population slots per residue (module
// assign_class), a driver for per-residue run records that no command
// starts: each step draws a residue and a slot of the current population
// block whose saved frequencies become the residue's given frequencies,
// scored and accepted by the Metropolis rule.
#pragma once

#include <cstdint>

#include "assignment/asnrun.h"

namespace quarn::assign_class {

// Start temperature of the annealing, its step, and the temperature of
// iteration i of n that follows temperature t (lowered every n / 10
// iterations, 0 from iteration 9 n / 10 on).
double simres_start_temperature();
double simres_temperature(double t, std::int32_t i, std::int32_t n);

// n annealing steps on a per-residue run record (resflags holds the slot of
// each residue); leaves the given frequencies of the last accepted state
// and prints its trace on standard output. Nothing before a population
// block was scored.
void run_simresopt(assign& a, std::int32_t n);

}  // namespace quarn::assign_class
