// Simulated peak lists (see peak_create.h).
#include "peaks/peak_create.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <vector>

#include "calc/geometry.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "io/peak_list_writer.h"
#include "calc/descriptors.h"
#include "data/pointers.h"
#include "data/spectradata.h"

namespace quarn {

namespace q = quarndata;

namespace {

constexpr int kReserve = 5000;

// The creation in progress: the new rows are made after the existing ones
// and with a list number of their own, so that a failure can drop them and
// leave the store and the lists as they were.
struct Creation {
  int ndim = 0;
  std::span<const int> el, perm;
  int spectrum = 0;
  bool additional = false;
  int old_peaks = 0;
  int old_lists = 0;
  int list = 0;      // list number of the new rows
  int next = 0;      // last peak number given
  int rows = 0;      // rows made

  int effective(int a) const { return q::iael(a) == 0 ? 1 : q::iael(a); }
  // An entry that holds the unassigned marker gives no peak position.
  bool has_shift(int a) const { return q::has_shift(a, 1); }
  bool eligible(int a, int k) const { return has_shift(a) && effective(a) == el[static_cast<std::size_t>(k - 1)]; }
  // Partner of atom a in dimension k (3: of the dimension-2 atom, 4: of the
  // dimension-1 atom), 0 when not acceptable.
  int partner(int a, int k) const {
    const int p = iaob(a, el[static_cast<std::size_t>(k - 1)]);
    return has_shift(p) && effective(p) == el[static_cast<std::size_t>(k - 1)] ? p : 0;
  }
  // The next peak number (after the largest one of the lists kept); false,
  // with an error, when it would go beyond the largest number there is.
  bool next_number() {
    if (next == std::numeric_limits<int>::max()) {
      errmsg("New peak numbers after " + intp(next) + " go beyond the largest peak number " + intp(next) + ".");
      return false;
    }
    ++next;
    return true;
  }
  // Appends a row for the atoms a1, a2 with the peak number n; false when a
  // calibration factor is missing (error reported).
  bool row(int a1, int a2, int n, double d) {
    const int e = q::npeaks + (++rows);
    alopik(e, kReserve);
    inipik(e);
    q::npk(e) = n;
    q::ipkl(e) = list;
    q::ipa(1, e) = a1;
    q::ipa(2, e) = a2;
    if (ndim >= 3) q::ipa(3, e) = partner(a2, 3);
    if (ndim >= 4) q::ipa(4, e) = partner(a1, 4);
    for (int k = 1; k <= std::min(ndim, 4); ++k)
      if (q::ipa(k, e) >= 1) q::ppm(k, e) = q::shift(q::ipa(k, e), 1);
    for (int a : {a1, a2}) {
      if (q::acal(a, 1) <= 0.0) {
        errmsg("No calibration constant for " + strn(adescr(a), -14) + ".");
        return false;
      }
    }
    q::vol(e) = std::sqrt(q::acal(a1, 1) * q::acal(a2, 1)) / std::pow(d, 6);
    q::icolor(e) = 2;
    q::qf(e) = 1.0;
    return true;
  }
};

// Starts a creation: lists exist so that shifts and factors of list 1 can
// be read.
Creation start(int spectrum, std::span<const int> elements, std::span<const int> permutation,
               bool additional) {
  Creation c;
  c.spectrum = spectrum;
  c.ndim = spectradata::spec(spectrum).ndim;
  c.el = elements;
  c.perm = permutation;
  c.additional = additional;
  if (q::npkl == 0) {
    // Nothing to keep: the new list is the first.
    q::npeaks = 0;
    q::npkl = 1;
    alopkl();
    c.additional = true;  // the list exists already
    c.old_lists = 0;
    c.list = 1;
  } else {
    c.old_lists = q::npkl;
    c.list = q::npkl + 1;
    if (additional) {
      q::npkl = c.list;
      alopkl();
    }
  }
  c.old_peaks = q::npeaks;
  if (additional)
    for (int e = 1; e <= q::npeaks; ++e) c.next = std::max(c.next, q::npk(e));
  return c;
}

// Drops the rows made and the new list. Without an earlier list the
// per-list arrays keep their one column, which holds the shift list and
// the calibration factors of list 1 as they were before.
void withdraw(const Creation& c) {
  alopik(c.old_peaks, kReserve);
  q::npeaks = c.old_peaks;
  if (q::npkl != c.old_lists) {
    q::npkl = c.old_lists;
    if (c.old_lists >= 1) alopkl();
  }
}

// Makes the new rows the new list: without additional it replaces every
// earlier list and peak.
void finish(const Creation& c) {
  int l = c.list;
  if (!c.additional) {
    for (int e = c.old_peaks + 1; e <= q::npeaks; ++e) {
      coppik(e, e - c.old_peaks);
      q::ipkl(e - c.old_peaks) = 1;
    }
    q::npeaks -= c.old_peaks;
    q::npkl = 1;
    alopkl();
    l = 1;
  }
  alopik(q::npeaks, kReserve);
  q::ndim(l) = c.ndim;
  q::ipspec(l) = c.spectrum;
  for (int k = 1; k <= 8; ++k) {
    q::ipel(k, l) = c.el[static_cast<std::size_t>(k - 1)];
    q::iperm(k, l) = c.perm[static_cast<std::size_t>(k - 1)];
    q::tolpkl(k, l) = 0.0;
  }
  q::pklnam(l) = "simulated";
  for (int a = 1; a <= q::na; ++a)
    for (int s = 1; s <= 8; ++s) q::aobs(a, l, s) = true;
}

}  // namespace

void makpik(double dmin, double dmax, int nstr, int spectrum, std::span<const int> elements,
            std::span<const int> permutation, bool additional, int& created) {
  created = 0;
  if (q::nsstr < nstr) {
    wrnmsg("Not enough structures selected, no peaks created.");
    return;
  }
  Creation c = start(spectrum, elements, permutation, additional);
  // A pair has a distance only where all its atoms are placed, and none
  // when its expansion names one atom twice (an atom and a pseudo atom
  // that stands for it).
  const std::vector<bool> placed = q::placed_in_selected_structures();
  int unplaced = 0;  // pairs left out for atoms without coordinates
  std::vector<int> first, second;
  for (int a = 1; a <= q::na; ++a) {
    if (c.eligible(a, 1)) first.push_back(a);
    if (c.eligible(a, 2)) second.push_back(a);
  }
  Array2<int> pairs;
  for (const int a1 : first) {
    if (c.ndim >= 4 && c.partner(a1, 4) == 0) continue;
    for (const int a2 : second) {
      if (a2 == a1 || (c.ndim >= 3 && c.partner(a2, 3) == 0)) continue;
      int n = 0;
      expand(a1, a2, pairs, n);
      bool measurable = n >= 1, all_placed = true;
      for (int k = 1; k <= n && measurable; ++k) {
        all_placed = placed[static_cast<std::size_t>(pairs(1, k))] && placed[static_cast<std::size_t>(pairs(2, k))];
        measurable = pairs(1, k) != pairs(2, k) && all_placed;
      }
      if (!all_placed) ++unplaced;
      if (!measurable) continue;
      int count = 0;
      double sum = 0.0;
      for (int t = 1; t <= q::nsstr; ++t) {
        const double d = dr6sum(pairs, n, q::isstr(t), false);
        if (d >= dmin && d <= dmax) ++count;
        sum += d;
      }
      if (count < nstr) continue;
      if (additional) {
        bool known = false;
        for (int e = 1; e <= c.old_peaks && !known; ++e)
          known = q::ipa(1, e) == a1 && q::ipa(2, e) == a2;
        if (known) continue;
      }
      if (!c.next_number() || !c.row(a1, a2, c.next, sum / q::nsstr)) {
        withdraw(c);
        return;
      }
    }
  }
  if (unplaced > 0)
    wrnmsg(plural(unplaced, "atom pair") + " left out: atoms without coordinates in the selected structures.");
  q::npeaks += c.rows;
  created = c.rows;
  finish(c);
}

void uplpik(int spectrum, std::span<const int> elements, std::span<const int> permutation,
            bool additional, int& created) {
  created = 0;
  Creation c = start(spectrum, elements, permutation, additional);
  for (int o = 1; o <= 2; ++o) {
    int previous = 0;
    for (int r = 1; r <= q::ndco; ++r) {
      const int f = q::indco(r) >= 0 ? r : r + q::indco(r);
      if (!q::dcosel(r) || q::dco(f) <= 0.0) continue;
      const int a1 = q::idcoa(o, r), a2 = q::idcoa(3 - o, r);
      if (!c.eligible(a1, 1) || !c.eligible(a2, 2)) continue;
      if (c.ndim >= 4 && c.partner(a1, 4) == 0) continue;
      if (c.ndim >= 3 && c.partner(a2, 3) == 0) continue;
      if (f != previous && !c.next_number()) {
        withdraw(c);
        return;
      }
      previous = f;
      if (!c.row(a1, a2, c.next, q::dco(f))) {
        withdraw(c);
        return;
      }
    }
  }
  q::npeaks += c.rows;
  pikpoi();
  if (additional) {
    int last = c.old_peaks;
    for (int e = c.old_peaks + 1; e <= q::npeaks; ++e) {
      if (q::inpk(e) < 0) continue;
      bool known = false;
      for (int p = 1; p <= c.old_peaks && !known; ++p) known = q::inpk(p) > 0 && pikeq(e, p);
      if (known) continue;
      for (int k = e; k < e + q::inpk(e); ++k) coppik(k, ++last);
    }
    q::npeaks = last;
    pikpoi();
  }
  created = q::npeaks - c.old_peaks;
  finish(c);
}

}  // namespace quarn
