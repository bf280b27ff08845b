// Local optimisation and the generation loop of the assigncs command:
// localopt fills the first half of the population with independent plain
// assignment runs; each evolopt call breeds one generation into the other
// half from parents of the previous one.
#pragma once

#include <cstdint>

namespace quarn::assigncs {

// One plain run on the current problem, scored; the score is returned.
double run_localopt(std::int32_t iterations, double range);

// localopt: one plain run per slot of the first half of the population,
// each saved into its slot. Stage 3 afterwards.
void asn_localopt(double range);

// The parent block (slots first..last) of offspring j with g offspring per
// generation, and the slot its child is saved into (the other half).
void parent_block(std::int32_t j, std::int32_t g, std::int32_t& first, std::int32_t& last);
std::int32_t child_slot(std::int32_t j, std::int32_t g);

// One evolutionary run on the current problem (parents already chosen),
// scored; the score is returned.
double run_evolopt(std::int32_t iterations, double temp, double range);

// evolopt: one generation of gengap offspring. The best child so far is
// kept and, with writebest, written as <outname>.prot.
void asn_runevolopt(std::int32_t iterations, double temp, std::int32_t newstage,
                    std::int32_t nrparents, double range, bool writebest);

}  // namespace quarn::assigncs
