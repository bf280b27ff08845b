#include "calc/dynamics_command.h"

#include "interpreter/messages.h"

namespace quarn {

void moldyn(Array<Str<1000>>& /*params*/, int& /*nparam*/, std::string_view /*version*/) {
  errmsg("Command \"md\" is not available yet.");
}

}  // namespace quarn
