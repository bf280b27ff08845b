// Writer of coordinate files: own format, PDB and mmCIF.
//
// Own format: a three-line header, then one line per atom (serial, output
// atom name, residue number, residue name, x, y, z with 4 decimals, and
// with bond columns the list positions of the first four bonded atoms).
// PDB: records of the PDB format version 3.20 (ATOM, TER, MODEL, ENDMDL);
// the B-factor column holds a constant B value, the occupancy, or by
// default one further digit per coordinate with a sign code (announced by
// REMARK 99 in the header). mmCIF: one atom_site loop, one row per atom,
// each row under the entity of its chain (pdb_header.h, cif_chains).
//
// Linker residues (molecule/linkers.h) are left out of PDB and mmCIF files
// (the chains are chains of their own there, and the readers put the
// linkers back); the own format keeps them (coordinate_atom). mmCIF rows
// number the residues of each chain 1, 2, ... (label_seq_id, the places in
// the entity's sequence) and give the author numbers, with the insertion
// codes, in auth_seq_id.
//
// Deviations from the plain column layouts, so that every value the readers
// take is written as it is or refused before anything is written:
// - mmCIF rows have no column widths: a number that would fill its field or
//   not fit it is written whole after one blank, and an atom whose
//   coordinates PDB cannot hold is written (only undefined ones are left
//   out);
// - own format: a coordinate too wide for 4 decimals gives up decimals; the
//   serials continue over the structures of a file while they fit their
//   five columns, else every structure is numbered from 1; a residue
//   number of more than six characters or a structure of more than 99999
//   atoms is refused;
// - PDB: residue numbers outside -999 to 9999, chain codes of more than
//   one character, atom names of five characters, a model of more than 99999 records (atoms and TER) and
//   occupancies or B values that six columns cannot hold are refused; a B
//   value or occupancy too wide for its decimals gives up decimals;
// - PDB: the residue name of ATOM and TER records is its first three
//   characters up to one that is not a letter or digit in columns 18-20
//   (HIS for HISD+, CYS for CYSS, DA for DA+), as SEQRES and mmCIF's
//   label_comp_id have it, and column 21 stays blank: PDB
//   has three columns for the name, and readers take a two-character chain
//   from columns 21-22. The reader takes the variant from the sequence in
//   memory.
// The option ssf writes only the HELIX, TURN and SHEET records of the
// selected structures. A file of the current structure alone takes its
// header records (secondary structure, disulfide bridges) from that
// structure; a bundle (all) from the selected structures it holds.
#include "io/coordinate_writer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/pdb_sec_struct.h"
#include "analysis/structure_copy.h"
#include "calc/superpose.h"
#include "calc/coordinates.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_settings.h"
#include "data/quarndata_structures.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "io/pdb_header.h"
#include "io/pdb_lines.h"
#include "io/residue_ids.h"
#include "calc/descriptors.h"
#include "molecule/atomproperties.h"
#include "molecule/linkers.h"
#include "molecule/resnum.h"
#include "support/clocks.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace quarn {

namespace qd = quarndata;

namespace {

int serial = 0;  // record serial counter, kept between the models of a file
Array<int> serials;  // serial of each atom in the last model written (0 none)

template <class A>
bool has(const A& a, long i) {
  return a.allocated() && i >= a.lbound() && i <= a.ubound();
}

bool fits(const std::string& field) { return field.find('*') == std::string::npos; }

double coord(int l, int a) { return qd::coo(l, a); }

// Atom-name field (columns 13 to 16) of a PDB record.
std::string pdb_atom_name(int a, bool old) {
  const std::string name = qd::anamo(a).padded();  // 5 characters
  std::string blank_first = (" " + name).substr(0, 4);
  if (old) {
    const int partner = qd::ibond.allocated() ? qd::ibond(1, a) : 0;
    const std::string_view own = trimr(name);
    if (qd::iael(a) == 1 && partner >= 1 && partner <= qd::na && !own.empty() &&
        own.size() > trimr(qd::anamo(partner).padded()).size() && own.back() >= '0' &&
        own.back() <= '9') {
      std::string moved = std::string(1, own.back()) + std::string(own.substr(0, own.size() - 1));
      return pad(moved, 4).substr(0, 4);
    }
  }
  // A name of four characters (H5'', HO5', HO2' of the nucleotides) starts
  // in column 13, also in the old form: after a blank it would lose its
  // last character, and H5'' would be written as a second H5'.
  if (name[3] != ' ') return name.substr(0, 4);
  return blank_first;
}

}  // namespace

bool coordinate_atom(int a, int form, int slot) {
  if (!qd::atom_defined(static_cast<long>(qd::na) * slot + a) || (qd::iael(a) < 1 && qd::ipseud == 0)) return false;
  return form == form_own || form == form_own_bonds || !linker_residue(qd::iar(a));
}

int written_serial(int atom) {
  return has(serials, atom) ? serials(atom) : 0;
}

std::string element_symbol(int code) {
  if (code < 1 || code > qd::elnam.ubound()) return "?";
  std::string s = qd::elnam(code).str();
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return pad(s, 2);
}

std::string extra_digits(double x, double y, double z) {
  const double v[3] = {x, y, z};
  int sign = 0;
  std::string digits;
  for (int l = 0; l < 3; ++l) {
    const double printed = read_f(fmt_f(v[l], 8, 3)).value_or(v[l]);
    const double d = v[l] - printed;
    const int c = std::min(9, static_cast<int>(std::fabs(d) * 10000.0 + 0.5));
    // The sign of a digit 0 says nothing (and would not survive a read).
    if (d < 0.0 && c > 0) sign += 1 << l;
    digits += static_cast<char>('0' + c);
  }
  const std::string s = sign == 0 ? std::string("  ") : fmt_i(sign, 2);
  return s + digits.substr(0, 1) + "." + digits.substr(1, 2);
}

void putcor(std::ostream& out, int form, int model, const Array<bool>& flags, double bvalue,
            bool old, bool ter, bool multistates, bool states) {
  const int na = qd::na;
  const bool multimer = qd::nmol >= 2 && qd::iamol.allocated() && qd::iasym.allocated();
  auto molecule = [&](int a) { return has(qd::iamol, a) ? qd::iamol(a) : 0; };

  // 1. The listed atoms and each atom's list position.
  Array<int> list(1, std::max(1, na));
  Array<int> position(1, std::max(1, na));
  int n = 0;
  for (int a = 1; a <= na; ++a) {
    position(a) = 0;
    if (!flags(a)) continue;
    if (states && molecule(a) >= 2) break;
    list(++n) = a;
    position(a) = n;
  }
  if (model < 2 || (form >= form_pdb_bvalue && form <= form_pdb_occupancy)) serial = 0;
  serials.allocate(1, std::max(1, na));
  for (int a = 1; a <= na; ++a) serials(a) = 0;

  const bool pdb = form >= form_pdb_bvalue && form <= form_pdb_occupancy;
  const bool cif = form == form_cif_bvalue || form == form_cif_occupancy;
  // The entity of each residue and its place in its chain (label_seq_id),
  // as the header defines them.
  const std::vector<CifChain> chains = cif ? cif_chains(flags, states || multistates) : std::vector<CifChain>();
  const Array<int> entity = cif ? cif_entity_of(chains) : Array<int>();
  const Array<int> seq_id = cif ? cif_seq_id_of(chains) : Array<int>();
  int skipped = 0;
  // Residue name of PDB records (columns 18-21).
  auto pdb_name = [](int r) { return pdb_resnam(qd::rnam(r).str()) + " "; };
  for (int k = 1; k <= n; ++k) {
    const int a = list(k);
    int r = qd::iar(a);
    if (form == form_own || form == form_own_bonds) {
      ++serial;
      std::string line = fmt_i(serial, 5) + " " + qd::anamo(a).padded() +
                         fmt_a(trimr(qd::rnum(r).str()), 6) + " " + qd::rnam(r).padded();
      for (int l = 1; l <= 3; ++l) line += fmt_fit(coord(l, a), 11, 4);
      if (form == form_own_bonds) {
        for (int b = 1; b <= 4; ++b) {
          const int partner = qd::ibond.allocated() ? qd::ibond(b, a) : 0;
          line += fmt_i(partner >= 1 && partner <= na ? position(partner) : 0, 6);
        }
      }
      out << line << '\n';
      continue;
    }
    if (!pdb && !cif) continue;
    char alt = ' ';
    const int ma = molecule(a);
    if (multistates && multimer && ma >= 1) {
      alt = static_cast<char>('A' + ma - 1);
      // An atom without equivalent in molecule 1 keeps its own residue.
      if (qd::iasym(a, 1) >= 1) r = qd::iar(qd::iasym(a, 1));
    }
    const std::string name = pdb ? pdb_atom_name(a, old) : std::string();
    const std::string resfield = pdbrid(qd::rnum(r).str(), 6);
    const int copies = states && multimer && ma >= 1 ? qd::nmol : 1;
    for (int g = 1; g <= copies; ++g) {
      int u = a;
      if (copies > 1) {
        u = qd::iasym(a, g);
        // No state in a molecule of another size: the atom has no
        // equivalent there.
        if (u < 1) continue;
        alt = static_cast<char>('A' + molecule(u) - 1);
      } else if (states && !multistates) {
        alt = ' ';
      }
      // An atom that this structure of a bundle does not place is not
      // part of its model.
      if (!qd::atom_defined(u)) continue;
      std::string xyz[3];
      bool ok = true;
      for (int l = 0; l < 3; ++l) {
        const double x = coord(l + 1, u);
        xyz[l] = fmt_f(x, 8, 3);
        if ((pdb && !fits(xyz[l])) || !std::isfinite(x) || std::fabs(x) >= qd::undefined_coordinate_limit) ok = false;
      }
      if (!ok) {
        ++skipped;
        continue;
      }
      ++serial;
      if (g == 1) serials(a) = serial;
      if (pdb) {
        std::string bfield;
        if (form == form_pdb_bvalue) {
          bfield = fmt_fit(bvalue, 6, 3);
        } else if (form == form_pdb_occupancy) {
          bfield = fmt_fit(qd::aocc(u), 6, 3);
        } else {
          bfield = extra_digits(coord(1, u), coord(2, u), coord(3, u));
        }
        const std::string symbol = element_symbol(qd::iael(u));
        const std::string element(trimr(symbol));
        std::string line = "ATOM" + fmt_i(serial, 7) + " " + name + alt +
                           pdb_name(r) + resfield + "   " + xyz[0] +
                           xyz[1] + xyz[2] + fmt_fit(qd::aocc(u), 6, 2) + bfield +
                           std::string(10, ' ') + fmt_a(element, 2);
        out << std::string(trimr(line)) << '\n';
      } else {
        Str<5> chain, insertion;
        int number = 0;
        rsplit(qd::rnum(r).str(), chain, number, insertion, 1);
        const std::string ctext(trimr(chain.str()));
        const std::string ins = insertion.str().empty() ? std::string("?    ") : insertion.padded();
        const double b = form == form_cif_bvalue ? bvalue : qd::aocc(u);
        std::string line = "ATOM" + fmt_col(serial, 7) + " " + element_symbol(qd::iael(u)) +
                           " " + qd::anamo(u).padded() + " " + (alt == ' ' ? '.' : alt) + " " +
                           pdb_resnam(qd::rnam(r).str()) + " " + ctext +
                           fmt_col(std::max(1, entity(r)), 3) + fmt_col(std::max(1, seq_id(r)), 5) +
                           " " + ins;
        for (int l = 1; l <= 3; ++l) line += spaced(fmt_fw(coord(l, u), 11, 4));
        line += spaced(fmt_fw(qd::aocc(u), 6, 2)) + spaced(fmt_fw(b, 6, 2)) + " ?" + fmt_col(number, 5) + " " +
                qd::rnam(r).padded() + " " + ctext + " " + qd::anam(u).padded() + fmt_col(model, 4);
        out << line << '\n';
      }
    }
    if (pdb) {
      bool last = k == n;
      if (!last && ter) {
        const int next = qd::iar(list(k + 1));
        last = has(qd::ichain, r) && has(qd::ichain, next) && qd::ichain(r) != qd::ichain(next);
      }
      if (last) {
        ++serial;
        const std::string line = "TER " + fmt_i(serial, 7) + std::string(6, ' ') +
                                 pdb_name(r) + std::string(trimr(resfield));
        out << line << '\n';
      }
    }
  }
  if (skipped > 0) wrnmsg(plural(skipped, "atom") + " skipped because of too large coordinates.");
}

namespace {

// The largest serial number of the own format's and PDB's five columns.
constexpr int kLargestSerial = 99999;

// While it lives, the current structure (slot 0) is the only selected one:
// the header records of a file that holds the current structure alone
// (secondary structure and its registration, disulfide bridges) are those
// of the structure written, not of the bundle selected beside it. The
// selection is back when it ends.
class CurrentStructureSelected {
 public:
  CurrentStructureSelected() : n_(qd::nsstr), active_(qd::isstr.allocated() && qd::isstr.ubound() >= 1) {
    if (!active_) return;
    for (int k = 1; k <= n_; ++k) saved_.push_back(qd::isstr(k));
    qd::nsstr = 1;
    qd::isstr(1) = 0;
  }
  ~CurrentStructureSelected() {
    if (!active_) return;
    qd::nsstr = n_;
    for (int k = 1; k <= n_; ++k) qd::isstr(k) = saved_[static_cast<std::size_t>(k - 1)];
  }
  CurrentStructureSelected(const CurrentStructureSelected&) = delete;
  CurrentStructureSelected& operator=(const CurrentStructureSelected&) = delete;

 private:
  int n_;
  bool active_;
  std::vector<int> saved_;
};

// Residue number of r in the PDB form (chain part and insertion code apart).
int residue_number(int r) {
  Str<5> chain, insertion;
  int number = 0;
  rsplit(qd::rnum(r).str(), chain, number, insertion, 1);
  return number;
}

bool residue_written(const Array<bool>& flags, int r) {
  for (int i = qd::ifira(r); i < qd::ifira(r + 1); ++i) {
    if (flags(i)) return true;
  }
  return false;
}

// Residues with atoms to write whose identifier the test refuses: an error
// that names the first one (one, the verb and the rest of the sentence;
// many: the same in the plural) and false when there are any.
template <class Refused>
bool residues_held(const Array<bool>& flags, Refused refused, std::string_view one, std::string_view many) {
  int first = 0, n = 0;
  for (int r = 1; r <= qd::nr; ++r) {
    if (!residue_written(flags, r) || !refused(r)) continue;
    if (++n == 1) first = r;
  }
  if (n == 0) return true;
  const std::string name = strq(trimr(qd::rnum(first).str()));
  if (n == 1) {
    errmsg("Residue number " + name + " " + std::string(one));
  } else {
    errmsg(plural(n, "residue number") + " (" + name + " and further) " + std::string(many));
  }
  return false;
}

// The own format holds residue identifiers of six characters and
// structures of up to 99999 atoms.
bool own_holds(const Array<bool>& flags, int natoms) {
  if (!residues_held(flags, [](int r) { return trimr(qd::rnum(r).str()).size() > 6; },
                     "does not fit the six columns of the own coordinate format; write cif keeps it.",
                     "do not fit the six columns of the own coordinate format; write cif keeps them.")) {
    return false;
  }
  if (natoms > kLargestSerial) {
    errmsg("A structure of " + plural(natoms, "atom") + " does not fit the serial columns of the own coordinate "
           "format (at most 99999); write cif keeps it.");
    return false;
  }
  return true;
}

// PDB records hold residue numbers of -999 to 9999 and a chain code of one
// character (column 22): a longer code would run into the number columns.
bool pdb_residues_held(const Array<bool>& flags) {
  if (!residues_held(flags, [](int r) { return residue_number(r) < -999 || residue_number(r) > 9999; },
                     "is outside -999 to 9999 and does not fit the PDB columns; write cif keeps it.",
                     "are outside -999 to 9999 and do not fit the PDB columns; write cif keeps them.")) {
    return false;
  }
  const auto long_chain = [](int r) { return chain_of(r).size() > 1; };
  std::string chain;
  for (int r = 1; r <= qd::nr && chain.empty(); ++r) {
    if (residue_written(flags, r) && long_chain(r)) chain = chain_of(r);
  }
  if (chain.empty()) return true;
  return residues_held(flags, long_chain,
                       "has the chain code " + strq(chain) +
                           ", which does not fit the one chain column of the PDB format; write cif keeps it.",
                       "have chain codes of more than one character (" + strq(chain) +
                           " first), which do not fit the one chain column of the PDB format; write cif keeps them.");
}

// A chain "_" (atoms set chain=* names the chains after Z by the
// characters that follow it, _ among them) is no chain part to the
// splitting of residue numbers: PDB and mmCIF files wrote its residues as
// chain A, where they met those of chain A, and no reader found them
// again.
bool chains_readable(const Array<bool>& flags) {
  return residues_held(flags, [](int r) { return qd::rnum(r).str().rfind('_', 0) == 0; },
                       "has the chain code " + strq("_") +
                           ", which PDB and mmCIF files do not hold; atoms set chain= gives it another.",
                       "have the chain code " + strq("_") +
                           ", which PDB and mmCIF files do not hold; atoms set chain= gives them another.");
}

}  // namespace

bool pdb_holds(int form, const Array<bool>& flags, double bvalue, bool ter, bool multistates, bool states) {
  if (form < form_pdb_bvalue || form > form_pdb_occupancy) return true;
  if (!pdb_residues_held(flags)) return false;
  // Atom names of four characters.
  int named = 0, first = 0;
  for (int a = 1; a <= qd::na; ++a) {
    if (!flags(a) || trimr(qd::anamo(a).str()).size() <= 4) continue;
    if (++named == 1) first = a;
  }
  if (named == 1) {
    errmsg("The atom name of " + strq(adesc(first)) +
           " does not fit the four columns of PDB atom names; write cif keeps it.");
    return false;
  }
  if (named > 1) {
    errmsg(plural(named, "atom name") + " (of " + strq(adesc(first)) +
           " and further) do not fit the four columns of PDB atom names; write cif keeps them.");
    return false;
  }
  // Records of a model as putcor writes them: the listed atoms, each once
  // or (states) once per molecule, and the TER records.
  const bool multimer = qd::nmol >= 2 && qd::iamol.allocated() && qd::iasym.allocated();
  auto molecule = [](int a) { return qd::iamol.allocated() ? qd::iamol(a) : 0; };
  long long records = 0;
  int last = 0;
  for (int a = 1; a <= qd::na; ++a) {
    if (!flags(a)) continue;
    if (states && molecule(a) >= 2) break;
    records += states && multimer && molecule(a) >= 1 ? qd::nmol : 1;
    const int r = multistates && multimer && molecule(a) >= 1 && qd::iasym(a, 1) >= 1 ? qd::iar(qd::iasym(a, 1))
                                                                                     : qd::iar(a);
    if (ter && last != 0 && qd::ichain.allocated() && qd::ichain(last) != qd::ichain(r)) ++records;
    last = r;
  }
  if (last != 0) ++records;
  if (records > kLargestSerial) {
    errmsg("A model of " + intp(static_cast<int>(std::min<long long>(records, 2147483647LL))) +
           " records (atoms and TER) does not fit the PDB serial columns (at most 99999); write cif keeps it.");
    return false;
  }
  auto six = [](double v, int d) { return fits(fmt_fit(v, 6, d)); };
  if (form == form_pdb_bvalue && !six(bvalue, 3)) {
    errmsg("The B value " + realp(bvalue, 6) + " does not fit the PDB columns.");
    return false;
  }
  for (int a = 1; a <= qd::na; ++a) {
    if (!flags(a)) continue;
    for (int g = 1; g <= (states && multimer && molecule(a) >= 1 ? qd::nmol : 1); ++g) {
      const int u = g > 1 || (states && multimer && molecule(a) >= 1) ? qd::iasym(a, g) : a;
      if (u < 1 || six(qd::aocc(u), 2)) continue;
      errmsg("The occupancy " + realp(qd::aocc(u), 6) + " of atom " + strq(adesc(u)) +
             " does not fit the PDB columns; write cif keeps it.");
      return false;
    }
  }
  return true;
}

namespace {

void write_coordinates(std::ostream& out, CoordinateFile coordinates, std::string_view file,
                       std::string_view version, std::string* report) {
  const auto done = [report](const std::string& text) {
    if (report != nullptr) {
      *report = text;
    } else {
      putlin(2, text);
    }
  };
  std::string kind;
  int form = form_own;
  double bvalue = 0.0;
  bool details = false, old = false, ter = false, multistates = false, states = false;
  if (coordinates == CoordinateFile::own) {
    kind = "DG";
    form = option("connect") ? form_own_bonds : form_own;
  } else {
    const bool is_pdb = coordinates == CoordinateFile::pdb;
    kind = is_pdb ? "PDB" : "mmCIF";
    if (is_pdb) {
      form = havpar("bfactor") ? form_pdb_bvalue : form_pdb_digits;
      if (option("occupancy")) form = form_pdb_occupancy;
    } else {
      form = option("occupancy") ? form_cif_occupancy : form_cif_bvalue;
    }
    bvalue = rparam("bfactor");
    details = option("details");
    old = option("old");
    ter = option("ter");
    multistates = option("multistates");
    states = !multistates && option("states");
    // Secondary structure only.
    if (option("ssf")) {
      // The records describe the selected structures: with none there is
      // nothing to write, and an empty file would pass for a bundle
      // without secondary structure.
      if (qd::nsstr < 1) {
        errmsg("No structures selected.");
        return;
      }
      Array<bool> every(1, std::max(1, qd::na));
      for (int i = 1; i <= qd::na; ++i) every(i) = coordinate_atom(i, form);
      if (!chains_readable(every) || (is_pdb && !pdb_residues_held(every))) return;
      pdb_sec_struct::use_ss_data(pdb_sec_struct::kRecordStructures, "file", &out);
      if (!haverr()) done(kind + " secondary structure file " + strq(file) + " written.");
      return;
    }
  }
  const bool all = option("all");
  const bool selected = option("selected");
  const std::string date = uxdate();

  // Atoms to write.
  const int na = qd::na;
  Array<bool> flags(1, std::max(1, na));
  int natoms = 0;
  for (int i = 1; i <= na; ++i) {
    flags(i) = coordinate_atom(i, form) && (!selected || qd::asel(i));
    if (flags(i)) ++natoms;
  }
  // A PDB or mmCIF bundle holds every atom that one of its structures
  // places, each model the atoms of its own structure: the current
  // structure may lack atoms (protons, a stretch of the chain) that the
  // selected structures have.
  if (all && form != form_own && form != form_own_bonds) {
    for (int k = 1; k <= qd::nsstr; ++k) {
      for (int i = 1; i <= na; ++i) {
        if (flags(i) || (selected && !qd::asel(i)) || !coordinate_atom(i, form, qd::isstr(k))) continue;
        flags(i) = true;
        ++natoms;
      }
    }
  }
  int nres = 0;
  for (int r = 1; r <= qd::nr; ++r) {
    for (int i = qd::ifira(r); i < qd::ifira(r + 1); ++i) {
      if (flags(i)) {
        ++nres;
        break;
      }
    }
  }
  const bool own = form == form_own || form == form_own_bonds;
  const int nstr = all ? qd::nsstr : 1;
  // A bundle of no model is a file that no reader takes.
  if (nstr < 1) {
    errmsg("No structures selected.");
    return;
  }
  // Nor is a file of no atom: the readers refuse it. With states the file
  // holds the atoms of molecule 1 alone, in the states of every molecule.
  int listed = 0;
  for (int i = 1; i <= na; ++i) {
    if (!flags(i)) continue;
    if (!own && states && qd::iamol.allocated() && qd::iamol(i) >= 2) break;
    ++listed;
  }
  if (listed == 0) {
    if (natoms > 0) {
      errmsg("No atoms of molecule 1 selected; states writes the atoms of molecule 1 in the states of every "
             "molecule.");
    } else {
      errmsg(selected ? "No atoms selected." : "No atoms with coordinates to write.");
    }
    return;
  }
  // With states an atom is written as the state of its equivalent in
  // molecule 1: one without such an equivalent (a molecule of another
  // size, a residue outside the molecules after them, a selection that
  // leaves out its equivalent) is left out of the file, as states
  // defines it, but not without a word.
  if (!own && states && qd::nmol >= 2 && qd::iamol.allocated() && qd::iasym.allocated()) {
    Array<bool> held(1, std::max(1, na));
    for (int i = 1; i <= na; ++i) held(i) = false;
    int seen = 0;
    for (int i = 1; i <= na && seen < listed; ++i) {
      if (!flags(i)) continue;
      ++seen;
      held(i) = true;
      if (qd::iamol(i) < 1) continue;
      for (int g = 1; g <= qd::nmol; ++g) {
        const int u = qd::iasym(i, g);
        if (u >= 1 && u <= na) held(u) = true;
      }
    }
    int lost = 0, first = 0;
    for (int i = 1; i <= na; ++i) {
      if (!flags(i) || held(i)) continue;
      if (++lost == 1) first = i;
    }
    if (lost == 1)
      wrnmsg("Atom " + strq(adesc(first)) +
             " is the state of no atom of molecule 1 written and is left out; multistates keeps it.");
    if (lost > 1)
      wrnmsg(plural(lost, "atom") + " (" + strq(adesc(first)) +
             " and further) are the states of no atom of molecule 1 written and are left out; multistates keeps "
             "them.");
  }
  // With states and multistates the alternate location names the molecule,
  // A for molecule 1 and the characters after it: PDB holds them up to ~
  // (molecule 62), beyond which they are no printable characters, and in
  // mmCIF the 31st, "_", would begin a data name.
  if (!own && (states || multistates) && qd::nmol >= 2) {
    const bool cif = form == form_cif_bvalue || form == form_cif_occupancy;
    const int most = cif ? 30 : 62;
    if (qd::nmol > most) {
      errmsg(std::string(cif ? "mmCIF" : "PDB") + " files name at most " + intp(most) +
             " molecules by the alternate locations of states and multistates (A to " + (cif ? "^" : "~") +
             "); the multimer has " + intp(qd::nmol) + ".");
      return;
    }
  }
  if (!own && !chains_readable(flags)) return;
  if (own ? !own_holds(flags, natoms) : !pdb_holds(form, flags, bvalue, ter, multistates, states)) return;
  // The serials continue over the structures while they fit their columns.
  const bool restart = own && static_cast<long long>(natoms) * nstr > kLargestSerial;
  auto own_header = [&](int n) {
    if (n > 0) {
      out << "Structures from QUARN\n";
    } else if (qd::i0styp == 2) {
      out << "Rigid structure from QUARN\n";
    } else {
      out << "Structure from QUARN, f =" << fmt_es(qd::tf, 12, 5) << '\n';
    }
    out << trimr("QUARN " + std::string(version) + ", " + date) << '\n';
    const int m = std::max(n, 1);
    std::string line = "Number of residues:" + fmt_col(static_cast<long long>(nres) * m, 6) + " Number of atoms:" +
                       fmt_col(static_cast<long long>(natoms) * m, 8);
    if (n > 0) line += " Number of subunits:" + fmt_col(n, 5);
    out << line << '\n';
  };

  if (!all) {
    gener();
    if (own) {
      own_header(0);
    } else {
      const CurrentStructureSelected current;
      pdbhed(out, 1, flags, version, form, details, states || multistates, file);
    }
    putcor(out, form, 1, flags, bvalue, old, ter, multistates, states);
    {
      const CurrentStructureSelected current;
      pdbend(out, form, details);
    }
    done(kind + " coordinate file " + strq(file) + " written.");
    return;
  }

  if (own) {
    own_header(nstr);
  } else {
    pdbhed(out, nstr, flags, version, form, details, states || multistates, file);
  }
  CurrentStructureKept kept;
  stswap();
  int nsup = 0, m = 0;
  double sum = 0.0;
  const int s1 = nstr >= 1 ? qd::isstr(1) : 0;
  for (int k = 1; k <= nstr; ++k) {
    copstr(qd::isstr(k), 0);
    if (k >= 2) {
      Array<int> atoms(1, std::max(1, na));
      m = 0;
      for (int i = 1; i <= na; ++i) {
        // Real atoms only: not pseudo atoms (0) nor the dummy atoms of
        // linker residues (200 and more), which the files leave out.
        if (qd::asel(i) && atomproperties::areal(i) && qd::atom_defined(na * s1 + i) && qd::atom_defined(i))
          atoms(++m) = i;
      }
      if (m >= 4) {
        Array2<double> x(3, m), y(3, m), z(3, na);
        for (int j = 1; j <= m; ++j) {
          for (int l = 1; l <= 3; ++l) {
            x(l, j) = qd::coo(l, atoms(j));
            y(l, j) = qd::coo(l, na * s1 + atoms(j));
          }
        }
        for (int i = 1; i <= na; ++i) {
          for (int l = 1; l <= 3; ++l) z(l, i) = qd::coo(l, i);
        }
        const double r = rmsd(x, y, m, 1, z, na);
        for (int i = 1; i <= na; ++i) {
          // Undefined positions keep their marker.
          if (!qd::atom_defined(i)) continue;
          for (int l = 1; l <= 3; ++l) qd::coo(l, i) = z(l, i);
        }
        sum += r;
        ++nsup;
        putlin(4, "RMSD between structures 1 and " + intp(k) + ": " + realf(r, 0, 2) + " A (" +
                      plural(m, "atom") + ")");
      }
    }
    if (form >= form_pdb_bvalue && form <= form_pdb_occupancy) out << "MODEL" << fmt_i(k, 9) << '\n';
    putcor(out, form, restart ? 1 : k, flags, bvalue, old, ter, multistates, states);
    if (form >= form_pdb_bvalue && form <= form_pdb_occupancy) out << "ENDMDL\n";
  }
  stswap();
  kept.restore();
  pdbend(out, form, details);
  if (nstr >= 2) {
    if (nsup == 0) {
      wrnmsg("Structures not superimposed.");
    } else {
      putlin(4, intp(nsup + 1) + " structures superimposed on first, RMSD " +
                    realf(sum / nsup, 0, 2) + " A (" + plural(m, "atom") + ").");
    }
  }
  done(kind + " coordinate file " + strq(file) + " written, " + plural(nstr, "conformer") + ".");
}

}  // namespace

void wrtcor(std::ostream& out, CoordinateFile coordinates, std::string_view file,
            std::string_view version, std::string* report) {
  if (coordinates == CoordinateFile::pdb) {
    // PDB records fill their 80 columns.
    PdbLines pdb(out);
    write_coordinates(pdb, coordinates, file, version, report);
    return;
  }
  write_coordinates(out, coordinates, file, version, report);
}

}  // namespace quarn
