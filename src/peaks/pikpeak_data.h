// Settings of the peak picker that the spectrum reading fills: the format
// text of the last spectrum read and the dimension labels taken from it.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::pikpeak {

inline Str<200> spec_format;                     // spectrum-type text of the last spectrum
inline Array<Str<2>> sp_dims = Array<Str<2>>(1, 4);  // its dimension labels

}  // namespace quarn::pikpeak
