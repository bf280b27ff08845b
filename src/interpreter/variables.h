// The variable store of the command language: assignment with element and
// substring selectors (setvar), the special variables that change the
// interpreter's own behaviour (update: echo, timing, digits, prompt,
// protocol, info), and the information-level parser (updinf).
//
// The store itself (vardata::var, vardef, nvar, nlvar) and the newest-first
// lookup ivar are in vardata.h; this unit is the one that changes it.
#pragma once

#include <string>
#include <string_view>

#include "support/fixed_text.h"

namespace quarn {

// Modes of setvar.
inline constexpr int kSetNormal = 0;    // all variables
inline constexpr int kSetExternal = 1;  // globals and the variables of the calling levels
inline constexpr int kSetGlobal = 2;    // global variables only

// Assigns value (only its first 1000 characters count) to the variable
// `name`, which may carry a selector: "name(k)" assigns list element k,
// "name(i:j)" characters i..j of the value (either side may be empty).
// A name that does not exist is created: at the terminal at the end of the
// store, inside a macro among the global variables. After the assignment
// the program's variable bridge (program_hooks.h) and, for a special variable,
// update run; a value that either rejects is undone. Errors go through
// errmsg; an illegal mode is fatal.
void setvar(std::string_view name, std::string_view value, int mode = kSetNormal);

// Re-reads the special variable `name` ("echo", "timing", "digits",
// "prompt", "protocol", "info"; any other name does nothing) and sets the
// matching interpreter setting; a variable that is absent or "NULL" gives
// the default. A value that cannot be used is reported through errmsg.
// With rescope (the end of a macro level, unset) echo and the information
// levels take their lock only from the variable now seen.
void update(std::string_view name, bool rescope = false);

// Hands the variable `name` now visible (the newest of that name, unless it
// is "NULL") to the program's variable bridge again, so that a program
// setting follows the variable that is seen once a variable of that name
// has left the store: a macro's local weight_vdw that ends with its level,
// or one removed by unset. The variable's text stays as it is; the error
// flag is kept.
void rebridge(std::string_view name);

// Parses an information-level text ("normal", "full,debug", "NORMAL", any
// unique abbreviation) into the screen and protocol levels and rewrites the
// text in canonical form. mode < 0 resets both levels to normal and clears
// the locks; mode 1 lets upper-case names lock a level (the variable info);
// any other mode sets without locking (a command's info option).
void updinf(std::string& text, int mode);
void updinf(Str<1000>& text, int mode);

}  // namespace quarn
