// Column order of a peak list whose file names its spectrum type but not
// the order of its dimensions.
#pragma once

#include <string>
#include <string_view>

#include "support/offset_array.h"

namespace quarn::spectradata {

// Finds the column order of peak list `list` (0: the list named `name`,
// its name taken without extension) that fits the mean shifts of the
// atoms of its spectrum type's expected peaks best, and reorders the list.
// It leaves an expected-peak list named after the type with "-temp"
// (expected-peak lists made before are gone), but no peak list of its own.
void colassign(std::string_view name, int list);
// n! (1 for n < 2), the number of column orders.
int factorial(int n);
// Decimal text of n, left-adjusted.
std::string itoa(int n);
// All orders of 1..n by Heap's algorithm, identity first: orders(1..n, m).
void heap_orders(int n, Array2<int>& orders);

}  // namespace quarn::spectradata
