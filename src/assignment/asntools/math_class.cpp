/*
 * Draws uniform and Gaussian random numbers from one process-wide generator and adds small numeric
 * helpers and text histograms. Seeding fills the four state words, each uniform draw advances them
 * once, and gasdev builds on the double precision draws. The state, the stored second deviate and
 * the size of the current permutation series live between calls, so the order of calls decides the
 * results. Both histogram forms take their bar lengths from the same scaling helper.
 */
#include "assignment/asntools/math_class.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/fixed_text.h"
#include "support/specfun.h"

namespace quarn::math_class {
namespace {

// xoshiro256** state.
std::uint64_t state[4] = {0x9e3779b97f4a7c15ULL, 0xbf58476d1ce4e5b9ULL, 0x94d049bb133111ebULL,
                          0x2545f4914f6cdd1dULL};

double stored_deviate = 0.0;  // the second deviate of gasdev's last pair
int permutation_size = 0;     // n of the current get_permutation series

inline std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

inline std::uint64_t splitmix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::uint64_t next() {
  // The result and t both come from the old state[1], which the xor steps below overwrite, so they
  // are taken first.
  const std::uint64_t result = rotl(state[1] * 5, 7) * 9;
  const std::uint64_t t = state[1] << 17;
  state[2] ^= state[0];
  state[3] ^= state[1];
  state[1] ^= state[2];
  state[0] ^= state[3];
  state[2] ^= t;
  state[3] = rotl(state[3], 45);
  return result;
}

}  // namespace

void seed_generator(const SeedWords& words) {
  // The words are folded in by xor and the mixer's step; the mixer's value
  // is not taken back into x, so seed arrays that differ in few bits share
  // a stream (seeds 1 to 5200 give 78). Taking it back would give every
  // array its own stream, but shiftassign's defaults were tuned on these
  // streams: see "Five seeds" in docs/PERFORMANCE.md before changing it.
  // The final draws never leave the state zero.
  std::uint64_t x = 0;
  for (std::int32_t w : words) {
    x ^= static_cast<std::uint32_t>(w);
    splitmix64(x);
  }
  for (auto& s : state) s = splitmix64(x);
  // An all-zero state maps to itself, and the generator would then return 0 forever.
  if ((state[0] | state[1] | state[2] | state[3]) == 0) state[0] = 1;
}

// The top 24 bits fit a float exactly, so the largest value is 1 - 2^-24 and no rounding can give
// 1.
float random_single() { return static_cast<float>(next() >> 40) * 0x1.0p-24f; }

double random_double() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

SeedWords randseed_words(std::int32_t seed) {
  SeedWords w{};
  std::int32_t d = seed;
  for (auto& word : w) {
    word = d % 10;
    // For a positive seed a d below 10 is its leading digit, so the next word starts over. Seed
    // 120 gives 0, 2, 1 and then 0 again.
    d = d < 10 ? seed : d / 10;
  }
  return w;
}

void set_randseed(std::int32_t seed) {
  seed_generator(randseed_words(seed));
  // A deviate left over from the earlier stream would otherwise be returned first, and equal seeds
  // would not give equal Gaussian series.
  gaus_stored = false;
}

void init_rand() {
  const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
  // Only the low 32 bits of the clock count are kept. The sums below are unsigned, so they wrap
  // instead of overflowing.
  const auto count = static_cast<std::uint32_t>(ticks);
  SeedWords w{};
  for (int i = 0; i < seed_size; ++i)
    w[static_cast<std::size_t>(i)] =
        static_cast<std::int32_t>(count + 37u * static_cast<std::uint32_t>(i));
  seed_generator(w);
}

void gasdev(double& deviate) {
  if (gaus_stored) {
    gaus_stored = false;
    deviate = stored_deviate;
    return;
  }
  double w1, w2, r;
  do {
    // Two separate statements fix the order of the draws, which the operands of a single
    // expression would not.
    const double u1 = random_double();
    const double u2 = random_double();
    w1 = 2.0 * u1 - 1.0;
    w2 = 2.0 * u2 - 1.0;
    // Points outside the unit circle are drawn again, and so is the centre, where log(r) / r has
    // no finite value. The number of uniform draws per pair therefore varies.
    r = w1 * w1 + w2 * w2;
  } while (r >= 1.0 || r <= 0.0);
  // For u1 = u2 = 0.75, w1 and w2 are 0.5, r is 0.5, f is about 1.665 and both deviates are about
  // 0.833.
  const double f = std::sqrt(-2.0 * std::log(r) / r);
  deviate = w1 * f;
  stored_deviate = w2 * f;
  gaus_stored = true;
}

double gasdev() {
  double g;
  gasdev(g);
  return g;
}

double cdf(double x, double sd) { return 1.0 - 0.5 * erfcc(x / (1.4142135623730951 * sd)); }

std::int32_t factorial(std::int32_t n) {
  if (n <= 0) return n;
  // 12! is 479001600, while 13! is 6227020800 and exceeds the 32-bit range.
  if (n > max_factorial) return 0;
  std::int32_t f = 1;
  for (std::int32_t i = 2; i <= n; ++i) f *= i;
  return f;
}

void get_permutation(Array<std::int32_t>& p, bool& flag) {
  if (flag) {
    permutation_size = static_cast<int>(p.size());
    for (int i = 1; i <= permutation_size; ++i) p(i) = i;
    flag = false;
    return;
  }
  // The size comes from the call that started the series, so the caller must pass the same array,
  // unchanged, until the flag is set again. Only one series can run at a time.
  const int n = permutation_size;
  if (n < 2) {
    flag = true;
    return;
  }
  // Finds the last place where the order still rises; behind it the values descend. From 1 3 2, i
  // is 1, the swap with the 2 gives 2 3 1, and reversing the tail gives 2 1 3.
  int i = n - 1;
  while (i >= 1 && p(i) >= p(i + 1)) --i;
  if (i < 1) {
    flag = true;
    return;
  }
  // The search ends at i + 1 at the latest, because p(i + 1) is larger than p(i).
  int j = n;
  while (p(j) <= p(i)) --j;
  std::swap(p(i), p(j));
  // The tail still descends after the swap, so reversing it gives its smallest order.
  for (int a = i + 1, b = n; a < b; ++a, --b) std::swap(p(a), p(b));
}

double correlation(const Array<double>& x, const Array<double>& y) {
  // The length is taken from x alone, so y must cover 1..m too. Empty input gives NaN, as do
  // values without any spread, because 0 is divided by 0.
  const long m = x.size();
  double mx = 0.0, my = 0.0;
  for (long i = 1; i <= m; ++i) {
    mx += x(i);
    my += y(i);
  }
  mx /= static_cast<double>(m);
  my /= static_cast<double>(m);
  double sxy = 0.0, sxx = 0.0, syy = 0.0;
  for (long i = 1; i <= m; ++i) {
    sxy += (x(i) - mx) * (y(i) - my);
    sxx += (x(i) - mx) * (x(i) - mx);
    syy += (y(i) - my) * (y(i) - my);
  }
  const double dm = static_cast<double>(m);
  return (sxy / dm) / (std::sqrt(sxx / dm) * std::sqrt(syy / dm));
}

namespace {

// Bar lengths int(counts(i) / s x scale) in single precision; all 0 when the
// sum is not positive.
std::vector<int> bar_lengths(const Array<std::int32_t>& counts, int scale) {
  long sum = 0;
  for (std::int32_t c : counts) sum += c;
  std::vector<int> b(static_cast<std::size_t>(counts.size()), 0);
  if (sum <= 0) return b;
  const float s = static_cast<float>(sum);
  for (long i = 1; i <= counts.size(); ++i) {
    const float v = static_cast<float>(counts(i)) / s * static_cast<float>(scale);
    // The clamp turns negative counts into empty bars and bounds v before the conversion to int.
    // Counts 1 and 3 at scale 20 give lengths 5 and 15.
    b[static_cast<std::size_t>(i - 1)] = static_cast<int>(std::clamp(v, 0.0f, 1.0e6f));
  }
  return b;
}

void rule(std::ostream& out) { out << std::string(80, '_') << '\n'; }

}  // namespace

void plot_hist(const Array<std::int32_t>& counts, int h, std::ostream& out) {
  const int n = static_cast<int>(counts.size());
  if (n > 80) {
    plot_hist1(counts, out);
    return;
  }
  // With the scale h x n, equal counts give bars of about height h, whatever their number.
  const std::vector<int> b = bar_lengths(counts, h * n);
  constexpr int top_row = 24;  // rows 2..24 hold bars, row 25 the cut mark
  int tallest = 0;
  bool cut = false;
  for (int v : b) {
    tallest = std::max(tallest, v);
    cut = cut || v >= top_row;
  }
  // A bar of length v fills rows 2 to v + 1, so length 23 just reaches row 24 and length 24 also
  // gets the mark in row 25. A cut plot starts with one blank row above the marks.
  const int rows = cut ? top_row + 2 : 1 + tallest;
  rule(out);
  for (int row = rows; row >= 1; --row) {
    std::string line;
    for (int v : b) {
      char c = ' ';
      if (row == 1)
        c = '\'';
      else if (row <= top_row && row <= v + 1)
        c = '_';
      else if (row == top_row + 1 && v >= top_row)
        c = '+';
      line += ' ';
      line += c;
    }
    out << trimr(line) << '\n';
  }
  rule(out);
}

void plot_hist1(const Array<std::int32_t>& counts, std::ostream& out) {
  // Equal counts give bars of about 10 marks. Lengths from 80 on are drawn as 79 marks and a plus
  // sign.
  const std::vector<int> b = bar_lengths(counts, 10 * static_cast<int>(counts.size()));
  rule(out);
  for (int v : b)
    out << '-'
        << (v >= 80 ? std::string(79, '|') + '+' : std::string(static_cast<std::size_t>(v), '|'))
        << '\n';
  rule(out);
}

}  // namespace quarn::math_class
