// Optimal assignment between the rows and the columns of a real cost
// matrix (Hungarian method): the one-to-one pairing of min(n, m) rows and
// columns with the smallest total cost.
//
// The cost matrix is column-major with leading dimension ld (ld >= n): the
// cost of row i and column j (from 1) is cost[(i - 1) + ld * (j - 1)], so a
// caller may pass the upper-left n x m block of a larger work matrix. It is
// used as working storage and holds the non-negative reduced costs on
// return (zero at every assigned pair). Costs must be finite.
//
// Ties are broken deterministically: lowest row first in the initial
// assignment and in the dual steps, lowest column first within a row, rows
// searched in the order they were reached, the first augmenting column met
// wins.
#pragma once

#include "support/offset_array.h"

namespace quarn {

// mode 2: match(j) = row assigned to column j; any other mode: match(i) =
// column assigned to row i. All max(n, m) entries of match are written
// (0 = unassigned). total = sum of the costs of the assigned pairs.
void hungar(int mode, double* cost, int ld, int n, int m, int* match, double& total);

// The same on offset arrays; ld is the first extent of cost, match must
// hold max(n, m) entries.
void hungar(int mode, Array2<double>& cost, int n, int m, Array<int>& match, double& total);

}  // namespace quarn
