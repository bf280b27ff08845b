// Reports of the support library. Its routines meet two kinds of trouble:
// one the caller handles (report_error: a message that sets the global
// error flag, after which the routine returns normally) and one that ends
// the program (report_fatal: a message, then the program stops with exit
// status 1, through MPI abort in the parallel build).
//
// The library prints nothing itself and knows nothing of the command
// language: the interpreter's message layer installs the hook that shows
// the texts (and sets the error flag) when the program starts. Without it,
// in a program that has no message layer, the texts go to standard error
// with the prefix of their level.
#pragma once

#include <string_view>

namespace quarn {

// Shows text (as it stands: no placeholders) at level -2 (error) or -3
// (fatal error). After a fatal report the program stops whether or not the
// hook returns.
using ReportHook = void (*)(int level, std::string_view text);

// Installs the hook; nullptr restores the plain report to standard error.
void set_report_hook(ReportHook hook);

// Error: the hook at level -2.
void report_error(std::string_view text);
// Fatal error: the hook at level -3, then the program stops with status 1.
[[noreturn]] void report_fatal(std::string_view text);

}  // namespace quarn
