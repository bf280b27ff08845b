// Expression evaluators of the command language: a scalar expression as a
// macro's if and do lines evaluate it, and a list expression over the
// values of a selection (funcr, as the commands' value filters run it).
// Both read their text through one tokenizer, so the time per evaluation is
// mostly reading the tokens.
#include <benchmark/benchmark.h>

#include <string>

#include "interpreter/expressions.h"
#include "interpreter/listexpr.h"
#include "support/offset_array.h"

static void BM_scalar_expression(benchmark::State& state) {
  const std::string text = "(3.5 * 2 ** -1 + sqrt(16.0)) / 2.0 .gt. 1.5e0 .and. 7 >= 2 + 3";
  bool err = false;
  for (auto _ : state) benchmark::DoNotOptimize(quarn::leva(text, err));
  if (err) state.SkipWithError("expression failed");
}
BENCHMARK(BM_scalar_expression);

static void BM_list_expression(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  quarn::Array<double> values(1, n);
  bool err = false;
  for (auto _ : state) {
    for (int i = 1; i <= n; ++i) values(i) = 0.25 * i;
    quarn::funcr("(x * 2.0 + 1.5) ** 2 / (x + 1.0) - abs(x - 3.0)", "x", values, n, err);
    benchmark::DoNotOptimize(values.data());
  }
  if (err) state.SkipWithError("expression failed");
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_list_expression)->Arg(1)->Arg(1000);
