// Projection of a spectrum of the assignment engine onto two of its
// dimensions: the 3098 peaks of the 13C NOESY-HSQC of 2l9r
// (data/real/2l9r/2l9r.nef, frame nef_nmr_spectrum_cnoe_final; dimensions
// 13C, 1H, 1H) projected onto 13C and the bound 1H, accuracies 0.3 and
// 0.03 ppm. BM_ProjectionThreeCopies: the same list three times, each
// copy 0.9 ppm (three accuracies) higher in 13C than the one before, 9294
// peaks, as many as a 13C NOESY of a protein of about 200 residues.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../tests/common/nef_peak_positions.h"
#include "assignment/asndata.h"
#include "assignment/asnspectra.h"
#include "interpreter/tovrakdata.h"

namespace {

namespace sc = quarn::spec_class;

void project(benchmark::State& state, int copies) {
  const auto one = quarn::testing_nef::nef_peak_positions(
      std::string(QUARN_DATA_DIR) + "/real/2l9r/2l9r.nef", "nef_nmr_spectrum_cnoe_final");
  auto p = one;
  for (int c = 1; c < copies; ++c)
    for (auto x : one) {
      x[0] += 0.9 * c;
      p.push_back(x);
    }
  const auto n = static_cast<std::int32_t>(p.size());
  quarn::Array<std::int32_t> nuc(1, 3);
  quarn::Array<std::int32_t> perm(1, 3);
  quarn::Array<double> tol(1, 3);
  nuc(1) = 6;
  nuc(2) = 1;
  nuc(3) = 1;
  for (int d = 1; d <= 3; ++d) perm(d) = d;
  tol(1) = 0.3;
  tol(2) = tol(3) = 0.03;
  quarn::Array<double> acc(1, 4);
  acc.fill(0.03);
  sc::spec s;
  sc::init_spec(s, 1, "cnoe", nuc, 3, perm, n, acc, tol);
  for (const auto& x : p) sc::add_specpeak(s, x.data(), 1, 1);
  sc::sort_peaks(s);
  quarn::Array<std::int32_t> dims(1, 2);
  dims(1) = 1;
  dims(2) = 2;
  quarn::tovrakdata::infos = quarn::tovrakdata::infof = 0;
  quarn::Array2<double> proj;
  for (auto _ : state) {
    sc::make_projection(s, dims, proj);
    benchmark::DoNotOptimize(proj.data());
  }
  state.counters["peaks"] = static_cast<double>(n);
  state.counters["clusters"] = static_cast<double>(proj.extent(2));
  sc::del_spec(s);
}

void BM_Projection(benchmark::State& state) { project(state, 1); }
void BM_ProjectionThreeCopies(benchmark::State& state) { project(state, 3); }
BENCHMARK(BM_Projection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectionThreeCopies)->Unit(benchmark::kMillisecond);

}  // namespace
