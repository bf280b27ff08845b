/*
 * Builds one new peak list from several lists that hold the same peaks in the same order. The
 * store is first gathered by list and ordinal, then each peak of list 1 is merged with the peaks
 * at the same ordinal in the other lists, and the resulting rows are collected aside. Only when
 * they are complete does the store grow, with the new rows behind the existing ones. Peaks
 * correspond by ordinal, not by peak number.
 */
#include "peaks/peak_consolidate.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"

namespace quarn {

namespace q = quarndata;

namespace {

using Atoms = std::array<int, 8>;

// Assignment rows of the p-th peak of each list, in store order; lists are
// taken from each row's list number, so their order in the store and empty
// lists do not matter, and the sizes come from the data.
struct Gathered {
  // Element 0 of the outer vectors stays empty so that the list number is the index; peaks and
  // rows count from 0.
  std::vector<std::vector<std::vector<Atoms>>> rows;  // [list][peak][row]
  std::vector<std::vector<double>> upl;               // [list][peak]
};

// Two assignments agree when their first two atoms are the same in either order. Further
// dimensions are not compared, so the row met first supplies them.
bool same_pair(const Atoms& a, const Atoms& b) {
  return (a[0] == b[0] && a[1] == b[1]) || (a[0] == b[1] && a[1] == b[0]);
}

struct OutRow {
  int pointer, number;
  Atoms atoms;
  int source;
  double upl;
};

}  // namespace

void peaks_consol(std::string_view mode, double cutoff) {
  // The new list copies the attributes of the last one: without a list
  // there is nothing to consolidate and none to copy.
  if (q::npkl < 1) {
    errmsg("No peak list has been read.");
    return;
  }
  const int lists = q::npkl;
  const int nd = lists >= 1 ? q::ndim(1) : 0;
  // Truncated: 7 lists with cutoff 0.6 give 4.2, hence 4.
  const int nmin = static_cast<int>(lists * cutoff);
  Gathered g;
  g.rows.resize(static_cast<std::size_t>(lists) + 1);
  g.upl.resize(static_cast<std::size_t>(lists) + 1);
  for (int r = 1; r <= q::npeaks; ++r) {
    const int l = q::ipkl(r);
    // Only the first row of a peak has a positive count; its continuation rows are read in the
    // loop below.
    if (q::inpk(r) < 1 || l < 1 || l > lists) continue;
    std::vector<Atoms> peak;
    for (int row = r; row < r + q::inpk(r); ++row) {
      Atoms a{};
      for (int d = 1; d <= nd; ++d) a[static_cast<std::size_t>(d - 1)] = q::ipa(d, row);
      peak.push_back(a);
    }
    g.rows[static_cast<std::size_t>(l)].push_back(peak);
    g.upl[static_cast<std::size_t>(l)].push_back(q::pupl(r));
  }
  const bool all = txteq(mode, "all"), consolidated = txteq(mode, "consolidated");
  std::vector<OutRow> out;
  // Returned for a list with fewer peaks; static so that the reference stays valid.
  static const std::vector<Atoms> none;
  const auto peak_rows = [&g](int l, int o) -> const std::vector<Atoms>& {
    const auto& list = g.rows[static_cast<std::size_t>(l)];
    return o <= static_cast<int>(list.size()) ? list[static_cast<std::size_t>(o - 1)] : none;
  };
  int o = 0;
  for (int r = 1; r <= q::npeaks && (all || consolidated); ++r) {
    if (q::inpk(r) < 1 || q::ipkl(r) > 1) continue;
    // Counted before a peak can be dropped, otherwise later peaks would be merged with the wrong
    // ones of the other lists.
    ++o;
    int c = 0;
    for (int l = 1; l <= lists; ++l) {
      const auto& rows = peak_rows(l, o);
      if (!rows.empty() && rows[0][0] > 0) ++c;
    }
    if (consolidated && c < nmin) continue;
    std::vector<Atoms> merged;
    if (c >= nmin) {
      for (int l = 1; l <= lists; ++l)
        for (const Atoms& a : peak_rows(l, o)) {
          if (a[0] <= 0) continue;
          if (std::any_of(merged.begin(), merged.end(), [&a](const Atoms& m) { return same_pair(a, m); }))
            continue;
          if (consolidated) {
            int count = 1;
            for (int k = 1; k <= lists; ++k) {
              if (k == l) continue;
              for (const Atoms& b : peak_rows(k, o))
                if (b[0] > 0 && same_pair(a, b)) ++count;
            }
            // The count includes list l itself and must exceed nmin: with nmin 4 a pair found once
            // in each of 4 lists is dropped, one found in 5 is kept.
            if (count <= nmin) continue;
          }
          merged.push_back(a);
        }
    }
    // Upper limit: the value at position L/2 of the sorted limits of the
    // lists (also in mode "consolidated").
    std::vector<double> u;
    for (int l = 1; l <= lists; ++l) {
      const auto& list = g.upl[static_cast<std::size_t>(l)];
      u.push_back(o <= static_cast<int>(list.size()) ? list[static_cast<std::size_t>(o - 1)] : 0.0);
    }
    std::sort(u.begin(), u.end());
    // With 5 lists this is the second smallest value; a list without this peak contributes 0.0.
    const double upl = u[static_cast<std::size_t>(std::max(lists / 2, 1) - 1)];
    const int n = static_cast<int>(merged.size());
    // The first row holds the row count and the others the negative distance back to it, so three
    // assignments give 3, -1, -2. A peak without assignment still gets one row, with zero atoms.
    for (int i = 0; i < std::max(n, 1); ++i)
      out.push_back({i == 0 ? std::max(n, 1) : -i, all ? q::npk(r) : o,
                     n > 0 ? merged[static_cast<std::size_t>(i)] : Atoms{}, r, upl});
  }
  // The new list takes the attributes of list L.
  q::npkl = lists + 1;
  alopkl();
  const int nl = q::npkl;
  if (lists >= 1) {
    for (int d = 1; d <= 8; ++d) {
      q::ipel(d, nl) = q::ipel(d, lists);
      q::tolpkl(d, nl) = q::tolpkl(d, lists);
    }
    for (int d = 1; d <= nd; ++d) q::iperm(d, nl) = q::iperm(d, lists);
    q::pklnam(nl) = q::pklnam(lists);
    q::specnam(nl) = q::specnam(lists);
    q::ipspec(nl) = q::ipspec(lists);
  }
  q::ndim(nl) = nd;
  const int base = q::npeaks;
  alopik(base + static_cast<int>(out.size()), 5000);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const OutRow& b = out[i];
    const int row = base + static_cast<int>(i) + 1;
    inipik(row);
    q::npk(row) = b.number;
    q::ipkl(row) = nl;
    // Source rows lie at or below base, so the appended rows do not overwrite them.
    q::psel(row) = q::psel(b.source);
    q::inpk(row) = b.pointer;
    q::pupl(row) = b.upl;
    for (int d = 1; d <= 8; ++d) q::ppm(d, row) = 0.0;
    for (int d = 1; d <= nd; ++d) {
      q::ppm(d, row) = q::ppm(d, b.source);
      q::ipa(d, row) = b.atoms[static_cast<std::size_t>(d - 1)];
    }
    q::vol(row) = q::vol(b.source);
  }
  q::npeaks = base + static_cast<int>(out.size());
  alopik(q::npeaks, 0);
  putlin(2, intp(static_cast<int>(out.size())) + " consolidated peaks copied to list " +
                strp(trimr(q::pklnam(nl).str())));
}

void peak_consolidate_action(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "mode=*=all cutoff=@r=0.6");
  if (haverr()) return;
  peaks_consol(getpar("mode"), rparam("cutoff"));
}

}  // namespace quarn
