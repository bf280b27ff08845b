#include "calc/minimize_command.h"

#include "interpreter/messages.h"

namespace quarn {

void minim(Array<Str<1000>>& /*params*/, int& /*nparam*/) {
  errmsg("Command \"minimize\" is not available yet.");
}

}  // namespace quarn
