// Functions of the command language that read the molecule: its counts,
// residues, atoms and dihedral angles and their selection flags.
#pragma once

#include <complex>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Evaluates the molecule function name for the function hook, with the
// hook's arguments (an atom or angle text as first argument already turned
// into its number). Returns false when name is not a molecule function of
// that number of arguments. Otherwise the result is in slot args(1) with its
// type code in ttab(args(1)), or the type code is 0 when an argument does
// not fit (wrong type or index out of range).
bool molfun(std::string_view name, const Array<int>& args, int nargs, Array<int>& itab,
            Array<double>& rtab, Array<std::complex<double>>& ctab, Array<Str<1000>>& stab,
            Array<int>& ttab);

}  // namespace quarn
