// Helpers of the van der Waals list and distance pass tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "calc/coordinates.h"
#include "calc/target_lists.h"
#include "calc/vdw_lists.h"
#include "data/quarndata.h"
#include "support/random.h"

namespace quarn::testing_vdw {

// The long-range entries of the active pair list with their limits
// (checking bound2 against bound on the way).
inline std::vector<LongRangeEntry> entries_with_limits() {
  namespace q = quarndata;
  std::vector<LongRangeEntry> out;
  for (int n = q::nvdws + 1; n <= q::nvdw; ++n) {
    out.push_back({q::ia1(n), q::ia2(n), q::bound(n)});
    EXPECT_EQ(q::bound2(n), q::bound(n) * q::bound(n));
  }
  return out;
}

// Random angles as the randomize command draws them (uniform in (-pi, pi),
// at the origin with the identity orientation), coordinates regenerated.
inline void randomize(int seed) {
  namespace q = quarndata;
  for (int i = -6; i <= -1; ++i) q::dval(i) = 0.0;
  q::dval(0) = 1.0;
  std::int32_t s = -seed;
  for (int k = 1; k <= q::ndfree; ++k) q::dval(k) = 2.0 * std::numbers::pi * ran1(s) - std::numbers::pi;
  gener();
}

// A chain of n residues of the twenty amino acids in a fixed mixed order.
inline std::vector<std::string> chain_names(int n) {
  static const char* const kinds[] = {"MET", "SER", "LYS", "ALA", "PHE", "GLU", "LEU", "PRO", "GLY", "THR",
                                      "ASN", "ILE", "ARG", "TYR", "VAL", "ASP", "TRP", "GLN", "CYS", "HIS"};
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.emplace_back(kinds[(7 * i + i / 20) % 20]);
  return names;
}

// Free angles drawn so that the chain folds back on itself (many far
// contacts): backbone angles near a helix, side chains at random;
// coordinates regenerated.
inline void fold(unsigned seed) {
  namespace q = quarndata;
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> any(-std::numbers::pi, std::numbers::pi);
  std::normal_distribution<double> helix(-0.9, 0.35);
  for (int k = 1; k <= q::ndfree; ++k) {
    const std::string name = q::dnam(k).str();
    q::dval(k) = (name == "PHI" || name == "PSI") ? helix(gen) : any(gen);
  }
  gener();
}

}  // namespace quarn::testing_vdw
