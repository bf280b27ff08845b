#include "analysis/random_structures.h"

#include "interpreter/messages.h"

namespace quarn {

void ranstr(Array<Str<1000>>& /*params*/, int& /*nparam*/) {
  errmsg("Command \"randomize\" is not available yet.");
}

}  // namespace quarn
