// Expected peaks and the column-order search on real data, timed in the
// quarn binary of this build as the difference between a run that repeats
// the action and a run without it:
//
// BM_NoesyExpected: "peaks expected type=NOESY" (all protons, 6 A in all
// models) on 2kpu with its 20 deposited models: the partner table over
// every proton pair in every model, the expansion and the insertion.
//
// BM_Colassign: "peaks colassign" on the 950-peak 15N NOESY list of 2l9r
// (converted from its NEF file by tests/tools/nef_noesy_to_xeasy.py): the
// temporary expected peaks and the six column orders, each comparing every
// peak with every expected peak.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "quarn_runs.h"

namespace {

using quarn_bench::kData;
using quarn_bench::scratch;
using quarn_bench::timed;

void BM_NoesyExpected(benchmark::State& state) {
  const std::string dir2kpu = kData + "/real/2kpu/";
  if (!std::ifstream(dir2kpu + "2kpu.pdb")) {
    state.SkipWithError("no data set 2kpu");
    return;
  }
  const auto dir = scratch("expected");
  timed(state, dir,
        "read nef " + dir2kpu + "2kpu.nef info=none\nread pdb " + dir2kpu +
            "2kpu.pdb unknown=skip info=none\n",
        "peaks expected name=noe type=NOESY info=none\n", 3);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_NoesyExpected)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Colassign(benchmark::State& state) {
  const std::string nef = kData + "/real/2l9r/2l9r.nef";
  if (!std::ifstream(nef)) {
    state.SkipWithError("no data set 2l9r");
    return;
  }
  const auto dir = scratch("colassign");
  const std::string convert = "/usr/bin/python3 '" + std::string(QUARN_SOURCE_DIR) +
                              "/tests/tools/nef_noesy_to_xeasy.py' '" + nef + "' '" +
                              QUARN_SOURCE_DIR + "/lib/standard.lib' '" + dir.string() +
                              "' > /dev/null 2>&1";
  if (std::system(convert.c_str()) != 0) {
    state.SkipWithError("conversion failed");
    std::filesystem::remove_all(dir);
    return;
  }
  timed(state, dir,
        "read nef " + nef +
            " take=\"nef_molecular_system nef_chemical_shift_list\" info=none\n"
            "read peaks nnoe_final.peaks info=none\n",
        "peaks colassign list=nnoe_final info=none\n", 5);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Colassign)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
