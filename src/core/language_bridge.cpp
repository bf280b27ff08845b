/*
 * Links language variables to program settings: inivar sets the seed and creates its variable,
 * expsys copies later assignments back into the setting, and sysfun declines function names by
 * writing type code 0.
 */
#include "core/language_bridge.h"

#include "core/quarndata.h"
#include "interpreter/impexp.h"
#include "interpreter/messages.h"

namespace quarn {

void sysfun(std::string_view name, const Array<int>& args, int nargs, Array<int>& itab,
            Array<double>& rtab, Array<std::complex<double>>& ctab, Array<Str<1000>>& stab,
            Array<int>& ttab) {
  (void)name;
  (void)nargs;
  (void)itab;
  (void)rtab;
  (void)ctab;
  (void)stab;
  // No program function is known yet: every name is declined.
  if (args.size() >= 1 && args(1) >= ttab.lbound() && args(1) <= ttab.ubound()) ttab(args(1)) = 0;
}

void expsys(std::string_view name, Str<1000>& value) {
  if (txteq(name, "seed")) {
    // The value is read into a local first, so a failed read returns before iseed is touched.
    int seed = quarndata::iseed;
    expi(value, seed);
    if (haverr()) {
      errmsg("Illegal value " + strq(value.str()) + " for the variable " + strq(trimr(name)) + ".");
      return;
    }
    quarndata::iseed = seed;
  }
}

void inivar() {
  quarndata::iseed = 3771;
  impi("seed", quarndata::iseed);
}

}  // namespace quarn
