// Timing of quarn runs for benchmarks of whole commands: the binary of this
// build runs a macro of command lines in a scratch directory, and an action
// is timed as the difference between a run that repeats it and a run
// without it.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace quarn_bench {

inline const std::string kData =
    std::getenv("QUARN_DATA_DIR") ? std::getenv("QUARN_DATA_DIR") : QUARN_DATA_DIR;

// Seconds of one quarn run of the given command lines in dir (its output in
// dir/out.txt); -1 on failure.
inline double run_seconds(const std::filesystem::path& dir, const std::string& lines) {
  std::ofstream(dir / "bench.qrn") << lines;
  const std::string command = "cd '" + dir.string() + "' && printf 'bench\\nquit\\n' | QUARNLIB='" +
                              QUARN_SOURCE_DIR + "/lib' '" + QUARN_BINARY + "' > out.txt 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const auto end = std::chrono::steady_clock::now();
  return status == 0 ? std::chrono::duration<double>(end - start).count() : -1.0;
}

inline std::filesystem::path scratch(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("quarn-bench-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// Iteration time: (run of setup and repeats times action - run of setup)
// / repeats.
inline void timed(benchmark::State& state, const std::filesystem::path& dir, const std::string& setup,
                  const std::string& action, int repeats) {
  std::string many = setup;
  for (int k = 0; k < repeats; ++k) many += action;
  for (auto _ : state) {
    const double base = run_seconds(dir, setup);
    const double more = run_seconds(dir, many);
    if (base < 0.0 || more < 0.0) {
      state.SkipWithError("quarn failed");
      break;
    }
    state.SetIterationTime(std::max(more - base, 0.0) / repeats);
  }
}

}  // namespace quarn_bench
