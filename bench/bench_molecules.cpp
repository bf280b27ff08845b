// The multimer restraints of a symmetric homodimer of the 96-residue
// protein 2kpu: two chains joined by linker residues, read from the
// two-chain NEF file that tests/tools/dimer_2kpu.py --nef-only writes (in
// a temporary directory) with the 841 upper limits of 2kpu.nef for each
// chain and the intermolecular limits of its C2 model (the file's lower
// limits, 1.8 A beside each intramolecular upper limit, are deleted after
// each read, as the other benchmarks on the 2kpu restraints do).
//
//   BM_Symdist/ca     molecules symdist first=CA second=CA
//   BM_Symdist/all    molecules symdist first=CA second=* (every atom
//                     against the CA atoms)
//   BM_Moddco         distances modify on the restraints of the dimer
//                     (read again before each call, untimed)
//   BM_Modmul         distances multiple on the same restraints
//
// Counters: restraints (symmetry restraints made, or restraints left).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "calc/restraint_violations.h"
#include "common/test_data.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "io/library_reader.h"
#include "io/nef_reader.h"
#include "molecule/molecules_command.h"
#include "restraints/distance_modify.h"
#include "restraints/distance_multiple.h"
#include "restraints/distances_command.h"

namespace {

namespace qd = quarn::quarndata;

struct Setup {
  bool ok = false;
  std::string why;
  std::string nef;  // the dimer NEF file
};

void command(const std::string& words) {
  std::istringstream in(words);
  quarn::Array<quarn::Str<1000>> params(1, 20);
  int n = 0;
  for (std::string w; in >> w;) params(++n) = w;
  quarn::molec(params, n);
}

// Keeps the upper limits alone ("distances delete" of the lower limits).
void delete_lower_limits() {
  quarn::Array<quarn::Str<1000>> params(1, 20);
  params(1) = "delete";
  params(2) = "** lol";
  int n = 2;
  quarn::discon(params, n);
}

void read_restraints(const Setup& s) {
  std::istringstream in(s.nef);
  quarn::getnef(in, "dimer.nef", 1, "nef_distance_restraint_list", "");
  if (!quarn::haverr()) delete_lower_limits();
}

const Setup& setup() {
  static const Setup s = [] {
    Setup r;
    const std::string src = QUARN_SOURCE_DIR;
    const std::string data = quarn::test_data::data_dir();
    const std::filesystem::path tmp =
        std::filesystem::temp_directory_path() / ("quarn-bench-mol-" + std::to_string(::getpid()));
    std::filesystem::create_directories(tmp);
    const std::string path = (tmp / "dimer.nef").string();
    const std::string cmd = "/usr/bin/python3 " + src + "/tests/tools/dimer_2kpu.py " + QUARN_BINARY + " " + src +
                            "/lib " + data + " --nef-only " + path +
                            " > /dev/null";
    if (std::system(cmd.c_str()) != 0) {
      r.why = "making the dimer failed: " + cmd;
      std::filesystem::remove_all(tmp);
      return r;
    }
    {
      std::ifstream f(path);
      std::stringstream text;
      text << f.rdbuf();
      r.nef = text.str();
    }
    std::filesystem::remove_all(tmp);
    quarn::set_screen_sink([](std::string_view) {});
    std::ifstream lib(src + "/lib/standard.lib");
    quarn::getlib(lib, 0);
    std::istringstream in(r.nef);
    if (!quarn::haverr()) quarn::getnef(in, "dimer.nef", 1, "", "");
    if (!quarn::haverr()) delete_lower_limits();
    if (!quarn::haverr()) command("define *");
    quarn::set_screen_sink({});
    if (quarn::haverr() || qd::nmol != 2) {
      r.why = "reading the dimer failed";
      return r;
    }
    r.ok = true;
    return r;
  }();
  return s;
}

bool begin(benchmark::State& state) {
  if (!setup().ok) {
    state.SkipWithError(setup().why.c_str());
    return false;
  }
  return true;
}

void BM_Symdist(benchmark::State& state, const char* words) {
  if (!begin(state)) return;
  quarn::set_screen_sink([](std::string_view) {});
  for (auto _ : state) command(words);
  quarn::set_screen_sink({});
  state.counters["restraints"] = qd::nsyd;
}
BENCHMARK_CAPTURE(BM_Symdist, ca, "symdist first=CA second=CA")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Symdist, all, "symdist first=CA second=*")->Unit(benchmark::kMillisecond);

template <void (*Run)()>
void BM_Restraints(benchmark::State& state) {
  if (!begin(state)) return;
  quarn::set_screen_sink([](std::string_view) {});
  for (auto _ : state) {
    state.PauseTiming();
    read_restraints(setup());
    state.ResumeTiming();
    Run();
  }
  quarn::set_screen_sink({});
  state.counters["restraints"] = qd::ndco;
}

void modify() { quarn::moddco(true); }
void multiple() { quarn::modmul(); }

BENCHMARK_TEMPLATE(BM_Restraints, modify)->Name("BM_Moddco")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Restraints, multiple)->Name("BM_Modmul")->Unit(benchmark::kMillisecond);

}  // namespace
