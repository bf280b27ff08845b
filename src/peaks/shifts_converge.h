// The convergence test of proton/heteroatom shift pairs (action converge
// of the shifts command): how often the pairs are re-identified after
// random errors are added to them.
#pragma once

#include <cstdint>
#include <vector>

namespace quarn {

// Assigns the perturbed pairs (columns) to the unperturbed pairs (rows) of
// the n x n distance matrix dist (row-major): greedy choice of the smallest
// remaining distance, then up to 5 passes of pair exchanges and one pass of
// three-way rotations. perm[i] receives the column of row i.
void shifts_assign_pairs(int n, const std::vector<double>& dist, std::vector<int>& perm);

}  // namespace quarn
