// The hydrogen-bond term on a real-size protein: the 96-residue protein
// 2kpu (first model of its deposited bundle, standard library), with
// weight_hbond = 1 and every other weight 0.
//
//   BM_HbondTerm/rebuild:0   one energy evaluation that keeps its lists
//                            (refresh of the listed distances only), as
//                            between the rebuilds of a calculation
//   BM_HbondTerm/rebuild:1   one evaluation that rebuilds the contact map,
//                            burial values and H-bond list (the
//                            acceptors x donors search)
//   BM_HbondGradient         one gradient of the term after an evaluation
//   BM_HbondTargetFunction   target-function evaluations per second with
//                            the term switched on (coordinates regenerated
//                            from the torsion angles at every evaluation)
//
// Counters: donors, acceptors, hbonds (listed H-bonds), buried (buried
// acceptors and donors), energy (the term's value).
#include <benchmark/benchmark.h>

#include "contact_bench.h"

#include <fstream>
#include <string>

#include "calc/gradient.h"
#include "calc/target_function.h"
#include "calc/target_lists.h"
#include "common/test_data.h"
#include "data/quarndata.h"
#include "data/quarndata_contacts.h"
#include "interpreter/messages.h"
#include "io/library_reader.h"
#include "io/structure_reader.h"
#include "restraints/hbond_module.h"

namespace {

namespace qd = quarn::quarndata;
namespace hb = quarn::hbond_module;

struct Setup {
  bool ok = false;
  std::string why;
  quarn::Array2<double> coo;
};

const Setup& setup() {
  static const Setup s = [] {
    Setup r;
    r.why = quarn_bench::read_2kpu_model1();
    if (!r.why.empty()) return r;
    hb::install_hooks();
    hb::makedonoracceptorlistforall();
    r.coo.allocate(1, 3, 0, qd::na);
    for (int i = 0; i <= qd::na; ++i)
      for (int c = 1; c <= 3; ++c) r.coo(c, i) = qd::coo(c, i);
    r.ok = true;
    return r;
  }();
  return s;
}

bool begin(benchmark::State& state) {
  const Setup& s = setup();
  if (!s.ok) {
    state.SkipWithError(s.why.c_str());
    return false;
  }
  for (int i = 0; i <= qd::na; ++i)
    for (int c = 1; c <= 3; ++c) qd::coo(c, i) = s.coo(c, i);
  hb::hbondlistlength = 0;
  return true;
}

void counters(benchmark::State& state, double e) {
  state.counters["donors"] = qd::nhbdnr;
  state.counters["acceptors"] = qd::nhbacc;
  state.counters["hbonds"] = hb::hbondlistlength;
  state.counters["buried"] = hb::nburiedacc + hb::nburieddnr;
  state.counters["energy"] = e;
  state.counters["evaluations"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_HbondTerm(benchmark::State& state) {
  if (!begin(state)) return;
  const bool rebuild = state.range(0) != 0;
  double e = hb::hbond_fcn();
  for (auto _ : state) {
    if (rebuild) hb::hbondlistlength = 0;
    e = hb::hbond_fcn();
    benchmark::DoNotOptimize(e);
  }
  counters(state, e);
}
BENCHMARK(BM_HbondTerm)->Arg(0)->Arg(1)->ArgName("rebuild")->Unit(benchmark::kMicrosecond);

void BM_HbondGradient(benchmark::State& state) {
  if (!begin(state)) return;
  qd::whbond = 1.0;
  const double e = hb::hbond_fcn();
  quarn::Array<double> g(1, qd::ndfree);
  for (auto _ : state) {
    g.fill(0.0);
    hb::hbond_grad(g);
    benchmark::DoNotOptimize(g.data());
  }
  counters(state, e);
  qd::whbond = 0.0;
}
BENCHMARK(BM_HbondGradient)->Unit(benchmark::kMicrosecond);

void BM_HbondTargetFunction(benchmark::State& state) {
  if (!begin(state)) return;
  quarn_bench::only_weight(qd::whbond);
  counters(state, quarn_bench::time_target_function(state));
  qd::whbond = 0.0;
}
BENCHMARK(BM_HbondTargetFunction)->Unit(benchmark::kMicrosecond);

}  // namespace
