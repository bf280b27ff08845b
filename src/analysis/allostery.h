// Allostery analysis: k-means clustering of each residue's dihedral angles
// over the selected structures and the agreement of the clusterings of
// residue pairs, compared with randomly permuted clusterings.
#pragma once

#include "support/offset_array.h"

namespace quarn {

// The largest number of clusters: the relabelling table has k! columns.
inline constexpr int kMaxClusters = 8;

// Analysis of the angles selected in sel(1..nd) with k clusters; residues
// whose clustering has an imbalance up to balance take part. Prints the
// trace on standard output and the score as a message.
void astery(const Array<bool>& sel, int k, double balance);

// Hartigan k-means of the rows of x(1..n, 1..m) into k clusters. centre
// (1..k, 1..m) holds the initial centres and receives the final ones;
// within(1..k) the sums of squares, label(1..n) and size(1..k) the result.
// A structure leaves its cluster only while the cluster has more than
// minsize members. A cluster that the first assignment leaves empty keeps
// its initial centre.
void kmeans(const Array2<double>& x, Array2<double>& centre, Array<double>& within,
            Array<int>& label, Array<int>& size, int n, int m, int k, int minsize);

// Agreement of the clusterings a(1..n) and b(1..n) into k clusters under
// the best relabelling: the largest share of structures with equal labels.
double clcorr(const Array<int>& a, const Array<int>& b, int n, int k);

// Steps p(1..n) to the next permutation in lexicographic order; state 0
// gives the first (identity) and sets state to 1; after the last one state
// becomes 0 and p stays.
void permut(Array<int>& p, int n, int& state);

}  // namespace quarn
