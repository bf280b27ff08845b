// The assign command on the 3098-peak 13C NOESY list of 2l9r (converted from
// its NEF file by tests/tools/nef_noesy_to_xeasy.py, with the NEF sequence
// and shifts), timed in the quarn binary of this build as the difference
// between a run that repeats "peaks unassign", "peaks simplecal" and
// "assign" and a run without them:
//
// BM_AssignNoStructures: the first cycle of an automated assignment:
// covalent short distances and network anchoring.
//
// BM_AssignBundle: a later cycle, on a bundle of 10 conformers calculated
// once from the deposited restraints (QUARN_BENCH_STEPS dynamics steps per
// conformer, default 2000): distance probabilities, limit adaptation and
// short distances from the bundle.
//
// Counters: good possibilities and network paths of one command.
#include <benchmark/benchmark.h>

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
using quarn_bench::timed;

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

}  // namespace
