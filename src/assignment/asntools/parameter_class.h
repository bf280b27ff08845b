// Element tables of the resonance assignment engine (module parameter_class).
#pragma once

#include <cstdint>
#include <string_view>

#include "support/offset_array.h"

namespace quarn::parameter_class {

// Element class of atomic numbers 1..15: 1 H, 2 C, 3 N, 4 P, 0 for every
// other atomic number. The engine's per-element tables are indexed by it.
inline const Array<std::int32_t> elementnumber = [] {
  Array<std::int32_t> e(1, 15);
  for (auto& v : e) v = 0;
  e(1) = 1;
  e(6) = 2;
  e(7) = 3;
  e(15) = 4;
  return e;
}();

// Element class of any atomic number: 0 outside the table.
inline std::int32_t element_index(std::int32_t atomic_number) {
  return atomic_number >= elementnumber.lbound() && atomic_number <= elementnumber.ubound()
             ? elementnumber(atomic_number)
             : 0;
}

// Element letter at the position of its atomic number (from 1).
inline constexpr std::string_view periodictable = "H    CN       P";

}  // namespace quarn::parameter_class
