#include "core/peak_functions.h"

namespace quarn {

bool pkfun(std::string_view /*name*/, const Array<int>& /*args*/, int /*nargs*/, Array<int>& /*itab*/,
           Array<double>& /*rtab*/, Array<std::complex<double>>& /*ctab*/, Array<Str<1000>>& /*stab*/,
           Array<int>& /*ttab*/) {
  return false;
}

}  // namespace quarn
