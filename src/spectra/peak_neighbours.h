// Peak neighbourhoods of a spectrum in memory: neighbour lists of the
// validation peak records (by an ellipse in ppm or a box in grid points),
// grid boxes and zones around peaks, the measured peaks inside a box and
// their order along an axis, and the distinct peaks of a peak-list range.
//
// Per-dimension values are held in 4 slots, slot d - 1 for dimension d.
#pragma once

#include <array>
#include <cstdint>

#include "support/offset_array.h"

namespace quarn::spectrum_util {

// Lower (slot 0) and upper (slot 1) grid index per axis.
using GridBox = std::array<std::array<std::int32_t, 2>, 4>;

// Replaces the neighbour list of every validation peak record of spectrum s
// by the measured records j with sum_d ((ppm_j - ppm_i) / (factor w_d))^2
// <= 1, in record order.
void get_neighbours_in_ellipse(int s, double factor, const std::array<double, 4>& w);
// Record j lies inside the ellipse of half axes w around record i.
bool within_ellipse(int i, int j, const std::array<double, 4>& w, int s);
// Replaces the neighbour lists by the measured records whose grid position
// lies in the box of half sizes ceiling(factor w_d) around the record,
// limited to the axes.
void get_peak_neighbours(int s, const std::array<double, 4>& w, double factor);
// env[d-1] and env[4+d-1]: lower and upper grid index of the box of half
// sizes r around record i, limited to the axes; 1 beyond ndim.
void get_peak_environment(std::array<std::int32_t, 8>& env, int i, int s, const std::array<std::int32_t, 4>& r);
// The box g -+ ceiling(factor w_d) on every axis (not limited), spanning
// all of axis a; 1..1 beyond ndim.
void get_spectrum_box(const std::array<std::int32_t, 4>& g, int a, GridBox& box, const std::array<double, 4>& w,
                      double factor, int s);
// The measured peaks of spectrum s whose grid indices (peak_grid) lie in the
// box, in increasing number; list is first filled with -999. Peaks beyond
// the list's room are counted but not stored.
void get_peaks_in_box(const GridBox& box, Array<std::int32_t>& list, int s, int& count);
// zone[k] = ceiling(factor w[k]).
void get_peak_zone(std::array<std::int32_t, 4>& zone, const std::array<double, 4>& w, double factor);
// Orders the measured peaks of list by their grid index along axis a.
void sort_by_peak_index(Array<std::int32_t>& list, int a, int s);
// The peak entries first..last of the central peak store that do not
// repeat (all 8 positions within 1e-5 ppm) an earlier entry of the range.
void get_unique_peaks(Array<std::int32_t>& unique, const std::array<std::int32_t, 2>& bounds, int n);

}  // namespace quarn::spectrum_util
