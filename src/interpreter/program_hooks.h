// The program's hooks in the interpreter. The interpreter knows nothing of
// the program that runs it: the program registers these at start-up, before
// the interpreter's first call (app/language_bridge.h, install_language_hooks).
//   function      the function hook, asked first for every function name of
//                 an expression (see intrin)
//   variable      the variable bridge, called by setvar after every
//                 assignment with the variable's name and its new value
//                 (the value may be rewritten; an error restores the old one)
//   plot_init     the plot state's initialisation, run by the interpreter's
//                 first call
//   plot_command  the built-in command "plot"
//   plot_end      closes the plot file still open when the program ends
//                 normally, reporting a failed write before the exit status
//                 is known
// A hook that is not set is skipped: the function hook then declines every
// name, and the interpreter runs as a language of its own.
#pragma once

#include <complex>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Arguments as for intrin: the argument slots args(1..nargs) (args(1) is
// also the result slot) and the operand tables; a declined call leaves
// ttab(args(1)) = 0.
using FunctionHook = void (*)(std::string_view name, const Array<int>& args, int nargs,
                              Array<int>& itab, Array<double>& rtab,
                              Array<std::complex<double>>& ctab, Array<Str<1000>>& stab,
                              Array<int>& ttab);
using VariableBridge = void (*)(std::string_view name, Str<1000>& value);
using PlotCommand = void (*)(const Array<Str<1000>>& params, int nparam);

struct ProgramHooks {
  FunctionHook function = nullptr;
  VariableBridge variable = nullptr;
  void (*plot_init)() = nullptr;
  PlotCommand plot_command = nullptr;
  void (*plot_end)() = nullptr;
};

inline ProgramHooks program_hooks;

}  // namespace quarn
