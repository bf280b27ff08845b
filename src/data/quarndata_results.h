// Results that the grid search and the resonance assignment leave for the
// command language (program functions nconf, tfmin, tfmax, csavg and
// csmax), and
// the fragment size of the grid search's coordinate blocks.
#pragma once

#include <cstdint>

namespace quarn::griddata {

inline std::int32_t nconf = 0;  // allowed conformations of the last search
inline double ftfmin = 0.0;     // smallest target-function value among them
inline double ftfmax = 0.0;     // largest target-function value among them
// Atoms of the grid-search fragment: a coordinate block of the search holds
// 3*nfa values (x, y, z of atoms 1..nfa).
inline std::int32_t nfa = 0;

}  // namespace quarn::griddata

namespace quarn::assigncs {

// Average score of the saved population of the last assignment run.
inline double as_avg = 0.0;
// Best score seen by evolopt since init (-999.0 before the first offspring).
inline double maxscore = 0.0;

}  // namespace quarn::assigncs
