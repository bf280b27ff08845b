// Local optimisation of the assigncs command: the first half of the
// population filled with independent plain assignment runs.
#pragma once

#include <cstdint>

namespace quarn::assigncs {

// One plain run on the current problem, scored; the score is returned.
double run_localopt(std::int32_t iterations, double range);

// localopt: one plain run per slot of the first half of the population,
// each saved into its slot. Stage 3 afterwards.
void asn_localopt(double range);

}  // namespace quarn::assigncs
