// Expected peaks against the reference shifts (module eval_class): the
// reference position of every expected peak (which measured peak lies
// where it must appear), the listing of the expected peaks with their
// reference flags, and the selection-factor test that takes expected peaks
// out of the search.
#pragma once

#include <cstdint>
#include <optional>

#include "assignment/asndata_records.h"
#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::eval_class {

// allref and refmeas of every expected peak and refexppeak of every measured peak.
void set_expformeas(assigndata_class::assigndata& data);
// One line per expected peak with a selected atom (selected is indexed by
// the program's atoms); only the spectra named in names when given.
void print_exppeaks(assigndata_class::assigndata& data, const Array<bool>& selected,
                    const std::optional<Array<Str<200>>>& names = std::nullopt);
// The reference part of the listing line of one expected peak.
void set_exppeakinfo(assigndata_class::assigndata& data, const exppeak_class::exppeak& e);
// Counts by selection-factor decile (standard output); expected peaks
// below 0.2 leave the search.
void test_newpexist(assigndata_class::assigndata& data);

}  // namespace quarn::eval_class
