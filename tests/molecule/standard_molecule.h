// Builds a molecule from the standard residue library for the tests of
// name lookup, atom classes and selections.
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
#include "data/spectradata.h"

namespace quarn::testing_molecule {

namespace q = quarndata;

// Reads lib/standard.lib and builds the sequence names(i) numbered
// numbers(i). Returns false on any error.
inline bool build_standard(const std::vector<std::string>& names, const std::vector<std::string>& numbers) {
  if (!testing_library::read_standard_library()) return false;
  q::nlink = q::nlink0 = 0;
  q::nr = static_cast<int>(names.size());
  q::rnam.allocate(1, q::nr);
  q::rnum.allocate(1, q::nr);
  q::cis.allocate(1, q::nr);
  for (int i = 1; i <= q::nr; ++i) {
    q::rnam(i) = names[i - 1];
    q::rnum(i) = numbers[i - 1];
    q::cis(i) = false;
  }
  build();
  if (haverr()) return false;
  iniseq();
  return !haverr();
}

// The atom of residue r named name (0 when none).
inline int atom_named(int r, const std::string& name) {
  for (int k = q::ifira(r); k < q::ifira(r + 1); ++k)
    if (q::anam(k) == name) return k;
  return 0;
}

// Collects the screen lines while it exists.
class ScreenCapture {
 public:
  ScreenCapture() {
    previous_ = set_screen_sink([this](std::string_view l) { lines.emplace_back(l); });
  }
  ~ScreenCapture() { set_screen_sink(previous_); }
  std::string text() const {
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    return t;
  }
  std::vector<std::string> lines;

 private:
  ScreenSink previous_;
};

}  // namespace quarn::testing_molecule
