// The command write.
#include "io/write_command.h"

#include <fstream>
#include <string>

#include "core/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "io/library_writer.h"
#include "support/ranges.h"

namespace quarn {

namespace qd = quarndata;

namespace {

// Actions of the write command whose writers are not part of the program yet.
bool pending_action(const std::string& a) {
  static const char* const actions[] = {"seq",  "rho",   "rdc",    "csa",  "dpot",   "dlst",  "fra",
                                        "pcs",  "aco",   "cco",    "cor",  "pdb",    "cif",   "ang",
                                        "upl",  "lol",   "peaks",  "xpk",  "sparky", "assign", "prot",
                                        "bmrb", "nef",   "peak_ovw", "spectrum"};
  for (const char* c : actions) {
    if (a == c) return true;
  }
  return false;
}

}  // namespace

void writef(Array<Str<1000>>& args, int& nargs, std::string_view /*version*/) {
  if (nargs < 1) {
    errmsg("Missing parameter \"file\".");
    return;
  }
  const std::string first = args(1).str();
  const std::size_t slash = first.rfind('/');
  const std::size_t dot = first.rfind('.');
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  std::string action;
  if (has_ext) {
    action = fit(first.substr(dot + 1), 40);
    params(args, nargs, "file=* ** append");
  } else {
    params(args, nargs,
           "action=lib|seq|aco|ang|cor|pcs|pdb|rdc|upl|lol|cco|peaks|xpk|sparky|assign|prot|bmrb|peak_ovw|csa|nef|"
           "fra|spectrum|cif|rho|dlst|dpot file=@f.$action ** append");
  }
  if (haverr()) return;
  if (!has_ext) action = fit(getpar("action"), 40);
  setcmd("write " + action);
  if (qd::nr < 1 && action != "lib") {
    errmsg("No sequence present.");
    return;
  }
  const std::string file = fit(getpar("file"), 200);
  chknam(file);
  const bool append = option("append");

  std::ofstream out;
  if (action != "spectrum") {
    out.open(file, std::ios::out | std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!out) {
      errmsg("Output file " + strq(file) + " cannot be opened.");
      return;
    }
  }

  if (action == "lib") {
    params(args, nargs, "names");
    if (haverr()) return;
    putlib(out, option("names") ? 0 : 1);
    out.flush();
    if (!out) {
      errmsg("Output file " + strq(file) + " cannot be written.");
      return;
    }
    if (haverr()) return;
    putlin(2, "Library file " + strq(file) + " written, " + plural(qd::naa, "residue type") + ".");
    return;
  }
  if (pending_action(action)) {
    errmsg("Writing of file type " + strq(action) + " is not available yet.");
    return;
  }
  errmsg("Unknown file type " + strq(action) + ".");
}

}  // namespace quarn
