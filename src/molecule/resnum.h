// Residue-number texts as a whole: splitting one text into chain part,
// number and insertion code (rsplit), splitting every residue's text
// (msplit) and turning a list of residue numbers and ranges into residue
// flags (selres).
#pragma once

#include <string>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Splits a residue-number text: the chain part is every character before
// the first digit or sign ("0123456789+-"), or in the form chain_nnn every
// character before the last "_" that the number follows (1_12, B2_7,
// x_1_3: chains 1, B2, x_1); without one it is "A" for mode 1, "." for mode 2 and blank
// otherwise. The number is the following run of digits and signs (0 when
// there is none); the insertion is every character after that run (up to
// 5, blank when none).
void rsplit(std::string_view id, Str<5>& chain, int& number, Str<5>& insertion, int mode);

// Residue numbers have at most this many digits, so that a number, the
// one after it and the difference of two numbers all stay integers.
constexpr int kMaxResidueDigits = 9;

// False when the number of a residue-number text (as rsplit finds it) has
// more than kMaxResidueDigits digits (leading zeros not counted), or when
// the chain part before it has more than the 5 characters of rsplit's chain.
bool resnum_ok(std::string_view id);

// For every residue 1..nr the chain part, number and insertion code of its
// residue-number text (rsplit in mode 0); anychain tells whether any
// residue has a chain part.
void msplit(Array<Str<5>>& chains, Array<int>& numbers, Array<Str<5>>& insertions,
            bool& anychain);

// Residue flags flags(1..nr) from a residue list: items separated by
// commas, each a residue number (with the wildcards "*" and "?"), a range
// lo..hi or lo-hi (either bound may be left out), or "*" for all. Blanks
// and colons are removed from text first; a blank text selects every
// residue. A part that matches nothing selects nothing.
void selres(std::string& text, Array<bool>& flags);

}  // namespace quarn
