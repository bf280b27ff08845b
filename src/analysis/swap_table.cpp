#include "analysis/swap_table.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/bundle_swapping.h"
#include "analysis/hbond_table.h"
#include "calc/swapping.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace quarn {

namespace q = quarndata;

void stable(const Array<bool>& flags, int& nmin, double gap, bool apply) {
  if (q::nsstr == 0) {
    errmsg("No structures selected.");
    return;
  }
  // Without swapping every structure keeps the identity, and the swap
  // lists and target differences are those of an earlier run: the table
  // would call every pair kept, and apply would fix them so for good.
  if (q::iswap == 0) {
    errmsg("No stereospecific swapping with swap = 0.");
    return;
  }
  nmin = std::min(nmin, static_cast<int>(q::nsstr));
  putlin(2, "@/Atoms with consistent swapping in " + intp(nmin) + " or more structures:");
  // A row: residue, atoms, gap and count in 37 characters, the marks, and
  // " as input" after them.
  constexpr int kRowText = 37 + 9;
  const int marked = marked_structures(kRowText);
  putlin(2, strp(structure_ruler(std::string(27, ' ') + " TF gap    ", marked)));
  marked_structures(kRowText, true);
  // A pair that some selected structure does not place (a bundle read
  // without its protons) cannot be judged there: its target function does
  // not change when swapped, and the table would call it kept.
  const std::vector<bool> placed = q::placed_in_selected_structures();
  swapup();

  const long na = q::na;
  Array<bool> toswap(1, std::max<int>(q::na, 1)), listed(1, std::max<int>(q::na, 1));
  toswap.fill(false);
  listed.fill(false);
  int nlisted = 0, ninput = 0;
  std::string marks;
  for (int e = 1; e <= q::naswap; ++e) {
    const int a = q::iaswap(e);
    if (!flags(a)) continue;
    const int partner = std::abs(q::iap(a));
    if (!placed[static_cast<std::size_t>(a)] ||
        (partner >= 1 && partner <= q::na && !placed[static_cast<std::size_t>(partner)]))
      continue;
    marks.assign(static_cast<std::size_t>(marked), '-');
    int c = 0;
    for (int k = 1; k <= q::nsstr; ++k) {
      const long s = q::isstr(k);
      const long e = s * na + a;
      if (q::ias.allocated() && e <= q::ias.ubound() && q::ias(e) != a) {
        if (k <= marked) marks[static_cast<std::size_t>(k - 1)] = '*';
        ++c;
      }
    }
    const int u = q::nsstr - c;
    if (std::max(c, u) < nmin || std::fabs(q::tfdiff(e)) < gap) continue;
    // The side that holds the majority decides, as the summary counts it:
    // with structures= at most half the bundle, a pair swapped in a
    // minority of at least that many structures is kept as input (it was
    // swapped against the majority, and the summary called it kept).
    const bool swapped = c >= u;
    ++nlisted;
    if (!swapped) ++ninput;
    std::string status;
    if (apply) {
      listed(a) = true;
      if (swapped) {
        toswap(a) = true;
        status = "swapped";
      } else {
        status = "as input";
      }
    }
    const std::string id(trim(q::rnum(q::iar(a)).str()));
    const std::string row = fmt_a(id.substr(0, 4), 4) + "  " + q::rnam(q::iar(a)).padded() + "  " +
                            q::anam(a).padded() + " " + q::anam(std::abs(q::iap(a))).padded() +
                            fmt_f(q::tfdiff(e), 10, 3) + fmt_i(u >= c ? u : -c, 5) + " " + marks + " " +
                            status;
    putlin(2, strp(trimr(row)));
  }
  if (apply) {
    swacon(toswap);
    seliap(listed);
    for (int a = 1; a <= q::na; ++a) {
      if (listed(a) && q::iapg(a) > 0) {
        q::iap(a) = -std::abs(q::iap(a));
        q::iapg(a) = -q::iapg(a);
      }
    }
  }
  putlin(2, plural(nlisted, "stereo pair") + (apply ? " assigned: " : " listed: ") + intp(ninput) +
                " as input, " + intp(nlisted - ninput) + " swapped.");
}

}  // namespace quarn
