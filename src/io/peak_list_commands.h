// Branches of the read command for peak lists (peaks, xpk) and spectra.
#pragma once

#include <istream>
#include <string>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// The peaks and xpk branch: a peak list in either form.
void read_peaks(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& file, int mode);
// The spectrum branch: the spectrum readers open the files of file.
void read_spectrum(Array<Str<1000>>& args, int& nargs, const std::string& file);

// Names list l of names (peak lists, chemical shift lists) after its file;
// a path longer than the name holds loses its end, the file's own name
// (list=*name* would then miss it), which a warning says.
void name_list_after_file(Array<Str<200>>& names, int l, std::string_view file, std::string_view noun);

}  // namespace quarn
