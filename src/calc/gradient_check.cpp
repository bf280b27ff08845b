#include "calc/gradient_check.h"

#include "interpreter/messages.h"

namespace quarn {

void chkgrd(Array<Str<1000>>& /*params*/, int& /*nparam*/) {
  errmsg("Command \"gradient\" is not available yet.");
}

}  // namespace quarn
