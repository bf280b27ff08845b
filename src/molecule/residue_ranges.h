// Lists of integer ranges and per-item flags: ranges writes the flagged
// items as "1..3, 5, 7..8", mrange reads such a list into residue flags,
// rangem parses one range and intval one integer. Items carry the numbers
// the caller gives them (for residues, the numeric part of the residue
// number).
#pragma once

#include <string>
#include <string_view>

#include "support/offset_array.h"

namespace quarn {

// The flagged items of flags(1..n) as runs of consecutive items, each
// written "a" or "a..b" with the numbers of its first and last item,
// separated by ", " and cut at the length of text (text keeps its size;
// the rest is blank).
void ranges(const Array<bool>& flags, const Array<int>& numbers, int n, std::string& text);

// Residue flags flags(1..nr) from a comma-separated list of ranges within
// lower..upper: for each value of each range the first residue with that
// number. A bad item gives the error "Illegal range "<item>"." (error set,
// flags of earlier items kept).
void mrange(std::string_view text, int lower, int upper, const Array<int>& numbers,
            Array<bool>& flags, bool& error);

// One range "a..b", "a-b", "..b", "a..", a single number or "*"; lower and
// upper come in as the allowed bounds and return the range.
void rangem(std::string_view text, int& lower, int& upper, bool& error);

// The integer of text after leading blanks (at most 20 characters);
// error when it does not read as one.
int intval(std::string_view text, bool& error);

// The residues r whose flag flags(r) is set (r = 1..nr) as residue ranges
// "first..last" (residue-number texts) separated by ", ": a range runs over
// consecutive residues of one chain with consecutive numbers (or the same
// number, with insertion codes: 52, 52A, 52B, 53). text receives
// at most length characters (without trailing blanks); gaps the number of
// separators, also of those that did not fit.
void rrstr(const Array<bool>& flags, std::string& text, int& gaps, int length);

}  // namespace quarn
