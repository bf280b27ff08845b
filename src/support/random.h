// The system's pseudo-random generator: uniform deviates (ran1) and standard
// normal deviates (gasdev) drawn from one process-wide state.
//
// The caller owns the seed variable and passes it by reference on every
// call. A seed of 0 or less restarts the generator from its magnitude; on
// return the seed holds the state of the first congruential component
// (1..2147483562). The shuffle table and the second component are hidden
// here, one instance per process; the routines are not reentrant.
#pragma once

#include <cstdint>

namespace quarn {

// Uniform deviate in [4.656613057391769e-10, 0.9999998800000043]; 0 and 1
// never occur.
double ran1(std::int32_t& seed);

// Standard normal deviate (polar method). Every second call returns the
// deviate saved by the call before without drawing; a negative seed drops a
// saved deviate and restarts the generator.
double gasdev(std::int32_t& seed);

// A whole number drawn uniformly from 1..n (n >= 1) with one draw of ran1:
// every value, both ends included, has the chance 1/n. (Rounding n-1
// times a draw to the nearest integer gives each end half the chance of
// the values between.)
int ranint(std::int32_t& seed, int n);

// The hidden state as a whole (the shuffle table, the second component and
// a saved normal deviate), so that a caller can put it back: the passes of
// a parallel loop draw on whichever process runs them, and what follows
// the loop must draw the same numbers for any number of processes.
struct RandomState {
  std::int32_t iv[33] = {};
  std::int32_t iy = 0;
  std::int32_t idum2 = 0;
  bool iset = false;
  double gset = 0.0;
};
RandomState random_state();
void set_random_state(const RandomState& state);

}  // namespace quarn
