// Score evaluations per second of the grid search of "peaks offset": the
// 3098-peak 13C NOESY list of data/real/2l9r (converted from its
// NEF file by tests/tools/nef_noesy_to_xeasy.py) against a copy moved by
// +0.05 ppm in H1 and -0.3 ppm in C2, in the dimensions H1+H2+C2 with the
// default grid (about 2900 evaluations). The search runs in the quarn
// binary of this build; the time of the offset command alone is taken from
// the difference of two runs, with and without it; the counter cpu_s is
// the program's CPU time of the search (cputime). The short mode of the
// test script (QUARN_BENCH_STEPS below 1000) searches H2+C2 with
// gridsize=0 (82 evaluations).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/test_data.h"

namespace {

using quarn::test_data::file_text;

// Runs the macro text in dir; seconds taken, -1 on failure.
double run(const std::filesystem::path& dir, const std::string& macro) {
  std::ofstream(dir / "offset.qrn") << macro;
  const std::string command = "cd '" + dir.string() + "' && printf 'offset\\nquit\\n' | QUARNLIB='" +
                              QUARN_SOURCE_DIR + "/lib' '" + QUARN_BINARY + "' > out.txt 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const auto end = std::chrono::steady_clock::now();
  return status == 0 ? std::chrono::duration<double>(end - start).count() : -1.0;
}

void BM_OffsetGrid(benchmark::State& state) {
  const std::string nef = quarn::test_data::data_file("real/2l9r/2l9r.nef");
  if (!std::ifstream(nef)) {
    state.SkipWithError("no data set 2l9r");
    return;
  }
  const char* env = std::getenv("QUARN_BENCH_STEPS");
  const bool quick = env != nullptr && std::atoi(env) < 1000;
  const auto dir =
      std::filesystem::temp_directory_path() / ("quarn-bench-offset-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string convert = "/usr/bin/python3 '" + std::string(QUARN_SOURCE_DIR) +
                              "/tests/tools/nef_noesy_to_xeasy.py' '" + nef + "' '" +
                              QUARN_SOURCE_DIR + "/lib/standard.lib' '" + dir.string() +
                              "' > /dev/null";
  if (std::system(convert.c_str()) != 0) {
    state.SkipWithError("conversion failed");
    std::filesystem::remove_all(dir);
    return;
  }
  const std::string setup =
      "read nef " + nef + " take=\"nef_molecular_system nef_chemical_shift_list\" info=none\n"
      "read peaks cnoe_final.peaks info=none\n"
      "read peaks cnoe_final.peaks append info=none\n"
      "peaks set selection=\"** list=2\" ppm1=ppm1+0.05 ppm3=ppm3-0.3 info=none\n";
  const std::string search =
      quick ? "peaks offset dimensions=H2+C2,H2+C2 gridsize=0 info=none\n"
            : "peaks offset dimensions=H1+H2+C2,H1+H2+C2 info=none\n";
  // The program's CPU clock around the search as well: on a loaded machine
  // the wall time of the two runs says little.
  const std::string report =
      "print \"steps=${result('numsteps')} offsets=${result('offsets')} cpu=${cputime-t0}\"\n";
  double evaluations = 0.0, seconds = 0.0, cpu = -1.0;
  for (auto _ : state) {
    const double base = run(dir, setup);
    const double total = run(dir, setup + "t0 = cputime\n" + search + report);
    if (base < 0.0 || total < 0.0) {
      state.SkipWithError("quarn failed");
      break;
    }
    const std::string out = file_text(dir / "out.txt");
    const std::size_t p = out.find("steps=");
    if (p == std::string::npos) {
      state.SkipWithError("no result");
      break;
    }
    evaluations = std::atof(out.c_str() + p + 6);
    const std::size_t c = out.find("cpu=", p);
    cpu = c == std::string::npos ? -1.0 : std::atof(out.c_str() + c + 4);
    seconds = std::max(total - base, 1.0e-9);
    state.SetIterationTime(seconds);
  }
  std::filesystem::remove_all(dir);
  state.counters["evaluations"] = evaluations;
  state.counters["evaluations_per_s"] = evaluations / seconds;
  state.counters["cpu_s"] = cpu;
}
BENCHMARK(BM_OffsetGrid)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
