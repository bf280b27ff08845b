// The bridge between the command language and the program: the program's
// own functions of the language (sysfun), the variable bridge that copies
// program settings out of language variables (expsys), and the creation of
// those variables with their defaults at start-up (inivar).
#pragma once

#include <complex>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// The program's function hook, offered every function name of an
// expression before the function library.
//   name   function name (64 characters, trailing blanks insignificant)
//   args   argument slot numbers 1..nargs; args(1) is also the result slot
//          (for a call without arguments the result slot alone)
//   nargs  number of arguments, 0..19
//   itab, rtab, ctab, stab, ttab   operand slots 1..26: integers (for a
//          string its length), reals, complex values, strings of 1000
//          characters and type codes (1 integer, 2 real, 3 complex, 4 string)
// For a name it evaluates, the value goes into slot args(1) of the array of
// the result's type (a string also sets itab(args(1)) to its length) and
// ttab(args(1)) receives the type. For any other name ttab(args(1)) = 0.
void sysfun(std::string_view name, const Array<int>& args, int nargs, Array<int>& itab,
            Array<double>& rtab, Array<std::complex<double>>& ctab, Array<Str<1000>>& stab,
            Array<int>& ttab);

// The variable bridge, called by setvar after every assignment with the
// variable's name and value. A program setting is read from the value and
// the value rewritten in canonical form; any other name has no effect. An
// unreadable value is reported ("Illegal value ... for the variable ...")
// with the error flag set, and the setting keeps its old value.
void expsys(std::string_view name, Str<1000>& value);

// Gives every program setting its default and creates the matching
// language variable. Called once at start-up, after the interpreter's
// first call.
void inivar();

}  // namespace quarn
