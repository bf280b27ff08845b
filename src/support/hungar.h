// Optimal assignment between the rows and the columns of a real cost
// matrix: the one-to-one pairing of min(n, m) rows and columns with the
// smallest total cost.
//
// The cost matrix is column-major with leading dimension ld (ld >= n): the
// cost of row i and column j (from 1) is cost[(i - 1) + ld * (j - 1)], so a
// caller may pass the upper-left n x m block of a larger work matrix. It is
// used as working storage and holds the non-negative reduced costs on
// return (zero at every assigned pair). Costs must be finite.
//
// Method: the reduction of the classical Hungarian method (rows when
// m >= n, columns when m <= n) and its assignment on the exact zeros (rows
// in order, lowest free column), then shortest augmenting paths with dual
// potentials (Jonker and Volgenant): the items of the smaller side still
// free (the columns when n >= m) are placed one after the other, lowest
// first, each along the shortest path in reduced costs to a free item of
// the other side. O(k^2 K) time at worst for k = min(n, m), K = max(n, m);
// with n < m the rows are copied once (n * m reals) so that every scan is
// contiguous.
//
// Ties are broken deterministically: the assignment on the zeros as said;
// on a path, among equal lengths a free item first, then the lowest item,
// and a path is replaced only by a shorter one. total is the sum of the
// reductions and of what the pairs cost beyond them.
//
// An interrupt (support/interrupt) stops the solve before the next item is
// placed: the items placed so far keep their partners, the others none; a
// caller that sees interrupt::pending() after the call drops the result.
#pragma once

#include <cstddef>
#include <vector>

#include "support/offset_array.h"

namespace quarn {

// mode 2: match(j) = row assigned to column j; any other mode: match(i) =
// column assigned to row i. All max(n, m) entries of match are written
// (0 = unassigned). total = sum of the costs of the assigned pairs.
void hungar(int mode, double* cost, int ld, int n, int m, int* match, double& total);

// The same on offset arrays; ld is the first extent of cost, match must
// hold max(n, m) entries.
void hungar(int mode, Array2<double>& cost, int n, int m, Array<int>& match, double& total);

// The same method on a sparse graph, for problems whose pairs are mostly
// impossible or all of one cost: agents 0..na-1 and tasks 0..nt-1, the
// pairs of agent a at entries start[a] .. start[a + 1] - 1 of task (in
// increasing order) and cost (finite, non-negative). Every agent gets a
// task (task_of[a], -1 when the graph offers it none) so that the sum of
// the costs is smallest; the paths are searched with a heap over the tasks
// reached, so that the work follows the pairs, not na * nt. Ties and the
// interrupt as above.
void sparse_assignment(int na, int nt, const std::vector<std::size_t>& start, const std::vector<int>& task,
                       const std::vector<double>& cost, std::vector<int>& task_of);

}  // namespace quarn
