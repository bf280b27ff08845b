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
// linkers back); the own format keeps them (coordinate_atom).
//
// Deviations from the plain column layouts: in mmCIF rows a number that
// would fill its field completely and so join the previous value (atom
// serials from 1000000, residue numbers from 10000 or below -999, B values
// or occupancies from 100, entity numbers from 100) is preceded by one
// extra blank, so that every row stays a list of separate values.
// The option ssf writes only the HELIX, TURN and SHEET records of the
// selected structures.
#include "io/coordinate_writer.h"

#include <algorithm>
#include <cmath>
#include <string>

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

// A field that would touch the previous value gets a blank in front.
std::string apart(std::string field) {
  if (!field.empty() && field[0] != ' ') field.insert(field.begin(), ' ');
  return field;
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
    return blank_first;
  }
  if (name[3] != ' ') return name.substr(0, 4);
  return blank_first;
}

}  // namespace

bool coordinate_atom(int a, int form) {
  if (!qd::atom_defined(a) || (qd::iael(a) < 1 && qd::ipseud == 0)) return false;
  return form == form_own || form == form_own_bonds || !linker_residue(qd::iar(a));
}

int written_serial(int atom) {
  return has(serials, atom) ? serials(atom) : 0;
}

std::string_view coordinate_options(std::string_view action) {
  if (action == "cor") return "all connect selected";
  return "bfactor=@r=0.0 details selected all old ter ssf occupancy multistates states";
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
  // The entity of each residue, as the header defines it.
  const Array<int> entity = cif ? cif_entity_of(cif_chains(flags, states || multistates)) : Array<int>();
  int skipped = 0;
  for (int k = 1; k <= n; ++k) {
    const int a = list(k);
    int r = qd::iar(a);
    if (form == form_own || form == form_own_bonds) {
      ++serial;
      std::string line = fmt_i(serial, 5) + " " + qd::anamo(a).padded() +
                         fmt_a(trimr(qd::rnum(r).str()), 6) + " " + qd::rnam(r).padded();
      for (int l = 1; l <= 3; ++l) line += fmt_f(coord(l, a), 11, 4);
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
      r = qd::iar(qd::iasym(a, 1));
    }
    const std::string name = pdb ? pdb_atom_name(a, old) : std::string();
    const std::string resfield = pdbrid(qd::rnum(r).str(), 6);
    const int copies = states && multimer && ma >= 1 ? qd::nmol : 1;
    for (int g = 1; g <= copies; ++g) {
      int u = a;
      if (copies > 1) {
        u = qd::iasym(a, g);
        alt = static_cast<char>('A' + molecule(u) - 1);
      } else if (states && !multistates) {
        alt = ' ';
      }
      std::string xyz[3];
      bool ok = true;
      for (int l = 0; l < 3; ++l) {
        xyz[l] = fmt_f(coord(l + 1, u), 8, 3);
        if (!fits(xyz[l]) || !std::isfinite(coord(l + 1, u))) ok = false;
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
          bfield = fmt_f(bvalue, 6, 3);
        } else if (form == form_pdb_occupancy) {
          bfield = fmt_f(qd::aocc(u), 6, 3);
        } else {
          bfield = extra_digits(coord(1, u), coord(2, u), coord(3, u));
        }
        const std::string symbol = element_symbol(qd::iael(u));
        const std::string element(trimr(symbol));
        std::string line = "ATOM" + fmt_i(serial, 7) + " " + name + alt +
                           pad(qd::rnam(r).str(), 4).substr(0, 4) + resfield + "   " + xyz[0] +
                           xyz[1] + xyz[2] + fmt_f(qd::aocc(u), 6, 2) + bfield +
                           std::string(10, ' ') + fmt_a(element, 2);
        out << std::string(trimr(line)) << '\n';
      } else {
        Str<5> chain, insertion;
        int number = 0;
        rsplit(qd::rnum(r).str(), chain, number, insertion, 1);
        const std::string ctext(trimr(chain.str()));
        const std::string ins = insertion.str().empty() ? std::string("?    ") : insertion.padded();
        const double b = form == form_cif_bvalue ? bvalue : qd::aocc(u);
        std::string line = "ATOM" + apart(fmt_i(serial, 7)) + " " + element_symbol(qd::iael(u)) +
                           " " + qd::anamo(u).padded() + " " + (alt == ' ' ? '.' : alt) + " " +
                           pad(qd::rnam(r).str(), 3).substr(0, 3) + " " + ctext +
                           apart(fmt_i(std::max(1, entity(r)), 3)) + apart(fmt_i(number, 5)) +
                           " " + ins;
        for (int l = 1; l <= 3; ++l) line += apart(fmt_f(coord(l, u), 11, 4));
        line += apart(fmt_f(qd::aocc(u), 6, 2)) + apart(fmt_f(b, 6, 2)) + " ?" +
                apart(fmt_i(number, 5)) + " " + qd::rnam(r).padded() + " " + ctext + " " +
                qd::anam(u).padded() + apart(fmt_i(model, 4));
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
                                 pad(qd::rnam(r).str(), 4).substr(0, 4) + std::string(trimr(resfield));
        out << line << '\n';
      }
    }
  }
  if (skipped > 0) wrnmsg(plural(skipped, "atom") + " skipped because of too large coordinates.");
}

namespace {

void write_coordinates(std::ostream& out, std::string_view action, std::string_view file,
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
  if (action == "cor") {
    kind = "DG";
    form = option("connect") ? form_own_bonds : form_own;
  } else {
    const bool is_pdb = action == "pdb";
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
      pdb_sec_struct::use_ss_data(pdb_sec_struct::kRecordStructures, "file", &out);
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
  int nres = 0;
  for (int r = 1; r <= qd::nr; ++r) {
    for (int i = qd::ifira(r); i < qd::ifira(r + 1); ++i) {
      if (flags(i)) {
        ++nres;
        break;
      }
    }
  }
  // The PDB columns hold residue numbers from -999 to 9999; a wider one
  // takes the chain column and reads back as another residue.
  if (form >= form_pdb_bvalue && form <= form_pdb_occupancy) {
    int wide = 0, first = 0;
    for (int r = 1; r <= qd::nr; ++r) {
      Str<5> chain, insertion;
      int number = 0;
      rsplit(qd::rnum(r).str(), chain, number, insertion, 1);
      bool used = false;
      for (int i = qd::ifira(r); i < qd::ifira(r + 1) && !used; ++i) used = flags(i);
      if (!used || (number >= -999 && number <= 9999)) continue;
      if (++wide == 1) first = r;
    }
    if (wide > 0) {
      wrnmsg(plural(wide, "residue number") + " (" + std::string(trimr(qd::rnum(first).str())) +
             (wide > 1 ? " ..." : "") +
             ") outside -999 to 9999 " + (wide > 1 ? "do" : "does") +
             " not fit the PDB columns; write cif keeps " + (wide > 1 ? "them." : "it."));
    }
  }
  const bool own = form == form_own || form == form_own_bonds;
  auto own_header = [&](int nstr) {
    if (nstr > 0) {
      out << "Structures from QUARN\n";
    } else if (qd::i0styp == 2) {
      out << "Rigid structure from QUARN\n";
    } else {
      out << "Structure from QUARN, f =" << fmt_es(qd::tf, 12, 5) << '\n';
    }
    out << trimr("QUARN " + std::string(version) + ", " + date) << '\n';
    const int m = std::max(nstr, 1);
    std::string line = "Number of residues:" + fmt_i(nres * m, 6) + " Number of atoms:" +
                       fmt_i(static_cast<long long>(natoms) * m, 8);
    if (nstr > 0) line += " Number of subunits:" + fmt_i(nstr, 5);
    out << line << '\n';
  };

  if (!all) {
    if (own) {
      own_header(0);
    } else {
      pdbhed(out, 1, flags, version, form, details, states || multistates, file);
    }
    gener();
    putcor(out, form, 1, flags, bvalue, old, ter, multistates, states);
    pdbend(out, form, details);
    done(kind + " coordinate file " + strq(file) + " written.");
    return;
  }

  const int nstr = qd::nsstr;
  if (own) {
    own_header(nstr);
  } else {
    pdbhed(out, nstr, flags, version, form, details, states || multistates, file);
  }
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
        if (qd::asel(i) && qd::iael(i) >= 1 && qd::atom_defined(na * s1 + i) && qd::atom_defined(i)) atoms(++m) = i;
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
    putcor(out, form, k, flags, bvalue, old, ter, multistates, states);
    if (form >= form_pdb_bvalue && form <= form_pdb_occupancy) out << "ENDMDL\n";
  }
  stswap();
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

void wrtcor(std::ostream& out, std::string_view action, std::string_view file,
            std::string_view version, std::string* report) {
  if (action == "pdb") {
    // PDB records fill their 80 columns.
    PdbLines pdb(out);
    write_coordinates(pdb, action, file, version, report);
    return;
  }
  write_coordinates(out, action, file, version, report);
}

}  // namespace quarn
