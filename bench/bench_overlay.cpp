// Seconds of "structures overlay" on the 20 conformers of 2kpu
// (data/real/2kpu, N, CA and C selected): order parameters, clustering of
// the core atoms and the core search of each candidate domain, whose
// fallback evaluates the bundle RMSD once per core residue and pass. Each
// iteration runs the quarn binary of this build twice, with and without
// the overlay, and records the difference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/test_data.h"

namespace {

double run(const std::filesystem::path& dir, const std::string& macro, bool& ok) {
  std::ofstream(dir / "overlay.qrn") << macro;
  const std::string command = "cd '" + dir.string() + "' && printf 'overlay\\nquit\\n' | QUARNLIB='" +
                              QUARN_SOURCE_DIR + "/lib' '" + QUARN_BINARY + "' > out.txt 2>&1";
  const auto start = std::chrono::steady_clock::now();
  ok = std::system(command.c_str()) == 0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Overlay2kpu(benchmark::State& state) {
  const std::string nef = quarn::test_data::data_file("real/2kpu/2kpu.nef");
  const std::string pdb = quarn::test_data::data_file("real/2kpu/2kpu.pdb");
  if (!std::ifstream(nef) || !std::ifstream(pdb)) {
    state.SkipWithError("no data set 2kpu");
    return;
  }
  const auto dir = std::filesystem::temp_directory_path() / ("quarn-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string setup = "read nef " + nef + " info=none\nread pdb " + pdb +
                            " unknown=skip\natoms select \"N + CA + C\"\n";
  for (auto _ : state) {
    bool ok = false, ok0 = false;
    const double with = run(dir, setup + "structures overlay\n", ok);
    const double without = run(dir, setup, ok0);
    if (!ok || !ok0) {
      state.SkipWithError("quarn failed");
      break;
    }
    state.SetIterationTime(std::max(with - without, 0.0));
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Overlay2kpu)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace
