// Reads the repository's standard residue library in place of any library
// present, as "read lib" without "append" does, for tests that build
// molecules of real residues.
#pragma once

#include <fstream>
#include <string>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "io/library_reader.h"
#include "data/spectradata.h"

namespace quarn::testing_library {

// Clears the error flag and reads lib/standard.lib; false when the file is
// missing or reading it fails.
inline bool read_standard_library() {
  namespace q = quarndata;
  tovrakdata::erflag = false;
  q::naa = q::nattyp = q::maxat = q::maxdih = 0;
  spectradata::nspec = 0;
  std::ifstream in(std::string(QUARN_SOURCE_DIR) + "/lib/standard.lib");
  if (!in) return false;
  getlib(in, 0);
  return !haverr();
}

}  // namespace quarn::testing_library
