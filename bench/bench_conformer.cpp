// Seconds per conformer of a structure calculation: the 96-residue protein
// 2kpu from data/real/2kpu with the restraints of its NEF file
// (841 upper distance limits and 66 dihedral restraints), one conformer by the protocol
// macro anneal (random start, minimisation over growing sequence ranges,
// torsion-angle dynamics at high temperature and slow cooling, final
// minimisation). Each iteration runs the quarn binary of this build on a
// fresh seed; the time of an iteration is the CPU time (user + system) of
// that run, reading of the NEF file included, so that a loaded machine
// does not count (the wall time is the counter "wall"). QUARN_BENCH_STEPS
// sets the dynamics steps (default 10000; the short mode of the test script
// uses fewer).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>

#include "common/test_data.h"

namespace {

using quarn::test_data::file_text;

// CPU time (user + system) of the waited-for child processes so far.
double children_cpu() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

void BM_Conformer(benchmark::State& state) {
  const std::string nef = quarn::test_data::data_file("real/2kpu/2kpu.nef");
  if (!std::ifstream(nef)) {
    state.SkipWithError("no data set 2kpu");
    return;
  }
  const char* env = std::getenv("QUARN_BENCH_STEPS");
  const int steps = env != nullptr ? std::atoi(env) : 10000;
  const auto dir = std::filesystem::temp_directory_path() / ("quarn-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  int seed = 0;
  double tf = 0.0, wall = 0.0;
  for (auto _ : state) {
    ++seed;
    // The upper limits (the lower limits of the file, 1.8 A almost all,
    // deleted as in tools.calc_2kpu: the figures stay those of 841 limits).
    std::ofstream(dir / "conformer.qrn") << "read nef " << nef << " info=none\n"
                                         << "distances delete \"** lol\" info=none\n"
                                         << "anneal seed=" << seed << " steps=" << steps << "\n"
                                         << "print \"tf=$tf\"\n";
    const std::string command = "cd '" + dir.string() + "' && printf 'conformer\\nquit\\n' | QUARNLIB='" +
                                QUARN_SOURCE_DIR + "/lib' '" + QUARN_BINARY + "' > out.txt 2>&1";
    const double cpu0 = children_cpu();
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const auto end = std::chrono::steady_clock::now();
    if (status != 0) {
      state.SkipWithError("quarn failed");
      break;
    }
    state.SetIterationTime(children_cpu() - cpu0);
    wall += std::chrono::duration<double>(end - start).count();
    const std::string out = file_text(dir / "out.txt");
    const std::size_t p = out.find("tf=");
    if (p != std::string::npos) tf = std::atof(out.c_str() + p + 3);
  }
  std::filesystem::remove_all(dir);
  state.counters["steps"] = steps;
  // Time per dynamics step, the minimisations and the start included.
  state.counters["per_step"] = benchmark::Counter(static_cast<double>(steps) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["tf"] = tf;
  state.counters["wall"] = wall / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_Conformer)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
