#include "plot/plot.h"

#include "interpreter/messages.h"
#include "plot/grafdata.h"

namespace quarn {

void ginit() { grafdata::closed = -1; }

void cmdplo(const Array<Str<1000>>&, int) { errmsg("The plot command is not available yet."); }

void getgrf(const Array<Str<1000>>&, int) {
  if (grafdata::iugrf < 1) return;
  errmsg("The plot command is not available yet.");
}

}  // namespace quarn
