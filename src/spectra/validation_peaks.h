// The validation peak sets and random references of the spectra in memory,
// and the removal of simulated peaks that fall into a spectrum's water band.
#pragma once

#include <cstdint>
#include <string_view>

#include "spectra/spectrum_store.h"
#include "support/offset_array.h"

namespace quarn::spectrum_util {

// Makes all_peaks hold exactly n entries: entries 1..min(n, old length) - 1
// keep their records when the list grows or keeps its length (shrinking
// renews them with their record counts), entries that did not exist get no
// records, and entry n gets count records at their initial values -- or
// stays as it was when it existed with count records.
void allocate_all_peaks(int n, int count);
// Makes public_random hold an entry for spectrum n whose tables fit the
// spectrum's measured peaks and the atoms; an entry that fits is kept.
void allocate_random(int n);
// Marks entry n of public_random from the validation peak records of
// spectrum n: pair_peak of measured peaks with matches, unmatched of
// measured peaks without, and with mode "all" missing_pair of predicted
// peaks without a match list. Atom pairs outside the tables are skipped.
void fill_random(int n, std::string_view mode);

// Runs "peaks delete" on the simulated peak list (sim_list of spectrum s)
// for every axis d of s with a water band, selecting the peaks whose
// position in peak-list dimension dims(d) lies in the band. Afterwards
// remaining = npeaks - first and peaks holds first + 1 .. npeaks.
void get_peaks_outside_waterline(Array<std::int32_t>& peaks, int count, int s, const Array<std::int32_t>& dims,
                                 int& remaining, int first);
// The selection text of the water band of axis d of spectrum s mapped to
// peak-list dimension dim, for example "** ppm2=4.600..4.800 list=3".
std::string water_selection(int s, int d, int dim);

}  // namespace quarn::spectrum_util
