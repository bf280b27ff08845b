// Comparison of peak lists through common dimensions (module eval_class):
// every list is projected onto the dimensions named for it, and the
// projected peaks of each pair of lists are matched one to one, within the
// tolerances of the first list, nearest candidates first. The report gives
// per pair the matched count against the count the expected peaks predict
// and per dimension the direction, mean and spread of the differences.
#pragma once

#include <cstdint>

#include "assignment/asndata_records.h"
#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::eval_class {

// The spectra named in names (in spectrum order) with the dimension
// numbers dims(j, 1..K) of the j-th name translated through their
// permutation; then compare_projection. A name that names no spectrum or
// a dimension number outside the list's dimensions is an error, and
// nothing is compared.
void compare_listprojection(assigndata_class::assigndata& data, const Array<Str<200>>& names,
                            const Array2<std::int32_t>& dims, double factor);
// The comparison of the spectra spectra(1..n) projected onto their
// dimensions dims(i, 1..k).
void compare_projection(assigndata_class::assigndata& data, const Array<std::int32_t>& spectra,
                        double factor, const Array2<std::int32_t>& dims, std::int32_t k);

}  // namespace quarn::eval_class
