// Medians, line shapes, rescaling and the penalty curves of the structure
// validation against spectra. Pure functions of their arguments.
//
// Value lists are passed as a pointer to their first value (value k at
// values[k - 1]). A median of no values (n < 1) is -999.0, "not set".
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quarn::spectrum_util {

// Median of n values in any order (a sorted copy is taken).
double median_sort(int n, const double* values);
// Median of n values in ascending order: the middle value, or half the sum
// of the two middle values; the values are not reordered.
double median_r12(int n, const double* values);
// The same for single-precision values, summed and halved in single precision.
float median_real(int n, const float* values);
// The same for integers.
double median_integer(int n, const std::int32_t* values);
// median_r12 of the widened values, narrowed.
float median_wrapper_to_r12(int n, const float* values);

// w^2 / ((x - x0)^2 + w^2): w is the half width at half height.
double lorentz(double x, double x0, double w);
// exp(-0.5 ((x - x0) / s)^2) with s = w / 2.35482: w is the full width at
// half height.
double gauss(double x, double x0, double w);

// Maps values(1..n) linearly so that the smallest becomes range[0] and the
// largest range[1]; when all values are equal they all become range[0].
void scale_values(double* values, int n, const std::array<double, 2>& range);

// Penalty of a distance deviation x by the curve kind: "abs", "sat..."
// (logistic from lower at 0 rising to upper), "pol6", "pol4", "lin4",
// "lin6", "log4", "one"; any other kind gives 0.
double error_function(double lower, double rate, double upper, double x, std::string_view kind);

}  // namespace quarn::spectrum_util
