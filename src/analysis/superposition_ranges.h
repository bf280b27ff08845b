// Optimal superposition ranges of the selected structures: the residue
// ranges ("domains") on which the bundle superimposes closely, found from
// the well-defined dihedral angles, a hierarchical clustering of their
// residues by distance fluctuations and the core search (ovrlay).
#pragma once

#include <vector>

#include "support/offset_array.h"

namespace quarn::rmsd_var {

// Prints one line per domain ("Optimal range 5..42, 47..80: RMSD 0.43 A,
// 1 gap, 72 residues.") and sets the results "optimal range" (the domain
// with the most residues) and "optimal range domain N". keep (1 .. nr):
// residues the core search never removes. Errors end the command: fewer
// than two selected structures, no core atoms, no domains.
void find_best_superpos_ranges(const Array<bool>& keep, double gap, double decrease, int minimum,
                               int buffer, int gapwidth, double absdecrease, double upper_rmsd);

// The knee of a descending list q[0 .. n-1]: the first place (from 1) of
// the largest b(i) = (q(i) - q(n)) (n - 1) / (q(1) - q(n)) + i; 1 for
// n <= 0 or a flat list.
int calc_cutoff(const double* q, int n);

// Domain lists: rows of residue pairs (first, last) padded with -1000.
using DomainRow = std::vector<int>;
// The place (from 1) of the last valid entry of a row and the number of
// residues its pairs cover.
int last_valid_entry(const DomainRow& row);
int domain_size(const DomainRow& row);
// The number of residues of the pairs of the whole list (places 2j - 1,
// 2j for j = 1 .. size/2), up to the first pair whose last is negative;
// unlike domain_size it does not stop at the last valid entry.
int get_domain_size(const DomainRow& list);

// Average linkage of two clusters of core indices: the mean of v(a_i, b_j)
// over all pairs (v row-major of ncore columns, as for perform_clustering);
// 0 when a cluster is empty.
double calc_cluster_distance(const std::vector<int>& a, const std::vector<int>& b, const std::vector<double>& v,
                             int ncore);

// One cluster row per cluster of members (core indices 1 .. ncore) as
// residue pairs: members in the same residue number of one chain give one
// pair, others (r, r); a cluster of one member gives an empty row.
std::vector<DomainRow> get_domains(const std::vector<std::vector<int>>& clusters,
                                   const std::vector<int>& core);

// Candidate domains of the window levels[0 .. w-1] (clusters of core
// indices) with their normalised spreads; level receives the chosen level
// (from 1). A level is taken when the average size of its domains that
// count (at least minimum residues, or any size with all_sizes) exceeds
// ceil(ncore / 8). Empty when no level of the window fits.
std::vector<DomainRow> get_best_clustering(int ncore, const std::vector<int>& core, int minimum,
                                           const double* spreads,
                                           const std::vector<std::vector<int>>* levels, int w,
                                           bool all_sizes, int& level);

// Hierarchical clustering of the ncore core atoms core (ascending) by the
// uniformity of the variances v(i, j) of their distances (row-major,
// (i-1) ncore + j - 1): levels[L-1] is level L (1 .. ncore) of
// ncore - L + 1 clusters of core indices; the pair of clusters merged at
// each step is the first with the smallest variance of the pair variances
// inside the merged cluster. spread[L-1]: the summed RMSD over the filter
// atoms of the residues of each cluster of two or more, per member (level
// 1: 10000).
void perform_clustering(std::vector<std::vector<std::vector<int>>>& levels, int ncore, std::vector<double>& spread,
                        const std::vector<int>& core, const Array<bool>& filter, const std::vector<double>& v);
// The level after cur: clusters a and b (from 1) of cur merged and sorted
// as its first cluster, then the other clusters of cur in their order.
void store_current_clustering(const std::vector<std::vector<int>>& cur, std::vector<std::vector<int>>& next, int a,
                              int b);

// Rescales values[1 .. n-1] (levels 2 .. n) onto 1 .. n - 1.
void normalize_avrg_spread(double* values, int n);

}  // namespace quarn::rmsd_var
