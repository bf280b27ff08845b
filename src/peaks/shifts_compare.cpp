// Action compare of the shifts command: the peaks of a reference peak list
// (option reference, list 1 by default) are looked up by position in the
// other peak lists, and the peaks missing from the reference list are
// grouped. Changes no data.
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "peaks/shifts_actions.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Entries a and b lie in different lists and agree within the tolerances
// over the dimensions of a's list; a dimensionality mismatch is reported
// once for each pair of lists, not for every pair of their peaks (the
// comparison goes on over a's dimensions).
bool match(int a, int b, std::set<std::pair<int, int>>& mismatched) {
  const int la = q::ipkl(a), lb = q::ipkl(b);
  if (q::ndim(la) != q::ndim(lb) && mismatched.emplace(la, lb).second)
    errmsg("Dimensionality mismatch between reference list and peak list.");
  for (int k = 1; k <= q::ndim(la); ++k)
    if (std::fabs(q::ppm(k, a) - q::ppm(k, b)) > q::tolppm(k)) return false;
  return true;
}

}  // namespace

void shifts_compare(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "reference=@i=1 **");
  if (haverr()) return;
  const int list = iparam("reference");
  if (list < 1 || (list > q::npkl && havpar("reference"))) {
    errmsg("Illegal reference peak list " + intp(list) + ".");
    return;
  }
  const int n = q::npeaks;
  const auto sz = static_cast<std::size_t>(n) + 1;
  std::vector<char> ref(sz, 0), found(sz, 0), grouped(sz, 0), head(sz, 0);
  std::vector<int> occurrence(sz, 0);
  std::set<std::pair<int, int>> mismatched;  // pairs of lists reported
  int nref = 0;
  for (int t = 1; t <= n; ++t) {
    ref[t] = q::ipkl(t) == list;
    if (ref[t]) ++nref;
  }
  if (nref == 0) wrnmsg("No reference peak list present.");
  for (int m = 1; m <= n; ++m) {
    if (!ref[m]) continue;
    int matches = 0;
    for (int t = 1; t <= n; ++t) {
      if (q::ipkl(t) == q::ipkl(m)) continue;
      if (match(m, t, mismatched)) {
        ++matches;
        found[t] = 1;
      }
    }
    occurrence[m] = matches + 1;
    putlin(3, "Peak number  " + intp(q::npk(m)) + " in Reference Peak list  " + intp(q::ipkl(m)) + " found " +
                  intp(matches + 1) + " times.");
  }
  int heads = 0;
  for (int a = 1; a <= n; ++a) {
    if (found[a] || ref[a]) continue;
    if (!grouped[a]) {
      head[a] = 1;
      ref[a] = 1;
      ++heads;
    }
    int matches = 0;
    for (int t = 1; t <= n; ++t) {
      if (q::ipkl(t) == q::ipkl(a) || found[t] || ref[t]) continue;
      if (match(a, t, mismatched)) {
        ++matches;
        grouped[t] = 1;
      }
    }
    if (head[a]) {
      occurrence[a] = matches + 1;
      putlin(3, "*******************************");
      putlin(3, "Peaks not present in reference peak list: ");
      putlin(3, "Peak number  " + intp(q::npk(a)) + " in Peak list  " + intp(q::ipkl(a)) + " found " +
                    intp(matches + 1) + " times.");
    }
  }
  int all = 0, only = 0;
  for (int t = 1; t <= n; ++t) {
    if (occurrence[t] > 1) ++all;
    if (ref[t] && !head[t] && occurrence[t] == 1) ++only;
  }
  putlin(3, "TABLE");
  putlin(3, "Peaks in reference list: " + intp(nref));
  putlin(3, "Peaks in all lists: " + intp(all));
  putlin(3, "Peaks only in reference list: " + intp(only));
  putlin(3, "Peaks not in reference list: " + intp(heads));
  putlin(3, "END");
}

}  // namespace quarn
