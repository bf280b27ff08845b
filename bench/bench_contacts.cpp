// The hydrophobic-contact and solvent-exposure terms on the 96-residue
// protein 2kpu (first model of its deposited bundle, standard library):
// target-function evaluations per second with one of the two weights 1 and
// every other weight 0 (coordinates regenerated from the torsion angles at
// every evaluation), and one evaluation of each term alone. The exposure
// term rebuilds its pair list at every evaluation.
//
//   BM_ContactTerm/term:0          hydrophobic term (list kept)
//   BM_ContactTerm/term:1          exposure term
//   BM_ContactTargetFunction/...   the same inside the target function
//
// Counters: atoms (term atoms), value, evaluations (per second).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "calc/target_function.h"
#include "calc/target_lists.h"
#include "common/test_data.h"
#include "core/quarndata.h"
#include "core/quarndata_contacts.h"
#include "core/quarndata_settings.h"
#include "interpreter/messages.h"
#include "io/library_reader.h"
#include "io/structure_reader.h"
#include "restraints/exposure_module.h"
#include "restraints/hydpho_module.h"

namespace {

namespace qd = quarn::quarndata;

// Reads the protein once; empty on success, else the reason.
const std::string& protein() {
  static const std::string why = [] {
    const std::string data = quarn::test_data::data_file("real/2kpu");
    std::ifstream lib(std::string(QUARN_SOURCE_DIR) + "/lib/standard.lib");
    std::ifstream pdb(data + "/2kpu.pdb");
    if (!lib || !pdb) return "no data in " + data;
    quarn::set_screen_sink([](std::string_view) {});
    quarn::Array<quarn::Str<1000>> args(1, 4);
    args(1) = "structure=1";
    int n = 1;
    quarn::getlib(lib, 0);
    if (!quarn::haverr()) quarn::read_structures(args, n, pdb, "pdb", "2kpu.pdb", 2);
    const bool failed = quarn::haverr();
    quarn::hydphob_module::makehydrophoblistforall();
    quarn::sasa_module::makecbetalist();
    quarn::set_screen_sink({});
    return std::string(failed ? "reading the protein failed" : "");
  }();
  return why;
}

double evaluate(int term) {
  return term == 0 ? quarn::hydphob_module::hydpho_fcn() : quarn::sasa_module::sasa_fcn();
}

void counters(benchmark::State& state, int term, double value) {
  state.counters["atoms"] = term == 0 ? qd::nhydpho : qd::ncbeta;
  state.counters["value"] = value;
  state.counters["evaluations"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ContactTerm(benchmark::State& state) {
  if (!protein().empty()) {
    state.SkipWithError(protein().c_str());
    return;
  }
  const int term = static_cast<int>(state.range(0));
  double v = evaluate(term);
  for (auto _ : state) {
    v = evaluate(term);
    benchmark::DoNotOptimize(v);
  }
  counters(state, term, v);
}
BENCHMARK(BM_ContactTerm)->Arg(0)->Arg(1)->ArgName("term")->Unit(benchmark::kMicrosecond);

void BM_ContactTargetFunction(benchmark::State& state) {
  if (!protein().empty()) {
    state.SkipWithError(protein().c_str());
    return;
  }
  const int term = static_cast<int>(state.range(0));
  qd::wupl = qd::wlol = qd::wvdw = qd::waco = qd::wcco = qd::wrdc = qd::wcsa = qd::wpcs = 0.0;
  qd::wide = qd::wsyd = qd::wgyr = qd::wacs = qd::wfra = qd::wdpot = qd::whbond = 0.0;
  qd::whydpho = term == 0 ? 1.0 : 0.0;
  qd::wsasa = term == 1 ? 1.0 : 0.0;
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
  counters(state, term, tf);
  qd::i0styp = kept;
  qd::whydpho = qd::wsasa = 0.0;
}
BENCHMARK(BM_ContactTargetFunction)->Arg(0)->Arg(1)->ArgName("term")->Unit(benchmark::kMicrosecond);

}  // namespace
