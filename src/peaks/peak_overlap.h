// Overlap probabilities of the selected peaks (the "peaks" action
// overlap): from the shift statistics of the assigned atoms and a
// tolerance per nucleus type, the probability that a peak overlaps with
// at least one other selected peak of its list.
#pragma once

#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::overlap {

// Overlap factor of atoms a and b in one dimension (1 when either has a
// measured shift in shift list 1).
double pdeg(int a, int b, double tol);

// Product of the factors over n dimensions of the atoms pa(1..n), pb(1..n);
// a dimension repeating an earlier atom of pb, or unassigned on either
// side, contributes 1; with no dimension assigned on both sides (n > 0)
// the result is 0.
double pdeg2(const int* pa, const int* pb, int n, double tolh, double tolx);

// Probability that entry i overlaps with another selected entry of its list.
double pdegn(int i, int n, double tolh, double tolx);

// The action: "pdeg" prints the report, "sim" does nothing.
void ovrlap(std::string_view action, double dhydro, double dheavy);

void overlap_action(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn::overlap
