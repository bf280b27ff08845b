// Shared by the unit tests of the contact terms (hydrogen bonds,
// hydrophobic contacts, exposure): peptide conformations and the
// finite-difference check of a torsion-angle gradient.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "calc/coordinates.h"
#include "data/quarndata.h"
#include "support/offset_array.h"
#include "support/fixed_text.h"

namespace quarn::contact_test {

// Helix angles (phi -57, psi -47, every other angle 180) with random
// deviations of up to spread degrees; coordinates generated.
inline void helix_angles(unsigned seed, double spread) {
  namespace q = quarndata;
  constexpr double deg = std::numbers::pi / 180.0;
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dev(-spread, spread);
  for (int k = 1; k <= q::ndfree; ++k) {
    const std::string n(trimr(q::dnam(k).str()));
    double v = 180.0;
    if (n == "PHI") v = -57.0;
    else if (n == "PSI") v = -47.0;
    q::dval(k) = (v + dev(gen)) * deg;
  }
  gener();
}

// Every atom far from every other.
inline void scatter_atoms() {
  namespace q = quarndata;
  for (int a = 1; a <= q::na; ++a) {
    q::coo(1, a) = 1000.0 * a;
    q::coo(2, a) = -500.0 * a;
    q::coo(3, a) = 0.0;
  }
}

inline void place_atom(int a, double x, double y, double z) {
  quarndata::coo(1, a) = x;
  quarndata::coo(2, a) = y;
  quarndata::coo(3, a) = z;
}

// The gradient g against central differences of energy() over every free
// angle (step 1e-6 rad): relative 1e-5, or 1e-8 of the largest component.
// Coordinates are regenerated at the end.
template <class F>
void expect_differences(const Array<double>& g, F energy) {
  namespace q = quarndata;
  const double h = 1e-6;
  std::vector<double> fd(static_cast<std::size_t>(q::ndfree) + 1);
  double largest = 0.0;
  for (int k = 1; k <= q::ndfree; ++k) {
    const double x = q::dval(k);
    q::dval(k) = x + h;
    gener();
    const double up = energy();
    q::dval(k) = x - h;
    gener();
    const double down = energy();
    q::dval(k) = x;
    fd[static_cast<std::size_t>(k)] = (up - down) / (2.0 * h);
    largest = std::max(largest, std::fabs(fd[static_cast<std::size_t>(k)]));
  }
  gener();
  ASSERT_GT(largest, 0.0);
  for (int k = 1; k <= q::ndfree; ++k) {
    const double f = fd[static_cast<std::size_t>(k)];
    EXPECT_NEAR(g(k), f, 1e-5 * std::max(std::fabs(f), 1e-3 * largest)) << "angle " << k;
  }
}

}  // namespace quarn::contact_test
