// Secondary structure of the 20 conformers of 2kpu (data/real/2kpu):
// "structures secondary" (the consensus of the bundle, up to eight
// hydrogen-bond tests per residue pair, each over the bundle) and
// "write pdb ... all details", whose header carries the HELIX, TURN and
// SHEET records with the registration search. Each is timed as the
// difference of two quarn runs, with the action repeated and without it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "quarn_runs.h"

namespace {

using quarn_bench::kData;
using quarn_bench::scratch;
using quarn_bench::timed;

std::string setup() {
  return "read nef " + kData + "/real/2kpu/2kpu.nef info=none\nread pdb " + kData +
         "/real/2kpu/2kpu.pdb unknown=skip info=none\n";
}

void BM_Secondary2kpu(benchmark::State& state) {
  const auto dir = scratch("secondary");
  timed(state, dir, setup(), "structures secondary structures=15\n", 40);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Secondary2kpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WritePdb2kpu(benchmark::State& state) {
  const auto dir = scratch("writepdb");
  timed(state, dir, setup(), "write pdb bundle.pdb all details info=none\n", 5);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WritePdb2kpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
