// Column order of a peak list whose file names its spectrum type but not
// the order of its dimensions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// Nearest of a set of `count` points in the L1 norm: points are given by m
// coordinates each, point e at coords[e*m .. e*m+m-1] (with m = 0 every
// point is at distance 0). distance(x, none) gives the smallest sum over
// j = 0..m-1 (summed in this order) of |x[j] - coordinate j| that is below
// `none`, else `none`: the very value a comparison of x with every point
// gives, found by a search in a tree of bounding boxes.
class l1_nearest {
 public:
  l1_nearest(const std::vector<double>& coords, int m, std::size_t count);
  double distance(const double* x, double none) const;

 private:
  struct node {
    std::size_t begin, end;   // its points in points_
    std::size_t left, right;  // its children, 0 for a leaf
  };
  // Rounded sum of the distances of x to the box of node n along each
  // coordinate: not larger than the distance of any point of the node.
  double gap(std::size_t n, const double* x) const;

  int m_ = 0;
  std::size_t count_ = 0;      // all points given
  std::vector<node> nodes_;    // the root first
  std::vector<double> box_;    // per node m lower, then m upper bounds
  std::vector<double> points_; // the kept points, each node's contiguous
  struct visit {
    std::size_t node;
    double gap;  // gap of the query to the node's box
  };
  mutable std::vector<visit> todo_;  // the search's stack, reused
};

}  // namespace quarn::spectradata
