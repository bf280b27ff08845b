// The two costly actions of the shifts command on the 96-residue protein
// 2kpu from data/real/2kpu:
//
// BM_ConvergeTrial/0: one trial of the convergence test (the action
// converge runs 1000) on the 83 H-N shift pairs of the NEF shift list:
// normal noise of 0.3 and 1.0 ppm, the distance matrix, the greedy
// assignment, the pair exchanges and the three-way rotations (pairs^3, the
// dominant part). BM_ConvergeTrial/1: the same on every proton of the list
// with the shift of its heavy atom (662 pairs, the heavy atom found by
// name, H with N, HA with CA, HBx with CB, HE2x of GLN with NE2, ...;
// the command at its default selection, all atoms, finds 659).
//
// BM_Consolidate: one "shifts consolidate" of all atoms over three peak
// lists that share the NEF shift list (1163 shifts, 3489 values), timed in
// the quarn binary of this build as the difference between a run with ten
// consolidations and a run without, divided by ten.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "peaks/shifts_converge.h"
#include "support/random.h"

namespace {

// The data directory of the build, or the one named by QUARN_DATA_DIR.
const std::string kNef =
    std::string(std::getenv("QUARN_DATA_DIR") ? std::getenv("QUARN_DATA_DIR") : QUARN_DATA_DIR) +
    "/real/2kpu/2kpu.nef";

// Shift pairs of the NEF shift loop: with all false the H and N shifts of
// the residues that have both; with all every proton with a shift and the
// shift of its heavy atom, named by the proton's name without the H and
// the x, y or % at its end, first with C, N, O or S in front, then with
// characters taken off its end (HG12 gives CG1, H gives N).
std::vector<std::pair<double, double>> shift_pairs(bool all) {
  std::ifstream in(kNef);
  std::map<std::string, std::map<std::string, double>> res;  // residue -> atom -> shift
  std::vector<std::pair<std::string, std::string>> protons;  // in file order
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string w;
    s >> w;
    if (w.rfind("_nef_chemical_shift.", 0) == 0) inside = true;
    if (!inside || w.empty() || w[0] == '_') continue;
    if (w == "stop_") break;
    std::string seq, name, atom;
    double value = 0.0;
    s >> seq >> name >> atom >> value;
    const std::string key = w + seq;
    res[key][atom] = value;
    if (atom[0] == 'H') protons.emplace_back(key, atom);
  }
  std::vector<std::pair<double, double>> pairs;
  for (const auto& [key, h] : protons) {
    const auto& atoms = res[key];
    if (!all) {
      if (h == "H" && atoms.count("N")) pairs.emplace_back(atoms.at("H"), atoms.at("N"));
      continue;
    }
    std::string r = h.substr(1);
    while (!r.empty() && (r.back() == 'x' || r.back() == 'y' || r.back() == '%')) r.pop_back();
    bool found = false;
    for (std::string t = r; !found; t.pop_back()) {
      for (const char* e : {"C", "N", "O", "S"}) {
        const auto it = atoms.find(e + t);
        if (!found && it != atoms.end() && (!t.empty() || *e == 'N')) {
          pairs.emplace_back(atoms.at(h), it->second);
          found = true;
        }
      }
      if (t.empty()) break;
    }
  }
  return pairs;
}

void BM_ConvergeTrial(benchmark::State& state) {
  const auto pairs = shift_pairs(state.range(0) != 0);
  if (pairs.size() < 2) {
    state.SkipWithError("no data set 2kpu");
    return;
  }
  const int n = static_cast<int>(pairs.size());
  double xmin = 1e10, xmax = -1e10, ymin = 1e10, ymax = -1e10;
  for (const auto& [x, y] : pairs) {
    xmin = std::min(xmin, x);
    xmax = std::max(xmax, x);
    ymin = std::min(ymin, y);
    ymax = std::max(ymax, y);
  }
  std::int32_t seed = -3771;
  std::vector<double> dist(static_cast<std::size_t>(n) * n), xp(n), yp(n);
  std::vector<int> perm;
  long diverged = 0;
  for (auto _ : state) {
    for (int m = 0; m < n; ++m) {
      xp[m] = pairs[m].first + 0.3 * quarn::gasdev(seed);
      yp[m] = pairs[m].second + 1.0 * quarn::gasdev(seed);
    }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const double ex = (pairs[i].first - xp[j]) / (xmax - xmin);
        const double ey = (pairs[i].second - yp[j]) / (ymax - ymin);
        dist[static_cast<std::size_t>(i) * n + j] = ex * ex + ey * ey;
      }
    quarn::shifts_assign_pairs(n, dist, perm);
    for (int i = 0; i < n; ++i) diverged += perm[i] != i;
  }
  state.counters["pairs"] = n;
  state.counters["diverged"] = static_cast<double>(diverged) / (static_cast<double>(n) * state.iterations());
}
BENCHMARK(BM_ConvergeTrial)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

double run_seconds(const std::filesystem::path& dir, int consolidations) {
  std::ofstream macro(dir / "consolidate.qrn");
  macro << "read nef " << kNef << " info=none\n"
        << "read peaks empty.peaks info=none\nread peaks empty.peaks append info=none\n"
        << "read peaks empty.peaks append info=none\n";
  for (int k = 0; k < consolidations; ++k) macro << "shifts consolidate info=none\n";
  macro.close();
  const std::string command = "cd '" + dir.string() + "' && printf 'consolidate\\nquit\\n' | QUARNLIB='" +
                              QUARN_SOURCE_DIR + "/lib' '" + QUARN_BINARY + "' > out.txt 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const auto end = std::chrono::steady_clock::now();
  return status == 0 ? std::chrono::duration<double>(end - start).count() : -1.0;
}

void BM_Consolidate(benchmark::State& state) {
  if (!std::ifstream(kNef)) {
    state.SkipWithError("no data set 2kpu");
    return;
  }
  const auto dir = std::filesystem::temp_directory_path() / ("quarn-bench-shifts-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "empty.peaks") << "# Number of dimensions 2\n#SPECTRUM NOESY H1 H2\n";
  for (auto _ : state) {
    const double base = run_seconds(dir, 0);
    const double ten = run_seconds(dir, 10);
    if (base < 0.0 || ten < 0.0) {
      state.SkipWithError("quarn failed");
      break;
    }
    state.SetIterationTime(std::max(ten - base, 0.0) / 10.0);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Consolidate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
