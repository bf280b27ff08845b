// Control-flow statements of the command language: if / else / end if,
// do / end do (also "parallel" loops) and break, goto with the label
// search, and the examination of lines while if blocks, loops or a label
// search skip them. The counters live in loopdata.
#pragma once

#include <string>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// The if statement. For a one-line if with a true condition the word and
// the parameters become the conditional command and the result is true
// (the caller dispatches it); otherwise false.
bool cmdif(Str<1000>& word, Array<Str<1000>>& params, int& nparam, Array<int>& plen);
// The else statement; "else if" may turn the word into "if" (with the
// parameters after it), which the caller then runs as an if statement.
void cmdels(Str<1000>& word, Array<Str<1000>>& params, int& nparam, Array<int>& plen);
// "end if".
void cmdeif();
// The do statement and "end do".
void cmddo(Array<Str<1000>>& params, int nparam);
void cmdedo();
// The break statement.
void cmdbrk(int nparam);
// goto label.
void cmdgot(const Array<Str<1000>>& params, int nparam);
void cmdgot(std::string_view label);

// Lines met while an if branch is skipped: true when the line goes on to
// the statements (else / end lines of the skipped block), false when it is
// dropped.
bool ifskip(std::string_view line);
// Lines met while a loop body is skipped: true when the line goes on.
bool lopskip(std::string_view line);
// Lines met during a label search (never executed): follows the nesting.
void labskip(std::string_view line);

}  // namespace quarn
