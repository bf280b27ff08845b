// Numeric and random utilities of the resonance assignment engine (module
// math_class): the engine's own uniform generator and its seeding, Gaussian
// deviates, the normal cumulative distribution, lexicographic permutations
// and factorials, a correlation coefficient and text histograms.
//
// The engine's generator is separate from the system generator (ran1 and
// gasdev of support/random.h): the assignment search draws only from this
// one, so a seed reproduces the same stream on every platform whatever else
// the program draws. It is xoshiro256** over 256 bits of state; the seed
// words are mixed into that state by splitmix64, so every seed array (all
// zero, negative words) gives a working stream. Single deviates carry 24
// random bits, double deviates 53; both lie in [0, 1).
//
// One generator per process; nothing here is reentrant.
#pragma once

#include <array>
#include <cstdint>
#include <iostream>

#include "support/offset_array.h"

namespace quarn::math_class {

// Number of 32-bit words in a seed of the generator.
inline constexpr int seed_size = 8;
using SeedWords = std::array<std::int32_t, seed_size>;

// True while gasdev holds the second deviate of its last pair.
inline bool gaus_stored = false;

// ---- The engine's uniform generator -----------------------------------------

// Seeds the generator with the given words (word 1 first).
void seed_generator(const SeedWords& words);
// Uniform deviates in [0, 1): single precision and double precision.
float random_single();
double random_double();

// The seed words set_randseed makes of a seed: its decimal digits from the
// least significant one, repeated (1234 gives 4, 3, 2, 1, 4, ...); each
// digit carries the sign of the seed, and a seed of one digit fills every
// word with itself.
SeedWords randseed_words(std::int32_t seed);
// Seeds the generator with randseed_words(seed) and drops a stored
// Gaussian deviate.
void set_randseed(std::int32_t seed);
// Seeds the generator from the system clock: word i = count + 37 (i - 1).
void init_rand();

// ---- Distributions ------------------------------------------------------------

// A standard normal deviate (polar method; the second deviate of each pair
// is kept for the next call).
void gasdev(double& deviate);
double gasdev();

// Normal cumulative distribution at x for mean 0 and deviation sd:
// 1 - erfcc(x / (sqrt(2) sd)) / 2.
double cdf(double x, double sd);

// ---- Combinatorics --------------------------------------------------------------

// Largest n whose factorial fits in a 32-bit integer.
inline constexpr int max_factorial = 12;
// n! for 1 <= n <= max_factorial; n itself for n <= 0. Above max_factorial
// the result is 0: such a factorial does not fit, and no table of that
// size can be made, so callers treat a result below 1 as "no table".
std::int32_t factorial(std::int32_t n);

// Lexicographic permutations of 1..n in p(1..n). With the flag set: p
// becomes the identity, its size is remembered for the series and the flag
// is cleared. With the flag clear: p becomes the next permutation; after
// the last one (descending) p is left as it is and the flag is set again.
void get_permutation(Array<std::int32_t>& p, bool& flag);

// Pearson correlation coefficient of x(1..m) and y(1..m) (population form).
double correlation(const Array<double>& x, const Array<double>& y);

// ---- Text histograms (diagnostics to out, shown through the message layer) ----

// Vertical bars of height h for up to 80 counts, the horizontal form of
// plot_hist1 for more. A zero (or negative) sum of the counts draws every
// bar with height 0.
void plot_hist(const Array<std::int32_t>& counts, int h, std::ostream& out);
// One line per count: "-" and a bar of "|".
void plot_hist1(const Array<std::int32_t>& counts, std::ostream& out);

}  // namespace quarn::math_class
