// Measurements of a spectrum in memory beside the structure validation
// (module spectrum_paraphernalia): the mean absolute intensity at randomly
// drawn picked peaks, the peakiness of predicted peak positions, the
// groups of picked peaks that share their grid indices on all axes but
// one, and a noise level per picked peak and axis from the grid points of
// a one-dimensional line through the spectrum that lie away from peaks.
//
// They read the validation's arrays of the spectrum's intensity record:
// npeaks picked peaks with their positions peak_pos and grid indices
// peak_grid; the noise levels go to slice_noise. Per-axis values are held
// in 4 slots, slot a - 1 for axis a.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "support/offset_array.h"

namespace quarn::spectrum_paraphernalia {

// Number the next group of get_peaks_on_same_axis receives.
extern std::int32_t group_counter;

// level = (level + the absolute intensities at 100 picked peaks drawn with
// the seeds 3, 6, 9, ...) / 100; peaks with a position of 999.0 or more are
// drawn again. Unchanged when no peak that can be drawn has a position.
void average_peak_level(float& level, int s);
// peakiness(i) = (|I| - low) weights(i) / (high - low) for every column i of
// positions whose first ndim positions are all below 999.0, I the intensity
// at their grid point; nothing changes when high equals low.
void compare_prediction_to_spectrum(int s, float low, float high, Array<float>& peakiness,
                                    const Array2<double>& positions, const Array<float>& weights);
float calc_peakiness(float x, float low, float high, float weight);
void evaluate_peakiness(const Array<float>& values, float& total);

// The groups of picked peaks of spectrum s that share their grid indices on
// every axis except the axis before e (cyclic): groups(g, 1..sizes(g)) the
// peaks of group g in increasing number, count the number of groups. The
// sizes are made anew with N entries, the group table with one row per
// group and as many columns as the largest group has peaks.
void get_peak_groups(int s, Array2<std::int32_t>& groups, int e, int& count, Array<std::int32_t>& sizes);
// One step of the grouping: distributes peaks over the grid indices of axis
// level and recurses on the next axis until level is stop, where the list
// becomes a group; reset false starts the group counter at 1. A group
// beyond the rows of the table or the entries of sizes is counted only.
void get_peaks_on_same_axis(const std::vector<std::int32_t>& peaks, Array2<std::int32_t>& groups, int level, int s,
                            int stop, bool reset, Array<std::int32_t>& sizes, int& last, int n);

// Sets the slice noise level of every picked peak of spectrum s and every
// axis a: the signed mean intensity of the grid points of the line along a
// through the peak (shared by the peaks that differ only in their index on
// a) that lie farther than the peak zone
// ceiling(factor widths(a)) from every picked peak of the group's box, in
// stretches of at least 3 widths(a) points. widths are in grid points. A
// line without such a stretch gives -999.0; a peak off the grid (never
// placed) keeps its levels and bounds no stretch.
void get_noise_for_each_1d_slice(int s, const std::array<double, 4>& widths, double factor);
// The noise level of the line through point along axis e, between and
// beside the members (count peak numbers, ascending along e) with
// half-widths zone; stored for the members p with flags[p - 1] set. The
// e-th index of point is left at the last grid point used.
void determine_noise_environment(int s, const Array<std::int32_t>& members, const std::array<std::int32_t, 4>& zone,
                                 int e, int count, const std::array<double, 4>& widths,
                                 std::array<std::int32_t, 4>& point, const bool* flags);

}  // namespace quarn::spectrum_paraphernalia
