// Full-matrix spin diffusion on a real-size protein, timed in the quarn
// binary of this build as the difference between a run that does the
// action and a run without it: model 1 of 2kpu (all 731 non-labile
// protons in one relaxation matrix), correlation time 5 ns, 600 MHz, five
// mixing times.
//
// BM_SpindiffFullMatrix: "enoe spindiff mode=3" (one relaxation matrix
// and five matrix exponentials of order 731 per structure).
// BM_TwospinAllPairs: "enoe twospin mode=3" (the same matrix and the
// two-spin build-up of every pair).
//
// Counter maxrss_MB: the largest resident size of a quarn run so far
// (kernel figure of the finished child processes).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "quarn_runs.h"

namespace {

using quarn_bench::kData;
using quarn_bench::scratch;
using quarn_bench::timed;

void run(benchmark::State& state, const std::string& action) {
  const std::string dir2kpu = kData + "/real/2kpu/";
  if (!std::ifstream(dir2kpu + "2kpu.pdb")) {
    state.SkipWithError("no data set 2kpu");
    return;
  }
  const auto dir = scratch("spindiff");
  timed(state, dir,
        "read pdb " + dir2kpu + "2kpu.pdb unknown=skip info=none\nread nef " + dir2kpu +
            "2kpu.nef skip=nef_molecular_system info=none\nstructures select 1\natoms set tauc=5 info=none\n",
        action + " b0field=600 mode=3 time=0.02,0.04,0.06,0.08,0.1 info=none\n", 1);
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  state.counters["maxrss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::filesystem::remove_all(dir);
}

void BM_SpindiffFullMatrix(benchmark::State& state) { run(state, "enoe spindiff"); }
BENCHMARK(BM_SpindiffFullMatrix)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TwospinAllPairs(benchmark::State& state) { run(state, "enoe twospin"); }
BENCHMARK(BM_TwospinAllPairs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
