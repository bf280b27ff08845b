// The command sasa: evaluates the solvent-exposure term and lists the
// exposed hydrophobic residues.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::sasa_module {

void sasa_cmd(Array<Str<1000>>& args, int& nargs);

// Evaluates the term and lists, on standard output, every penalised
// representative and the number of them.
void printexposed();

}  // namespace quarn::sasa_module
