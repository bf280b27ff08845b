// The assign command, timed in the quarn binary of this build by the CPU
// time of a run that repeats "peaks unassign", "peaks simplecal" and
// "assign" less that of a run without them; the peak memory is that of the
// longer run.
//
// BM_AssignNoStructures: the first cycle of an automated assignment
// (covalent short distances and network anchoring) on the 3098-peak 13C
// NOESY list of 2l9r (converted from its NEF file by
// tests/tools/nef_noesy_to_xeasy.py, with the NEF sequence and shifts).
//
// BM_AssignBundle: a later cycle on the same list, on a bundle of 10
// conformers calculated once from the deposited restraints
// (QUARN_BENCH_STEPS dynamics steps per conformer, default 2000): distance
// probabilities, limit adaptation and short distances from the bundle.
//
// BM_AssignNoStructures2lci: the first cycle on the three NOESY lists of
// 2lci (9459 peaks, read from the NEF file); in the short mode of CI
// (QUARN_BENCH_STEPS set) its 15N list alone (2125 peaks).
//
// Counters: good possibilities and network paths of one command, its CPU
// time (s) and the peak memory of the run (MB).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "quarn_runs.h"

namespace {

using quarn_bench::kData;
using quarn_bench::run_seconds;
using quarn_bench::scratch;

// CPU time (s) and peak memory (MB) of one quarn run of the command lines
// in dir (its output in dir/out.txt); cpu < 0 on failure.
struct Usage {
  double cpu = -1.0, mb = 0.0;
};
Usage run_usage(const std::filesystem::path& dir, const std::string& lines) {
  std::ofstream(dir / "bench.qrn") << lines;
  std::ofstream(dir / "in.txt") << "bench\nquit\n";
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0 || !std::freopen("in.txt", "r", stdin) || !std::freopen("out.txt", "w", stdout))
      ::_exit(127);
    ::dup2(::fileno(stdout), 2);
    ::setenv("QUARNLIB", (std::string(QUARN_SOURCE_DIR) + "/lib").c_str(), 1);
    ::execl(QUARN_BINARY, QUARN_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Usage u;
  int status = 0;
  rusage ru{};
  if (pid < 0 || ::wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return u;
  u.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
          1e-6 * static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
  u.mb = static_cast<double>(ru.ru_maxrss) / 1024.0;
  return u;
}

// Iteration time: the CPU time of (setup, repeats times action) less that
// of setup, per repeat.
void timed(benchmark::State& state, const std::filesystem::path& dir, const std::string& setup,
           const std::string& action, int repeats) {
  std::string many = setup;
  for (int k = 0; k < repeats; ++k) many += action;
  for (auto _ : state) {
    const Usage base = run_usage(dir, setup), more = run_usage(dir, many);
    if (base.cpu < 0.0 || more.cpu < 0.0) {
      state.SkipWithError("quarn failed");
      break;
    }
    const double cpu = std::max(more.cpu - base.cpu, 0.0) / repeats;
    state.SetIterationTime(cpu);
    state.counters["cpu_s"] = cpu;
    state.counters["memory_MB"] = more.mb;
  }
}

const std::string kCycle = "peaks unassign info=none\npeaks simplecal dref=3.8 info=none\n";

// Set-up lines in dir, or "" with the benchmark marked skipped.
std::string prepare(benchmark::State& state, const std::filesystem::path& dir, bool bundle) {
  const std::string nef = kData + "/real/2l9r/2l9r.nef";
  if (!std::ifstream(nef)) {
    state.SkipWithError("no data set 2l9r");
    return "";
  }
  const std::string convert = "/usr/bin/python3 '" + std::string(QUARN_SOURCE_DIR) +
                              "/tests/tools/nef_noesy_to_xeasy.py' '" + nef + "' '" + QUARN_SOURCE_DIR +
                              "/lib/standard.lib' '" + dir.string() + "' > /dev/null 2>&1";
  if (std::system(convert.c_str()) != 0) {
    state.SkipWithError("conversion failed");
    return "";
  }
  std::string setup = "read nef " + nef + " take=\"nef_molecular_system nef_chemical_shift_list\" info=none\n";
  if (bundle) {
    const char* steps = std::getenv("QUARN_BENCH_STEPS");
    const std::string calc = "echo := off\nread nef " + nef +
                             " skip=\"nef_rdc_restraint_list nef_nmr_spectrum\" info=none\n"
                             "distances delete \"** lol\" info=none\n"  // the upper limits
                             "calc structures=10 keep=10 steps=" +
                             std::string(steps ? steps : "2000") + " name=bundle info=none\n";
    if (run_seconds(dir, calc) < 0.0) {
      state.SkipWithError("bundle calculation failed");
      return "";
    }
    setup += "read ang bundle info=none\n";
  }
  return setup + "read peaks cnoe_final.peaks info=none\ntolerance := 0.03,0.03,0.4\n";
}

void counters(benchmark::State& state, const std::filesystem::path& dir, const std::string& lines) {
  run_seconds(dir, lines);
  std::stringstream text;
  text << std::ifstream(dir / "out.txt").rdbuf();
  const std::string out = text.str();
  std::smatch m;
  if (std::regex_search(out, m, std::regex("Assignment possibilities: (\\d+)")))
    state.counters["possibilities"] = std::stod(m[1]);
  if (std::regex_search(out, m, std::regex("Paths: (\\d+)"))) state.counters["paths"] = std::stod(m[1]);
}

void run(benchmark::State& state, bool bundle) {
  const auto dir = scratch(bundle ? "assign-bundle" : "assign");
  const std::string setup = prepare(state, dir, bundle);
  if (!setup.empty()) {
    const std::string action = kCycle + (bundle ? "assign violation=0.5 info=none\n" : "assign info=none\n");
    timed(state, dir, setup, action, 2);
    counters(state, dir, setup + kCycle + (bundle ? "assign violation=0.5 info=full\n" : "assign info=full\n"));
  }
  std::filesystem::remove_all(dir);
}

void BM_AssignNoStructures(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_AssignNoStructures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AssignBundle(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_AssignBundle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AssignNoStructures2lci(benchmark::State& state) {
  const std::string nef = kData + "/real/2lci/2lci.nef";
  if (!std::ifstream(nef)) {
    state.SkipWithError("no data set 2lci");
    return;
  }
  const auto dir = scratch("assign-2lci");
  const bool reduced = std::getenv("QUARN_BENCH_STEPS") != nullptr;
  std::string setup = "read nef " + nef + " skip=\"nef_distance_restraint_list nef_rdc_restraint_list\" info=none\n";
  if (reduced) setup += "peaks select \"** list=1..2\" info=none\npeaks delete info=none\npeaks select * info=none\n";
  setup += "tolerance := 0.03,0.03,0.4\n";
  timed(state, dir, setup, kCycle + "assign info=none\n", 1);
  counters(state, dir, setup + kCycle + "assign info=full\n");
  state.counters["peaks"] = reduced ? 2125 : 9459;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AssignNoStructures2lci)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
