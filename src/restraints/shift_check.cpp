#include "restraints/shift_check.h"

#include <string>

#include "data/quarndata.h"
#include "interpreter/messages.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Entries of one message: the head takes five values, each entry two, and
// a message takes at most 29.
constexpr int kMaxEntries = 12;

// An entry that holds no shift (999.0, as shifts initialize leaves it) is
// none: it is in no conflict with the shifts of its group.
bool has_shift(int atom, int list) { return q::has_shift(atom, list); }

}  // namespace

void chkcsl(int list, const std::function<void(std::string_view)>& report) {
  if (!q::iprot.allocated() || !q::shift.allocated()) return;
  const int first = list < 1 ? 1 : list;
  const int last = list < 1 ? q::npkl : list;
  for (int l = first; l <= last; ++l) {
    if (l > q::iprot.ubound(2)) break;
    for (int i = 1; i <= q::na; ++i) {
      if (!has_shift(i, l) || q::nqa(i) <= 0) continue;
      std::string detail;
      int entries = 0;
      int g = 0;
      auto add = [&](int atom) {
        if (entries >= kMaxEntries) return;
        detail += ", " + strp(q::anam(atom).str()) + " " + realf(q::shift(atom, l), 0, 3);
        ++entries;
      };
      for (int k = 1; k <= q::nqa(i); ++k) {
        const int h = q::iqa(k, i);
        if (h < 1 || h > q::na) continue;
        if (has_shift(h, l)) add(h);
        const int p = q::iaq(h);
        if (p > 0 && p != i && p != g) {
          g = p;
          if (has_shift(p, l)) add(p);
        }
      }
      if (detail.empty()) continue;
      const int r = q::iar(i);
      report("Inconsistency in chemical shift list " + intp(l) + " for " + strp(q::rnam(r).str()) + " " +
             strp(q::rnum(r).str()) + ": " + strp(q::anam(i).str()) + " " + realf(q::shift(i, l), 0, 3) +
             detail);
    }
  }
}

}  // namespace quarn
