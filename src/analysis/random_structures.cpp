#include "analysis/random_structures.h"

#include <cstdlib>
#include <limits>
#include <numbers>

#include "calc/coordinates.h"
#include "data/quarndata.h"
#include "interpreter/impexp.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "support/constants.h"
#include "support/random.h"

namespace quarn {

namespace qd = quarndata;

void ranstr(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "seed=@i=3771");
  if (haverr()) return;
  const int s = havpar("seed") ? iparam("seed") : qd::iseed;
  // A seed and its negative are the same seed, and the generator starts
  // from 1 for 0 and for the most negative integer, whose magnitude no
  // integer holds (the generator restarts from 1 for it too).
  const int m = s == 0 || s == std::numeric_limits<int>::min() ? 1 : s < 0 ? -s : s;
  qd::iseed = -m;

  for (int i = -6; i <= -1; ++i) qd::dval(i) = 0.0;
  qd::dval(0) = 1.0;
  for (int k = 1; k <= qd::ndfree; ++k) qd::dval(k) = 2.0 * kPi * ran1(qd::iseed) - kPi;
  qd::i0styp = 1;
  qd::tf = 0.0;
  gener();

  impi("seed", qd::iseed);
  putlin(2, "Random structure generated with seed " + intp(m) + ".");
}

}  // namespace quarn
