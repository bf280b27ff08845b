// Reads a multi-model PDB file as rigid structures into the structure
// store, with the standard residue library and the sequence taken from the
// file, quietly; for tests on real bundles.
#pragma once

#include <fstream>
#include <istream>
#include <string>

#include <gtest/gtest.h>

#include "common/standard_library.h"
#include "common/test_data.h"
#include "data/quarndata.h"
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
    read_structures(args, n, file, StructureFile::pdb, name, 2);
    ok = !haverr();
  }
  set_screen_sink(old);
  tovrakdata::infos = infos, tovrakdata::infof = infof;
  return ok;
}

// The 20 models of the deposited bundle of 2kpu (data/real/2kpu/2kpu.pdb)
// read as above.
inline ::testing::AssertionResult read_2kpu_bundle() {
  const std::string path = test_data::data_file("real/2kpu/2kpu.pdb");
  std::ifstream file(path);
  if (!file) return ::testing::AssertionFailure() << "missing data file " << path;
  if (!read_rigid_bundle(file, "2kpu.pdb")) return ::testing::AssertionFailure() << "2kpu.pdb not read";
  if (quarndata::nsstr != 20 || quarndata::nr != 96)
    return ::testing::AssertionFailure() << quarndata::nsstr << " models of " << quarndata::nr << " residues read";
  return ::testing::AssertionSuccess();
}

// Makes model s (from 1) of the structures read the current coordinates.
inline void take_model(int s) {
  const long na = quarndata::na;
  for (long i = 1; i <= na; ++i)
    for (int k = 1; k <= 3; ++k) quarndata::coo(k, i) = quarndata::coo(k, na * s + i);
}

}  // namespace quarn::testing_bundle
