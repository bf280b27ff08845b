// Storage routines of the restraint lists (quarndata_restraints.h).
//
// Every resize takes the item count n and an extra room e: the capacity is
// n + e when e >= 0, n when e < 0; an array is reallocated only when e != 0
// and its capacity is below n, or e == 0 and its capacity differs from n;
// the first min(old, new) items keep their values. Dimensions other than
// the item dimension are exact. No routine changes a count. The saved
// selections of each kind are resized and copied with its items.
#pragma once

#include <functional>

#include "support/offset_array.h"

namespace quarn {

// Distance restraints. The comment width is w when w != 0 (-9999: the
// longest trimmed comment, at least 1), else the current width (1 at first).
// With e > 0 the arrays are kept while they hold n entries, else grow to
// n + max(e, n/2) entries (geometric growth for entries appended one by one).
void alodco(int n, int e, int w = 0);
// Entry i to its defaults: no atoms, bound 99999.9 (single precision),
// weight, quality and population 1, no cap, pointer 1, selected, blank
// comment, in no saved selection.
void inidco(int i);
// Entry i into entry j, comment and saved-selection flags included.
void copdco(int i, int j);

// Torsion-angle restraints.
void aloaco(int n, int e);
void copaco(int i, int j);

// Scalar-coupling restraints.
void alocco(int n, int e);
void copcco(int i, int j);

// RDC restraints.
void alordc(int n, int e);
void coprdc(int i, int j);

// PCS restraints.
void alopcs(int n, int e);
void coppcs(int i, int j);

// Deletes the restraints i = 1..n for which drop(i) holds (asked before
// anything moves), copying the others down in their order with copy; n
// becomes the number kept. group holds the group pointers of the kind
// (count on the first member of a group, offset back to it on the
// others): a group that loses members keeps the others as a group of its
// own, with its pointers set again. Returns the number deleted.
int delete_restraints(int& n, Array<int>& group, const std::function<bool(int)>& drop,
                      void (*copy)(int i, int j));

// Alignment tensors of the RDC restraints and tensors of the PCS
// restraints: the arrays grow to at least n slots, keeping their contents.
void grow_rdc_tensors(int n);
void grow_pcs_tensors(int n);

// Gives every tensor index that an RDC restraint names beyond nrten a slot
// of its own (number = index, no tensor atoms, magnitude and rhombicity 0),
// as readers leave it for files without tensor lines; nrten grows.
void complete_rdc_tensors();

}  // namespace quarn
