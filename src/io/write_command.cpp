// The command write.
//
// The output goes to a temporary file beside the target, which replaces the
// target only when the whole command succeeded: a bad option, an unknown
// file type or a writer's error leaves an existing file as it was. The
// options of the file type are checked before anything is opened.
#include "io/write_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "data/quarndata.h"
#include "enoe/rho_file.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "interpreter/sysserv.h"
#include "interpreter/whole_file.h"
#include "io/angle_writer.h"
#include "io/assignment_writer.h"
#include "io/coordinate_writer.h"
#include "io/distance_writer.h"
#include "io/library_writer.h"
#include "io/nef_writer.h"
#include "io/peak_list_writer.h"
#include "io/restraint_file_writers.h"
#include "io/sequence_writer.h"
#include "io/shift_list_writer.h"
#include "io/bruker_spectrum.h"
#include "io/ucsf_spectrum.h"
#include "io/xeasy_spectrum_writer.h"
#include "molecule/descriptors.h"
#include "restraints/distpot.h"
#include "restraints/fragment.h"
#include "spectra/peak_testfile.h"
#include "interpreter/ranges.h"

namespace quarn {

namespace qd = quarndata;

namespace {

// Option definition of the second parse of a written kind; nullptr for a
// kind that is not written.
const char* kind_options(const std::string& a) {
  if (a == "lib") return "names";
  if (a == "cor") return "all connect selected";
  if (a == "pdb" || a == "cif") return "bfactor=@r=0.0 details selected all old ter ssf occupancy multistates states";
  if (a == "seq") return "pure";
  if (a == "ang") return "fixed all selected";
  if (a == "upl" || a == "lol") return "sorted swapped xplor nocomments";
  if (a == "peaks" || a == "xpk" || a == "sparky") return "format=*= reference names short";
  if (a == "assign") return " ";
  if (a == "prot" || a == "bmrb") return "list=@i=1 nmrstar=*=3.1 details multiple";
  if (a == "nef") return "data=*=all version=*=0.7";
  if (a == "dpot") return "step=@r=-1.0";
  if (a == "dlst" || a == "fra" || a == "rho") return " ";
  if (a == "spectrum") return "type=ucsf|bruker|xeasy=xeasy specnum=@i=1 scale=@r=1.0 nobyteswap";
  if (a == "peak_ovw") return "specnum=@i=1 random";
  return restraint_write_options(a);
}


// The action spectrum: the writers name and open their files themselves;
// the name loses ".spectrum" and what follows it.
void write_spectrum(const std::string& file) {
  std::string name = file;
  const std::size_t p = name.find(".spectrum");
  if (p != std::string::npos) name.resize(p);
  const std::string type(trimr(getpar("type")));
  if (type == "ucsf") {
    spectrum_util::write_ucsf_file(name, false, iparam("specnum"));
  } else if (type == "bruker") {
    spectrum_util::write_bruker_files(iparam("specnum"), name);
  } else {
    // xeasy
    putspc(iparam("specnum"), name, type, rparam("scale"), !option("nobyteswap"));
  }
  if (!haverr()) putlin(2, "Spectrum file " + strq(name) + " written.");
}

// The action peak_ovw: the validation peak set of a spectrum, in the file
// named after the spectrum.
void write_peak_test(int s, bool random) {
  if (s < 1 || s > spectrum_util::nspectra()) {
    errmsg("Illegal spectrum number " + intp(s) + ".");
    return;
  }
  spectrum_util::write_peak_testfile(s, random);
  if (!haverr()) putlin(2, "Peak test file " + strq(spectrum_util::peak_testfile_name(s, random)) + " written.");
}

}  // namespace

void writef(Array<Str<1000>>& args, int& nargs, std::string_view version) {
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

  // Everything that can be refused is refused before a file is touched.
  const char* options = kind_options(action);
  if (options == nullptr) {
    errmsg("Unknown file type " + strq(action) + ".");
    return;
  }
  params(args, nargs, options);
  if (haverr()) return;
  if (action == "spectrum") {
    write_spectrum(file);
    return;
  }
  if (action == "peak_ovw") {
    write_peak_test(iparam("specnum"), option("random"));
    return;
  }
  if (action == "prot" || action == "bmrb") {
    const int list = iparam("list");
    const int lists = qd::iprot.allocated() ? static_cast<int>(qd::iprot.ubound(2)) : 0;
    if (list < 1 || list > lists) {
      errmsg("Illegal chemical shift list number " + intp(list) + ".");
      return;
    }
  }

  std::error_code dir_ec;
  if (std::filesystem::is_directory(file, dir_ec)) {
    errmsg("Output file " + strq(file) + " is a directory.");
    return;
  }
  WholeFile whole(file, {}, append ? WholeFileMode::append : WholeFileMode::replace);
  if (!whole.is_open()) return;
  std::ofstream& out = whole.stream();
  for (int i = 1; i <= qd::na; ++i) pseutr(i, qd::anamo(i));

  std::string report;
  if (action == "lib") {
    putlib(out, option("names") ? 0 : 1);
    report = "Library file " + strq(file) + " written, " + plural(qd::naa, "residue type") + ".";
  } else if (action == "cor" || action == "pdb" || action == "cif") {
    wrtcor(out, action, file, version, &report);
  } else if (action == "seq") {
    putseq(out, option("pure"));
    report = "Sequence file " + strq(file) + " written, " + plural(qd::nr, "residue") + ".";
  } else if (action == "ang") {
    const bool all = option("all");
    wrtang(out, all, option("fixed"), option("selected"));
    report = "Angle file " + strq(file) + " written" + (all ? ", " + plural(qd::nsstr, "conformer") : "") + ".";
  } else if (action == "aco" || action == "cco" || action == "rdc" || action == "pcs" || action == "csa") {
    report = write_restraints(out, action, file);
  } else if (action == "peaks" || action == "xpk" || action == "sparky") {
    const int form = action == "peaks" ? 0 : action == "xpk" ? 1 : 2;
    int n = 0, m = 0;
    putpik(out, form, fit(getpar("format"), 40), option("reference"), option("names"), option("short"), n, m);
    static const char* const forms[] = {"XEASY", "NMRView", "Sparky"};
    report = std::string(forms[form]) + " peak list " + strq(file) + " written, " + plural(n, "peak") + ", " +
             plural(m, "assignment") + ".";
  } else if (action == "assign") {
    int n = 0, m = 0;
    putass(out, n, m);
    report = "Assignment list " + strq(file) + " written, " + plural(n, "peak") + ", " + plural(m, "assignment") + ".";
  } else if (action == "prot" || action == "bmrb") {
    int n = 0;
    const int mode = action == "prot" ? 1 : option("details") ? 3 : 2;
    putpro(out, iparam("list"), mode, fit(getpar("nmrstar"), 200), option("multiple"), n);
    report = "Chemical shift list " + strq(file) + " written, " + plural(n, "chemical shift") + ".";
  } else if (action == "dpot" || action == "dlst") {
    int d = 0, n = 0;
    const bool dpot = action == "dpot";
    if (dpot) {
      distpotential_module::writedistpot_toiunit(out, d, n, rparam("step"));
    } else {
      distpotential_module::writedistlist_toiunit(out, d, n);
    }
    report = std::string(dpot ? "Distance potential file " : "Distance list file ") + strq(file) + " written, " +
             plural(n, dpot ? "value set" : "distance set") + " for " + plural(d, "distance") + ".";
  } else if (action == "fra") {
    int n = 0;
    fragment_module::writeang_toiunit(out, n);
    report = "Fragment restraint file " + strq(file) + " written, " + plural(n, "angle fragment") + ".";
  } else if (action == "rho") {
    int n = 0;
    putrho(out, n, &report);
  } else if (action == "nef") {
    putnef(out, fit(getpar("data"), 200), version, file, &report);
  } else {
    int n = 0, m = 0;
    const bool upper = action == "upl";
    putdco(out, upper, 1, option("sorted"), option("swapped"), option("xplor"), option("nocomments"), n, m);
    report = "Distance restraint file " + strq(file) + " written, " +
             plural(n, upper ? "upper limit" : "lower limit") + ", " + plural(m, "assignment") + ".";
  }
  if (!whole.commit(!haverr())) return;
  if (!report.empty()) putlin(2, report);
}

}  // namespace quarn
