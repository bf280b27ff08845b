// Target-function evaluations per second on a real-size protein: the
// 96-residue protein 2kpu (first model of its deposited bundle, standard
// library) with its 841 distance restraints (converted from the NEF file
// into an upper-limit file by tests/tools/nef_to_upl.py in a temporary
// directory), at full level.
//
//   BM_TargetFunction/rigid     the deposited coordinates as they are (the
//                               violation routine and the sums)
//   BM_TargetFunction/flexible  coordinates regenerated from the torsion
//                               angles at every evaluation, as in a
//                               structure calculation
//   BM_TargetFunctionStart      the start of a calculation (inifcn 1: pair
//                               lists of the level, long-range van der
//                               Waals search)
//   BM_VdwRebuild               one rebuild of the long-range van der Waals
//                               pairs (as a dynamics step does when atoms
//                               have moved)
//   BM_Gradient                 one gradient evaluation after a flexible
//                               target-function evaluation
//   BM_Coordinates              one generation of the coordinates from the
//                               torsion angles (gener)
//   BM_Accelerations            the accelerations of torsion-angle dynamics
//                               (accel) for the gradient of a flexible
//                               evaluation and fixed velocities
//   BM_OrientationTerms/svd:0   rigid evaluation with a dipolar coupling
//                               for every backbone N-H pair and a
//                               pseudocontact shift for every amide proton,
//                               tensors from tensor atoms (the N, C, CB and
//                               CA atoms of residue 2 stand in for them)
//   BM_OrientationTerms/svd:1   the same with the alignment tensor fitted
//                               by SVD at every evaluation (an n x 5 SVD
//                               and a Jacobi per tensor)
//
// Counters: restraints (active restraints), upl_pairs (their atom pairs
// after pseudo-atom expansion), vdw_pairs (short- and
// long-range van der Waals pairs), unmapped (restraints the conversion
// dropped), tf (the value).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "calc/accelerations.h"
#include "calc/coordinates.h"
#include "calc/gradient.h"
#include "calc/restraint_violations.h"
#include "data/restraint_store.h"
#include "restraints/pcs_calc.h"
#include "restraints/rdc_calc.h"
#include "calc/target_function.h"
#include "common/test_data.h"
#include "calc/target_lists.h"
#include "calc/vdw_lists.h"
#include "calc/velocities.h"
#include "calc/violations.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "io/distance_reader.h"
#include "io/library_reader.h"
#include "io/structure_reader.h"

namespace {

namespace qd = quarn::quarndata;

struct Setup {
  bool ok = false;
  std::string why;
  int unmapped = -1;
  quarn::Array2<double> coo;  // deposited coordinates of the current structure
};

// Puts the deposited coordinates back (a flexible run regenerates them).
void restore(const Setup& s) {
  for (int i = 0; i <= qd::na; ++i)
    for (int c = 1; c <= 3; ++c) qd::coo(c, i) = s.coo(c, i);
}

// Reads the protein once: library, first model as a rigid structure, the
// converted restraints; full level.
const Setup& setup() {
  static const Setup s = [] {
    Setup r;
    const std::string src = QUARN_SOURCE_DIR;
    const std::string data = quarn::test_data::data_file("real/2kpu");
    const std::filesystem::path tmp =
        std::filesystem::temp_directory_path() / ("quarn-bench-tf-" + std::to_string(::getpid()));
    std::filesystem::create_directories(tmp);
    const std::string upl = (tmp / "2kpu.upl").string();
    const std::string report = (tmp / "convert.out").string();
    const std::string cmd = "python3 " + src + "/tests/tools/nef_to_upl.py " + data + "/2kpu.nef " + src +
                            "/lib/standard.lib " + upl + " > " + report;
    if (std::system(cmd.c_str()) != 0) {
      r.why = "conversion failed: " + cmd;
      return r;
    }
    {
      std::ifstream rep(report);
      std::string w;
      while (rep >> w)
        if (w == "unmapped") rep >> r.unmapped;
    }

    quarn::set_screen_sink([](std::string_view) {});
    std::ifstream lib(src + "/lib/standard.lib");
    std::ifstream pdb(data + "/2kpu.pdb");
    quarn::Array<quarn::Str<1000>> args(1, 4);
    args(1) = "rigid";
    args(2) = "structure=1";
    int n = 2;
    if (!lib || !pdb) {
      r.why = "no data in " + data;
    } else {
      quarn::getlib(lib, 0);
      if (!quarn::haverr()) quarn::read_structures(args, n, pdb, quarn::StructureFile::pdb, "2kpu.pdb", 1);
      std::ifstream in(upl);
      if (!quarn::haverr()) quarn::getdco(in, 1, 1, false, false);
      if (quarn::haverr()) r.why = "reading the protein or its restraints failed";
    }
    quarn::set_screen_sink({});
    std::filesystem::remove_all(tmp);
    if (!r.why.empty()) return r;
    qd::level = qd::leveli;  // full level: every residue span of a chain
    r.coo.allocate(1, 3, 0, qd::na);
    for (int i = 0; i <= qd::na; ++i)
      for (int c = 1; c <= 3; ++c) r.coo(c, i) = qd::coo(c, i);
    r.ok = true;
    return r;
  }();
  return s;
}

void counters(benchmark::State& state, double tf) {
  state.counters["restraints"] = qd::mlol;
  state.counters["upl_pairs"] = qd::nlol;
  state.counters["vdw_pairs"] = qd::nvdw - qd::nlol;
  state.counters["unmapped"] = setup().unmapped;
  state.counters["tf"] = tf;
  state.counters["evaluations"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

// Restores the starting coordinates of the protein; false, with the
// benchmark skipped, when its data could not be read.
bool begin(benchmark::State& state) {
  const Setup& s = setup();
  if (!s.ok) {
    state.SkipWithError(s.why.c_str());
    return false;
  }
  restore(s);
  return true;
}

// Prepares the target function without its screen output.
void quiet_inifcn() {
  quarn::set_screen_sink([](std::string_view) {});
  quarn::inifcn(1);
  quarn::set_screen_sink({});
}

void BM_TargetFunction(benchmark::State& state) {
  if (!begin(state)) return;
  const std::int32_t kept = qd::i0styp;
  qd::i0styp = state.range(0) == 0 ? 2 : 1;
  quiet_inifcn();
  double tf = 0.0;
  for (auto _ : state) {
    quarn::fcn(tf);
    benchmark::DoNotOptimize(tf);
  }
  counters(state, tf);
  qd::i0styp = kept;
}
BENCHMARK(BM_TargetFunction)->Arg(0)->Arg(1)->ArgName("flexible")->Unit(benchmark::kMicrosecond);

void BM_TargetFunctionStart(benchmark::State& state) {
  if (!begin(state)) return;
  qd::i0styp = 2;
  quarn::set_screen_sink([](std::string_view) {});
  for (auto _ : state) quarn::inifcn(1);
  quarn::set_screen_sink({});
  double tf = 0.0;
  quarn::fcn(tf);
  counters(state, tf);
}
BENCHMARK(BM_TargetFunctionStart)->Unit(benchmark::kMicrosecond);

}  // namespace

void BM_VdwRebuild(benchmark::State& state) {
  if (!begin(state)) return;
  qd::i0styp = 2;
  quiet_inifcn();
  for (auto _ : state) quarn::setlvw();
  double tf = 0.0;
  quarn::fcn(tf);
  counters(state, tf);
  state.counters["rebuilds"] = state.counters["evaluations"];
  state.counters.erase("evaluations");
}
BENCHMARK(BM_VdwRebuild)->Unit(benchmark::kMicrosecond);

void BM_Gradient(benchmark::State& state) {
  if (!begin(state)) return;
  const std::int32_t kept = qd::i0styp;
  qd::i0styp = 1;
  quiet_inifcn();
  double tf = 0.0;
  quarn::fcn(tf);
  quarn::Array<double> g;
  for (auto _ : state) {
    quarn::grad(g);
    benchmark::DoNotOptimize(g.data());
  }
  counters(state, tf);
  qd::i0styp = kept;
}
BENCHMARK(BM_Gradient)->Unit(benchmark::kMicrosecond);

namespace {

// The protein flexible (coordinates from its torsion angles) and one
// evaluation of the target function for a benchmark of the torsion-angle
// routines; puts the structure type back and sets the counters (the
// torsions instead of a rate) at the end.
class FlexibleRun {
 public:
  explicit FlexibleRun(benchmark::State& state) : state_(state), ok_(begin(state)), kept_(qd::i0styp) {
    if (!ok_) return;
    qd::i0styp = 1;
    quiet_inifcn();
    quarn::fcn(tf_);
  }
  ~FlexibleRun() {
    if (!ok_) return;
    counters(state_, tf_);
    state_.counters["torsions"] = qd::ndfree;
    state_.counters.erase("evaluations");
    qd::i0styp = kept_;
  }
  bool ok() const { return ok_; }

 private:
  benchmark::State& state_;
  bool ok_;
  std::int32_t kept_;
  double tf_ = 0.0;
};

}  // namespace

void BM_Coordinates(benchmark::State& state) {
  const FlexibleRun run(state);
  if (!run.ok()) return;
  for (auto _ : state) {
    quarn::gener();
    benchmark::DoNotOptimize(qd::coo.data());
  }
}
BENCHMARK(BM_Coordinates)->Unit(benchmark::kMicrosecond);

void BM_Accelerations(benchmark::State& state) {
  const FlexibleRun run(state);
  if (!run.ok()) return;
  quarn::Array<double> g, vel(-6, qd::ndfree), acc(-6, qd::ndfree);
  quarn::grad(g);
  for (int k = -6; k <= qd::ndfree; ++k) vel(k) = k >= 1 ? 0.01 * std::sin(k) : 0.0;
  quarn::veloc(vel);
  for (auto _ : state) {
    quarn::accel(g, vel, acc);
    benchmark::DoNotOptimize(acc.data());
  }
}
BENCHMARK(BM_Accelerations)->Unit(benchmark::kMicrosecond);

namespace {

// Atom n of residue r, 0 when it has none.
int residue_atom(int r, const char* n) {
  for (int a = qd::ifira(r); a < qd::ifira(r + 1); ++a)
    if (qd::anam(a).str() == n) return a;
  return 0;
}

// RDC restraints on the backbone N-H pairs and PCS restraints on their
// protons, one tensor each on four atoms of residue 2; observed values 0.
void orientation_restraints() {
  quarn::target_hooks::rdcval = &quarn::rdcval;
  quarn::target_hooks::pcsval = &quarn::pcsval;
  const int tensor[4] = {residue_atom(2, "N"), residue_atom(2, "C"), residue_atom(2, "CB"), residue_atom(2, "CA")};
  qd::nrten = qd::npten = 1;
  quarn::grow_rdc_tensors(1);
  quarn::grow_pcs_tensors(1);
  qd::irten(1) = qd::ipgrp(1) = 1;
  qd::rdcmag(1) = 10.0;
  qd::rdcrho(1) = 0.4;
  qd::pcsmag(1) = 10000.0;
  qd::pcsrho(1) = 0.3;
  for (int k = 1; k <= 4; ++k) qd::irtena(k, 1) = qd::iptena(k, 1) = tensor[k - 1];
  qd::nrdc = qd::npcs = 0;
  for (int r = 1; r <= qd::nr; ++r) {
    const int n = residue_atom(r, "N"), h = residue_atom(r, "H");
    if (n == 0 || h == 0) continue;
    const int k = ++qd::nrdc;
    quarn::alordc(k, 100);
    quarn::alopcs(k, 100);
    qd::npcs = k;
    qd::irdca(1, k) = n;
    qd::irdca(2, k) = h;
    qd::ipcsa(k) = h;
    qd::rdc(k) = qd::pcs(k) = 0.0;
    qd::tolrdc(k) = qd::tolpcs(k) = 0.0;
    qd::weirdc(k) = qd::weipcs(k) = 1.0;
    qd::rdcsca(k) = 1.0;
    qd::irdct(k) = 1;
    qd::ipcst(k) = 1;
    qd::inrdc(k) = qd::inpcs(k) = 1;
    qd::rdcsel(k) = qd::pcssel(k) = true;
  }
}

void BM_OrientationTerms(benchmark::State& state) {
  if (!begin(state)) return;
  const std::int32_t kept = qd::i0styp;
  qd::i0styp = 2;
  orientation_restraints();
  qd::irsvd = static_cast<std::int32_t>(state.range(0));
  quiet_inifcn();
  double tf = 0.0;
  for (auto _ : state) {
    quarn::fcn(tf);
    benchmark::DoNotOptimize(tf);
  }
  counters(state, tf);
  state.counters["rdc"] = qd::nrdc;
  state.counters["pcs"] = qd::npcs;
  qd::irsvd = 0;
  qd::nrdc = qd::npcs = qd::nrten = qd::npten = 0;
  qd::i0styp = kept;
}
BENCHMARK(BM_OrientationTerms)->Arg(0)->Arg(1)->ArgName("svd")->Unit(benchmark::kMicrosecond);

}  // namespace
