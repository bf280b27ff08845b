#include "support/vector_units.h"

namespace quarn {

namespace {

#if QUARN_X86_DISPATCH
// The processor model may not be known yet while static objects are made,
// so it is asked for first.
bool have_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
bool avx2_allowed = have_avx2();
#else
bool have_avx2() { return false; }
bool avx2_allowed = false;
#endif

}  // namespace

bool use_avx2() { return avx2_allowed; }

void allow_avx2(bool allowed) { avx2_allowed = allowed && have_avx2(); }

}  // namespace quarn
