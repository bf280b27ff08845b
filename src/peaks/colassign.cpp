// Column order of a peak list.
#include "peaks/colassign.h"

#include <string>

#include "core/quarndata.h"
#include "interpreter/messages.h"
#include "support/fixed_text.h"
#include "support/text_utils.h"

namespace quarn::spectradata {

namespace q = quarndata;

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
  // The scoring against expected peaks needs the expected-peak generator;
  // the list keeps the order it has.
}

}  // namespace quarn::spectradata
