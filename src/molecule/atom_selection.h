// The atom and dihedral-angle selection language: select evaluates one
// selection text against the current molecule and sets one flag per atom
// (mode 1) or per dihedral angle (any other mode). Terms made of name
// patterns, class, element, group and bound words, residue numbers,
// ranges and residue-name words, shift filters and saved-selection names
// are combined by the operator words "=", "+", "-", "/" and "!" strictly
// from left to right. ielnum gives the element code of a symbol.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/offset_array.h"

namespace quarn {

// Longest selection text that select reads (the length of a parameter
// value). A longer text is refused with error set.
inline constexpr std::size_t max_selection_length = 1000;

// Evaluates text into flags(1..na) (mode 1) or flags(1..nd) (other modes);
// the array must hold at least that many entries and is fully overwritten.
// error is false on success; on failure no message is printed (callers
// report it) and the flags are partly built.
void select(std::string_view text, Array<bool>& flags, int mode, bool& error);

// Random subset of the set flags(1..n) when 0 <= fraction < 1: the seed
// iseed restarts from -|iseed|, one random number is drawn per set flag,
// and the nint(fraction * count) flags with the smallest numbers stay set.
// The language variable seed receives the new seed. Other fractions leave
// the flags alone.
void random_subset(Array<bool>& flags, int n, double fraction);

// The random draw behind random_subset, on the caller's seed: the seed
// restarts from -|seed|, and the nint(fraction * count) set flags with the
// smallest numbers stay set (none for a negative fraction, all for one of
// 1 or more). seed returns advanced.
void keep_random(Array<bool>& flags, int n, double fraction, std::int32_t& seed);

// Element code of a symbol: -1 for "X" (any element), 1..110 when it
// equals an entry of the element table (case-sensitive), -2 otherwise.
std::int32_t ielnum(std::string_view symbol);

}  // namespace quarn
