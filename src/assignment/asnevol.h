// Evolutionary peak choice (module assign_class): in an offspring run the
// measured peak of an expected peak is preferably inherited from the
// parent assignments, weighted by how well the expected peak's residue
// scored in each parent; else from the members of its equivalence class
// and, with a probability that falls with the temperature, from a window
// search.
#pragma once

#include <cstdint>

#include "assignment/asndata_records.h"
#include "assignment/asnrun.h"
#include "assignment/asnsearch.h"
#include "support/offset_array.h"

namespace quarn::assign_class {

// Weight of residue r in population slot s: the scaled smoothed residue
// score to the 10th power, at least 0.0001.
double calc_selprobres(const assigndata_class::assigndata& data, std::int32_t r, std::int32_t s);

// The chooser of an evolutionary run: measured-peak id or 0.
//
// With algorithm 1 both choosers count their choices in the population
// statistics of the expected peaks (choices, and those that hit the
// measured peak at the reference position of the expected peak), one
// counter per strategy; "open" dimensions are those not anchored:
//   strategy                                   get_evolpeak  get_evolbadpeak
//   a parent's peak                            evol          evolbad
//   class members, one dimension open          equ1          bad1
//   class members, more dimensions open        equ           equbad
//   window search, one dimension open          sel1          selbad
//   window search, every dimension anchored    other         -
// The last-resort window search with more than one open dimension is not
// counted.
std::int32_t get_evolpeak(assign& a, exppeak_class::exppeak& e);

// A peak e had in a parent slot, inside the window where winmask is set.
std::int32_t sel_evolpeak(assign& a, const exppeak_class::exppeak& e, const peak_arrays& arr,
                          const Array<bool>& winmask, const Array<bool>& keep);

// A peak the members of e's equivalence class had in the parents.
std::int32_t sel_equivpeak(assign& a, exppeak_class::exppeak& e, const peak_arrays& arr,
                           const Array<bool>& keep);

// The improvement chooser of an evolutionary run: measured-peak id or 0.
std::int32_t get_evolbadpeak(assign& a, exppeak_class::exppeak& e);

}  // namespace quarn::assign_class
