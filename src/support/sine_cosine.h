// Sines and cosines of many angles at once, for the coordinate generation:
// the argument reduced by multiples of pi/2 (pi/2 in three parts, so that
// the reduction loses nothing for angles below 10^5 radians), then the
// polynomials of the kernels of fdlibm on [-pi/4, pi/4], within one unit in
// the last place of the exact values. Where the processor has AVX2 four
// angles go at once, with the same results bit for bit as the portable
// form.
#pragma once

namespace quarn {

// s[i] = sin(x[i]), c[i] = cos(x[i]) for i = 0 .. n-1 (|x[i]| < 1e5; larger
// or not finite angles take the functions of the C library).
void sine_cosine(const double* x, int n, double* s, double* c);

}  // namespace quarn
