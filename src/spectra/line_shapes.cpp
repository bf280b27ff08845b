// Medians, line shapes, rescaling and penalty curves.
#include "spectra/line_shapes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/fixed_text.h"
#include "support/single_precision.h"
#include "support/sorting.h"

namespace quarn::spectrum_util {

namespace {

// Median of n ascending values of any type, in the type's own arithmetic
// for the halved sum of the two middle values.
template <class T, class R>
R middle(int n, const T* v) {
  // A count below 1, negative included, returns here before any index is formed.
  if (n < 1) return static_cast<R>(-999.0);
  if (n % 2 == 1) return static_cast<R>(v[(n + 1) / 2 - 1]);
  // Both middle values are converted to R before the sum, so 32-bit integers neither overflow nor
  // lose the half: 3 and 4 give 3.5. For n = 4 the indices are 1 and 2.
  return (static_cast<R>(v[n / 2 - 1]) + static_cast<R>(v[n / 2])) / static_cast<R>(2);
}

// Ascending copy of n values.
std::vector<double> sorted_copy(int n, const double* values) {
  std::vector<double> v(values, values + std::max(n, 0));
  std::vector<int> perm(v.size());
  rsort(v.data(), perm.data(), n, 0);
  return v;
}

}  // namespace

double median_sort(int n, const double* values) {
  if (n < 1) return -999.0;
  const std::vector<double> v = sorted_copy(n, values);
  return middle<double, double>(n, v.data());
}

double median_r12(int n, const double* values) { return middle<double, double>(n, values); }

float median_real(int n, const float* values) { return middle<float, float>(n, values); }

double median_integer(int n, const std::int32_t* values) { return middle<std::int32_t, double>(n, values); }

float median_wrapper_to_r12(int n, const float* values) {
  // Must precede the copy, since values + n would not form a valid range for a negative n.
  if (n < 1) return -999.0f;
  const std::vector<double> v(values, values + n);
  return static_cast<float>(median_r12(n, v.data()));
}

double lorentz(double x, double x0, double w) {
  const double d = x - x0;
  const double w2 = w * w;
  // A width whose square overflows (lwidth=1e300) would give inf / inf.
  if (!std::isfinite(w2)) return 1.0 / (1.0 + (d / w) * (d / w));
  return w2 / (d * d + w2);
}

double gauss(double x, double x0, double w) {
  const double d = (x - x0) / (w / widen(2.35482f));
  return std::exp(-0.5 * d * d);
}

void scale_values(double* values, int n, const std::array<double, 2>& range) {
  if (n < 1) return;
  // Only the copy is sorted, to read the extremes off its ends; values keeps its order.
  const std::vector<double> v = sorted_copy(n, values);
  const double lo = v.front(), hi = v.back();
  for (int k = 0; k < n; ++k)
    values[k] = hi > lo ? (values[k] - lo) * (range[1] - range[0]) / (hi - lo) + range[0] : range[0];
}

double error_function(double lower, double rate, double upper, double x, std::string_view kind) {
  const std::string_view k = trimr(kind);
  const std::string_view prefix = kind.substr(0, std::min<std::size_t>(3, kind.size()));
  if (k == "abs") return std::abs(x);
  // At x = 0 the exponential is 1 and the result is lower: with lower 1 and upper 4, 4 / (1 + 3) =
  // 1. It tends to upper as rate * upper * x grows.
  if (prefix == "sat") return upper / (1.0 + std::exp(-(rate * upper * x)) * (upper / lower - 1.0));
  if (prefix == "pol") {
    double b = 0.0, c = 0.0;
    if (k == "pol6") {
      b = widen(1.0f / 12.0f);
      c = widen(-1.0f / 108.0f);
    } else if (k == "pol4") {
      b = 0.1875;
      c = -0.03125;
    } else {
      return 0.0;
    }
    // Both coefficient pairs reach 1 with zero slope at the distance in their name: for pol4 at x
    // = 4, (-0.125 + 0.1875) * 16 = 1.
    return (c * x + b) * x * x;
  }
  if (prefix == "lin") {
    if (k == "lin4") return x / 4.0;
    if (k == "lin6") return x / 6.0;
    return 0.0;
  }
  // Scaled to run from log(1) = 0 at x = 0 to about 1 at x = 4, where the argument is 2.7182817.
  if (k == "log4") return std::log(widen(1.7182817f) * x * 0.25 + 1.0);
  if (k == "one") return 1.0;
  return 0.0;
}

}  // namespace quarn::spectrum_util
