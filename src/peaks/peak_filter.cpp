/*
 * Reduces the peak store to the selected peaks that lie close to some reference peak. The action
 * turns its text options into flags, labels and tolerances; pikflt checks them, maps the labels to
 * the dimensions of each list, marks the matching peaks and then closes the gaps in place. The
 * checks that can end in an error come before the first change to the store, so a refused call
 * leaves the peaks as they were.
 */
#include "peaks/peak_filter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "molecule/selection.h"
#include "peaks/entry_commands.h"
#include "data/pointers.h"
#include "data/spectradata.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;

namespace {

// map(1..nl): the dimension of the list that carries each label, 0 when
// absent; true when all labels are present.
bool label_map(int list, const Array<Str<6>>& names, int nl, Array<int>& map) {
  for (int k = 1; k <= nl; ++k) map(k) = 0;
  const int type = q::ipspec(list);
  // Without a valid spectrum type there are no dimension names, so only an empty label set is
  // satisfied.
  if (type < 1 || type > spectradata::nspec) return nl == 0;
  const spectradata::spectrum_type& spec = spectradata::spec(type);
  for (int d = 1; d <= q::ndim(list); ++d)
    for (int k = 1; k <= nl; ++k)
      if (!names(k).blank() && txteq(spec.dimnam(d), names(k))) {
        // A dimension serves only the first label that fits: with N given twice the second stays 0
        // and the map fails.
        map(k) = d;
        break;
      }
  for (int k = 1; k <= nl; ++k)
    if (map(k) < 1) return false;
  return true;
}

// The position of the last label, not their number: a blank between two labels is counted, and
// label_map then fails on it.
int last_nonblank(const Array<Str<6>>& names) {
  int n = 0;
  for (int k = 1; k <= 8; ++k)
    if (!names(k).blank()) n = k;
  return n;
}

}  // namespace

void pikflt(const Array<bool>& sel, const Array<bool>& ref, Array<Str<6>>& labels,
            Array<Str<6>>& reflabels, const Array<double>& tol) {
  const int nl = last_nonblank(labels);
  if (txteq(reflabels(1), "*"))
    for (int k = 1; k <= 8; ++k) reflabels(k) = k <= nl ? labels(k) : Str<6>();
  if (last_nonblank(reflabels) != nl) {
    errmsg("Different number of labels and reference labels.");
    return;
  }
  bool zero = true, positive = true;
  for (int k = 1; k <= nl; ++k) {
    zero = zero && tol(k) == 0.0;
    positive = positive && tol(k) > 0.0;
  }
  // Zero stands for the lists' own tolerances only when it holds for every label; a mixture such
  // as 0.3 and 0 is refused.
  if (!zero && !positive) {
    errmsg("Non-positive chemical shift tolerance.");
    return;
  }
  const int np = q::npeaks;
  std::vector<char> cand(static_cast<std::size_t>(np) + 1, 0), matched(static_cast<std::size_t>(np) + 1, 0);
  for (int r = 1; r <= np; ++r) cand[static_cast<std::size_t>(r)] = q::inpk(r) > 0 && sel(r);
  // Candidates without the labels never take part.
  Array<int> pmap(1, 8), rmap(1, 8);
  for (int r = 1; r <= np; ++r)
    if (cand[static_cast<std::size_t>(r)] && !label_map(q::ipkl(r), labels, nl, pmap))
      cand[static_cast<std::size_t>(r)] = 0;
  int nref = 0;
  for (int i = 1; i <= np; ++i)
    if (q::inpk(i) > 0 && ref(i) && label_map(q::ipkl(i), reflabels, nl, rmap)) ++nref;
  if (nref == 0) {
    // Without a reference peak nothing could match, and the whole store
    // would go.
    errmsg("No reference peak with the specified labels.");
    return;
  }
  int nsel = 0;
  for (int r = 1; r <= np; ++r)
    if (cand[static_cast<std::size_t>(r)]) ++nsel;
  if (nsel == 0) {
    // Nor without a peak to filter (a label not in the lists, or a
    // selection without assigned peaks): nothing could be kept.
    errmsg("No selected peak with the specified labels.");
    return;
  }
  const bool listing = inflev() >= 4;
  for (int i = 1; i <= np; ++i) {
    // The label_map call also fills rmap, which the comparison below uses for peak i.
    if (q::inpk(i) < 1 || !ref(i) || !label_map(q::ipkl(i), reflabels, nl, rmap)) continue;
    for (int c = 1; c <= np; ++c) {
      // The first matching reference peak settles a candidate, so it is listed once.
      if (!cand[static_cast<std::size_t>(c)] || matched[static_cast<std::size_t>(c)]) continue;
      const int list = q::ipkl(c);
      // Candidates may come from lists with different dimension orders, so the map is made anew
      // for each.
      label_map(list, labels, nl, pmap);
      bool match = true;
      for (int k = 1; k <= nl && match; ++k) {
        double t = tol(k);
        if (zero) {
          // The filtered peak's own dimension of the label.
          const int d = pmap(k);
          // The larger of the list's tolerance and the general one: 0.02 and 0.03 give 0.03.
          t = std::max(q::tolpkl(d, list), q::ipel(d, list) <= 1 ? q::tolppm(2) : q::tolppm(3));
        }
        match = std::fabs(q::ppm(rmap(k), i) - q::ppm(pmap(k), c)) <= t;
      }
      if (!match) continue;
      // Only the first row of a peak is a candidate, so its continuation rows must be marked here
      // to be kept with it.
      for (int r = c; r < c + q::inpk(c); ++r) matched[static_cast<std::size_t>(r)] = 1;
      if (listing)
        putlin(4, "Peak " + intp(q::npk(c)) + " matches reference peak " + intp(q::npk(i)) + ".");
    }
  }
  putlin(2, plural(nref, "reference peak") + " with specified labels.");
  putlin(2, plural(nsel, "selected peak") + " with specified labels.");
  int w = 0;
  // w never passes r, so no row is overwritten before it has been dealt with, and the continuation
  // rows stay behind their first row.
  for (int r = 1; r <= np; ++r)
    if (matched[static_cast<std::size_t>(r)]) coppik(r, ++w);
  putlin(2, plural(w, "matching peak") + ", " + plural(np - w, "peak") + " deleted.");
  q::npeaks = w;
  alopik(w, 0);
  pikpoi();
  pikvol();
}

void peak_filter_action(Array<Str<1000>>& params, int& nparam) {
  Array<bool> flags, ref;
  if (!parse_selection(params, nparam,
                       "selection=*= refsel=*= labels=*=N,HN reflabels=*=* tolerance=*=0.0", 3,
                       q::npeaks, flags))
    return;
  getsel("refsel", 3, ref);
  if (haverr()) return;
  Array<Str<6>> labels(1, 8), reflabels(1, 8);
  Array<Str<1000>> words(1, 8);
  Array<double> tol(1, 8);
  tol.fill(0.0);
  const auto read_names = [&words](std::string text, Array<Str<6>>& names) {
    std::replace(text.begin(), text.end(), ',', ' ');
    int n = 0;
    ssplit(text, words, n, 8);
    // Places beyond the names given become blank, which last_nonblank relies on to find the end.
    for (int k = 1; k <= 8; ++k) names(k) = k <= n ? Str<6>(fit(words(k).str(), 6)) : Str<6>();
  };
  read_names(getpar("labels"), labels);
  read_names(getpar("reflabels"), reflabels);
  std::string text = getpar("tolerance");
  std::replace(text.begin(), text.end(), ',', ' ');
  int n = 0;
  ssplit(text, words, n, 8);
  // Values not given stay 0.0 from the fill above, so one positive value for two labels ends in
  // the tolerance error of pikflt.
  for (int k = 1; k <= n; ++k) {
    const auto v = list_read_r(words(k).str());
    if (!v) {
      errmsg("Illegal chemical shift tolerance " + strq(trimr(words(k).str())) + ".");
      return;
    }
    tol(k) = *v;
  }
  pikflt(flags, ref, labels, reflabels, tol);
}

}  // namespace quarn
