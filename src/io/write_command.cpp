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
#include <utility>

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
  // The UCSF and Bruker writers keep the intensities and their own byte
  // order.
  if (type != "xeasy" && (havpar("scale") || option("nobyteswap")))
    wrnmsg("scale= and nobyteswap apply to XEASY spectrum files only; the " +
           std::string(type == "ucsf" ? "UCSF" : "Bruker") + " file is written without them.");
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

// Where a writer writes: the open output, the name of the target file
// and the version text.
struct Target {
  std::ostream& out;
  const std::string& file;
  std::string_view version;
};

// The writers of the kinds (some shared by several kinds, which pass what
// tells them apart): each writes to the target and returns its report.
using Writer = std::string (*)(const Target& t);

std::string library(const Target& t) {
  putlib(t.out, option("names") ? 0 : 1);
  return "Library file " + strq(t.file) + " written, " + plural(qd::naa, "residue type") + ".";
}

std::string coordinates(const Target& t, CoordinateFile kind) {
  std::string report;
  wrtcor(t.out, kind, t.file, t.version, &report);
  return report;
}

std::string sequence(const Target& t) {
  putseq(t.out, option("pure"));
  return "Sequence file " + strq(t.file) + " written, " + plural(qd::nr, "residue") + ".";
}

std::string angles(const Target& t) {
  const bool all = option("all");
  if (all && qd::nsstr < 1) {
    errmsg("No structures selected.");
    return "";
  }
  wrtang(t.out, all, option("fixed"), option("selected"));
  return "Angle file " + strq(t.file) + " written" + (all ? ", " + plural(qd::nsstr, "conformer") : "") + ".";
}

std::string distances(const Target& t, bool upper) {
  int n = 0, m = 0;
  putdco(t.out, upper, 1, option("sorted"), option("swapped"), option("xplor"), option("nocomments"), n, m);
  return "Distance restraint file " + strq(t.file) + " written, " +
         plural(n, upper ? "upper limit" : "lower limit") + ", " + plural(m, "assignment") + ".";
}

// Form 0 XEASY, 1 NMRView, 2 Sparky.
std::string peak_list(const Target& t, int form) {
  int n = 0, m = 0;
  putpik(t.out, form, fit(getpar("format"), 40), option("reference"), option("names"), option("short"), n, m);
  static const char* const forms[] = {"XEASY", "NMRView", "Sparky"};
  return std::string(forms[form]) + " peak list " + strq(t.file) + " written, " + plural(n, "peak") + ", " +
         plural(m, "assignment") + ".";
}

std::string assignments(const Target& t) {
  int n = 0, m = 0;
  putass(t.out, n, m);
  return "Assignment list " + strq(t.file) + " written, " + plural(n, "peak") + ", " + plural(m, "assignment") +
         ".";
}

// The chemical shift list that list names exists; false after the error.
bool shift_list_present() {
  const int list = iparam("list");
  const int lists = qd::iprot.allocated() ? static_cast<int>(qd::iprot.ubound(2)) : 0;
  if (list < 1 || list > lists) {
    errmsg("Illegal chemical shift list number " + intp(list) + ".");
    return false;
  }
  return true;
}

// Mode 1 for prot; bmrb gives 2, or 3 with details.
std::string shift_list(const Target& t, int mode) {
  int n = 0;
  putpro(t.out, iparam("list"), mode, fit(getpar("nmrstar"), 200), option("multiple"), n);
  return "Chemical shift list " + strq(t.file) + " written, " + plural(n, "chemical shift") + ".";
}

// A file of distance potentials or sets without a pair would be empty,
// which read refuses: the write is refused and an existing file stays.
bool distance_curves_present() {
  if (qd::ndpotpairs >= 1) return true;
  errmsg("No distance curves defined.");
  return false;
}

// The potential values (dpot) or the distance sets (dlst).
std::string distance_potentials(const Target& t, bool values) {
  int d = 0, n = 0;
  if (values) {
    distpotential_module::writedistpot_toiunit(t.out, d, n, rparam("step"));
    // Sampled output takes the curves with a spline only.
    if (d == 0 && !haverr()) {
      errmsg("No distance curve has a spline to sample.");
      return {};
    }
  } else {
    distpotential_module::writedistlist_toiunit(t.out, d, n);
  }
  return std::string(values ? "Distance potential file " : "Distance list file ") + strq(t.file) + " written, " +
         plural(n, values ? "value set" : "distance set") + " for " + plural(d, "distance") + ".";
}

std::string fragments(const Target& t) {
  int n = 0;
  fragment_module::writeang_toiunit(t.out, n);
  return "Fragment restraint file " + strq(t.file) + " written, " + plural(n, "angle fragment") + ".";
}

std::string relaxation(const Target& t) {
  std::string report;
  int n = 0;
  putrho(t.out, n, &report);
  return report + "@/rho data file " + strq(t.file) + " written, " + plural(n, "rho value") + ".";
}

std::string nef(const Target& t) {
  std::string report;
  putnef(t.out, fit(getpar("data"), 200), t.version, t.file, &report);
  return report;
}

// A kind the command writes: the options of its second parse and its
// writer, or the routine of a kind that names and opens its files itself;
// a check of the parsed options before anything is opened; whether it
// needs a molecule.
struct Kind {
  std::string_view options;
  Writer write = nullptr;
  void (*own)(const std::string& file) = nullptr;
  bool (*accepts)() = nullptr;
  bool needs_sequence = true;
  // The line a list without entries is written as (see writef).
  std::string_view empty = {};
};

constexpr std::string_view kPeakOptions = "format=*= reference names short";
constexpr std::string_view kDistanceOptions = "sorted swapped xplor nocomments";
constexpr std::string_view kShiftOptions = "list=@i=1 nmrstar=*=3.1 details multiple";

// In the order the option "action" offers them.
constexpr CommandAction<Kind> kKinds[] = {
    {"lib", {.options = "names", .write = library, .needs_sequence = false}},
    {"seq", {.options = "pure", .write = sequence}},
    {"aco",
     {.options = "structures=@i=10 maxwidth=@r=270.0 redac xplor",
      .write = [](const Target& t) { return write_angle_restraints(t.out, t.file); },
      .empty = "# No angle restraints."}},
    {"ang", {.options = "fixed all selected", .write = angles}},
    {"cor",
     {.options = coordinate_options(CoordinateFile::own),
      .write = [](const Target& t) { return coordinates(t, CoordinateFile::own); }}},
    {"pcs", {.options = " ", .write = [](const Target& t) { return write_pcs_restraints(t.out, t.file); }}},
    {"pdb",
     {.options = coordinate_options(CoordinateFile::pdb),
      .write = [](const Target& t) { return coordinates(t, CoordinateFile::pdb); }}},
    {"rdc", {.options = "xplor", .write = [](const Target& t) { return write_rdc_restraints(t.out, t.file); }}},
    {"upl",
     {.options = kDistanceOptions,
      .write = [](const Target& t) { return distances(t, true); },
      .empty = "# No upper limits."}},
    {"lol",
     {.options = kDistanceOptions,
      .write = [](const Target& t) { return distances(t, false); },
      .empty = "# No lower limits."}},
    {"cco",
     {.options = "karpluscurves",
      .write = [](const Target& t) { return write_coupling_restraints(t.out, t.file); },
      .empty = "# No coupling restraints."}},
    {"peaks", {.options = kPeakOptions, .write = [](const Target& t) { return peak_list(t, 0); }}},
    {"xpk", {.options = kPeakOptions, .write = [](const Target& t) { return peak_list(t, 1); }}},
    {"sparky", {.options = kPeakOptions, .write = [](const Target& t) { return peak_list(t, 2); }}},
    {"assign", {.options = " ", .write = assignments}},
    {"prot",
     {.options = kShiftOptions,
      .write = [](const Target& t) { return shift_list(t, 1); },
      .accepts = shift_list_present,
      .empty = "# No chemical shifts."}},
    {"bmrb",
     {.options = kShiftOptions,
      .write = [](const Target& t) { return shift_list(t, option("details") ? 3 : 2); },
      .accepts = shift_list_present}},
    {"peak_ovw",
     {.options = "specnum=@i=1 random",
      .own = [](const std::string&) { write_peak_test(iparam("specnum"), option("random")); }}},
    {"csa", {.options = " ", .write = [](const Target& t) { return write_csa_restraints(t.out, t.file); }}},
    {"nef", {.options = "data=*=all version=*=0.7", .write = nef}},
    {"fra", {.options = " ", .write = fragments, .empty = "# No fragments."}},
    {"spectrum",
     {.options = "type=ucsf|bruker|xeasy=xeasy specnum=@i=1 scale=@r=1.0 nobyteswap", .own = write_spectrum}},
    {"cif",
     {.options = coordinate_options(CoordinateFile::cif),
      .write = [](const Target& t) { return coordinates(t, CoordinateFile::cif); }}},
    {"rho", {.options = " ", .write = relaxation}},
    {"dlst",
     {.options = " ",
      .write = [](const Target& t) { return distance_potentials(t, false); },
      .accepts = distance_curves_present}},
    {"dpot",
     {.options = "step=@r=-1.0",
      .write = [](const Target& t) { return distance_potentials(t, true); },
      .accepts = distance_curves_present}},
};
static_assert(own_routines(kKinds, [](const Kind& k) { return std::pair(k.write, k.own); }));

// A plain file whose last byte is not a line end.
bool last_line_open(const std::string& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  std::ifstream in(file, std::ios::binary);
  char last = '\n';
  if (!in.seekg(-1, std::ios::end) || !in.get(last)) return false;
  return last != '\n';
}

}  // namespace

void writef(Array<Str<1000>>& args, int& nargs, std::string_view version) {
  if (nargs < 1) {
    errmsg("Missing parameter \"file\".");
    return;
  }
  const std::optional<std::string> extension = file_extension_kind(args(1).str());
  const bool has_ext = extension.has_value();
  std::string action;
  if (has_ext) {
    action = fit(*extension, 40);
    params(args, nargs, "file=* ** append");
  } else {
    static const std::string definition = action_definition(kKinds, " file=@f.$action ** append");
    params(args, nargs, definition);
  }
  if (haverr()) return;
  if (!has_ext) action = fit(getpar("action"), 40);
  setcmd("write " + action);
  const Kind* kind = find_action(kKinds, action);
  if (qd::nr < 1 && (kind == nullptr || kind->needs_sequence)) {
    errmsg("No sequence present.");
    return;
  }
  const std::string file = getpar("file");
  chknam(file);
  const bool append = option("append");

  // Everything that can be refused is refused before a file is touched.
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
  if (kind->accepts != nullptr && !kind->accepts()) return;

  std::error_code dir_ec;
  if (std::filesystem::is_directory(file, dir_ec)) {
    errmsg("Output file " + strq(file) + " is a directory.");
    return;
  }
  // An append to a file that is absent or empty starts the file: an empty
  // list gets its comment line there as well.
  std::error_code size_ec;
  const bool starts_file =
      !append || !std::filesystem::exists(file, size_ec) ||
      (std::filesystem::is_regular_file(file, size_ec) && std::filesystem::file_size(file, size_ec) == 0);
  WholeFile whole(file, {}, append ? WholeFileMode::append : WholeFileMode::replace);
  if (!whole.is_open()) return;
  // A file whose last line has no line end (edited by hand) gets one
  // first: the new part begins on a line of its own.
  if (append && !starts_file && last_line_open(file)) whole.stream() << '\n';
  for (int i = 1; i <= qd::na; ++i) pseutr(i, qd::anamo(i));
  const std::string report = kind->write({whole.stream(), file, version});
  // A list without entries becomes one comment line instead of an empty
  // file, which every reader refuses (an empty file is most often one
  // whose copy or writing failed): it reads back as the empty list it is.
  // The X-PLOR form has comments of its own and is left as it is.
  const bool xplor = kind->options.find("xplor") != std::string_view::npos && option("xplor");
  if (starts_file && !kind->empty.empty() && !haverr() && !xplor && whole.stream().tellp() == 0)
    whole.stream() << kind->empty << '\n';
  if (!whole.commit(!haverr())) return;
  if (!report.empty()) putlin(2, report);
}

}  // namespace quarn
