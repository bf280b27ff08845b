#include "io/xplor_reader.h"

#include "interpreter/messages.h"

namespace quarn {

void read_xplor(Array<Str<1000>>& /*args*/, int& /*nargs*/, std::istream& /*in*/, const std::string& kind,
                const std::string& /*file*/, int /*mode*/) {
  errmsg("Reading of file type " + strq(kind) + " is not available yet.");
}

}  // namespace quarn
