#include "interpreter/tovrakdata.h"

namespace quarn::tovrakdata {

int isubr(std::string_view name) {
  if (nsub <= 0) return nsub;
  for (int k = nsub; k >= 1; --k)
    if (txteq(sublin(isub(k)), name)) return k;
  return 0;
}

}  // namespace quarn::tovrakdata
