// The selection front: reads a selection parameter of the current command,
// interprets its leading combination marks, evaluates the rest in the
// language of its kind and combines the result with the kind's current
// selection.
//
// Selection kinds: 1 atoms, 2 dihedral angles, 3 peak entries, 4 distance-
// restraint entries, 5 scalar couplings, 6 RDCs, 7 PCS (by their atom). A
// negative kind evaluates the parameter's default also when the parameter
// was not given; a positive kind then copies the current selection.
//
// Leading marks: "!" negation, then one of "+" (union), "-" (difference),
// "/" (intersection), then "!" negating the operand. Without an operator
// the value replaces the current selection.
#pragma once

#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Fills flags(1..item count) from the parameter name of the last params
// parse and sets quarndata::nsel to the number of selected items (peaks and
// distance restraints counted once each). The parse state is unchanged
// afterwards. A user error sets the error flag; the caller tests it. The
// flags array is (re)allocated when it is too small for the items.
void getsel(std::string_view name, int kind, Array<bool>& flags);

// True when the name (blanks trimmed) fits a saved selection; otherwise
// reports the error "Selection name ... is longer than ... characters."
// and returns false.
bool selection_name_fits(std::string_view name);

// Parses the command's parameters against definition and reads its atom
// selections "first" and "second" into first and second; false when the
// error flag is set.
bool parse_pair_selections(Array<Str<1000>>& params, int& nparam, std::string_view definition,
                           Array<bool>& first, Array<bool>& second);

}  // namespace quarn
