// Reads a multi-model PDB file as rigid structures into the structure
// store, with the standard residue library and the sequence taken from the
// file, quietly; for tests on real bundles.
#pragma once

#include <istream>
#include <string>

#include "common/standard_library.h"
#include "core/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "io/structure_reader.h"

namespace quarn::testing_bundle {

// False when the library or the file cannot be read.
inline bool read_rigid_bundle(std::istream& file, const std::string& name) {
  const int infos = tovrakdata::infos, infof = tovrakdata::infof;
  tovrakdata::infos = tovrakdata::infof = 1;
  const ScreenSink old = set_screen_sink([](std::string_view) {});
  tovrakdata::erflag = false;
  vardata::nvar = 0;
  setcmd(" ");
  bool ok = testing_library::read_standard_library();
  if (ok) {
    quarndata::nr = 0;
    Array<Str<1000>> args(1, 1);
    args(1) = "rigid";
    int n = 1;
    read_structures(args, n, file, "pdb", name, 2);
    ok = !haverr();
  }
  set_screen_sink(old);
  tovrakdata::infos = infos, tovrakdata::infof = infof;
  return ok;
}

}  // namespace quarn::testing_bundle
