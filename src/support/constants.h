// Constants of angles, defined once for every unit: pi, two pi and the
// degrees of one radian as the design writes them (57.29577951308232, the
// double nearest 180/pi). A routine of the design that takes the factor in
// single precision writes widen(static_cast<float>(kDegree)).
#pragma once

#include <numbers>

namespace quarn {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;
inline constexpr double kDegree = 57.29577951308232;  // degrees per radian

static_assert(kPi == 3.141592653589793 && kTwoPi == 6.283185307179586);
static_assert(kDegree == 180.0 / kPi);

}  // namespace quarn
