#include "interpreter/tovrakdata.h"

#include "interpreter/vardata.h"

namespace quarn::tovrakdata {

std::string error_action() {
  if (inerract || (erractlev > 0 && vardata::iunit >= erractlev)) return "exit";
  const int k = ivar("erract", vardata::var, vardata::nvar);
  return k > 0 ? vardata::vardef(k).str() : std::string("exit");
}

bool error_taken_over() {
  if (vardata::iunit < 11) return false;
  const std::string action = error_action();
  return !txteq(action, "exit") && !txteq(action, "NULL");
}

int isubr(std::string_view name) {
  if (nsub <= 0) return nsub;
  for (int k = nsub; k >= 1; --k)
    if (txteq(sublin(isub(k)), name)) return k;
  return 0;
}

}  // namespace quarn::tovrakdata
