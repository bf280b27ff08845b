// The commands read, append and reinitialize.
#include "io/read_command.h"

#include <fstream>
#include <string>

#include "data/restraint_store.h"
#include "data/quarndata.h"
#include "enoe/rho_file.h"
#include "enoe/tab_file.h"
#include "interpreter/messages.h"
#include "interpreter/action_table.h"
#include "interpreter/options.h"
#include "io/distance_reader.h"
#include "io/nef_reader.h"
#include "io/peak_list_commands.h"
#include "io/read_transaction.h"
#include "io/restraint_file_readers.h"
#include "io/shift_list_commands.h"
#include "io/shift_list_reader.h"
#include "io/xplor_reader.h"
#include "restraints/limit_check.h"
#include "io/library_reader.h"
#include "io/sequence_reader.h"
#include "io/structure_reader.h"
#include "molecule/libchk.h"
#include "data/spectradata.h"
#include "restraints/distpot.h"
#include "restraints/fragment.h"
#include "interpreter/ranges.h"
#include "support/text_utils.h"

namespace quarn {

namespace qd = quarndata;

namespace {

// The lib branch: reads a residue library, checks it and drops the
// molecule.
void read_library(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& file,
                  int mode) {
  params(args, nargs, "append check");
  if (haverr()) return;
  const bool append = option("append");
  const bool check = option("check");
  const int naa0 = append ? qd::naa : 0;
  // A failed read, or a library with severe errors, leaves the previous
  // library (the read's transaction puts it back; the molecule built with
  // it stays).
  if (!append) {
    qd::naa = 0;
    qd::nattyp = 0;
    qd::maxdih = 0;
    qd::maxat = 0;
    spectradata::nspec = 0;
  }
  getlib(in, mode);
  if (haverr()) return;
  // A file with no entries (a file of another kind read by mistake) must
  // not replace the library and drop the molecule.
  if (!append && qd::naa == 0) {
    errmsg("Library file " + strq(file) + " holds no residue types.");
    return;
  }
  int chkmode = check ? 2 : 1;
  if (libchk(chkmode)) {
    if (!haverr()) errmsg("Library file " + strq(file) + " has severe errors.");
    return;
  }
  // Errors of the check that do not make the library unsafe leave it read.
  if (ReadTransaction* t = ReadTransaction::running()) t->keep_data();
  qd::nr = 0;
  molecule_hooks.delseq();
  putlin(2, "Library file " + strq(file) + " read, " + plural(qd::naa - naa0, "residue type") + ".");
}

// The seq branch: reads a sequence file and builds the molecule from it.
void read_sequence(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& file,
                   int mode) {
  params(args, nargs, " ");
  if (haverr()) return;
  qd::nfra = 0;
  qd::nfragroup = 0;
  getseq(in, mode);
  if (haverr()) return;
  molecule_hooks.iniseq();
  if (haverr()) return;
  putlin(2, "Sequence file " + strq(file) + " read, " + plural(qd::nr, "residue") + ".");
}

// The upl and lol branches: upper or lower distance limits. Without append
// and add the restraints of the kind read are removed first, those of the
// other kind kept.
void read_distances(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& file,
                    int mode, int sign) {
  params(args, nargs, "ordered append add");
  if (haverr()) return;
  const bool append = option("append");
  const bool add = option("add");
  if (!append && !add) {
    const int old = qd::ndco;
    qd::ndco = 0;
    for (int e = 1; e <= old; ++e) {
      if (qd::indco(e) <= 0 || qd::dco(e) * sign >= 0.0) continue;
      for (int r = 0; r < qd::indco(e); ++r) copdco(e + r, ++qd::ndco);
    }
    qd::ndcl = 1;
  } else {
    ++qd::ndcl;
  }
  const int k = qd::ndco;
  getdco(in, sign, mode, option("ordered"), add);
  if (haverr()) return;
  int restraints = 0;
  for (int e = k + 1; e <= qd::ndco; ++e)
    if (qd::indco(e) > 0) ++restraints;
  putlin(2, "Distance restraint file " + strq(file) + " read, " +
                plural(restraints, sign > 0 ? "upper limit" : "lower limit") + ", " +
                plural(qd::ndco - k, "assignment") + ".");
  int total = 0;
  int single = 0;
  for (int e = 1; e <= qd::ndco; ++e) {
    if (qd::indco(e) > 0) ++total;
    if (qd::indco(e) == 1) ++single;
  }
  putlin(4, "Total: " + plural(total, "distance restraint") + ", " + plural(qd::ndco, "assignment") + ".");
  putlin(4, "Total: " + plural(single, "unambiguous distance restraint") + ".");
  check_limits(k + 1);
}

// The dpot and dlst branches: distance-potential curves (dpot) or
// distance sets.
void read_distance_potentials(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& file,
                              bool dpot) {
  namespace dp = distpotential_module;
  params(args, nargs, dpot ? "append maketf inverse" : "append");
  if (haverr()) return;
  int ndist = 0, n = 0;
  if (dpot) {
    dp::readdistpot_fromiunit(in, ndist, n, option("append"), option("maketf"), option("inverse"));
  } else {
    dp::readdistlist_fromiunit(in, ndist, n, option("append"));
  }
  if (haverr()) return;
  putlin(2, std::string(dpot ? "Distance potential file " : "Distance list file ") + strq(file) + " read, " +
                plural(n, dpot ? "value pair" : "value set") + " for " + plural(ndist, "distance") + " read.");
}

// The fra branch: fragment restraints.
void read_fragments(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& file) {
  params(args, nargs, "rnum=*= scale=@r=1.0 group=@i=-1 name=*= append");
  if (haverr()) return;
  const bool append = option("append");
  const int old = append ? qd::nfra : 0;
  fragment_module::readang_fromiunitandmatchstr(in, fit(getpar("rnum"), 20), iparam("group"), rparam("scale"),
                                                append, fit(getpar("name"), 20));
  if (haverr()) return;
  const int added = qd::nfra - old;
  putlin(2, "Fragement restraint file " + strq(file) + " read, " +
                (added == 0 ? std::string("0 fragments restraints.")
                            : plural(added, "angle fragment restraint") + "."));
}

using Args = Array<Str<1000>>;
using Reader = void (*)(Args& args, int& nargs, std::istream& in, const std::string& kind, const std::string& file,
                        int mode);

void read_relaxation(Args& args, int& nargs, std::istream& in, const std::string&, const std::string& file,
                     int mode) {
  params(args, nargs, " ");
  if (haverr()) return;
  int count = 0;
  getrho(in, mode, count);
  if (!haverr()) putlin(2, "Rho file " + strq(file) + " read, " + plural(count, "value") + ".");
}

void read_table(Args& args, int& nargs, std::istream& in, const std::string&, const std::string& file, int mode) {
  params(args, nargs, "rev=@i=1");
  if (haverr()) return;
  gettab(in, iparam("rev"), mode);
  if (!haverr()) putlin(2, "Tab file " + strq(file) + " read.");
}

// A kind the command reads: the stores its reader may change (the
// spectrum branch saves the spectra itself once it knows whether the read
// appends, ReadTransaction::save_spectra), whether it needs a sequence,
// whether the command opens the file (the spectrum readers open their
// files themselves) and the reader (none: no reader of that kind).
struct Kind {
  unsigned stores;
  bool needs_sequence;
  bool opens;
  Reader read;
};

namespace rs = read_store;

// In the order the option "action" offers them.
constexpr CommandAction<Kind> kKinds[] = {
    {"lib", {rs::library, false, true,
             [](Args& a, int& n, std::istream& in, const std::string&, const std::string& f, int m) {
               read_library(a, n, in, f, m);
             }}},
    {"seq", {rs::molecule, false, true,
             [](Args& a, int& n, std::istream& in, const std::string&, const std::string& f, int m) {
               read_sequence(a, n, in, f, m);
             }}},
    {"ang", {rs::molecule, false, true,
             [](Args& a, int& n, std::istream& in, const std::string&, const std::string& f, int m) {
               read_structures(a, n, in, StructureFile::angles, f, m);
             }}},
    {"cor", {rs::molecule, false, true,
             [](Args& a, int& n, std::istream& in, const std::string&, const std::string& f, int m) {
               read_structures(a, n, in, StructureFile::own, f, m);
             }}},
    {"pdb", {rs::molecule, false, true,
             [](Args& a, int& n, std::istream& in, const std::string&, const std::string& f, int m) {
               read_structures(a, n, in, StructureFile::pdb, f, m);
             }}},
    {"cif", {rs::molecule, false, true,
             [](Args& a, int& n, std::istream& in, const std::string&, const std::string& f, int m) {
               read_structures(a, n, in, StructureFile::cif, f, m);
             }}},
    {"upl", {rs::distances, true, true,
             [](Args& a, int& n, std::istream& in, const std::string&, const std::string& f, int m) {
               read_distances(a, n, in, f, m, 1);
             }}},
    {"lol", {rs::distances, true, true,
             [](Args& a, int& n, std::istream& in, const std::string&, const std::string& f, int m) {
               read_distances(a, n, in, f, m, -1);
             }}},
    {"aco", {rs::angles, true, true,
             [](Args& a, int& n, std::istream& in, const std::string&, const std::string& f, int m) {
               read_angle_restraints(a, n, in, f, m);
             }}},
    {"cco", {rs::couplings, true, true,
             [](Args& a, int& n, std::istream& in, const std::string&, const std::string& f, int m) {
               read_couplings(a, n, in, f, m);
             }}},
    {"rdc", {rs::rdc, true, true,
             [](Args& a, int& n, std::istream& in, const std::string&, const std::string& f, int m) {
               read_rdc(a, n, in, f, m);
             }}},
    {"pcs", {rs::pcs, true, true,
             [](Args& a, int& n, std::istream& in, const std::string&, const std::string& f, int m) {
               read_pcs(a, n, in, f, m);
             }}},
    {"peaks", {rs::peaks, true, true,
               [](Args& a, int& n, std::istream& in, const std::string&, const std::string& f, int m) {
                 read_peaks(a, n, in, f, m);
               }}},
    {"xpk", {rs::peaks, true, true,
             [](Args& a, int& n, std::istream& in, const std::string&, const std::string& f, int m) {
               read_peaks(a, n, in, f, m);
             }}},
    {"prot", {rs::peaks, true, true,
              [](Args& a, int& n, std::istream& in, const std::string&, const std::string& f, int m) {
                read_shift_list(a, n, in, kShiftXeasy, f, m);
              }}},
    {"bmrb", {rs::peaks, true, true,
              [](Args& a, int& n, std::istream& in, const std::string&, const std::string& f, int m) {
                read_shift_list(a, n, in, kShiftNmrStar, f, m);
              }}},
    {"nmrview", {rs::peaks, true, true,
                 [](Args& a, int& n, std::istream& in, const std::string&, const std::string& f, int m) {
                   read_shift_list(a, n, in, kShiftNmrView, f, m);
                 }}},
    {"xplor", {rs::distances | rs::angles | rs::rdc | rs::csa, true, true, read_xplor}},
    {"csa", {rs::csa, true, true,
             [](Args& a, int& n, std::istream& in, const std::string&, const std::string& f, int m) {
               read_csa(a, n, in, f, m);
             }}},
    {"spectrum", {0, false, false,
                  [](Args& a, int& n, std::istream&, const std::string&, const std::string& f, int) {
                    read_spectrum(a, n, f);
                  }}},
    {"nef", {rs::molecule, false, true,
             [](Args& a, int& n, std::istream& in, const std::string& k, const std::string& f, int m) {
               qd::nfra = 0;
               qd::nfragroup = 0;
               // Without unknown=, NEF files of other programs read with
               // what cannot be used left out and named.
               read_nef(a, n, in, k, f, havpar("unknown") ? m : kNefUnknownNotGiven);
               // Lower limits above their upper limits are told where they are read.
               if (!haverr()) check_limits(1);
             }}},
    {"fra", {rs::fragments, true, true,
             [](Args& a, int& n, std::istream& in, const std::string&, const std::string& f, int) {
               read_fragments(a, n, in, f);
             }}},
    {"cells", {0, true, false, nullptr}},
    {"rho", {rs::relaxation, true, true, read_relaxation}},
    {"tab", {rs::peaks, true, true, read_table}},
    {"dpot", {rs::distpot, true, true,
              [](Args& a, int& n, std::istream& in, const std::string&, const std::string& f, int) {
                read_distance_potentials(a, n, in, f, true);
              }}},
    {"dlst", {rs::distpot, true, true,
              [](Args& a, int& n, std::istream& in, const std::string&, const std::string& f, int) {
                read_distance_potentials(a, n, in, f, false);
              }}},
};
static_assert(own_routines(kKinds, [](const Kind& k) { return k.read; }));

// An extension that names no kind: refused after the checks of any kind.
constexpr Kind kUnknown = {0, true, true, nullptr};

}  // namespace

std::string extension_kind(std::string_view extension) {
  return extension == "str" ? std::string("bmrb") : std::string(extension);
}

std::optional<std::string> file_extension_kind(std::string_view file) {
  const std::size_t slash = file.rfind('/');
  const std::size_t dot = file.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::nullopt;
  return extension_kind(file.substr(dot + 1));
}

void readf(Array<Str<1000>>& args, int& nargs) {
  if (nargs < 1) {
    errmsg("Missing parameter \"file\".");
    return;
  }
  // Kind of file: the extension of the first parameter, or the action word.
  const std::optional<std::string> extension = file_extension_kind(args(1).str());
  const bool has_ext = extension.has_value();
  Str<20> kind;
  if (has_ext) {
    kind = *extension;
    params(args, nargs, "file=* ** unknown=error|warning|skip=error");
  } else {
    static const std::string definition =
        action_definition(kKinds, " file=@f.$action ** unknown=error|warning|skip=error");
    params(args, nargs, definition);
  }
  if (haverr()) return;
  if (!has_ext) kind = getpar("action");
  const std::string k = kind.str();
  setcmd("read " + k);
  std::string file = getpar("file");
  if (has_ext) {
    const std::size_t d = file.rfind('.');
    if (d != std::string::npos && file.substr(d) == ".spectrum") file.resize(d);
  }
  const int mode = iparam("unknown") - 1;

  const Kind* found = find_action(kKinds, k);
  const Kind& entry = found != nullptr ? *found : kUnknown;

  if (qd::naa == 0 && k != "lib") {
    errmsg("No library present.");
    return;
  }
  if (qd::nr == 0 && entry.needs_sequence) {
    errmsg("No sequence present.");
    return;
  }
  chknam(file);
  std::ifstream in;
  if (entry.opens) {
    if (!open_input_file(file, in)) return;
  }
  // The reader runs as one step: what it changes is put back when it
  // fails (read_transaction.h).
  std::string shown = file;
  if (k == "spectrum" && shown.size() >= 9 && shown.compare(shown.size() - 9, 9, ".spectrum") == 0)
    shown.resize(shown.size() - 9);
  ReadTransaction transaction(shown, entry.stores);
  if (entry.read == nullptr) {
    // cells, and extensions that name no kind
    errmsg("Unknown file type " + strq(k) + ".");
    return;
  }
  entry.read(args, nargs, in, k, file, mode);
}

void reinit(Array<Str<1000>>& args, int& nargs) {
  params(args, nargs, " ");
  if (haverr()) return;
  if (qd::nr <= 0) return;
  // One step: a build that fails (a residue renamed to a name the library
  // lacks) releases the molecule with its restraints, peaks and
  // structures, which are then put back as they were.
  ReadTransaction transaction("", read_store::molecule);
  transaction.failure_text("Sequence not re-initialized; the data in memory are unchanged.");
  qd::nlink = qd::nlink0;
  molecule_hooks.build();
  if (haverr()) return;
  qd::nlink = qd::nlink0;
  molecule_hooks.iniseq();
  if (haverr()) return;
  putlin(2, "Sequence re-initialized, " + plural(qd::nr, "residue") + ".");
}

}  // namespace quarn
