// Column order of a peak list whose file names its spectrum type but not
// the order of its dimensions.
#pragma once

#include <string_view>

namespace quarn::spectradata {

// Finds the column order of peak list `list` (0: the list named `name`,
// its name taken without extension) that fits the spectrum type's
// expected peaks best. Until expected peaks can be generated the list
// keeps the type's own order; a list that does not exist is an error
// ("Unknown spectrum list name ").
void colassign(std::string_view name, int list);

}  // namespace quarn::spectradata
