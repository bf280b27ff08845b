// Commands on long peak and shift lists, timed by the program's own CPU
// clock around the command (cputime), so that start-up, reading and
// writing the files do not count; one run of the quarn binary of this
// build per iteration, on random lists made here:
//
//   BM_Assignment/n     the assignment solver (hungar, in this process) on
//                       the n x n scaled distances of two 2D lists of n
//                       peaks, the second the first with noise and a tenth
//                       of its peaks elsewhere: the matrix of peaks link
//   BM_PeaksLink/n      peaks link of two such lists
//   BM_PeaksCompare/n   peaks compare of two independent lists of n peaks
//                       in one 9 x 9 ppm square (crowded from 12,000 on)
//   BM_PeaksMultiple/n  peaks multiple of n peaks, a tenth repeated
//   BM_PeaksPurge/n     peaks purge (star windows) of n peaks in 9 x 9 ppm
//   BM_ReadProt/n       read prot of n shifts, six per residue of a
//                       poly-alanine of n / 6 residues
//   BM_ReadAco/n        read aco of n torsion-angle restraints (PHI and PSI
//                       of a poly-alanine of 1,000 residues, repeated): the
//                       file read line by line into growing arrays
//
// The short mode of the test script (QUARN_BENCH_STEPS below 1000) runs a
// quarter of each size. Each command runs three times (a run of the program
// is much longer than the command).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/hungar.h"

namespace {

namespace fs = std::filesystem;

long size_of(const benchmark::State& state) {
  const char* env = std::getenv("QUARN_BENCH_STEPS");
  const bool quick = env != nullptr && std::atoi(env) < 1000;
  return quick ? state.range(0) / 4 : state.range(0);
}

fs::path scratch(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("quarn-bench-" + name + "-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

struct Peak {
  double x, y;
};

std::vector<Peak> random_peaks(long n, std::mt19937& gen) {
  std::uniform_real_distribution<double> pos(0.5, 9.5);
  std::vector<Peak> p(static_cast<std::size_t>(n));
  for (Peak& q : p) q = {pos(gen), pos(gen)};
  return p;
}

// The second list of a link: the first with noise, a tenth elsewhere.
std::vector<Peak> noisy_copy(const std::vector<Peak>& a, std::mt19937& gen) {
  std::uniform_real_distribution<double> pos(0.5, 9.5), u(0.0, 1.0);
  std::normal_distribution<double> noise(0.0, 0.005);
  std::vector<Peak> b = a;
  for (Peak& q : b) q = u(gen) < 0.1 ? Peak{pos(gen), pos(gen)} : Peak{q.x + noise(gen), q.y + noise(gen)};
  return b;
}

void write_peaks(const fs::path& file, const std::vector<Peak>& p) {
  std::ofstream out(file);
  out << "# Number of dimensions 2\n#SPECTRUM NOESY H1 H2\n";
  char line[128];
  for (std::size_t k = 0; k < p.size(); ++k) {
    std::snprintf(line, sizeof line, "%7zu %8.3f %8.3f 1 U   1.000E+05  0.000E+00 e 0 0 0\n", k + 1, p[k].x,
                  p[k].y);
    out << line;
  }
}

void write_sequence(const fs::path& file, long residues) {
  std::ofstream out(file);
  for (long r = 0; r < residues; ++r) out << "ALA\n";
}

// CPU seconds of the command in a run of setup, then the command; -1 on
// failure.
double command_seconds(const fs::path& dir, const std::string& setup, const std::string& command) {
  std::ofstream(dir / "bench.qrn") << setup << "bench_t0 = cputime\n"
                                   << command << "\nprint \"bench-time: ${cputime-bench_t0}\"\n";
  const std::string run = "cd '" + dir.string() + "' && printf 'bench\\nquit\\n' | QUARNLIB='" + QUARN_SOURCE_DIR +
                          "/lib' '" + QUARN_BINARY + "' > out.txt 2>&1";
  if (std::system(run.c_str()) != 0) return -1.0;
  std::ifstream out(dir / "out.txt");
  std::string line;
  while (std::getline(out, line)) {
    const std::size_t at = line.find("bench-time: ");
    if (at != std::string::npos) return std::atof(line.c_str() + at + 12);
  }
  return -1.0;
}

void timed(benchmark::State& state, const fs::path& dir, const std::string& setup, const std::string& command) {
  for (auto _ : state) {
    const double t = command_seconds(dir, setup, command);
    if (t < 0.0) {
      state.SkipWithError("quarn failed");
      break;
    }
    state.SetIterationTime(t);
  }
  fs::remove_all(dir);
}

void BM_Assignment(benchmark::State& state) {
  const long n = size_of(state);
  std::mt19937 gen(7);
  const std::vector<Peak> a = random_peaks(n, gen), b = noisy_copy(a, gen);
  std::vector<double> cost(static_cast<std::size_t>(n * n)), work;
  for (long j = 0; j < n; ++j)
    for (long i = 0; i < n; ++i)
      cost[static_cast<std::size_t>(i + n * j)] = std::hypot((a[i].x - b[j].x) / 0.02, (a[i].y - b[j].y) / 0.02);
  std::vector<int> match(static_cast<std::size_t>(n));
  double total = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    work = cost;
    state.ResumeTiming();
    quarn::hungar(1, work.data(), static_cast<int>(n), static_cast<int>(n), static_cast<int>(n), match.data(), total);
  }
  state.counters["total"] = total;
}
BENCHMARK(BM_Assignment)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_PeaksLink(benchmark::State& state) {
  const long n = size_of(state);
  const fs::path dir = scratch("link");
  std::mt19937 gen(7);
  const std::vector<Peak> a = random_peaks(n, gen);
  write_peaks(dir / "a.peaks", a);
  write_peaks(dir / "b.peaks", noisy_copy(a, gen));
  write_sequence(dir / "a.seq", 200);
  timed(state, dir, "read seq a.seq\nread peaks a.peaks\nread peaks b.peaks append\n", "peaks link info=none");
}
BENCHMARK(BM_PeaksLink)->Arg(1000)->Arg(2000)->Arg(4000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PeaksCompare(benchmark::State& state) {
  const long n = size_of(state);
  const fs::path dir = scratch("compare");
  std::mt19937 gen(5);
  write_peaks(dir / "a.peaks", random_peaks(n, gen));
  write_peaks(dir / "b.peaks", random_peaks(n, gen));
  write_sequence(dir / "a.seq", 200);
  timed(state, dir, "read seq a.seq\nread peaks a.peaks\nread peaks b.peaks append\n", "peaks compare");
}
BENCHMARK(BM_PeaksCompare)->Arg(6000)->Arg(12000)->Arg(24000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PeaksMultiple(benchmark::State& state) {
  const long n = size_of(state);
  const fs::path dir = scratch("multiple");
  std::mt19937 gen(5);
  std::vector<Peak> p = random_peaks(n, gen);
  for (std::size_t k = 10; k < p.size(); k += 10) p[k] = p[k - 7];
  write_peaks(dir / "p.peaks", p);
  write_sequence(dir / "a.seq", 200);
  timed(state, dir, "read seq a.seq\nread peaks p.peaks\n", "peaks multiple");
}
BENCHMARK(BM_PeaksMultiple)->Arg(20000)->Arg(40000)->Arg(80000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PeaksPurge(benchmark::State& state) {
  const long n = size_of(state);
  const fs::path dir = scratch("purge");
  std::mt19937 gen(5);
  write_peaks(dir / "p.peaks", random_peaks(n, gen));
  write_sequence(dir / "a.seq", 200);
  timed(state, dir, "read seq a.seq\nread peaks p.peaks\n", "peaks purge");
}
BENCHMARK(BM_PeaksPurge)->Arg(20000)->Arg(40000)->Arg(80000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ReadProt(benchmark::State& state) {
  const long n = size_of(state);
  const long residues = n / 6;
  const fs::path dir = scratch("prot");
  write_sequence(dir / "a.seq", residues);
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const char* names[] = {"N", "H", "CA", "HA", "CB", "QB"};
  const double centre[] = {120.0, 8.2, 52.0, 4.3, 19.0, 1.4};
  std::ofstream out(dir / "a.prot");
  char line[96];
  long k = 0;
  for (long r = 1; r <= residues; ++r)
    for (int a = 0; a < 6; ++a) {
      std::snprintf(line, sizeof line, "%6ld %8.3f %6.3f %-5s %5ld\n", ++k, centre[a] + u(gen), 0.02, names[a], r);
      out << line;
    }
  out.close();
  timed(state, dir, "read seq a.seq\n", "read prot a.prot");
}
BENCHMARK(BM_ReadProt)->Arg(12000)->Arg(24000)->Arg(48000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ReadAco(benchmark::State& state) {
  const long n = size_of(state);
  const long residues = 1000;
  const fs::path dir = scratch("aco");
  write_sequence(dir / "a.seq", residues);
  std::ofstream out(dir / "a.aco");
  char line[96];
  for (long k = 0; k < n; ++k) {
    const long r = 2 + (k / 2) % (residues - 2);
    std::snprintf(line, sizeof line, "%5ld ALA  %s  %8.1f %8.1f\n", r, k % 2 == 0 ? "PHI" : "PSI",
                  k % 2 == 0 ? -90.0 : -60.0, k % 2 == 0 ? -40.0 : -20.0);
    out << line;
  }
  out.close();
  timed(state, dir, "read seq a.seq\n", "read aco a.aco");
}
BENCHMARK(BM_ReadAco)->Arg(200000)->Arg(400000)->Arg(800000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
