// Expected peaks of cohs for the permutation tests of the search: the
// active expected peaks of one coh, and the expected peaks of two cohs
// that have no counterpart when the two (with their heavy atoms) exchange
// places. Both only append to the caller's lists, each number once.
#pragma once

#include <cstdint>
#include <optional>

#include "assignment/asndata_records.h"
#include "support/offset_array.h"

namespace quarn::assigndata_class {

// Appends the active expected peaks of c; with spectra only those of the
// listed spectra (none when the list is empty), with sameres true only
// those whose lowest residue is c's residue.
void get_peaksofcoh(assigndata& data, atom_class::coh& c, peaklist_class::peaklist& list,
                    const Array<std::int32_t>* spectra = nullptr,
                    std::optional<bool> sameres = std::nullopt);
// Rows (spectrum, cohs of dimensions 1..8) of the expected peaks of a, with
// a and b (and their heavy cohs) exchanged, against those of b: lista gets
// the expected peaks of a without an equal row of b, listb those of b
// without an equal exchanged row of a.
void find_differingpeaks(assigndata& data, std::int32_t a, std::int32_t b,
                         peaklist_class::peaklist& lista, peaklist_class::peaklist& listb,
                         const Array<std::int32_t>* spectra = nullptr);

}  // namespace quarn::assigndata_class
