// Column order of a peak list whose file names its spectrum type but not
// the order of its dimensions: every order of the columns is scored against
// the mean shifts of the atoms of the type's expected peaks.
#include "peaks/colassign.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "peaks/expected_peaks.h"
#include "data/pointers.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn::spectradata {

namespace q = quarndata;

namespace {

constexpr double kNone = 1.0e10;

std::string dimension_names(const spectrum_type& st, const Array<int>& order, int n) {
  std::string text;
  for (int j = 1; j <= n; ++j) {
    if (j > 1) text += ' ';
    text += std::string(trimr(st.dimnam(order(j)).str()));
  }
  return text;
}

// Mean over the entries of list r of the distance to the nearest entry of
// list u when column j of r stands for dimension order(j); kNone when
// either list is empty. The entries of u and their mean shifts are taken
// once, so that the work grows with the product of the two lists, not
// with every entry present for each entry of r.
double score(int r, int u, const Array<int>& order, int n) {
  const int m = std::min(q::ndim(u), n);
  std::vector<double> means;  // m mean shifts per entry of u
  std::size_t nu = 0;
  for (int e = 1; e <= q::npeaks; ++e) {
    if (q::ipkl(e) != u) continue;
    ++nu;
    for (int j = 1; j <= m; ++j) {
      const int a = q::ipa(order(j), e);
      means.push_back(a >= 1 && a <= q::na ? q::cstat(1, a) : 0.0);
    }
  }
  double sum = 0.0;
  int count = 0;
  for (int p = 1; p <= q::npeaks; ++p) {
    if (q::ipkl(p) != r) continue;
    double best = kNone;
    for (std::size_t e = 0; e < nu; ++e) {
      const double* mean = means.data() + e * static_cast<std::size_t>(std::max(m, 0));
      double d = 0.0;
      for (int j = 1; j <= m; ++j) d += std::abs(q::ppm(j, p) - mean[j - 1]);
      if (d < best) best = d;
    }
    sum += best;
    ++count;
  }
  return count > 0 ? sum / count : kNone;
}

template <class T>
void reorder(T* values, const Array<int>& b, int n) {
  T old[8];
  for (int j = 1; j <= n; ++j) old[j - 1] = values[j - 1];
  for (int j = 1; j <= n; ++j) values[b(j) - 1] = old[j - 1];
}

}  // namespace

int factorial(int n) {
  std::uint32_t f = 1;
  for (int i = 2; i <= n; ++i) f *= static_cast<std::uint32_t>(i);
  return static_cast<int>(f);
}

std::string itoa(int n) { return std::string(trim(fmt_i(n, 9))); }

void heap_orders(int n, Array2<int>& orders) {
  const int total = factorial(n);
  orders.allocate(1, std::max(n, 1), 1, std::max(total, 1));
  Array<int> a(1, std::max(n, 1)), c(1, std::max(n, 1));
  for (int i = 1; i <= n; ++i) {
    a(i) = i;
    c(i) = 1;
  }
  int m = 1;
  for (int j = 1; j <= n; ++j) orders(j, m) = a(j);
  int i = 1;
  while (i <= n) {
    if (c(i) < i) {
      if (i % 2 == 1)
        std::swap(a(1), a(i));
      else
        std::swap(a(c(i)), a(i));
      ++m;
      for (int j = 1; j <= n; ++j) orders(j, m) = a(j);
      ++c(i);
      i = 1;
    } else {
      c(i) = 1;
      ++i;
    }
  }
}

void colassign(std::string_view name, int list) {
  int r = list;
  if (r == 0) {
    r = q::npkl + 1;
    for (int k = 1; k <= q::npkl; ++k) {
      const std::string& n = q::pklnam(k).str();
      if (txteq(n.substr(0, static_cast<std::size_t>(lennam(n))), name)) {
        r = k;
        break;
      }
    }
  }
  if (r < 1 || r > q::npkl) {
    errmsg("Unknown spectrum list name " + strq(trimr(name)) + ".");
    return;
  }
  const std::string lname =
      q::pklnam(r).str().empty() ? intp(r) : strq(trimr(q::pklnam(r).str()));
  const int t = q::ipspec(r);
  if (t < 1 || t > nspec) {
    errmsg("Peak list " + lname + " has no spectrum type.");
    return;
  }
  spectrum_type& st = spec(t);
  const int n = q::ndim(r);
  if (n != st.ndim) {
    errmsg("Peak list " + lname + " has " + plural(n, "dimension") + ", its spectrum type " +
           strq(trimr(st.name.str())) + " " + intp(st.ndim) + ".");
    return;
  }
  const int npath = st.npath;
  if (st.hasnoe) st.npath = std::min(st.npath, 1);
  const std::string temp = std::string(trimr(st.name.str())) + "-temp";
  const int p0 = q::npeaks;

  const int infos = tovrakdata::infos, infof = tovrakdata::infof;
  tovrakdata::infos = 1;
  tovrakdata::infof = 1;
  Array<Str<1000>> none(1, 1);
  // Without structures the NOESY peaks come from an extended chain: said
  // below in one line of what the search did instead of the generator's
  // warning.
  const bool generic = st.hasnoe && q::nsstr < 1;
  expmak(none, 0, temp, st.name.str(), "", 0.0, 1.0, -1.0, 1, true, false, false);
  const int u = q::npkl + 1;
  if (!haverr()) expcop(temp, temp, false);
  tovrakdata::infos = infos;
  tovrakdata::infof = infof;
  st.npath = npath;
  if (haverr()) return;
  if (q::npkl < u) {
    errmsg("could not create temporary list " + temp + ".");
    return;
  }

  Array2<int> orders;
  heap_orders(n, orders);
  const int total = factorial(n);
  Array<int> order(1, n), best(1, n);
  for (int j = 1; j <= n; ++j) best(j) = j;  // kept when no order scores
  double bestscore = kNone;
  for (int m = 1; m <= total; ++m) {
    for (int j = 1; j <= n; ++j) order(j) = orders(j, m);
    const double s = score(r, u, order, n);
    if (s < bestscore) {
      bestscore = s;
      best = order;
    }
    putlin(4, "Score for column order " + strp(dimension_names(st, order, n)) + ": " +
                  realf(s, 0, 4));
  }

  q::npeaks = p0;
  alopik(p0, 0);
  // The entries that stay are untouched, so their volume contributions (as
  // a file may have given them) stay too; only the pointers are rebuilt.
  pikpoi();
  // Nor does the temporary list stay.
  q::npkl = u - 1;
  alopkl();
  if (generic)
    putlin(2, "Column order found against the expected peaks of an extended chain (no structures selected).");

  Array<int> perm(1, n);
  for (int j = 1; j <= n; ++j) perm(j) = best(q::iperm(j, r));
  for (int j = 1; j <= n; ++j) q::iperm(j, r) = perm(j);
  Array<int> shown(1, n);
  for (int j = 1; j <= n; ++j) shown(j) = q::iperm(j, r);
  putlin(2, "Optimal column order: " + strp(dimension_names(st, shown, n)));

  // Column j holds the values of dimension best(j).
  for (int p = 1; p <= q::npeaks; ++p) {
    if (q::ipkl(p) != r) continue;
    reorder(&q::ppm(1, p), best, n);
    reorder(&q::ipa(1, p), best, n);
    reorder(&q::iparef(1, p), best, n);
    if (q::nvpeak.allocated() && q::nvpeak.ubound() >= p) {
      reorder(q::nvpeak(p).widths.data(), best, n);
      reorder(q::nvpeak(p).bounds.data(), best, n);
    }
  }
}

}  // namespace quarn::spectradata
