#include "io/restraint_file_writers.h"

#include "interpreter/messages.h"

namespace quarn {

const char* restraint_write_options(const std::string& /*action*/) { return nullptr; }

std::string write_restraints(std::ostream& /*out*/, const std::string& action, const std::string& /*file*/) {
  errmsg("Writing of file type " + strq(action) + " is not available yet.");
  return {};
}

}  // namespace quarn
