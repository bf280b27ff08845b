// Settings of the peak picker: the format text of the last spectrum read
// and the dimension labels taken from it (filled by the spectrum reading),
// and the capacity unit of the picking work (maxnp: the most vertices of a
// contour line that contour picking accepts).
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::pikpeak {

inline Str<200> spec_format;                     // spectrum-type text of the last spectrum
inline Array<Str<2>> sp_dims = Array<Str<2>>(1, 4);  // its dimension labels
inline constexpr int maxnp = 500;

}  // namespace quarn::pikpeak
