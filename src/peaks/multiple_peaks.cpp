#include "peaks/multiple_peaks.h"

#include <cmath>
#include <string>
#include <vector>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "data/pointers.h"
#include "support/conversion.h"
#include "support/fixed_text.h"
#include "support/single_precision.h"

namespace quarn {

namespace q = quarndata;

namespace {

constexpr std::size_t kReportLength = 250;

bool coincide(int i, int j) {
  static const double tol = widen(1.0e-9f);
  for (int d = 1; d <= 8; ++d)
    if (!(std::fabs(q::ppm(d, i) - q::ppm(d, j)) < tol)) return false;
  return true;
}

}  // namespace

void peakmul(int low, int high, bool color) {
  const int n = q::npeaks;
  if (n < 1) return;
  for (int l = 1; l <= q::npkl; ++l) {
    if (q::ipspec(l) != q::ipspec(1)) {
      errmsg("All peak lists must have the same format.");
      return;
    }
  }
  Array<int> group(1, n);
  for (int i = 1; i <= n; ++i) group(i) = i;
  std::vector<int> members;
  const bool report = inflev() >= 4;
  for (int i = 1; i <= n; ++i) {
    if (group(i) != i) continue;
    members.clear();
    for (int j = 1; j <= n; ++j) {
      if (!coincide(i, j)) continue;
      members.push_back(j);
      group(j) = i;
    }
    const int c = static_cast<int>(members.size());
    const bool drop = c < low || c > high;
    if (report) {
      std::string text;
      for (std::size_t k = 1; k < members.size(); ++k) {
        const int j = members[k];
        text += " = " + intstr(q::npk(j)) + " (" + std::string(trimr(q::pklnam(q::ipkl(j)).str())) +
                ")";
      }
      text += drop ? " DELETED" : " KEPT";
      if (text.size() > kReportLength) text.resize(kReportLength);
      putlin(4, "Peak " + intp(q::npk(i)) + " (" + strp(q::pklnam(q::ipkl(i)).str()) + ")" +
                    strp(text));
    }
    if (color) q::icolor(i) = c;
    for (std::size_t k = 1; k < members.size(); ++k) q::npk(members[k]) = -1;
    if (drop) q::npk(members.front()) = -1;
  }
  int kept = 0;
  for (int j = 1; j <= n; ++j)
    if (q::npk(j) >= 0) coppik(j, ++kept);
  alopik(kept, 0);
  putlin(2, plural(n - kept, "peak") + " deleted.");
  q::npeaks = kept;
  pikpoi();
  pikvol();
}

void push(Array<int>& values, int n, int newval, int old) {
  for (int k = n; k >= 1; --k) {
    if (values(k) != old) continue;
    if (k == 1 || values(k - 1) != old) {
      values(k) = newval;
      return;
    }
  }
}

}  // namespace quarn
