// The command sasa (see exposure_command.h).
#include "restraints/exposure_command.h"

#include <cstdio>
#include <string>

#include "data/quarndata.h"
#include "data/quarndata_contacts.h"
#include "data/quarndata_molecule.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "restraints/exposure_module.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn::sasa_module {

namespace qd = quarndata;

void printexposed() {
  sasa_fcn();
  int exposed = 0;
  std::string out;
  for (int j = 1; j <= qd::ncbeta; ++j) {
    if (buried(j) <= 0.0) continue;
    ++exposed;
    const int r = cbetares(j);
    out += "fcn sasa" + fmt_i(j, 8) + fmt_f(sasa(j), 8, 4) + fmt_f(buried(j), 8, 4) + " " +
           pad(qd::rnam(r).str(), 5) + pad(qd::rnum(r).str(), 10) + fmt_f(cbetahydro(j), 8, 4) + "\n";
  }
  out += std::to_string(exposed) + " hydrophobic residues exposed\n";
  putraw(out);
}

void sasa_cmd(Array<Str<1000>>& args, int& nargs) {
  params(args, nargs, "action=make|write|show|sasa=make **");
  if (haverr()) return;
  const std::string action(trimr(fit(getpar("action"), 20)));
  if (haverr()) return;
  setcmd("sasa " + action);
  if (action == "make") {
    sasa_fcn();
  } else if (action == "show") {
    params(args, nargs, "mode=sasa=sasa");
    if (haverr()) return;
    getpar("mode");
    if (haverr()) return;
    printexposed();
  } else if (action == "write") {
    // The path is accepted, but the term has nothing to write: it is
    // evaluated only.
    params(args, nargs, "path=*=hbond.pdb");
    if (haverr()) return;
    getpar("path");
    if (haverr()) return;
    sasa_fcn();
  }
  // The action sasa does nothing.
}

}  // namespace quarn::sasa_module
