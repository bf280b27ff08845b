/*
 * Splits the assigned entries of list 1 into diagonal and cross peaks, keeping their order, and
 * then finds which cross peaks can be normalised. The diagonal peaks must be complete before that
 * second step, because it looks up the atoms they cover. The output arrays and the record store
 * are sized last, from the final counts.
 */
#include "enoe/enoe_peaksort.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "data/quarndata.h"
#include "enoe/enoe_data.h"
#include "interpreter/messages.h"
#include "support/fortran_format.h"
#include "support/parallel.h"

namespace quarn::enoe_peaksort {

namespace q = quarndata;
namespace ed = enoe_data;

void peaksort(Array<int>& icross, int& ncross, Array<int>& idiag, int& ndiag, const Array<bool>& labile) {
  std::vector<int> diag, cross;
  int skipped = 0;
  for (int p = 1; p <= q::npeaks; ++p) {
    if (q::ipkl(p) != 1) continue;
    const int a1 = q::ipa(1, p);
    const int a2 = q::ipa(2, p);
    // Entries with an unassigned dimension are dropped before labile is indexed, and they do not
    // enter the skipped count.
    if (a1 == 0 || a2 == 0) continue;
    if (labile(a1) || labile(a2)) {
      ++skipped;
    } else if (a1 == a2) {
      diag.push_back(p);
    } else {
      cross.push_back(p);
    }
  }
  // The counts go straight to standard output, where the messages appear.
  putraw(fmt_i(q::npeaks, 12) + fmt_i(skipped, 12) + fmt_i(static_cast<int>(diag.size()), 12) +
         fmt_i(static_cast<int>(cross.size()), 12) + "\n");

  // Normalisable cross peaks: the atom of the normalising dimension has a
  // diagonal peak or a known I0.
  Array<bool> missing(1, std::max(q::na, 1));
  missing.fill(false);
  std::vector<int> normalisable;
  Array<bool> has_diagonal(1, std::max(q::na, 1));
  has_diagonal.fill(false);
  for (const int d : diag) has_diagonal(q::ipa(1, d)) = true;
  for (const int p : cross) {
    const int n = q::ipa(ed::u_norm, p);
    // An I0 of exactly 0 counts as known; a negative one does not.
    if (has_diagonal(n) || q::aizero(n) >= 0.0) {
      normalisable.push_back(p);
    } else {
      // A flag per atom, not a counter: an atom that blocks five cross peaks adds 1 to nmissing.
      missing(n) = true;
    }
  }
  int nmissing = 0;
  for (int a = 1; a <= q::na; ++a)
    if (missing(a)) ++nmissing;
  if (ed::u_normed == 0) putlin(3, "@/Using all (including non-normalizable) peaks:");
  if (ed::u_normed == 1) putlin(3, "@/Using normalizable peaks only:");
  putlin(3, "Total number of diagonal peaks:" + intn(static_cast<int>(diag.size()), 7));
  putlin(3, "Total number of cross peaks:   " + intn(static_cast<int>(cross.size()), 7));
  putlin(3, "Normalizable cross peaks:      " + intn(static_cast<int>(normalisable.size()), 7));
  putlin(3, "Atoms with missing diagonal:   " + intn(nmissing, 7));

  // Comes after the messages, so they give the number of all cross peaks, while ncross and the
  // store follow the reduced list.
  if (ed::u_normed == 1) cross = normalisable;
  ndiag = static_cast<int>(diag.size());
  ncross = static_cast<int>(cross.size());
  idiag.allocate(1, ndiag);
  for (int i = 1; i <= ndiag; ++i) idiag(i) = diag[static_cast<std::size_t>(i - 1)];
  icross.allocate(1, ncross);
  for (int i = 1; i <= ncross; ++i) icross(i) = cross[static_cast<std::size_t>(i - 1)];
  ed::datainit(ed::u_nt, ncross, ndiag);
}

}  // namespace quarn::enoe_peaksort
