// Range tree of the assignment engine on a real peak list: the 3098 peaks
// of the 13C NOESY-HSQC of 2l9r (data/real/2l9r/2l9r.nef, frame
// nef_nmr_spectrum_cnoe_final; dimensions 13C, 1H, 1H). Box queries per
// second against a plain scan of the peaks, and the time to build the tree.
//
// Boxes: centred on peak positions with half-widths of scale x tolerance
// (0.3 ppm 13C, 0.03 ppm 1H); scale 1 is the peak search of an expected
// peak, larger scales the wider windows of unassigned cohs.
//
// BM_SpecSearch/scale: the same boxes through the spectrum's search of the
// assignment engine (spec_class::search_rangetree, with its work buffer and
// result array), and BM_SpecPointSearch/scale the point search
// (spec_class::search_pointtree) with windows of 5 x scale tolerances, a
// centre deviation of one tolerance and a tenth of the peaks taken.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "../tests/common/nef_peak_positions.h"
#include "assignment/asndata.h"
#include "assignment/asnspectra.h"
#include "assignment/asntools/math_class.h"
#include "assignment/asntools/rangetree_class.h"

namespace {

namespace rt = quarn::rangetree_class;

const std::vector<std::vector<double>>& peaks() {
  static const auto p = quarn::testing_nef::nef_peak_positions(
      std::string(QUARN_DATA_DIR) + "/real/2l9r/2l9r.nef", "nef_nmr_spectrum_cnoe_final");
  return p;
}

constexpr int k = 3;
const double tolerance[k] = {0.3, 0.03, 0.03};

void build(rt::rangetree& tree) {
  const auto& p = peaks();
  const int n = static_cast<int>(p.size());
  quarn::Array2<double> pts(k, n);
  quarn::Array<int> ids(1, n);
  for (int j = 1; j <= n; ++j) {
    for (int d = 1; d <= k; ++d)
      pts(d, j) = p[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(d - 1)];
    ids(j) = j;
  }
  rt::init_knot(tree, pts, ids, k);
}

// 1024 boxes around randomly chosen peaks.
std::vector<quarn::Array2<double>> boxes(double scale) {
  std::mt19937 gen(7);
  std::uniform_int_distribution<std::size_t> pick(0, peaks().size() - 1);
  std::vector<quarn::Array2<double>> v(1024);
  for (auto& b : v) {
    b.allocate(k, 2);
    const auto& c = peaks()[pick(gen)];
    for (int d = 1; d <= k; ++d) {
      b(d, 1) = c[static_cast<std::size_t>(d - 1)] - scale * tolerance[d - 1];
      b(d, 2) = c[static_cast<std::size_t>(d - 1)] + scale * tolerance[d - 1];
    }
  }
  return v;
}

bool have_data(benchmark::State& state) {
  if (peaks().empty()) {
    state.SkipWithError("2l9r.nef not found");
    return false;
  }
  return true;
}

void BM_RangeTreeBuild(benchmark::State& state) {
  if (!have_data(state)) return;
  for (auto _ : state) {
    rt::rangetree tree;
    build(tree);
    benchmark::DoNotOptimize(tree.count);
  }
  state.counters["peaks"] = static_cast<double>(peaks().size());
}
BENCHMARK(BM_RangeTreeBuild)->Unit(benchmark::kMillisecond);

void BM_RangeTreeQuery(benchmark::State& state) {
  if (!have_data(state)) return;
  rt::rangetree tree;
  build(tree);
  const auto b = boxes(static_cast<double>(state.range(0)));
  quarn::Array<int> result(1, static_cast<long>(peaks().size()) + 1);
  std::size_t i = 0;
  long found = 0;
  for (auto _ : state) {
    result(1) = 2;
    rt::get_range(tree, b[i++ & 1023], 1, result);
    found += result(1) - 2;
  }
  state.counters["queries"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RangeTreeQuery)->Arg(1)->Arg(5)->Arg(20);

void BM_ScanQuery(benchmark::State& state) {
  if (!have_data(state)) return;
  const auto& p = peaks();
  const auto b = boxes(static_cast<double>(state.range(0)));
  std::vector<int> result(p.size());
  std::size_t i = 0;
  long found = 0;
  for (auto _ : state) {
    const auto& box = b[i++ & 1023];
    std::size_t m = 0;
    for (std::size_t j = 0; j < p.size(); ++j) {
      bool in = true;
      for (int d = 0; d < k && in; ++d)
        in = p[j][static_cast<std::size_t>(d)] >= box(d + 1, 1) &&
             p[j][static_cast<std::size_t>(d)] <= box(d + 1, 2);
      if (in) result[m++] = static_cast<int>(j) + 1;
    }
    found += static_cast<long>(m);
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["queries"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScanQuery)->Arg(1)->Arg(5)->Arg(20);

// A spectrum of the assignment engine over the peaks (nuclei C, H, H),
// sorted and with its tree; every tenth peak taken.
quarn::spec_class::spec& spectrum() {
  static quarn::spec_class::spec s = [] {
    const auto& p = peaks();
    const int n = static_cast<int>(p.size());
    quarn::Array<std::int32_t> nuc(1, k), perm(1, k);
    quarn::Array<double> acc(1, 4), tol(1, k);
    nuc(1) = 6;
    nuc(2) = nuc(3) = 1;
    for (int d = 1; d <= k; ++d) {
      perm(d) = d;
      tol(d) = tolerance[d - 1];
    }
    acc(1) = 0.03;
    acc(2) = 0.4;
    acc(3) = 0.3;
    acc(4) = 0.5;
    quarn::spec_class::spec sp;
    quarn::spec_class::init_spec(sp, 1, "cnoe", nuc, k, perm, n, acc, tol);
    for (int j = 1; j <= n; ++j) quarn::spec_class::add_specpeak(sp, p[static_cast<std::size_t>(j - 1)].data(), j, j);
    quarn::spec_class::sort_peaks(sp);
    quarn::spec_class::build_rangetree(sp);
    for (int j = 1; j <= n; j += 10) sp.nass(j) = 1;
    return sp;
  }();
  return s;
}

void BM_SpecSearch(benchmark::State& state) {
  if (!have_data(state)) return;
  const auto& s = spectrum();
  const auto b = boxes(static_cast<double>(state.range(0)));
  quarn::Array<std::int32_t> found;
  std::size_t i = 0;
  long hits = 0;
  for (auto _ : state) {
    quarn::spec_class::search_rangetree(s, b[i++ & 1023], found);
    hits += found.allocated() ? found.size() : 0;
  }
  state.counters["queries"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["found"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SpecSearch)->Arg(1)->Arg(5)->Arg(20);

void BM_SpecPointSearch(benchmark::State& state) {
  if (!have_data(state)) return;
  const auto& s = spectrum();
  const double scale = static_cast<double>(state.range(0));
  const auto windows = boxes(5.0 * scale);
  quarn::Array<quarn::value_class::value> centre(1, k);
  quarn::Array<bool> usewin(1, k);
  usewin.fill(false);
  quarn::math_class::set_randseed(5);
  std::size_t i = 0;
  long chosen_any = 0;
  for (auto _ : state) {
    const auto& w = windows[i++ & 1023];
    for (int d = 1; d <= k; ++d) centre(d) = {0.5 * (w(d, 1) + w(d, 2)), tolerance[d - 1], true};
    std::int32_t chosen = 0;
    quarn::spec_class::search_pointtree(s, centre, w, usewin, chosen);
    chosen_any += chosen != 0;
  }
  state.counters["queries"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["chosen"] = static_cast<double>(chosen_any) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SpecPointSearch)->Arg(1)->Arg(4);

}  // namespace
