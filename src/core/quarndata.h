// Central data of the program: the molecule, structures, restraints, peaks
// and the settings of the calculations. One copy per process.
#pragma once

#include <cstdint>

namespace quarn::quarndata {

// The system's random seed, passed by reference to the random-number
// routines; mirrored by the language variable "seed".
inline std::int32_t iseed = 3771;

}  // namespace quarn::quarndata
