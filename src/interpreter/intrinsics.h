// The function library of the command language.
//
// Every name in an expression that is neither a variable nor a built-in
// function reaches `intrin` with its arguments evaluated into operand slots.
// The name is first offered to the program's function hook (the program's
// functions, among them those of the plot state; program_hooks.h); only
// when the hook declines it, or none is registered, it is looked up here
// (clocks and dates, random numbers, process data, tests on variables,
// files, macros and commands, environment variables, named results).
#pragma once

#include <complex>
#include <string>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// name: function name (trailing blanks insignificant, exact comparison).
// args(1..nargs): slot numbers of the arguments; args(1) is also the result
// slot (for nargs = 0 the slot that receives the result). The five arrays are
// indexed by slot: integer values (a string's length), reals, complex
// values, strings, type codes. On return ttab(args(1)) is the result type
// 1..4, or 0 when the name is unknown, its arguments do not fit or the
// function failed. Nothing is printed.
void intrin(std::string_view name, const Array<int>& args, int nargs, Array<int>& itab,
            Array<double>& rtab, Array<std::complex<double>>& ctab,
            Array<Str<1000>>& stab, Array<int>& ttab);

}  // namespace quarn
