// The command spectrum: noise level of a spectrum in memory and the
// options of the peak pickers.
#pragma once

#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// spectrum [noise|pick|baseline] [options]
void spectrum(Array<Str<1000>>& args, int& nargs);

// Median of |x(1)|, |x(1+step)|, ... (n values, zeros left out), found by
// iterated passes without sorting.
double mdian3(const double* x, long n, long step);
// The global noise level of nfirst x nrest values (nfirst along the first
// axis): mdian3 of a sample of them.
double anoise(const double* x, long nfirst, long nrest);
// Cuts text (trailing blanks ignored) at each two-character separator into
// at most n items.
void split2string(std::string_view text, std::string_view separator, int n, Array<Str<1000>>& items);

}  // namespace quarn
