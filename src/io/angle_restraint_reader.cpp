// Torsion-angle restraint files (read aco).
//
// Limits are stored in radians within 0..2pi; a lower limit above the
// upper one is an interval through 0. acowid is 2 over the width of the
// forbidden interval.
#include "io/angle_restraint_reader.h"

#include <cmath>
#include <string>
#include <vector>

#include "calc/descriptors.h"
#include "data/quarndata.h"
#include "data/quarndata_restraints.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "io/restraint_lines.h"
#include "molecule/lookup.h"
#include "support/constants.h"
#include "support/conversion.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;
namespace rl = restraint_lines;

namespace {

// Degrees to radians within 0..2pi.
double reduce(double degrees) {
  double x = std::fmod(degrees / kDegree, kTwoPi);
  if (x < 0.0) x += kTwoPi;
  return x;
}

}  // namespace

void getaco(std::istream& in, int mode, int type) {
  const int k0 = q::naco;
  int n = k0;
  aloaco(n + 1, 1000);
  // joins(i - k0): restraint i joins the group of the restraint before it.
  std::vector<char> joins(2, 0);
  Array<Str<20>> w(1, 8);
  std::string raw;
  int count = 0;
  int nw = 0;

  while (rl::next_words(in, raw, count, w, nw, 8)) {
    if (nw < 5 || rl::number_cut(raw, nw)) return rl::read_error(count, raw);
    const int r = iresid(w(1).str(), w(2).str(), mode);
    if (haverr()) return rl::read_error(count, raw);
    if (r == 0) continue;
    const int j = iangle(w(3).str(), r, mode);
    if (haverr()) return rl::read_error(count, raw);
    if (j == 0) continue;

    const int k = n + 1;
    aloaco(k, 1000);
    q::iacoid(k) = k;
    q::iacod(k) = j;
    const auto lo = list_read_r(w(4).str());
    const auto hi = list_read_r(w(5).str());
    if (!lo || !hi) return rl::read_error(count, raw);
    const double lower = reduce(*lo);
    const double upper = reduce(*hi);
    // Limits that the file's four decimals cannot tell apart are equal (a
    // large angle reduced to the circle keeps rounding noise).
    if (std::fabs(lower - upper) * kDegree < 5.0e-5 || std::fabs(lower - upper) * kDegree > 360.0 - 5.0e-5) {
      errmsg("Upper and lower limit are equal for " + strq(ddescr(j)) + ".");
      return rl::read_error(count, raw);
    }
    q::aco(1, k) = lower;
    q::aco(2, k) = upper;
    q::acowid(k) = upper > lower ? 2.0 / (kTwoPi - upper + lower) : 2.0 / (lower - upper);
    q::iactyp(k) = type;

    // Words after the limits: "type=n" anywhere, the others in order.
    int m = 5;
    for (int i = 6; i <= nw; ++i) {
      const std::string_view word = w(i).str();
      if (word.substr(0, 5) == "type=") {
        const auto t = rl::int_word(word.substr(5));
        if (!t) return rl::read_error(count, raw);
        q::iactyp(k) = *t;
      } else {
        w(++m) = w(i);
      }
    }

    n = k;
    joins.resize(static_cast<std::size_t>(n - k0 + 2), 0);
    joins[static_cast<std::size_t>(n + 1 - k0)] = 0;
    if (m > 5) {
      upcase(w(m));
      if (w(m).str() == "OR") {
        joins[static_cast<std::size_t>(n + 1 - k0)] = 1;
        --m;
      }
    }
    q::weiaco(k) = 1.0;
    if (m > 5) {
      const auto v = list_read_r(w(6).str());
      if (!v) return rl::read_error(count, raw);
      q::weiaco(k) = *v;
    }
  }

  int first = 0;
  for (int i = k0 + 1; i <= n; ++i) {
    if (joins[static_cast<std::size_t>(i - k0)] == 0 || first == 0) {
      first = i;
      q::inaco(i) = 1;
    } else {
      q::inaco(first) += 1;
      q::inaco(i) = first - i;
    }
  }
  q::naco = n;
  aloaco(n, 0);
}

}  // namespace quarn
