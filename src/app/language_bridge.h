// The bridge between the command language and the program: the program's
// own functions of the language (sysfun, see program_functions.h), the
// system variables that mirror the settings of the central data (expsys)
// and their creation with defaults at start-up (inivar), and the
// registration of these (and of the plot state) in the interpreter.
#pragma once

#include <complex>
#include <cstdint>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// The program's function hook, offered every function name of an
// expression before the function library.
//   name   function name (64 characters, trailing blanks insignificant)
//   args   argument slot numbers 1..nargs; args(1) is also the result slot
//          (for a call without arguments the result slot alone)
//   nargs  number of arguments
//   itab, rtab, ctab, stab, ttab   operand slots: integers (for a string
//          its length), reals, complex values, strings of 1000 characters
//          and type codes (1 integer, 2 real, 3 complex, 4 string)
// For a name it evaluates, the value goes into slot args(1) of the array of
// the result's type (a string also sets itab(args(1)) to its length) and
// ttab(args(1)) receives the type. A declined call leaves ttab(args(1)) = 0.
void sysfun(std::string_view name, const Array<int>& args, int nargs, Array<int>& itab,
            Array<double>& rtab, Array<std::complex<double>>& ctab, Array<Str<1000>>& stab,
            Array<int>& ttab);

// The variable bridge, called by setvar after every assignment with the
// variable's name and value. A system variable's value is read into its
// setting and rewritten in canonical form; any other name has no effect.
// A value that cannot be read, or that lies outside the setting's range,
// is reported ("Illegal value ... for the variable ...") with the error
// flag set, and the setting keeps its old value (setvar then restores the
// variable's old text).
void expsys(std::string_view name, Str<1000>& value);

// Gives every setting its default and creates its variable, in the order
// of the table of system variables. Called once at start-up, after the
// interpreter's first call. Also sets the molecule counts nr, na, nd and
// the selected-structure count nsstr to 0.
void inivar();

// One system variable: its name, how its value is read back, its default
// and where its setting lives.
struct SystemVariable {
  enum Kind {
    integer,       // one integer (expi)
    real,          // one real (expr); an empty value keeps the setting
    discarded,     // one real, read and discarded
    upper_limits,  // upl_values: any number (at least one) of reals
    tolerances,    // tolerance, tolpeak: up to 8 reals into the first entries
  };
  const char* name;
  Kind kind;
  std::int32_t idef;                      // default of an integer
  double rdef;                            // default of a real
  double& (*rref)() = nullptr;            // setting of a real
  std::int32_t& (*iref)() = nullptr;      // setting of an integer
  std::int32_t imin = 0, imax = 0;        // accepted range when imin < imax
  Array<double>& (*lref)() = nullptr;     // array of a tolerance list
  bool (*raccept)(double) = nullptr;      // accepted values of a real (all when null)
};

// The table of system variables in the order of creation (58 rows).
const SystemVariable* system_variables(int& n);

// Registers the program's hooks in the interpreter (program_hooks.h): the
// function hook sysfun, the variable bridge expsys and the plot state's
// initialisation and command. Called at start-up, before the interpreter's
// first call.
void install_language_hooks();

}  // namespace quarn
