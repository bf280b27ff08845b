// The plot-file reader: the lines of a ".grf" file split into words, data
// rows gathered into blocks, command lines handed to the plot command. Every
// writer of ".grf" files follows its word and number rules (grfwords,
// grfnumber); the frame's axis texts are the options xtext= and ytext=.
#pragma once

#include <string_view>
#include <vector>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Words of one line of a plot file (at most the first 1000 characters):
// double quotes group, a backslash makes the next character literal, an
// unquoted "#" starts a comment. Empty for a line without words.
std::vector<std::string> grfwords(std::string_view line);

// A number of a data row: optional sign, digits with at most one decimal
// point, optional exponent (E, e, D, d with optional sign, or a sign
// alone) with digits; at most 25 characters. False when it is none.
bool grfnumber(std::string_view word, double& value);

}  // namespace quarn
