// Information content of the 841 distance restraints of the real protein
// 2kpu (its 20 deposited models and the restraints of its NEF file), 10
// redundancy iterations, through the quarn binary.
//
//   BM_DistanceInformation/0   reading the models and the restraints only
//   BM_DistanceInformation/1   the same and "distances information"
//                              (method angles)
//   BM_DistanceInformation/2   the same with method structure
//
// The time of the analysis is the difference to /0.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

void BM_DistanceInformation(benchmark::State& state) {
  const char* dir = std::getenv("QUARN_DATA_DIR");  // a data directory elsewhere
  const std::string data = std::string(dir ? dir : QUARN_DATA_DIR) + "/real/2kpu";
  if (!std::filesystem::exists(data + "/2kpu.nef") || !std::filesystem::exists(data + "/2kpu.pdb")) {
    state.SkipWithError("no data set 2kpu");
    return;
  }
  const std::filesystem::path tmp =
      std::filesystem::temp_directory_path() / ("quarn-bench-info-" + std::to_string(::getpid()));
  std::filesystem::create_directories(tmp);
  {
    std::ofstream in(tmp / "input");
    in << "read pdb " << data << "/2kpu.pdb unknown=skip info=none\n"
       << "read nef " << data << "/2kpu.nef skip=nef_molecular_system info=none\n"
       << "distances delete \"** lol\" info=none\n";  // the 841 upper limits
    if (state.range(0) == 1) in << "distances information iterations=10\n";
    if (state.range(0) == 2) in << "distances information method=structure iterations=10\n";
    in << "quit\n";
  }
  const std::string cmd = "cd " + tmp.string() + " && QUARNLIB=" + std::string(QUARN_SOURCE_DIR) + "/lib " +
                          QUARN_BINARY + " < input > output 2>&1";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("quarn failed");
      break;
    }
  }
  std::filesystem::remove_all(tmp);
}
BENCHMARK(BM_DistanceInformation)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
