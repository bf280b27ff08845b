// Speed of the systematic grid search: the 96-residue protein 2kpu from
// data/real/2kpu with the distance and dihedral restraints of its NEF file
// on model 1 (made flexible through an angle file), the fragment of the
// angles PHI, PSI and CHI1 of residues 46 and 47 (6 angles, nstep 36, the
// soft mode). The time of one search is the difference of a run with five
// searches and a run without. Counters: the grid steps that the search
// expects after the per-level pruning (from "grid search test"), steps per
// second and the allowed conformations. QUARN_BENCH_STEPS below 1000 (the
// short mode of the test script) searches PHI and PSI only (4 angles).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "common/test_data.h"
#include "quarn_runs.h"

namespace {

using quarn::test_data::file_text;

void BM_GridSearch(benchmark::State& state) {
  const std::string pdb = quarn_bench::kData + "/real/2kpu/2kpu.pdb";
  const std::string nef = quarn_bench::kData + "/real/2kpu/2kpu.nef";
  if (file_text(pdb).empty() || file_text(nef).empty()) {
    state.SkipWithError("no data set 2kpu");
    return;
  }
  const char* env = std::getenv("QUARN_BENCH_STEPS");
  const bool short_mode = env != nullptr && std::atoi(env) < 1000;
  const std::string angles = short_mode ? "PHI PSI 46..47" : "PHI PSI CHI1 46..47";
  // The upper limits of the NEF file (its lower limits deleted).
  const std::string setup = "read pdb " + pdb + " unknown=skip info=none\n" + "read nef " + nef +
                            " skip=nef_molecular_system info=none\n" + "distances delete \"** lol\" info=none\n" +
                            "read pdb " + pdb +
                            " structure=1 unknown=skip info=none\n" +
                            "write ang model1.ang info=none\nread ang model1.ang info=none\n" +
                            "grid fragment selection=\"" + angles + "\"\ngrid search test\n";
  const auto dir = quarn_bench::scratch("grid");
  quarn_bench::timed(state, dir, setup, "grid search\nprint \"nconf=$nconf\"\n", 5);
  const std::string out = file_text(dir / "out.txt");
  const std::size_t p = out.find("Grid search not started, ");
  const double steps = p == std::string::npos ? 0.0 : std::atof(out.c_str() + p + 25);
  const std::size_t q = out.find("nconf=");
  state.counters["angles"] = short_mode ? 4 : 6;
  state.counters["expected_steps"] = steps;
  state.counters["steps_per_s"] =
      benchmark::Counter(steps * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["nconf"] = q == std::string::npos ? -1.0 : std::atof(out.c_str() + q + 6);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_GridSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
