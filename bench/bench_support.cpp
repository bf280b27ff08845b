// Support-library hot paths: number formatting used by every writer.
#include <benchmark/benchmark.h>

#include "support/fortran_format.h"

static void BM_fmt_f(benchmark::State& state) {
  double v = 12.345678;
  for (auto _ : state) benchmark::DoNotOptimize(quarn::fmt_f(v, 10, 3));
}
BENCHMARK(BM_fmt_f);

static void BM_read_f(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(quarn::read_f("  -12.3456E+02"));
}
BENCHMARK(BM_read_f);
