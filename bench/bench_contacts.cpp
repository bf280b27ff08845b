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

#include "contact_bench.h"

#include <fstream>
#include <string>

#include "calc/target_function.h"
#include "calc/target_lists.h"
#include "common/test_data.h"
#include "data/quarndata.h"
#include "data/quarndata_contacts.h"
#include "data/quarndata_settings.h"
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
    std::string reason = quarn_bench::read_2kpu_model1();
    if (!reason.empty()) return reason;
    quarn::set_screen_sink([](std::string_view) {});
    quarn::hydphob_module::makehydrophoblistforall();
    quarn::sasa_module::makecbetalist();
    quarn::set_screen_sink({});
    return std::string();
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
  quarn_bench::only_weight(term == 0 ? qd::whydpho : qd::wsasa);
  const double tf = quarn_bench::time_target_function(state);
  counters(state, term, tf);
  qd::whydpho = qd::wsasa = 0.0;
}
BENCHMARK(BM_ContactTargetFunction)->Arg(0)->Arg(1)->ArgName("term")->Unit(benchmark::kMicrosecond);

}  // namespace
