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
#include "interpreter/action_table.h"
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
#include "io/read_command.h"
#include "io/restraint_file_writers.h"
#include "io/sequence_writer.h"
#include "io/shift_list_writer.h"
#include "io/bruker_spectrum.h"
#include "io/ucsf_spectrum.h"
#include "io/xeasy_spectrum_writer.h"
#include "calc/descriptors.h"
#include "restraints/distpot.h"
#include "restraints/fragment.h"
#include "spectra/peak_testfile.h"
#include "interpreter/ranges.h"

namespace quarn {

namespace qd = quarndata;

namespace {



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

// The writers of the kinds: each writes to out and returns its report.
using Writer = std::string (*)(std::ofstream& out, const std::string& action, const std::string& file,
                               std::string_view version);

std::string library(std::ofstream& out, const std::string&, const std::string& file, std::string_view) {
  putlib(out, option("names") ? 0 : 1);
  return "Library file " + strq(file) + " written, " + plural(qd::naa, "residue type") + ".";
}

std::string coordinates(std::ofstream& out, const std::string& action, const std::string& file,
                        std::string_view version) {
  std::string report;
  wrtcor(out, action, file, version, &report);
  return report;
}

std::string sequence(std::ofstream& out, const std::string&, const std::string& file, std::string_view) {
  putseq(out, option("pure"));
  return "Sequence file " + strq(file) + " written, " + plural(qd::nr, "residue") + ".";
}

std::string angles(std::ofstream& out, const std::string&, const std::string& file, std::string_view) {
  const bool all = option("all");
  wrtang(out, all, option("fixed"), option("selected"));
  return "Angle file " + strq(file) + " written" + (all ? ", " + plural(qd::nsstr, "conformer") : "") + ".";
}

std::string restraints(std::ofstream& out, const std::string& action, const std::string& file, std::string_view) {
  return write_restraints(out, action, file);
}

std::string distances(std::ofstream& out, const std::string& action, const std::string& file, std::string_view) {
  int n = 0, m = 0;
  const bool upper = action == "upl";
  putdco(out, upper, 1, option("sorted"), option("swapped"), option("xplor"), option("nocomments"), n, m);
  return "Distance restraint file " + strq(file) + " written, " + plural(n, upper ? "upper limit" : "lower limit") +
         ", " + plural(m, "assignment") + ".";
}

std::string peak_list(std::ofstream& out, const std::string& action, const std::string& file, std::string_view) {
  const int form = action == "peaks" ? 0 : action == "xpk" ? 1 : 2;
  int n = 0, m = 0;
  putpik(out, form, fit(getpar("format"), 40), option("reference"), option("names"), option("short"), n, m);
  static const char* const forms[] = {"XEASY", "NMRView", "Sparky"};
  return std::string(forms[form]) + " peak list " + strq(file) + " written, " + plural(n, "peak") + ", " +
         plural(m, "assignment") + ".";
}

std::string assignments(std::ofstream& out, const std::string&, const std::string& file, std::string_view) {
  int n = 0, m = 0;
  putass(out, n, m);
  return "Assignment list " + strq(file) + " written, " + plural(n, "peak") + ", " + plural(m, "assignment") + ".";
}

std::string shift_list(std::ofstream& out, const std::string& action, const std::string& file, std::string_view) {
  int n = 0;
  const int mode = action == "prot" ? 1 : option("details") ? 3 : 2;
  putpro(out, iparam("list"), mode, fit(getpar("nmrstar"), 200), option("multiple"), n);
  return "Chemical shift list " + strq(file) + " written, " + plural(n, "chemical shift") + ".";
}

std::string distance_potentials(std::ofstream& out, const std::string& action, const std::string& file,
                                std::string_view) {
  int d = 0, n = 0;
  const bool dpot = action == "dpot";
  if (dpot) {
    distpotential_module::writedistpot_toiunit(out, d, n, rparam("step"));
  } else {
    distpotential_module::writedistlist_toiunit(out, d, n);
  }
  return std::string(dpot ? "Distance potential file " : "Distance list file ") + strq(file) + " written, " +
         plural(n, dpot ? "value set" : "distance set") + " for " + plural(d, "distance") + ".";
}

std::string fragments(std::ofstream& out, const std::string&, const std::string& file, std::string_view) {
  int n = 0;
  fragment_module::writeang_toiunit(out, n);
  return "Fragment restraint file " + strq(file) + " written, " + plural(n, "angle fragment") + ".";
}

std::string relaxation(std::ofstream& out, const std::string&, const std::string& file, std::string_view) {
  std::string report;
  int n = 0;
  putrho(out, n, &report);
  return report + "@/rho data file " + strq(file) + " written, " + plural(n, "rho value") + ".";
}

std::string nef(std::ofstream& out, const std::string&, const std::string& file, std::string_view version) {
  std::string report;
  putnef(out, fit(getpar("data"), 200), version, file, &report);
  return report;
}

// A kind the command writes: the options of its second parse and its
// writer, or the routine of a kind that names and opens its files itself.
struct Kind {
  const char* options;
  Writer write;
  void (*own)(const std::string& file) = nullptr;
};

constexpr const char* kCoordinateOptions = "bfactor=@r=0.0 details selected all old ter ssf occupancy multistates states";
constexpr const char* kPeakOptions = "format=*= reference names short";
constexpr const char* kDistanceOptions = "sorted swapped xplor nocomments";
constexpr const char* kShiftOptions = "list=@i=1 nmrstar=*=3.1 details multiple";

// In the order the option "action" offers them.
constexpr CommandAction<Kind> kKinds[] = {
    {"lib", {"names", library}},
    {"seq", {"pure", sequence}},
    {"aco", {"structures=@i=10 maxwidth=@r=270.0 redac xplor", restraints}},
    {"ang", {"fixed all selected", angles}},
    {"cor", {"all connect selected", coordinates}},
    {"pcs", {" ", restraints}},
    {"pdb", {kCoordinateOptions, coordinates}},
    {"rdc", {"xplor", restraints}},
    {"upl", {kDistanceOptions, distances}},
    {"lol", {kDistanceOptions, distances}},
    {"cco", {"karpluscurves", restraints}},
    {"peaks", {kPeakOptions, peak_list}},
    {"xpk", {kPeakOptions, peak_list}},
    {"sparky", {kPeakOptions, peak_list}},
    {"assign", {" ", assignments}},
    {"prot", {kShiftOptions, shift_list}},
    {"bmrb", {kShiftOptions, shift_list}},
    {"peak_ovw",
     {"specnum=@i=1 random", nullptr,
      [](const std::string&) { write_peak_test(iparam("specnum"), option("random")); }}},
    {"csa", {" ", restraints}},
    {"nef", {"data=*=all version=*=0.7", nef}},
    {"fra", {" ", fragments}},
    {"spectrum", {"type=ucsf|bruker|xeasy=xeasy specnum=@i=1 scale=@r=1.0 nobyteswap", nullptr, write_spectrum}},
    {"cif", {kCoordinateOptions, coordinates}},
    {"rho", {" ", relaxation}},
    {"dlst", {" ", distance_potentials}},
    {"dpot", {"step=@r=-1.0", distance_potentials}},
};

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
    action = fit(extension_kind(first.substr(dot + 1)), 40);
    params(args, nargs, "file=* ** append");
  } else {
    static const std::string definition = action_definition(kKinds, " file=@f.$action ** append");
    params(args, nargs, definition);
  }
  if (haverr()) return;
  if (!has_ext) action = fit(getpar("action"), 40);
  setcmd("write " + action);
  if (qd::nr < 1 && action != "lib") {
    errmsg("No sequence present.");
    return;
  }
  const std::string file = getpar("file");
  chknam(file);
  const bool append = option("append");

  // Everything that can be refused is refused before a file is touched.
  const Kind* kind = find_action(kKinds, action);
  if (kind == nullptr) {
    errmsg("Unknown file type " + strq(action) + ".");
    return;
  }
  params(args, nargs, kind->options);
  if (haverr()) return;
  if (kind->own != nullptr) {
    kind->own(file);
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
  const std::string report = kind->write(out, action, file, version);
  if (!whole.commit(!haverr())) return;
  if (!report.empty()) putlin(2, report);
}

}  // namespace quarn
