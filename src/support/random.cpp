// Combined multiplicative congruential generator of two components with a
// shuffle table of 32 slots. Every product is formed by Schrage's method so
// that no intermediate value leaves the signed 32-bit range.
#include "support/random.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "support/single_precision.h"

namespace quarn {
namespace {

constexpr std::int32_t im1 = 2147483563, ia1 = 40014, iq1 = 53668, ir1 = 12211;
constexpr std::int32_t im2 = 2147483399, ia2 = 40692, iq2 = 52774, ir2 = 3791;
constexpr std::int32_t imm1 = im1 - 1;
constexpr int ntab = 32;
constexpr std::int32_t ndiv = 1 + imm1 / ntab;
constexpr double am = 1.0 / im1;
const double rnmx = 1.0 - widen(1.2e-7f);

// Hidden generator state, shared by ran1 and gasdev.
std::int32_t iv[ntab + 1] = {};  // slots 1..32
std::int32_t iy = 0;             // shuffle output
std::int32_t idum2 = 123456789;  // state of the second component

// State of the normal deviates.
bool iset = false;
double gset = 0.0;

// One Schrage step x -> a*x mod m of a positive state.
inline std::int32_t schrage(std::int32_t x, std::int32_t a, std::int32_t m, std::int32_t q,
                            std::int32_t r) {
  std::int32_t k = x / q;
  x = a * (x - k * q) - k * r;
  if (x < 0) x += m;
  return x;
}

}  // namespace

double ran1(std::int32_t& seed) {
  if (seed <= 0) {
    // Restart: the negation of the most negative value would overflow.
    std::int32_t s = seed == std::numeric_limits<std::int32_t>::min() ? 1 : -seed;
    if (s <= 0) s = 1;
    // A state equal to a modulus is 0 after one step and stays 0: the
    // modulus itself starts that component from 1 instead.
    idum2 = s == im2 ? 1 : s;
    if (s == im1) s = 1;
    for (int j = ntab + 8; j >= 1; --j) {
      s = schrage(s, ia1, im1, iq1, ir1);
      if (j <= ntab) iv[j] = s;
    }
    iy = iv[1];
    seed = s;
  }
  if (seed == im1) seed = 1;
  seed = schrage(seed, ia1, im1, iq1, ir1);
  idum2 = schrage(idum2, ia2, im2, iq2, ir2);
  int j = 1 + iy / ndiv;
  iy = iv[j] - idum2;
  iv[j] = seed;
  if (iy < 1) iy += imm1;
  return std::min(am * iy, rnmx);
}

double gasdev(std::int32_t& seed) {
  if (iset && seed >= 0) {
    iset = false;
    return gset;
  }
  double x, y, r;
  do {
    x = 2.0 * ran1(seed) - 1.0;
    y = 2.0 * ran1(seed) - 1.0;
    r = x * x + y * y;
  } while (!(r < 1.0));
  double f = std::sqrt(-2.0 * std::log(r) / r);
  gset = x * f;
  iset = true;
  return y * f;
}

int ranint(std::int32_t& seed, int n) {
  // A draw stays below 1, so n times it stays below n for every n that an
  // int holds; the bound is kept should the product round up.
  const int k = 1 + static_cast<int>(static_cast<double>(n) * ran1(seed));
  return std::min(k, std::max(n, 1));
}

RandomState random_state() {
  RandomState s;
  std::copy(std::begin(iv), std::end(iv), std::begin(s.iv));
  s.iy = iy;
  s.idum2 = idum2;
  s.iset = iset;
  s.gset = gset;
  return s;
}

void set_random_state(const RandomState& state) {
  std::copy(std::begin(state.iv), std::end(state.iv), std::begin(iv));
  iy = state.iy;
  idum2 = state.idum2;
  iset = state.iset;
  gset = state.gset;
}

}  // namespace quarn
