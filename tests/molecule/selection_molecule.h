// A small peptide for the selection tests: the standard library and the
// sequence ALA GLY PHE ALA ALA GLY ALA PHE GLY ALA ALA ALA, residues 1..12.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/standard_library.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "io/library_reader.h"
#include "molecule/build.h"

namespace quarn::selection_test {

inline const std::vector<std::string> kSequence = {"ALA", "GLY", "PHE", "ALA", "ALA", "GLY",
                                                   "ALA", "PHE", "GLY", "ALA", "ALA", "ALA"};

// Reads the library and builds the peptide; true on success.
inline bool build_peptide() {
  namespace q = quarndata;
  if (!testing_library::read_standard_library()) return false;
  q::nr = static_cast<int>(kSequence.size());
  q::rnam.allocate(1, q::nr);
  q::rnum.allocate(1, q::nr);
  q::cis.allocate(1, q::nr);
  for (int i = 1; i <= q::nr; ++i) {
    q::rnam(i) = kSequence[static_cast<std::size_t>(i - 1)];
    q::rnum(i) = std::to_string(i);
    q::cis(i) = false;
  }
  build();
  if (haverr()) return false;
  iniseq();
  return !haverr();
}

}  // namespace quarn::selection_test
