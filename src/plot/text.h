// Text of the plot output: strings with font, super- and subscript
// mark-up at a user point, tick labels with number codes on the frame
// edges, and powers of ten in mark-up.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

// Writes the text with its reference point at the user point (x, y),
// following the text settings. Inside the text "@T", "@H", "@C", "@S"
// select a family, "@b" bold, "@i" slanted, "@^" and "@v" super- and
// subscript, "@N" back to the text's own font and baseline.
void gtext(double x, double y, std::string_view text);

// A tick at value on a frame edge (1 bottom, -1 top, 2 left, -2 right)
// with the label text beside it; "@n", "@e" and "@(format)" in the text
// stand for the value as a number.
void glabel(int axis, double value, std::string_view text);

// Turns the exponent of a number's text into mark-up ("1.5E+03" becomes
// "1.5 x 10@^3@N") and sets length to the result's length; a text without
// exponent is left as it is, and length too.
void expstr(std::string& text, int& length);

// The value as the label codes "@n" (fixed) and "@e" (exponential) show it:
// 5 decimals, shortened, the exponent in mark-up.
std::string labelnumber(double v, bool fixed);

}  // namespace quarn
