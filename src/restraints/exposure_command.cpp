// The command sasa (see exposure_command.h).
#include "restraints/exposure_command.h"

#include <cstdio>
#include <string>

#include "data/quarndata.h"
#include "data/quarndata_contacts.h"
#include "data/quarndata_molecule.h"
#include "interpreter/action_table.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "restraints/exposure_module.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn::sasa_module {

namespace qd = quarndata;

// Evaluates the exposure term on demand and prints which representatives it penalises. sasa_cmd
// picks an action from a table; make and write stop after the evaluation, while show goes on to
// the listing. printexposed has to call sasa_fcn first, because the counts and penalties it prints
// are the shared arrays which that call refills. Without representatives the loop is skipped and
// the closing line reports 0.
void printexposed() {
  sasa_fcn();
  int exposed = 0;
  std::string out;
  for (int j = 1; j <= qd::ncbeta; ++j) {
    // A positive penalty already implies a hydrophobic type and a count below sasamin; a count of
    // 4.5, for example, leaves 2.25 here and is listed.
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
  using Args = Array<Str<1000>>;
  using Run = void (*)(Args& a, int& n);
  static constexpr CommandAction<Run> actions[] = {
      {"make", [](Args&, int&) { sasa_fcn(); }},
      // The path is accepted, but the term has nothing to write: it is
      // evaluated only.
      {"write",
       [](Args& a, int& n) {
         params(a, n, "path=*=hbond.pdb");
         if (haverr()) return;
         getpar("path");
         if (!haverr()) sasa_fcn();
       }},
      {"show",
       [](Args& a, int& n) {
         params(a, n, "mode=sasa=sasa");
         if (haverr()) return;
         getpar("mode");
         if (!haverr()) printexposed();
       }},
      {"sasa", [](Args&, int&) {}},
  };
  static_assert(own_routines(actions));
  std::string action;
  // A null result means there is no action to run.
  if (const Run* run = parse_action(actions, "=make **", args, nargs, "sasa ", action)) (*run)(args, nargs);
}

}  // namespace quarn::sasa_module
