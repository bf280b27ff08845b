// The commands read, append and reinitialize.
#include "io/read_command.h"

#include <fstream>
#include <string>

#include "data/restraint_store.h"
#include "data/quarndata.h"
#include "enoe/rho_file.h"
#include "enoe/tab_file.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "io/distance_reader.h"
#include "io/nef_reader.h"
#include "io/peak_list_commands.h"
#include "io/read_transaction.h"
#include "io/restraint_file_readers.h"
#include "io/shift_list_commands.h"
#include "io/xplor_reader.h"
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
}

// The dpot and dlst branches: distance-potential curves and distance sets.
void read_distance_potentials(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& k,
                              const std::string& file) {
  namespace dp = distpotential_module;
  const bool dpot = k == "dpot";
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

// The stores a reader of the kind may change.
unsigned read_stores(const std::string& k) {
  namespace rs = read_store;
  if (k == "lib") return rs::library;
  if (k == "seq" || k == "nef" || k == "ang" || k == "cor" || k == "pdb" || k == "cif") return rs::molecule;
  if (k == "upl" || k == "lol") return rs::distances;
  if (k == "aco") return rs::angles;
  if (k == "cco") return rs::couplings;
  if (k == "rdc") return rs::rdc;
  if (k == "pcs") return rs::pcs;
  if (k == "csa") return rs::csa;
  if (k == "peaks" || k == "xpk" || k == "prot" || k == "bmrb" || k == "nmrview" || k == "tab") return rs::peaks;
  if (k == "xplor") return rs::distances | rs::angles | rs::rdc | rs::csa;
  if (k == "fra") return rs::fragments;
  if (k == "dpot" || k == "dlst") return rs::distpot;
  if (k == "rho") return rs::relaxation;
  // The spectrum branch saves the spectra itself once it knows whether
  // the read appends (ReadTransaction::save_spectra).
  return 0;
}

}  // namespace

void readf(Array<Str<1000>>& args, int& nargs) {
  if (nargs < 1) {
    errmsg("Missing parameter \"file\".");
    return;
  }
  // Kind of file: the extension of the first parameter, or the action word.
  const std::string first = args(1).str();
  const std::size_t slash = first.rfind('/');
  const std::size_t dot = first.rfind('.');
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  Str<20> kind;
  if (has_ext) {
    kind = first.substr(dot + 1);
    params(args, nargs, "file=* ** unknown=error|warning|skip=error");
  } else {
    params(args, nargs,
           "action=lib|seq|ang|cor|pdb|cif|upl|lol|aco|cco|rdc|pcs|peaks|xpk|prot|bmrb|nmrview|xplor|csa|"
           "spectrum|nef|fra|cells|rho|tab|dpot|dlst file=@f.$action ** unknown=error|warning|skip=error");
  }
  if (haverr()) return;
  if (!has_ext) kind = getpar("action");
  const std::string k = kind.str();
  setcmd("read " + k);
  std::string file = fit(getpar("file"), 200);
  if (has_ext) {
    const std::size_t d = file.rfind('.');
    if (d != std::string::npos && file.substr(d) == ".spectrum") file.resize(d);
  }
  const int mode = iparam("unknown") - 1;

  if (qd::naa == 0 && k != "lib") {
    errmsg("No library present.");
    return;
  }
  if (qd::nr == 0 && k != "lib" && k != "seq" && k != "ang" && k != "cor" && k != "pdb" && k != "cif" &&
      k != "nef" && k != "spectrum") {
    errmsg("No sequence present.");
    return;
  }
  chknam(file);
  std::ifstream in;
  if (k != "spectrum" && k != "cells") {
    if (!open_input_file(file, in)) return;
  }
  // The reader runs as one step: what it changes is put back when it
  // fails (read_transaction.h).
  std::string shown = file;
  if (k == "spectrum" && shown.size() >= 9 && shown.compare(shown.size() - 9, 9, ".spectrum") == 0)
    shown.resize(shown.size() - 9);
  ReadTransaction transaction(shown, read_stores(k));

  if (k == "lib") {
    read_library(args, nargs, in, file, mode);
    return;
  }
  if (k == "seq") {
    read_sequence(args, nargs, in, file, mode);
    return;
  }
  if (k == "ang" || k == "cor" || k == "pdb" || k == "cif") {
    read_structures(args, nargs, in, k, file, mode);
    return;
  }
  if (k == "upl" || k == "lol") {
    read_distances(args, nargs, in, file, mode, k == "upl" ? 1 : -1);
    return;
  }
  if (k == "aco" || k == "cco" || k == "rdc" || k == "pcs" || k == "csa") {
    read_restraints(args, nargs, in, k, file, mode);
    return;
  }
  if (k == "peaks" || k == "xpk" || k == "spectrum") {
    read_peak_list(args, nargs, in, k, file, mode);
    return;
  }
  if (k == "prot" || k == "bmrb" || k == "nmrview") {
    read_shift_list(args, nargs, in, k, file, mode);
    return;
  }
  if (k == "nef") {
    qd::nfra = 0;
    qd::nfragroup = 0;
    read_nef(args, nargs, in, k, file, mode);
    return;
  }
  if (k == "xplor") {
    read_xplor(args, nargs, in, k, file, mode);
    return;
  }
  if (k == "fra") {
    read_fragments(args, nargs, in, file);
    return;
  }
  if (k == "dpot" || k == "dlst") {
    read_distance_potentials(args, nargs, in, k, file);
    return;
  }
  if (k == "rho") {
    params(args, nargs, " ");
    if (haverr()) return;
    int count = 0;
    getrho(in, mode, count);
    if (!haverr()) putlin(2, "Rho file " + strq(file) + " read, " + plural(count, "value") + ".");
    return;
  }
  if (k == "tab") {
    params(args, nargs, "rev=@i=1");
    if (haverr()) return;
    gettab(in, iparam("rev"), mode);
    if (!haverr()) putlin(2, "Tab file " + strq(file) + " read.");
    return;
  }
  // cells, and extensions that name no kind
  errmsg("Unknown file type " + strq(k) + ".");
}

void reinit(Array<Str<1000>>& args, int& nargs) {
  params(args, nargs, " ");
  if (haverr()) return;
  if (qd::nr <= 0) return;
  qd::nlink = qd::nlink0;
  molecule_hooks.build();
  if (haverr()) return;
  qd::nlink = qd::nlink0;
  molecule_hooks.iniseq();
  if (haverr()) return;
  putlin(2, "Sequence re-initialized, " + plural(qd::nr, "residue") + ".");
}

}  // namespace quarn
