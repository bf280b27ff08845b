#include "analysis/angstat.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/geometry.h"
#include "calc/residue_target.h"
#include "calc/target_lists.h"
#include "data/quarndata.h"
#include "interpreter/action_table.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "support/constants.h"

namespace quarn {

namespace q = quarndata;

namespace {

constexpr int kBins = 36;

void clear() {
  q::iallow = Array2<int>(kBins, q::ndfree);
  for (int v = 1; v <= q::ndfree; ++v)
    for (int b = 1; b <= kBins; ++b) q::iallow(b, v) = 0;
  putlin(2, "Angle statistics cleared.");
}

void make() {
  if (havpar("threshold")) q::cutloc = rparam("threshold");
  if (!q::iallow.allocated()) {
    errmsg("Angle statistics not initialized.");
    return;
  }
  // The shares of the current structure and restraints: the target
  // function is set up afresh, as tfcalc and tfres do. A list left from
  // before a read, or never set up, would give every residue a share of 0,
  // and every angle would be counted whatever the threshold.
  inifcn(1);
  Array<double> tres;
  gettfr(tres, 1);
  if (inflev() >= 5) {
    double sum = 0.0;
    for (int r = 1; r <= q::nr; ++r) sum += tres(r);
    putlin(5, "Sum(tres)=" + realf(sum, 8, 3) + " Tf=" + realf(q::tf, 8, 3));
  }
  const double c = q::cutloc;
  int counted = 0;
  for (int v = 1; v <= q::ndfree; ++v) {
    const int r = q::idr(v);
    if (!(tres(r) < c)) continue;
    if (r > 1 && !(tres(r - 1) < c)) continue;
    if (r < q::nr && !(tres(r + 1) < c)) continue;
    // A rigid structure read without some of its atoms (its protons, say)
    // holds 0 for an angle it does not define: such an angle is not counted.
    if (!(calang(v, 0) <= kTwoPi)) continue;
    ++q::iallow(angbin(q::dval(v)), v);
    ++counted;
  }
  putlin(2, intp(counted) + " out of " + intp(q::ndfree) + " angles taken into the statistics.");
}

void list() {
  if (!q::iallow.allocated()) {
    wrnmsg("Angle statistics not initialized.");
    return;
  }
  putlin(2, "                  -180      -90        0       90     170");
  putlin(2, "                     |        |        |        |       |");
  const int ncol = std::min<int>(q::ndfree, static_cast<int>(q::iallow.ubound(2)));
  for (int v = 1; v <= ncol; ++v) {
    const int r = q::idr(v);
    std::string marks(kBins, '.');
    for (int b = 1; b <= kBins; ++b) {
      const int n = q::iallow(b, v);
      if (n >= 10)
        marks[b - 1] = '*';
      else if (n > 0)
        marks[b - 1] = static_cast<char>('0' + n);
    }
    putlin(2, strn(q::rnum(r).str(), 5) + "  " + strn(q::rnam(r).str(), -5) + "  " +
                  strn(q::dnam(v).str(), -5) + "  " + marks);
  }
}

}  // namespace

int angbin(double x) {
  // Bins of 10 degrees from -180: kDegree / 10 per radian.
  const int b = static_cast<int>(std::fmod(std::fmod(x, kTwoPi) + 3.0 * kPi, kTwoPi) * (kDegree / 10.0)) + 1;
  return std::min(std::max(b, 1), kBins);
}

void acostt(Array<Str<1000>>& params, int& nparam) {
  using Run = void (*)(Array<Str<1000>>& p, int& n);
  static constexpr CommandAction<Run> actions[] = {
      {"clear",
       [](Array<Str<1000>>& p, int& n) {
         quarn::params(p, n, " ");
         if (!haverr()) clear();
       }},
      {"make",
       [](Array<Str<1000>>& p, int& n) {
         quarn::params(p, n, "threshold=@r=0.2");
         if (!haverr()) make();
       }},
      {"list",
       [](Array<Str<1000>>& p, int& n) {
         quarn::params(p, n, " ");
         if (!haverr()) list();
       }},
  };
  static_assert(own_routines(actions));
  std::string action;
  if (const Run* run = parse_action(actions, "=list **", params, nparam, "angstat ", action)) (*run)(params, nparam);
}

}  // namespace quarn
