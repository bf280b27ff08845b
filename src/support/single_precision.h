// Constants that the numerical routines take in single precision, widened
// to 64 bits: widen(3e-7f) is 3.000000106112566e-7, not 3e-7. All
// arithmetic stays in 64 bits; write such a constant only through widen().
#pragma once

namespace quarn {

constexpr double widen(float x) { return static_cast<double>(x); }

}  // namespace quarn
