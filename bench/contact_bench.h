// Shared by the benchmarks of the contact terms (hydrogen bonds,
// hydrophobic contacts, exposure): the protein 2kpu read in-process, and
// target-function evaluations with one term switched on.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "calc/target_function.h"
#include "calc/target_lists.h"
#include "common/test_data.h"
#include "data/quarndata.h"
#include "data/quarndata_settings.h"
#include "interpreter/messages.h"
#include "io/library_reader.h"
#include "io/structure_reader.h"

namespace quarn_bench {

// Reads the standard library and the first model of 2kpu (flexible);
// empty on success, else the reason.
inline std::string read_2kpu_model1() {
  const std::string data = quarn::test_data::data_file("real/2kpu");
  std::ifstream lib(std::string(QUARN_SOURCE_DIR) + "/lib/standard.lib");
  std::ifstream pdb(data + "/2kpu.pdb");
  if (!lib || !pdb) return "no data in " + data;
  quarn::set_screen_sink([](std::string_view) {});
  quarn::Array<quarn::Str<1000>> args(1, 4);
  args(1) = "structure=1";
  int n = 1;
  quarn::getlib(lib, 0);
  if (!quarn::haverr()) quarn::read_structures(args, n, pdb, quarn::StructureFile::pdb, "2kpu.pdb", 2);
  const bool failed = quarn::haverr();
  quarn::set_screen_sink({});
  return failed ? "reading the protein failed" : "";
}

// Every weight of the target function 0, then the given one 1.
inline void only_weight(double& weight) {
  namespace qd = quarn::quarndata;
  qd::wupl = qd::wlol = qd::wvdw = qd::waco = qd::wcco = qd::wrdc = qd::wcsa = qd::wpcs = 0.0;
  qd::wide = qd::wsyd = qd::wgyr = qd::wacs = qd::wfra = qd::wdpot = 0.0;
  qd::whbond = qd::whydpho = qd::wsasa = 0.0;
  weight = 1.0;
}

// Times target-function evaluations (coordinates regenerated from the
// angles each time) with the weights as they are; the last value.
inline double time_target_function(benchmark::State& state) {
  namespace qd = quarn::quarndata;
  const std::int32_t kept = qd::i0styp;
  qd::i0styp = 1;
  quarn::set_screen_sink([](std::string_view) {});
  quarn::inifcn(1);
  quarn::set_screen_sink({});
  double tf = 0.0;
  for (auto _ : state) {
    quarn::fcn(tf);
    benchmark::DoNotOptimize(tf);
  }
  qd::i0styp = kept;
  return tf;
}

}  // namespace quarn_bench
