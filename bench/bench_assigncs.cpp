// The search of the resonance assignment (assigncs), timed in the quarn
// binary of this build as the difference between a run that does the
// action and a run without it. The peak lists are made from the deposited
// shifts by tests/tools/synth_peaks.py: N15HSQC, HNCO, HNCA, HN(CO)CA,
// HNCACB and CBCA(CO)NH, complete, Gaussian noise of a quarter of the
// accuracy (H 0.03, N and C 0.4 ppm).
//
// BM_AssigncsLocalopt: seconds per plain run of "assigncs localopt" on the
// 2kpu backbone problem (population 50 gives 50 runs, localit 15000).
// BM_AssigncsEvolopt: seconds per generation of "assigncs evolopt
// temp=1.0" on the same problem after localopt (50 offspring, localit
// 15000, 30 parents), the mean of two generations.
// BM_AssigncsInitdata2l9r: "assigncs initdata" for 2l9r with the six
// backbone lists and the three NOESY lists of its NEF file (without their
// assignments; expected NOESY peaks of the generic chain, no structure),
// population 50. Counters: maxrss_MB, the largest resident size of the run
// with initdata, and before_MB, that of the run without it.
//
// With QUARN_BENCH_STEPS set (the short mode of the test script) the 2kpu
// benchmarks use population 10 and QUARN_BENCH_STEPS local iterations.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "quarn_runs.h"

namespace {

namespace fs = std::filesystem;
using quarn_bench::kData;
using quarn_bench::scratch;

// One quarn run of the command lines in dir: wall seconds (-1 on failure)
// and the largest resident size of the process in MB.
struct Run {
  double seconds = -1.0;
  double maxrss_mb = 0.0;
};

Run run_quarn(const fs::path& dir, const std::string& lines) {
  std::ofstream(dir / "bench.qrn") << lines;
  std::ofstream(dir / "bench.in") << "bench\nquit\n";
  const std::string command = "cd '" + dir.string() + "' && QUARNLIB='" + QUARN_SOURCE_DIR +
                              "/lib' exec '" + QUARN_BINARY + "' < bench.in > out.txt 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Run r;
  if (pid < 0) return r;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  const auto end = std::chrono::steady_clock::now();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) r.seconds = std::chrono::duration<double>(end - start).count();
  r.maxrss_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return r;
}

std::string output(const fs::path& dir) {
  std::stringstream text;
  text << std::ifstream(dir / "out.txt").rdbuf();
  return text.str();
}

// Population and local iterations of the 2kpu benchmarks.
struct Schedule {
  int population = 50;
  int localit = 15000;
};

Schedule schedule() {
  Schedule s;
  if (const char* env = std::getenv("QUARN_BENCH_STEPS")) {
    s.population = 10;
    s.localit = std::clamp(std::atoi(env), 1, 15000);
  }
  return s;
}

// The synthetic lists of the data set in dir and the lines that read the
// sequence and the lists and make their expected peaks; "" with the
// benchmark marked skipped.
std::string prepare(benchmark::State& state, const fs::path& dir, const std::string& set, bool noesy) {
  const std::string nef = kData + "/real/" + set + "/" + set + ".nef";
  if (!std::ifstream(nef)) {
    state.SkipWithError(("no data set " + set).c_str());
    return "";
  }
  std::string make = "/usr/bin/python3 '" + std::string(QUARN_SOURCE_DIR) + "/tests/tools/synth_peaks.py' '" +
                     nef + "' '" + dir.string() + "' --noise 0.25 --tolerance 0.03,0.4,0.4";
  if (noesy) make += " --noesy '" + std::string(QUARN_SOURCE_DIR) + "/lib/standard.lib'";
  if (std::system((make + " > /dev/null 2>&1").c_str()) != 0) {
    state.SkipWithError("synth_peaks.py failed");
    return "";
  }
  std::vector<std::pair<std::string, std::string>> lists = {
      {"n15hsqc", "N15HSQC"}, {"hnco", "HNCO"},     {"hnca", "HNCA"},
      {"hncoca", "HN(CO)CA"}, {"hncacb", "HNCACB"}, {"cbcaconh", "CBCA(CO)NH"}};
  if (noesy)
    for (const auto& f : fs::directory_iterator(dir))
      if (f.path().extension() == ".peaks" && f.path().stem().string().find("noe") != std::string::npos)
        lists.emplace_back(f.path().stem().string(), "");
  std::sort(lists.begin() + 6, lists.end());
  std::string lines = "read nef " + nef + " take=nef_molecular_system info=none\n";
  for (std::size_t k = 0; k < lists.size(); ++k)
    lines += "read peaks " + lists[k].first + ".peaks" + (k ? " append" : "") + " info=none\n";
  for (std::size_t k = 0; k < lists.size(); ++k)
    lines += "peaks expected name=" + lists[k].first +
             (lists[k].second.empty() ? "" : " type=" + lists[k].second) + (k ? " append" : "") + " info=none\n";
  return lines;
}

// Manual time per unit: (run of setup and action - run of setup) / units.
void timed(benchmark::State& state, const fs::path& dir, const std::string& setup, const std::string& action,
           double units) {
  for (auto _ : state) {
    const Run base = run_quarn(dir, setup);
    const Run more = run_quarn(dir, setup + action);
    if (base.seconds < 0.0 || more.seconds < 0.0) {
      state.SkipWithError("quarn failed");
      break;
    }
    state.SetIterationTime(std::max(more.seconds - base.seconds, 0.0) / units);
    state.counters["maxrss_MB"] = more.maxrss_mb;
    state.counters["before_MB"] = base.maxrss_mb;
  }
}

std::string init(int population) {
  return "assigncs init population=" + std::to_string(population) + " seed=1\nassigncs initdata\n";
}

void BM_AssigncsLocalopt(benchmark::State& state) {
  const auto dir = scratch("assigncs-localopt");
  const std::string lists = prepare(state, dir, "2kpu", false);
  if (!lists.empty()) {
    const Schedule s = schedule();
    timed(state, dir, lists + init(s.population),
          "assigncs localopt localit=" + std::to_string(s.localit) + "\n", s.population);
    state.counters["runs"] = s.population;
    state.counters["localit"] = s.localit;
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_AssigncsLocalopt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AssigncsEvolopt(benchmark::State& state) {
  const auto dir = scratch("assigncs-evolopt");
  const std::string lists = prepare(state, dir, "2kpu", false);
  if (!lists.empty()) {
    const Schedule s = schedule();
    const std::string it = " localit=" + std::to_string(s.localit);
    const std::string generation = "assigncs evolopt temp=1.0" + it + " writebest=off\n";
    timed(state, dir, lists + init(s.population) + "assigncs localopt" + it + "\n", generation + generation, 2.0);
    state.counters["offspring"] = s.population;
    state.counters["localit"] = s.localit;
    const std::string out = output(dir);
    std::string last;
    const std::regex best(R"(max\s+(-?[0-9.]+))");
    for (auto i = std::sregex_iterator(out.begin(), out.end(), best); i != std::sregex_iterator(); ++i)
      last = (*i)[1];
    if (!last.empty()) state.counters["maxscore"] = std::stod(last);
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_AssigncsEvolopt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AssigncsInitdata2l9r(benchmark::State& state) {
  const auto dir = scratch("assigncs-initdata");
  const std::string lists = prepare(state, dir, "2l9r", true);
  if (!lists.empty()) {
    timed(state, dir, lists + "assigncs init population=50 seed=1\n", "assigncs initdata\n", 1.0);
    const std::string out = output(dir);
    std::smatch m;
    if (std::regex_search(out, m, std::regex(R"(Number of exp Peaks: (\d+))")))
      state.counters["expected_peaks"] = std::stod(m[1]);
    if (std::regex_search(out, m, std::regex(R"((\d+) peaks copied from peak lists)")))
      state.counters["peaks"] = std::stod(m[1]);
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_AssigncsInitdata2l9r)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
