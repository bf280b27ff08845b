// Spectra of the assignment problem: the operations on one measured
// spectrum (peak storage, sorting, the range-tree peak searches, selection
// probabilities, projection onto some of its dimensions and the summary)
// and on all spectra of the problem (pairing the program's peak lists with
// their expected-peak lists, frequency bounds, existence sums).
//
// Peaks are numbered 1..npeaks by their column in ppm; a box is a (ndim, 2)
// array of lower (column 1) and upper (column 2) frequencies, both bounds
// inclusive. A peak is free while its nass is 0.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "assignment/asndata_records.h"
#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

namespace spec_class {

// ---- Filling and sorting ---------------------------------------------------

// Stores one peak at inspos (which then advances, wrapping to 1 after
// npeaks); its weight becomes 1.0 and its upper limit the given one (else
// it stays 0.0).
void add_specpeak(spec& s, const double* positions, std::int32_t row, std::int32_t number,
                  std::optional<double> upper = std::nullopt);
// Residue classes of the peak that the next add_specpeak stores.
void set_group(spec& s, const std::int32_t* classes);
void set_exppeaknr(spec& s, std::int32_t n);
// Reorders perm(first..last) so that values(perm(k)) ascends (not stable).
void quicksort2(const double* values, std::int32_t* perm, std::int32_t first, std::int32_t last);
// Sorts each row of sortidx by the positions of that dimension.
void sort_peaks(spec& s);
// Lowest and highest position of each dimension (needs sorted peaks); also
// kept in minmaxfreq.
void get_minmaxfreq(spec& s, Array<double>& lo, Array<double>& hi);
// The summary: name, internal number, atom types, peaks, accuracies and,
// when there are any, the number of residue classes (level 2).
void print_spec(const spec& s);

// ---- Peak search -----------------------------------------------------------------

// Peak numbers found by a box query, in the tree's order.
using PeakHits = std::span<const std::int32_t>;

void build_rangetree(spec& s);
// Peaks inside the box in the tree's order, without allocating: a view of
// a work buffer that the next query (of any spectrum) overwrites.
PeakHits query_rangetree(const spec& s, const Array2<double>& box);
// Peaks inside the box in the tree's order; unallocated when none.
void search_rangetree(const spec& s, const Array2<double>& box, Array<std::int32_t>& found);
// Chooses a free peak near centre at random: boxes of half-width 0.5, 1 and
// 2 deviations around a jittered centre (the window itself in dimensions
// flagged in usewin, or when the box leaves the window), then the whole
// window. chosen keeps its value when no free peak is found; found tells
// whether the last query held any peak at all.
void search_pointtree(const spec& s, const Array<value_class::value>& centre,
                      const Array2<double>& window, const Array<bool>& usewin,
                      std::int32_t& chosen, bool* found = nullptr);
// The peak of the box nearest to position in accuracy-scaled distance,
// free peaks preferred; 0 when the box is empty.
void search_closesttree(const spec& s, const Array2<double>& box, const Array<double>& position,
                        std::int32_t& nearest);
// Selection probability of peak p for an expected peak with the given fixed
// frequencies (999.0 none), expected windows and tolerances.
void calc_selprob(const spec& s, std::int32_t p, const Array<double>& fixed,
                  const Array<value_class::value>& expected, const Array<double>& tol,
                  double& prob);
// Per peak the peaks within the nucleus accuracies around it (itself included).
void set_numdegpeaks(spec& s);

// ---- Projection ------------------------------------------------------------------

// Projects the peaks onto the dimensions dims, merging peaks that fall
// together (agglomerative, accuracy-scaled distance up to sqrt(m), spread of
// a cluster at most one accuracy); proj(k, c) is cluster c's centroid in
// dimension dims(k). Prints one line. Any number of peaks: only pairs within
// one accuracy in every dimension are held, so memory and time grow with
// the number of such pairs, not with the square of the peaks.
void make_projection(const spec& s, const Array<std::int32_t>& dims, Array2<double>& proj,
                     std::optional<double> scale = std::nullopt);

}  // namespace spec_class

namespace allspectra_class {

// Pairs each peak list of the program with the expected-peak list of its
// name (without extension) and builds one spectrum per expected-peak list.
// acc: accuracies H, N, C, P. ok becomes false on an error.
void build_spectra(assigndata_class::assigndata& data, const Array<double>& acc, bool& ok);
void set_peaknr(assigndata_class::assigndata& data, std::int32_t n);
// Per element index the lowest and highest peak frequency over all spectra
// (999.0 and -999.0 when there is none).
void calc_minmaxf(assigndata_class::assigndata& data);
// Existence sums of the spectra's expected peaks, with ratio and fraction.
void set_pexistsum(assigndata_class::assigndata& data, const Array<double>& sums);
void get_listspecnames(const assigndata_class::assigndata& data, Array<Str<200>>& names);
// flags(id) := 1 for every expected peak that shares its measured peak.
void get_listdoubasspeaks(assigndata_class::assigndata& data, Array<std::int32_t>& flags);

}  // namespace allspectra_class

}  // namespace quarn
