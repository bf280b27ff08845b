// The commands that assign, list and remove variables: set, eval, show,
// unset, external and global. They share one handler.
//
//   set name = text        assigns the text as it stands
//   eval name = expr       assigns the value of the expression
//   external name = expr   assigns in the calling levels (or a new global)
//   global name = expr     assigns the global variable
//   (":=" instead of "=" assigns the text unevaluated)
//   set/show/external/global [patterns]   list variables
//   unset patterns                        remove variables
#pragma once

#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// word: "set", "eval", "show", "unset", "external" or "global";
// values(1..n) the parameter strings and lengths(1..n) their lengths as the
// word split gives them. Listings go through putlin at level 2, errors
// through errmsg.
void cmdset(std::string_view word, const Array<Str<1000>>& values, int n, const Array<int>& lengths);

}  // namespace quarn
