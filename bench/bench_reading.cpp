// Reading input files in the running program (start-up left out).
//
//   BM_ReadPdb/1         "read pdb new" of the deposited 20-model bundle of
//                        2kpu (96 residues) from data/real/2kpu:
//                        the sequence and molecule built from the file, then
//                        every model read into the structure store
//   BM_ReadPdb/0         "read pdb" of the same bundle into the molecule
//                        built before (the models only)
//   BM_ReadSequence/n    "read seq" of a sequence of n residues (the 20
//                        standard amino acids in a fixed random order):
//                        molecule building, including the set-up of the van
//                        der Waals atoms; grows near-linearly with n
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "io/library_reader.h"
#include "io/read_command.h"
#include "io/sequence_reader.h"
#include "io/structure_reader.h"

namespace {

namespace qd = quarn::quarndata;

// Reads the standard library once; false when it cannot be read.
bool library() {
  static const bool ok = [] {
    std::ifstream lib(std::string(QUARN_SOURCE_DIR) + "/lib/standard.lib");
    if (!lib) return false;
    quarn::set_screen_sink([](std::string_view) {});
    quarn::getlib(lib, 0);
    quarn::set_screen_sink({});
    return !quarn::haverr();
  }();
  return ok;
}

// state.range(0): 1 "read pdb new", 0 the bundle into the molecule that
// the first "read pdb new" built.
void BM_ReadPdb(benchmark::State& state) {
  const std::string file = std::string(QUARN_DATA_DIR) + "/real/2kpu/2kpu.pdb";
  std::ifstream probe(file);
  if (!probe || !library()) {
    state.SkipWithError("no data set 2kpu or no library");
    return;
  }
  std::stringstream whole;
  whole << probe.rdbuf();
  const std::string text = whole.str();
  quarn::set_screen_sink([](std::string_view) {});
  const auto read = [&](bool fresh) {
    std::istringstream in(text);
    quarn::Array<quarn::Str<1000>> args(1, 4);
    args(1) = "new";
    int n = fresh ? 1 : 0;
    quarn::read_structures(args, n, in, quarn::StructureFile::pdb, file, 1);
  };
  if (state.range(0) == 0) read(true);
  for (auto _ : state) {
    read(state.range(0) != 0);
    if (quarn::haverr()) {
      state.SkipWithError("read pdb failed");
      break;
    }
  }
  quarn::set_screen_sink({});
  state.counters["residues"] = qd::nr;
  state.counters["atoms"] = qd::na;
  state.counters["structures"] = qd::nsstr;
}
BENCHMARK(BM_ReadPdb)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ReadSequence(benchmark::State& state) {
  if (!library()) {
    state.SkipWithError("no library");
    return;
  }
  static const char* const names[] = {"ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU",
                                      "GLY", "HIS", "ILE", "LEU", "LYS", "MET", "PHE",
                                      "PRO", "SER", "THR", "TRP", "TYR", "VAL"};
  std::mt19937 gen(11);
  std::string text;
  for (long i = 0; i < state.range(0); ++i) text += std::string(names[gen() % 20]) + "\n";
  quarn::set_screen_sink([](std::string_view) {});
  for (auto _ : state) {
    std::istringstream in(text);
    quarn::getseq(in, 0);
    if (!quarn::haverr() && quarn::molecule_hooks.iniseq != nullptr) quarn::molecule_hooks.iniseq();
    if (quarn::haverr()) {
      state.SkipWithError("read seq failed");
      break;
    }
  }
  quarn::set_screen_sink({});
  state.counters["atoms"] = qd::na;
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadSequence)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
