// "$" and "%" references in command lines: variable values, list elements,
// substrings, expressions, function calls and formatted numbers.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

// Upper bound of the replacements made in one line; a value that refers to
// itself (directly or through other variables) stops here with an error.
inline constexpr int kMaxSubstitutions = 1000;

// Replaces every reference of line, from right to left, with its text.
// mask holds one mark per character of line: 'E' escaped, 'e' quoted, ' '
// plain; it is kept in step with the line. Returns false after an error
// (one message printed through errmsg; the line is partly substituted).
// The variables are those of the variable store.
bool repvar(std::string& line, std::string& mask);

// Formats a replacement text with a format in parentheses such as "(I3.3)",
// "(F6.2)" or "(A5)", the way a "$" reference with a format selector does.
// False when the text cannot be read or the format is not understood.
bool fmtsel(std::string_view format, std::string_view text, std::string& out);

}  // namespace quarn
