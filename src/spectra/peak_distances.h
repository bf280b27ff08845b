// Distances of the validation peak records: the distance of each peak's
// assigned atoms over the selected structures, and the seven distance
// classes with their tables and the shares of the zeta value.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "support/offset_array.h"

namespace quarn::spectrum_util {

// Simulated peak entries range[0]..range[1] of the central peak store get
// the mean over the selected structures of the distance of their assigned
// atoms (ipa rows 1 and 2), in dist(c) and in the record map(c) of
// spectrum n (c = entry - range[0] + 1). Then every measured record of n
// with one match takes that match's distance; with several matches the mean
// over the structures of the r^-6 sum of the matched pairs (stereo
// permutation applied). In debug mode each simulated peak also gives a line
// of "distances_structure.dbg". Without a selected structure nothing is
// computed.
void collect_atom_distances(Array<double>& dist, const std::array<std::int32_t, 2>& range, int n,
                            const Array<std::int32_t>& map);

// The mean over the selected structures of the distance of atoms a1 and
// a2 (the distance of a simulated peak); at least one structure selected.
double bundle_mean_distance(int a1, int a2);

// Class 1..7 of a distance (0, 0.5, 1, 2, 3, 4, 5 A lower bounds), -1 for
// a distance that is not positive.
int dist_category(double d);
// The label of class c, 11 characters.
std::string_view class_label(int c);

using ClassCounts = std::array<std::int32_t, 7>;

// Counts the validation peak records of spectrum s by kind (matched,
// missing, unpredicted) and distance class; records with counted true go to
// the first three count arrays, the others to the last three. Matched
// counted records are also listed by class in match_list (7 rows; a class
// fuller than its columns is counted, not listed). The lists start -999.
void cluster_differences(Array2<std::int32_t>& match_list, ClassCounts& match_count, Array2<std::int32_t>& missing_list,
                         ClassCounts& missing_count, Array2<std::int32_t>& unpred_list, ClassCounts& unpred_count,
                         int s, ClassCounts& other_match_count, ClassCounts& other_missing_count,
                         ClassCounts& other_unpred_count);
// Prints the title, one line per class and the total.
void produce_cluster_output(const ClassCounts& counts, std::string_view title);
// Prints the per cent of matched, unpredicted and missing peaks in the zeta
// value; nothing when the shares do not add up to a positive value.
void produce_class_contribution_output(const std::array<double, 3>& shares);

}  // namespace quarn::spectrum_util
