// Consistency check of chemical-shift lists: a shift given for a pseudo
// atom and again for atoms it stands for.
#pragma once

#include <functional>
#include <string_view>

namespace quarn {

// Reports, through report (for example the warning routine), every atom of
// list `list` (every list 1..npkl when list < 1) that has a shift while
// atoms it stands for, or other pseudo atoms standing for some of them,
// have shifts too. Changes nothing.
void chkcsl(int list, const std::function<void(std::string_view)>& report);

}  // namespace quarn
