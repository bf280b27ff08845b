// Pointers of the peak store and of the distance-restraint store, the
// expansion of an assignment into atom pairs, and the equality of two peaks
// or two restraints.
//
// Pointer convention (inpk, indco): on the first row of a group (one peak,
// one restraint) the number of its rows; on every further row the negative
// distance back to the first row. Peaks are runs of rows with equal peak
// number and list; a restraint is a row with a non-zero bound followed by
// rows with bound 0. Every routine that inserts, deletes or reorders rows
// calls pikpoi (then pikvol) or dcopoi afterwards.
#pragma once

#include <vector>

#include "support/offset_array.h"

namespace quarn {

// Atom pairs that the assignment (i, j) stands for, after the language
// variable expand: pseudo atoms by their real members (1 or more) and
// stereo partners as well (2 or more). pairs receives exactly n columns
// (1..2, 1..n), its previous contents released; either atom may be 0.
void expand(int i, int j, Array2<int>& pairs, int& n);
// The same with pseudo-atom expansion only.
void expseu(int i, int j, Array2<int>& pairs, int& n);

// Rebuilds inpk over all npeaks rows.
void pikpoi();
// Scales the volume contributions of every peak to sum 1 (peaks whose sum
// is not positive are left alone). Needs valid inpk.
void pikvol();
// Volume contribution of row e of an ambiguous peak as pikvol leaves it:
// the row's own where the contributions of its peak sum to 1 (within the
// writer's 1E-4), else its share of their sum; a lone row keeps its own. A
// list read without contributions gives every assignment 1, which counted
// an ambiguous peak's volume once per assignment until an action rebuilt
// the peaks. Needs valid inpk.
double pikcon(int e);
// True when rows i and j start two different peaks with the same multiset
// of unordered atom pairs in their first two dimensions.
bool pikeq(int i, int j);
// The peaks (first rows) among those with use(first row) that are equal
// by pikeq, in classes as dco_classes gives them.
std::vector<std::vector<int>> pik_classes(const Array<bool>& use);

// The same test for two restraints (bounds and attributes not compared).
bool dcoeq(int i, int j);
// The restraints (first rows) among those with use(first row) whose
// assignments are equal by dcoeq, in classes of two or more, each in
// ascending order, the classes by their first member; n log n in the
// number of restraints.
std::vector<std::vector<int>> dco_classes(const Array<bool>& use);
// Rebuilds indco over all ndco rows. A first row with bound 0 is fatal.
void dcopoi();

}  // namespace quarn
