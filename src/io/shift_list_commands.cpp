// The prot, bmrb and nmrview branches of the read command: a chemical-shift
// list read without append serves list 1 and every further peak list; one
// read with append takes the slot after the last peak list.
#include "io/shift_list_commands.h"

#include <algorithm>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "io/peak_list_commands.h"
#include "io/shift_list_reader.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;

void read_shift_list(Array<Str<1000>>& args, int& nargs, std::istream& in, int code, const std::string& file,
                     int mode) {
  params(args, nargs, "deviation=0.0<=@r=1.0E10 reference append add multiple index");
  if (haverr()) return;
  const bool reference = option("reference");
  q::refcsl = q::refcsl || reference;

  // The target list; the per-list arrays grow to hold it while the count of
  // peak lists stays.
  const int l = option("append") ? q::npkl + 1 : 1;
  // A list read with append that finds the slot after the last peak list
  // holding shifts (read with append before, or without any peak list)
  // replaces them: said once the new list is read.
  bool replaces = false;
  if (option("append") && !option("add") && q::iprot.allocated() && l <= q::iprot.extent(2) &&
      q::iprot.extent(1) >= q::na) {
    for (int a = 1; a <= q::na && !replaces; ++a) replaces = q::iprot(a, l) > 0;
  }
  const std::string replaced = replaces ? std::string(trimr(q::cslnam(l).str())) : std::string();
  if (l > q::npkl) {
    const int npkl = q::npkl;
    q::npkl = l;
    alopkl();
    q::npkl = npkl;
  }

  int count = 0;
  getpro(in, code, option("add"), rparam("deviation"), mode, l, option("multiple"), option("index"), count);
  if (haverr()) return;

  name_list_after_file(q::cslnam, l, file, "chemical shift list");
  const int last = std::max(q::npkl, l);
  for (int i = l; i <= last; ++i) {
    for (int a = 1; a <= q::na; ++a) {
      q::iprot(a, i) = q::iprot(a, l);
      q::shift(a, i) = q::shift(a, l);
      q::dshift(a, i) = q::dshift(a, l);
      if (reference) {
        q::iprotr(a, i) = q::iprot(a, l);
        q::shiftr(a, i) = q::shift(a, l);
      } else if (l == 1 && !q::refcsl) {
        q::iprotr(a, i) = -999999;
        q::shiftr(a, i) = q::no_shift;
      }
    }
    q::cslnam(i) = q::cslnam(l);
  }
  if (replaces)
    wrnmsg("Chemical shift list " + intp(l) + (replaced.empty() ? std::string() : " (" + strq(replaced) + ")") +
           ", which no peak list uses, replaced by " + strq(file) +
           ": a list read with append goes to the slot after the last peak list.");
  putlin(2, "Chemical shift list " + strq(file) + " read, " + plural(count, "chemical shift") + ".");
}

}  // namespace quarn
