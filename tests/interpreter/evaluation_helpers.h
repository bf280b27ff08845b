// Helpers shared by the tests of the evaluators: one evaluated value and a
// variable store filled with given name/value pairs.
#pragma once

#include <algorithm>
#include <complex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interpreter/expressions.h"
#include "interpreter/vardata.h"

namespace quarn::testing_eval {

// A value as eva delivers it; the fields start with sentinels so that a
// test sees which ones the evaluator wrote.
struct Value {
  int type = 0;
  int i = -999;
  double r = -999.0;
  std::complex<double> c{-999.0, -999.0};
  std::string s = "untouched";
};

// Evaluates text; want is the wanted type (0 = as the expression gives).
inline Value ev(std::string_view text, int want = 0) {
  Value v;
  v.type = want;
  eva(text, v.i, v.r, v.c, v.s, v.type);
  return v;
}

// Replaces the variable store by the given name/value pairs (oldest first).
inline void set_variables(const std::vector<std::pair<std::string, std::string>>& vars) {
  int n = static_cast<int>(vars.size());
  vardata::var.allocate(1, std::max(n, 1));
  vardata::vardef.allocate(1, std::max(n, 1));
  for (int k = 1; k <= n; ++k) {
    vardata::var(k) = vars[static_cast<std::size_t>(k - 1)].first;
    vardata::vardef(k) = vars[static_cast<std::size_t>(k - 1)].second;
  }
  vardata::nvar = n;
}

}  // namespace quarn::testing_eval
