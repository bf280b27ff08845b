// Integer and real ranges written as expressions of the command language,
// and the file-name check of restricted mode.
#pragma once

#include <string_view>

namespace quarn {

// Parses a range: "*" (the whole allowed range), "a..b", "a..", "..b",
// "a-b", "a-" or a single value; each side is an integer expression and
// the range sign "-" is the first one after the first character. On
// entry lo and hi are the smallest and largest allowed values, on return
// the first and last value of the range. err is true when the text is
// malformed, an expression fails or the range leaves the allowed bounds;
// lo and hi then hold whatever was evaluated.
void rangei(std::string_view text, int& lo, int& hi, bool& err);
// The same for reals; ".." is the only range sign, so "0.1-0.3" is one
// value (a subtraction).
void ranger(std::string_view text, double& lo, double& hi, bool& err);

// In restricted mode, a file name must be a plain name of at most 31
// allowed characters in the working directory (optionally written with
// "./"), or lie in the tree under the safe directory; ".." is refused
// everywhere. A name that is not allowed stops the program with a fatal
// message. Outside restricted mode it returns at once.
void chknam(std::string_view name);

}  // namespace quarn
