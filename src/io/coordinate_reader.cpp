// Coordinate reader (read cor, pdb, cif).
//
// Formats followed:
// - own coordinate format: three header lines (the first may carry the
//   target-function value as "f ="), then one atom per line: atom name in
//   columns 7-11, residue number 13-17 (12-17 for a six-character one
//   such as A1001A), residue name 19-23, x, y, z in
//   24-34, 35-45, 46-56 (four implied decimals);
// - PDB format version 3.3 ATOM/HETATM, MODEL/ENDMDL, HEADER and REMARK
//   records; optionally the B-factor columns 61-66 carry one more decimal
//   of each coordinate (declared by a REMARK line);
// - PDBx/mmCIF (dictionary version 5): the _atom_site loop, read through
//   the STAR syntax layer (io/star_syntax; mmCIF's options, rows by line).
//
// Deliberate deviations from a literal column-by-column reading:
// - mmCIF values in quotes ('C1'' or "C1'") are unquoted and may hold
//   blanks; text fields and quoted values of other categories read as CIF
//   has them; the used columns may stand anywhere in the loop, whose end
//   ends the structure;
// - without hetatm, HETATM records (mmCIF rows) are skipped and counted in
//   one warning, so that the models after a ligand or ion are still read;
// - a PDB residue name of three letters that begins the name of the
//   residue in memory (HIS for HISD+), or its letters before a sign (DA
//   for DA+, as the writer puts it), names that residue without a warning,
//   and so does an mmCIF residue name that lacks only the sign of a
//   terminal residue (DA for DA+, as other programs write it);
// - a PDB file that ends inside a model (MODEL without its ENDMDL, and
//   no END record after it) is cut off and refused;
// - mmCIF without the group_PDB column: every row of the atom_site loop is
//   an atom;
// - mmCIF residues are named as PDB files name them: the author's chain
//   (auth_asym_id, whole: AB, B2), number (auth_seq_id) with its insertion
//   code, and residue name (auth_comp_id) where the row gives them, else
//   the label values (label_asym_id, label_seq_id, label_comp_id); a row
//   that does not read is reported with its line and the reason;
// - atoms of linker residues (molecule/linkers.h), which PDB and mmCIF
//   files leave out, are not reported as missing; a structure without
//   them is rigid (the chains stay where the file puts them);
// - a file without a single atom record is an error (it holds no
//   structure), and a name that the molecule does not know in error mode
//   is followed by the hint to the option unknown.
#include "io/coordinate_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "calc/superpose.h"
#include "calc/coordinates.h"
#include "calc/geometry.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "io/residue_ids.h"
#include "io/restraint_lines.h"
#include "io/star_syntax.h"
#include "calc/descriptors.h"
#include "molecule/linkers.h"
#include "molecule/lookup.h"
#include "molecule/resnum.h"
#include "support/allocation.h"
#include "support/conversion.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"
#include "support/constants.h"
#include "support/text_utils.h"

namespace quarn {

namespace {

namespace q = quarndata;

constexpr int linelen = 200;

// State of the file being read, kept from the first call (next = 0) to the
// last.
struct FileState {
  std::string line;      // held line: the first line of the next structure
  int counter = 0;       // structure number within the file
  Array<double> tftab;   // target-function values from REMARK lines (-1 none)
  int ntftab = 0;
  int nhetskip = 0;      // HETATM records (rows) skipped in the first structure
  // PDB: the line number and text of the last MODEL record while its
  // ENDMDL is still to come (0: none open); a file that ends there is cut
  // off.
  int model_line = 0;
  std::string model_text;
  // mmCIF: the file's parser, the values of the held row, the columns and
  // tag count of the loop being read, whether it is an atom_site loop and
  // whether its first row is still to come.
  std::unique_ptr<star::Parser> cif;
  std::vector<std::string> held;
  atom_site::Columns column{};
  int ntags = 0;
  bool atom_loop = false;
  bool new_loop = false;
  // The data blocks begun so far (the name and line of the last) and the
  // block whose atom_site rows were read.
  int block = 0;
  std::string block_name;
  int block_line = 0;
  int rows_block = 0;
  // The atoms found for the atom lines of the structures before, by their
  // order within the structure (residue 0: none found).
  struct FoundAtom {
    int residue = 0;
    std::string name;
    int atom = 0;
  };
  std::vector<FoundAtom> found;
};
FileState file;

// The line as the reader holds it: cut to linelen, control characters as
// blanks.
void hold(std::string& line) {
  if (line.size() > linelen) line.resize(linelen);
  blank_controls(line);
}

// Reads the next line into the buffer as the reader holds it. Returns false
// at the end of the file; bad is set when the line cannot be read.
bool read_line(std::istream& in, std::string& line, bool& bad) {
  bad = false;
  if (!text_line(in, line)) {
    bad = in.bad();
    return false;
  }
  hold(line);
  return true;
}

// The next row of an atom_site loop of the mmCIF file (the other loops and
// items are passed over): its values, its line number and its line as held.
// False at the end of the input (bad set when the file cannot be read
// further) and at the end of an atom_site loop when rows were taken
// (taken), which ends the structure.
bool next_atom_row(std::istream& in, std::vector<std::string>& w, int& count, std::string& line, bool taken,
                   bool& bad) {
  bad = false;
  star::Parser& p = *file.cif;
  for (;;) {
    star::Item& e = p.next();
    switch (e.kind) {
      case star::Event::data_block:
        ++file.block;
        file.block_name = e.name;
        file.block_line = e.line;
        break;
      case star::Event::loop_start:
        file.atom_loop = false;
        file.new_loop = true;
        break;
      case star::Event::loop_row:
        if (file.new_loop) {
          file.new_loop = false;
          file.atom_loop = star::loop_columns(p.tags(), "atom_site", atom_site::items, file.column);
          file.ntags = static_cast<int>(p.tags().size());
        }
        if (!file.atom_loop) break;
        file.rows_block = file.block;
        w.resize(e.values.size());
        for (std::size_t i = 0; i < w.size(); ++i) w[i].swap(e.values[i].text);
        count = e.line;
        line = e.text;
        hold(line);
        return true;
      case star::Event::loop_end:
        if (file.atom_loop && taken) return false;
        file.atom_loop = false;
        file.new_loop = false;
        break;
      case star::Event::end:
        bad = in.bad();
        count = p.lines_read();
        return false;
      default:
        break;
    }
  }
}

using restraint_lines::read_error;

// The rest of an mmCIF file after its last structure: the data blocks
// after the one read that hold atom_site rows are not read (one data block
// is one entry), and a warning says so (the file appended to by write cif
// append, files put together by hand).
void report_blocks_left() {
  star::Parser& p = *file.cif;
  int blocks = 0, first_line = 0, counted = 0;
  std::string first_name;
  bool new_loop = false;
  for (;;) {
    const star::Item& e = p.next();
    if (e.kind == star::Event::end) break;
    if (e.kind == star::Event::data_block) {
      ++file.block;
      file.block_name = e.name;
      file.block_line = e.line;
    } else if (e.kind == star::Event::loop_start) {
      new_loop = true;
    } else if (e.kind == star::Event::loop_row && new_loop) {
      new_loop = false;
      atom_site::Columns col{};
      if (file.block != file.rows_block && file.block != counted &&
          star::loop_columns(p.tags(), "atom_site", atom_site::items, col)) {
        if (++blocks == 1) {
          first_name = file.block_name;
          first_line = file.block_line;
        }
        counted = file.block;
      }
    }
  }
  if (blocks == 0) return;
  wrnmsg("Only the first data block of the mmCIF file read: " + plural(blocks, "further block") +
         " with atom_site rows left unread (data_" + first_name + " on line " + intp(first_line) + ").");
}

// A record of molecule state m (its alternate location) whose atom has no
// equivalent in molecule m: the molecules defined differ in size.
void no_equivalent(int count, std::string_view line, int m) {
  read_error(count, line);
  errmsg("Molecule " + intp(m) + " has no atom equivalent to this one (molecules of unequal size).");
}

std::string left_adjust(std::string_view s) { return std::string(trim(s)); }

// Fixed-column real with d implied decimals. Blanks do not count in a
// number field, so the columns past the end of the line need no filling.
bool fixed_real(std::string_view line, int from, int to, int d, double& x) {
  const auto v = read_f(subview(line, from, to), d);
  if (!v) return false;
  x = *v;
  return true;
}

// Fixed-column integer, read as fixed_real.
std::optional<long long> fixed_int(std::string_view line, int from, int to) {
  return read_i(subview(line, from, to));
}

// One atom line, whatever its format.
struct AtomLine {
  std::string name;   // atom name
  char alt = ' ';     // alternate-location character
  std::string rname;  // residue name
  std::string chain = " ";  // chain code for the chain filter (" ": none)
  std::string rnum;   // residue-number text for the lookup
  double x = 0, y = 0, z = 0;
  double occ = 1.0;
};

// Parses an own-format atom line.
bool parse_own(std::string_view line, AtomLine& a) {
  a.name = std::string(trimr(sub(line, 7, 11)));
  // The writer gives the residue number six columns (12-17); column 12 is
  // blank in files whose numbers fit 13-17.
  std::string num = left_adjust(sub(line, 12, 17));
  const bool numeric = !num.empty() && (std::isdigit(static_cast<unsigned char>(num[0])) || num[0] == '-');
  a.chain = std::string(1, num.empty() || numeric ? ' ' : num[0]);
  a.rnum = num;
  a.rname = left_adjust(sub(line, 19, 23));
  // A line that ends before its z coordinate has lost its end.
  if (lenstr(line) < 56) return false;
  return fixed_real(line, 24, 34, 4, a.x) && fixed_real(line, 35, 45, 4, a.y) &&
         fixed_real(line, 46, 56, 4, a.z);
}

// A coordinate wider than its 8 columns (10000.000, -1000.000, as some
// writers put it) pushes the numbers after it out of their columns, and
// the fields then read as other numbers: 10001.383 10000.000 9997.992
// gives 10001.38, 310000.0, 009997.9 and an occupancy "92  1.". Such a
// field has a blank between its characters, which no number written in
// its columns has. A wide z coordinate (-1000002.008) leaves no blank: its
// columns hold the digits before the point alone ("-1000002", read with
// three implied decimals), while a coordinate of three decimals always has
// its point there.
bool columns_shifted(std::string_view line) {
  for (const auto& [from, to] : {std::pair{31, 38}, {39, 46}, {47, 54}, {55, 60}}) {
    const std::string_view f = trim(subview(line, from, to));
    if (f.find(' ') != std::string_view::npos) return true;
    if (from < 55 && !f.empty() && f.find('.') == std::string_view::npos && chr(line, to + 1) == '.') return true;
  }
  return false;
}

// Parses a PDB ATOM/HETATM line; extra: add the digits of columns 61-66.
bool parse_pdb(std::string_view line, bool extra, AtomLine& a) {
  a.name = pdb_atom_name(subview(line, 13, 16));
  a.alt = chr(line, 17);
  a.rname = trim(subview(line, 18, 21));
  a.chain = std::string(1, chr(line, 22));
  const auto number = fixed_int(line, 23, 26);
  if (!number) return false;
  a.rnum = genid(a.chain[0], static_cast<int>(*number));
  // The insertion code keeps residues of one number apart (52, 52A).
  if (const char ins = chr(line, 27); ins != ' ') a.rnum += ins;
  // A record that ends before its z coordinate has lost its end.
  if (lenstr(line) < 54) return false;
  if (!fixed_real(line, 31, 38, 3, a.x) || !fixed_real(line, 39, 46, 3, a.y) ||
      !fixed_real(line, 47, 54, 3, a.z) || !fixed_real(line, 55, 60, 2, a.occ)) {
    return false;
  }
  if (extra) {
    const auto s = fixed_int(line, 61, 62);
    const auto dx = fixed_int(line, 63, 63);
    const auto dy = fixed_int(line, 65, 65);
    const auto dz = fixed_int(line, 66, 66);
    if (!s || !dx || !dy || !dz) return false;
    const float unit = 0.0001f;
    const double cx = static_cast<double>(unit * static_cast<float>(*dx));
    const double cy = static_cast<double>(unit * static_cast<float>(*dy));
    const double cz = static_cast<double>(unit * static_cast<float>(*dz));
    a.x += (*s % 2 == 1) ? -cx : cx;
    a.y += ((*s / 2) % 2 == 1) ? -cy : cy;
    a.z += ((*s / 4) % 2 == 1) ? -cz : cz;
  }
  return true;
}

// Parses an mmCIF data row (all columns known, enough words); the reason
// why it does not read, empty when it does.
std::string parse_cif(const std::vector<std::string>& w, AtomLine& a) {
  using namespace atom_site;
  const Columns& col = file.column;
  auto word = [&](Item c) -> const std::string& { return w[col[c] - 1]; };
  a.name = fit(word(label_atom_id), 5);
  const std::string& alt = word(label_alt_id);
  a.alt = (alt == "." || alt.empty()) ? ' ' : alt[0];
  a.rname = word(label_comp_id);
  // The author's residue name where it is given in full (HISD+, CYSS, of
  // which the label keeps three letters).
  if (const std::string_view name = cif_value(w, col[auth_comp_id]); !name.empty()) a.rname = name;
  // The whole chain code (AB, B2) names the residue and is what the chain
  // filter compares.
  const std::string chain = cif_chain(w, col[label_asym_id], col[auth_asym_id]);
  a.chain = chain.empty() ? " " : chain;
  long long number = 0;
  std::string why;
  if (!cif_residue_number(w, col[label_seq_id], col[auth_seq_id], number, why)) return why;
  a.rnum = resid_text(chain, intstr(static_cast<int>(number)));
  // The insertion code keeps residues of one number apart (52, 52A).
  if (const char ins = cif_insertion(w, col[auth_seq_id], col[pdbx_PDB_ins_code]); ins != ' ')
    a.rnum += ins;
  const Item reals[] = {Cartn_x, Cartn_y, Cartn_z, occupancy, B_iso_or_equiv};
  double* targets[] = {&a.x, &a.y, &a.z, &a.occ, nullptr};
  for (int k = 0; k < 5; ++k) {
    bool err = false;
    const double v = rval(word(reals[k]), err);
    if (err) return "The value " + strq(word(reals[k])) + " of " + tag(reals[k]) + " is not a number.";
    if (targets[k] != nullptr) *targets[k] = v;
  }
  return {};
}

// The chain filter: true when the atom is taken; stop is set when the
// atom ends the structure ("first" and another chain).
bool chain_taken(std::string_view chains, const std::string& chain, std::string& remembered, bool& stop) {
  const bool nothing_before = remembered == " ";
  if (nothing_before) remembered = chain;
  const std::string_view sel = trimr(chains);
  if (sel == "first") {
    if (nothing_before || chain == remembered) return true;
    stop = true;
    return false;
  }
  if (sel == "*" || sel == "all") return true;
  return match(chains, chain);
}

// True when name, read from a PDB record, names residue r: its name, the
// first three characters of it (HIS for HISD+, as files of earlier
// versions and other programs have it) or the name that PDB records hold
// of it (DA for DA+).
bool pdb_residue_name(std::string_view name, int r) {
  const std::string_view own = trimr(q::rnam(r).str());
  return txteq(name, own) || (!trimr(name).empty() && trimr(pdb_resnam(own)) == trimr(name));
}

// True when name names residue r or r is its terminal form (name and "+"
// or "-").
bool terminal_residue_name(std::string_view name, int r) {
  const std::string_view own = trimr(q::rnam(r).str());
  const std::string_view n = trimr(name);
  if (txteq(n, own)) return true;
  return !n.empty() && own.size() == n.size() + 1 && own.substr(0, n.size()) == n &&
         (own.back() == '+' || own.back() == '-');
}

// After a residue or atom name that the molecule does not know (unknown=
// error): how to read past it.
void unknown_hint(int format) {
  const char* kind = format == 1 ? "cor" : format == 4 ? "cif" : "pdb";
  errmsg(std::string("read ") + kind +
         " with unknown=skip reads past residue and atom names that the molecule does not have "
         "(unknown=warning lists them).");
}

// Pseudo atoms: mean of their members when all are defined.
void place_pseudo_atoms() {
  const double limit = widen(0.001f);
  for (int i = 1; i <= q::na; ++i) {
    double mean[3];
    if (!q::pseudo_atom_mean(i, 0, mean)) continue;
    const bool had = q::atom_defined(i);
    bool moved = false;
    for (int c = 0; c < 3; ++c) {
      if (std::abs(mean[c] - q::coo(c + 1, i)) > limit) moved = true;
      q::coo(c + 1, i) = mean[c];
    }
    if (had && moved) wrnmsg("@_Inaccurate position for " + strp(adescr(i)) + " corrected.");
  }
}

// True when atom a lacks its coordinates although the file should hold
// them: atoms of linker residues, which PDB and mmCIF files leave out, do
// not count.
bool missing(int a) { return !q::atom_defined(a) && !linker_residue(q::iar(a)); }

// Missing coordinates, reported for the first structure and whenever the
// count changes.
void report_missing(int mode, int& nmiss) {
  if (mode != 0 && mode != 1) return;
  int k = 0;
  for (int i = 1; i <= q::na; ++i) {
    if (missing(i)) ++k;
  }
  if ((k <= 10 && k != nmiss) || inflev() > 3) {
    for (int i = 1; i <= q::na; ++i) {
      if (missing(i)) wrnmsg("@_Coordinates of " + strp(adescr(i)) + " missing.");
    }
  }
  if (k >= 1 && k != nmiss) wrnmsg("Coordinates of " + plural(k, "atom") + " missing.");
  if (nmiss < 0) nmiss = k;
}

// Residue name and number for messages ("ALA 15").
std::string residue_text(int r) {
  return std::string(trimr(q::rnam(r).str())) + " " + std::string(trimr(q::rnum(r).str()));
}

// Bonds between consecutive residues (the peptide or the phosphodiester
// bond) that the coordinates read stretch beyond 2 A: the chain is broken
// there, although the molecule joins the two residues. Residue numbers
// with a gap between them or a change of chain letter are checked too:
// without linker residues between them the two residues are bonded all
// the same, and the gap warning does not tell whether the file has them
// apart.
void report_chain_breaks() {
  if (q::nr < 2) return;
  const auto real = [](int a) { return q::iael(a) >= 1 && q::iael(a) <= 110 && q::atom_defined(a); };
  for (int r = 1; r < q::nr; ++r) {
    for (int a = q::ifira(r); a < q::ifira(r + 1); ++a) {
      if (!real(a)) continue;
      for (int n = 1; n <= q::nbond(a); ++n) {
        const int b = q::ibond(n, a);
        if (b < 1 || q::iar(b) != r + 1 || !real(b)) continue;
        const double d = std::sqrt(std::pow(q::coo(1, a) - q::coo(1, b), 2) + std::pow(q::coo(2, a) - q::coo(2, b), 2) +
                                   std::pow(q::coo(3, a) - q::coo(3, b), 2));
        if (d > 2.0)
          wrnmsg("Bond " + std::string(trimr(q::anam(a).str())) + " " + residue_text(r) + " - " +
                 std::string(trimr(q::anam(b).str())) + " " + residue_text(r + 1) + " is " + realf(d, 0, 2) +
                 " A long: the chain is broken between the two residues.");
      }
    }
  }
}

// True when dihedral angle j has an atom of a linker residue.
bool linker_angle(int j) {
  for (int k = 1; k <= 4; ++k) {
    const int a = q::ida(k, j);
    if (a >= 1 && a <= q::na && linker_residue(q::iar(a))) return true;
  }
  return false;
}

// Dihedral angles from the coordinates; a structure with an undefined free
// angle becomes rigid. Angles of linker residues that the file leaves out
// (PDB, mmCIF) are not reported as undefined: the chains are then placed
// as the file gives them, in a rigid structure, which the first structure
// of a file says.
void angles_from_coordinates(int mode, int& nfree, bool first) {
  const double changed = widen(0.0001f);
  int c = 0, linker = 0;
  for (int j = 1; j <= q::nd; ++j) {
    const double t = calang(j, 0);
    const bool defined = t <= kTwoPi;
    if (j <= q::ndfree) {
      if (defined) {
        q::dval(j) = t;
        ++c;
      } else {
        q::dval(j) = 0.0;
        if (linker_angle(j)) ++linker;
      }
    } else if (defined && std::abs(t - q::dval(j)) > changed) {
      q::dval(j) = t;
    }
  }
  if (c < q::ndfree) {
    q::i0styp = 2;
    if ((mode == 0 || mode == 1) && c != nfree && c + linker < q::ndfree) {
      wrnmsg(plural(q::ndfree - c - linker, "free angle") + " not defined.");
    }
    if (first && linker > 0 && c + linker == q::ndfree)
      putlin(2, "The file has no coordinates of the linker residues between the chains; structures read from it are rigid.");
    if (nfree < 0) nfree = c;
  }
}

// The structure rebuilt from the angles measured on the file's atoms. The
// library's residues overlap at their links, and a residue's copy of an
// atom of its neighbour agrees with the neighbour's own atom only to the
// library's precision; an angle that the copy turns, measured on the
// rebuilt atoms themselves, so differs from the angle given by a small
// fixed amount (some 0.005 degrees), and every write and read of a
// flexible structure turned it a little further (0.6 A over 20 rounds of
// a 100-residue protein). One correction by the difference measured on the
// rebuilt atoms gives back the file's angles.
void rebuild_from_file_angles() {
  std::vector<double> given(static_cast<std::size_t>(q::ndfree) + 1, 0.0);
  for (int j = 1; j <= q::ndfree; ++j) given[static_cast<std::size_t>(j)] = calang(j, 0);
  gener();
  bool corrected = false;
  for (int j = 1; j <= q::ndfree; ++j) {
    const double t = given[static_cast<std::size_t>(j)];
    const double built = calang(j, 0);
    if (t > kTwoPi || built > kTwoPi) continue;
    const double d = angmod(t - built);
    if (d == 0.0) continue;
    q::dval(j) += d;
    corrected = true;
  }
  if (corrected) gener();
}

// Reference geometry again, then coordinates by the structure type; the
// automatic type rebuilds the structure and keeps it flexible when the
// rebuilt coordinates agree with those read. A rigid structure that the
// caller stores (see getcor) needs no reference geometry here.
void settle_type(int format, bool stored) {
  if (stored && q::i0styp == 2) return;
  gencor(1);
  if (q::i0styp == 1) {
    rebuild_from_file_angles();
    return;
  }
  if (q::i0styp != 0) return;
  Array2<double> saved(3, std::max(q::na, 1));
  for (int i = 1; i <= q::na; ++i) {
    for (int c = 1; c <= 3; ++c) saved(c, i) = q::coo(c, i);
  }
  q::i0styp = 1;
  rebuild_from_file_angles();
  // The atoms read are compared. Pseudo atoms are not read but placed at
  // the mean of their protons, which for a pseudo atom of pseudo atoms of
  // unequal size (QR of PHE: QD, QE and HZ) is not where the library puts
  // it: counted, they would make every such structure rigid, also one this
  // program wrote in its own geometry.
  const auto compared = [&](int i) {
    return q::iael(i) != 0 && q::coordinate_defined(saved(1, i), saved(2, i), saved(3, i));
  };
  int n = 0;
  for (int i = 1; i <= q::na; ++i) {
    if (compared(i)) ++n;
  }
  double cutoff = widen(0.003f) * std::sqrt(static_cast<double>(q::nr));
  if (format == 2) cutoff *= 10.0;
  if (n < 4) {
    wrnmsg("Too few atoms. Assuming a rigid structure.");
    q::i0styp = 2;
  } else {
    Array2<double> x(3, n), y(3, n), z(3, 1);
    int k = 0;
    for (int i = 1; i <= q::na; ++i) {
      if (!compared(i)) continue;
      ++k;
      for (int c = 1; c <= 3; ++c) {
        x(c, k) = saved(c, i);
        y(c, k) = q::coo(c, i);
      }
    }
    const double r = rmsd(x, y, n, 0, z, 0);
    if (r > cutoff) {
      q::i0styp = 2;
      putlin(4, "Structure treated as rigid because RMSD(rebuild) = " + realf(r, 0, 3) +
                    " A > cutoff = " + realf(cutoff, 0, 3) + " A");
    }
  }
  if (q::i0styp == 2) {
    for (int i = 1; i <= q::na; ++i) {
      for (int c = 1; c <= 3; ++c) q::coo(c, i) = saved(c, i);
    }
  }
}

}  // namespace

std::string_view cif_value(const std::vector<std::string>& w, int col) {
  if (col < 1 || col > static_cast<int>(w.size())) return {};
  const std::string& v = w[static_cast<std::size_t>(col - 1)];
  return v == "?" || v == "." ? std::string_view() : std::string_view(v);
}

char cif_insertion(const std::vector<std::string>& w, int auth, int ins) {
  const std::string_view code = cif_value(w, ins);
  if (code.size() != 1 || cif_value(w, auth).empty()) return ' ';
  return code[0];
}

bool cif_residue_number(const std::vector<std::string>& w, int seq, int auth, long long& number,
                        std::string& why) {
  std::string_view text = cif_value(w, auth);
  std::string_view item = "auth_seq_id";
  if (text.empty()) {
    text = cif_value(w, seq);
    item = "label_seq_id";
  }
  if (text.empty()) {
    why = "The row gives no residue number (label_seq_id and auth_seq_id missing, \".\" or \"?\").";
    return false;
  }
  const auto v = text.size() <= 11 ? list_read_i(text) : std::nullopt;
  if (!v || *v > 2147483647LL || *v < -2147483647LL) {
    why = "The residue number " + strq(text) + " (" + std::string(item) + ") is not an integer.";
    return false;
  }
  number = *v;
  return true;
}

std::string cif_chain(const std::vector<std::string>& w, int label, int auth) {
  std::string_view chain = cif_value(w, auth);
  if (chain.empty()) chain = cif_value(w, label);
  return std::string(chain);
}

double gettf(std::string_view line) {
  std::size_t p = line.find("f=");
  std::size_t start;
  if (p != std::string_view::npos) {
    start = p + 2;
  } else {
    p = line.find("f =");
    if (p == std::string_view::npos) return 0.0;
    start = p + 3;
  }
  std::string text = left_adjust(line.substr(start, std::min<std::size_t>(20, line.size() - start)));
  const std::size_t stop = text.find_first_not_of("+-0123456789.eEdD");
  if (stop != std::string::npos) text.resize(stop);
  if (text.empty()) return 0.0;
  const auto v = list_read_r(text);
  // A target function is never negative, and a negative value would mark
  // the structure's slot in the store as empty (the structure lost to every
  // later command): such a value is taken as 0.
  return v && *v >= 0.0 ? *v : 0.0;
}

void getcor(std::istream& in, int& format, std::string_view chains, bool hetatm, double& tf,
            int& next, int mode, int& nmiss, int& nfree, bool stored) {
  for (int i = 1; i <= q::na; ++i) {
    q::coo(1, i) = q::undefined_coordinate;
    q::coo(2, i) = q::undefined_coordinate;
    q::coo(3, i) = q::undefined_coordinate;
  }
  Array<bool> seen(1, std::max(q::nr, 1));
  for (int r = 1; r <= q::nr; ++r) seen(r) = false;
  const bool first_call = next == 0;
  if (first_call) {
    file.ntags = 0;
    file.column.fill(0);
    file.atom_loop = false;
    file.new_loop = false;
    file.block = 0;
    file.rows_block = 0;
    file.cif = format == 4 ? std::make_unique<star::Parser>(in, star::Options::by_line(star::Options::mmcif()))
                           : nullptr;
    file.ntftab = 0;
    file.counter = 1;
    file.nhetskip = 0;
    file.model_line = 0;
    file.found.clear();
  } else {
    ++file.counter;
  }
  int count = first_call ? 0 : next;
  next = -1;
  // The parser is the file's until a call finds no structure after its own
  // (or fails).
  struct Release {
    const int& next;
    ~Release() {
      if (next < 0) file.cif.reset();
    }
  } release{next};
  tf = 0.0;
  std::string remembered = " ";
  int previous = 0;
  bool endmdl = false;
  bool extra = false;
  std::string line;
  bool use_held = !first_call;
  bool have_last = false;
  std::string last_rnum, last_rname;
  int last_residue = 0;
  std::size_t nfound = 0;  // atom lookups in this structure
  int records = 0;         // atom records (lines, rows) of this structure
  int taken = 0;           // of them, records of the chains asked for
  int matched = 0;         // of them, records of atoms of the molecule
  std::vector<std::string> w;  // mmCIF: the values of the row
  std::string model;           // mmCIF: the model number of this structure's rows

  while (true) {
    if (format == 4) {
      if (use_held) {
        line = file.line;
        w = std::move(file.held);
        use_held = false;
      } else {
        bool bad = false;
        if (!next_atom_row(in, w, count, line, records > 0 || !first_call, bad)) {
          if (bad) return read_error(count + 1, "");
          break;
        }
      }
    } else if (use_held) {
      line = file.line;
      use_held = false;
    } else {
      bool bad = false;
      if (!read_line(in, line, bad)) {
        if (bad) {
          read_error(count + 1, "");
          return;
        }
        // Every MODEL of a PDB file is closed by ENDMDL: a file that ends
        // before it has lost its end (the rest of the model and the models
        // after it), and is not taken as a structure with atoms missing.
        if (format != 1 && file.model_line > 0) {
          const std::string number(trim(subview(file.model_text, 7, linelen)));
          errmsg("The coordinate file ends inside the model that begins on line " + intp(file.model_line) +
                 " (MODEL" + (number.empty() ? "" : " " + number) +
                 "): its ENDMDL record is missing, the file is cut off.");
          return;
        }
        break;
      }
      ++count;
    }
    if (lenstr(line) == 0) continue;

    AtomLine a;
    bool atom = false;
    if (format == 1) {
      if (count == 1) tf = gettf(line);
      if (count <= 3) continue;
      if (!parse_own(line, a)) return read_error(count, line);
      atom = true;
    } else if (format == 2 || format == 3) {
      // The record name, columns 1-6 (blank-filled).
      const std::string_view rec = subview(line, 1, 6);
      if (txteq(rec, "HEADER")) {
        tf = gettf(line);
      } else if (txteq(rec, "REMARK")) {
        if (line.find("B-FACTOR COLUMN STORES ADDITIONAL COORDINATE DIGITS") != std::string::npos) {
          extra = true;
        }
        const double v = gettf(line);
        const std::size_t w = line.find("Structure");
        if (w != std::string::npos) {
          std::string text = line;
          const std::size_t comma = text.find(',');
          if (comma != std::string::npos && comma > w) {
            text.replace(comma, std::string::npos, text.size() - comma, ' ');
          }
          bool err = false;
          const int n = ival(trim(sub(text, static_cast<long>(w) + 10, static_cast<long>(w) + 19)), err);
          if (!err && n > 0) {
            if (n > file.ntftab) {
              ralo(file.tftab, n, 0);
              for (int k = file.ntftab + 1; k <= n; ++k) file.tftab(k) = -1.0;
              file.ntftab = n;
            }
            file.tftab(n) = v;
          }
        }
      } else if (txteq(rec, "ENDMDL")) {
        endmdl = true;
        file.model_line = 0;
      } else if (txteq(rec, "MODEL")) {
        file.model_line = count;
        file.model_text = line;
      } else if (txteq(rec, "END")) {
        // The end of the entry: nothing of it was lost.
        file.model_line = 0;
      } else if (txteq(rec, "ATOM") || (hetatm && txteq(rec, "HETATM"))) {
        if (file.counter == 1 && !extra) format = 2;
        if (columns_shifted(line)) {
          read_error(count, line);
          errmsg("The numbers of the line do not keep to their columns (a coordinate wider than 8 characters).");
          return;
        }
        if (const std::string chain = pdb_long_chain(line); !chain.empty()) {
          read_error(count, line);
          errmsg(long_chain_message(chain));
          return;
        }
        if (!parse_pdb(line, format == 3, a)) return read_error(count, line);
        atom = true;
      } else if (txteq(rec, "HETATM")) {
        // A ligand or ion: counted in one warning.
        if (file.counter == 1) ++file.nhetskip;
      }
    } else {
      // Without the group_PDB column every row of the atom_site loop is an
      // atom.
      const int group_col = file.column[atom_site::group_PDB];
      const std::string group = group_col == 0                              ? std::string("ATOM")
                                : static_cast<int>(w.size()) >= group_col ? w[group_col - 1]
                                                                          : std::string();
      if (group != "ATOM" && !(hetatm && group == "HETATM")) {
        if (group == "HETATM") {
          // A ligand or ion of this model: skipped, the models after it are
          // still read.
          if (file.counter == 1) ++file.nhetskip;
          continue;
        }
        break;
      }
      int largest = 0;
      std::string why;
      for (int c = 0; c < atom_site::required; ++c) {
        if (file.column[c] == 0 && why.empty())
          why = "The atom_site loop has no item " + atom_site::tag(static_cast<atom_site::Item>(c)) + ".";
        largest = std::max(largest, file.column[c]);
      }
      if (why.empty() && static_cast<int>(w.size()) < largest)
        why = "The row has " + plural(static_cast<int>(w.size()), "value") + " for " + intp(file.ntags) + " items.";
      if (why.empty()) why = parse_cif(w, a);
      if (!why.empty()) {
        read_error(count, line);
        errmsg(why);
        return;
      }
      // A row of another model number begins the next structure, as ENDMDL
      // ends one in a PDB file: the atoms of a file with alternate
      // locations (one per molecule of a multimer) repeat their residues
      // within a model and would otherwise run on into the next one.
      if (const std::string_view m = cif_value(w, file.column[atom_site::pdbx_PDB_model_num]); !m.empty()) {
        if (model.empty()) model = m;
        else if (m != model) endmdl = true;
      }
      atom = true;
    }
    if (!atom) continue;
    ++records;

    // Taking the atom.
    bool stop = false;
    if (!chain_taken(chains, a.chain, remembered, stop)) {
      if (stop) break;
      continue;
    }
    ++taken;
    // The first atom record after ENDMDL (a row of another model number)
    // begins the next structure, also when the molecule has no such residue
    // (unknown=skip): a model of such atoms only would otherwise run on into
    // the next one, and the models of the file would be merged.
    if (endmdl) {
      next = count;
      file.line = line;
      if (format == 4) file.held = std::move(w);
      break;
    }
    // The atoms of a residue follow each other: a lookup repeated with the
    // same number and name finds the same residue and reports nothing new.
    int r = last_residue;
    if (!have_last || a.rnum != last_rnum || a.rname != last_rname) {
      if (format == 2 || format == 3) {
        // PDB gives a residue name three columns: the first three letters
        // of a variant of the molecule (HIS for HISD+, CYS for CYSS) name
        // it; another name is reported as wrong.
        r = iresid(a.rnum, "*", mode);
        if (haverr()) return unknown_hint(format);
        if (r > 0 && !pdb_residue_name(a.rname, r)) iresid(a.rnum, a.rname, mode);
      } else if (format == 4) {
        // The mmCIF files of other programs name a terminal residue by its
        // component (DA for DA+, ALA for ALA-), as PDB records do.
        r = iresid(a.rnum, "*", mode);
        if (haverr()) return unknown_hint(format);
        if (r > 0 && !terminal_residue_name(a.rname, r)) iresid(a.rnum, a.rname, mode);
      } else {
        r = iresid(a.rnum, a.rname, mode);
      }
      if (haverr()) return unknown_hint(format);
      have_last = true;
      last_rnum = a.rnum;
      last_rname = a.rname;
      last_residue = r;
    }
    if (r == 0) continue;
    int molecule = 0;
    if (q::nmol > 1 && a.alt != ' ') {
      molecule = a.alt - 'A' + 1;
      if (molecule < 1 || molecule > q::nmol) return read_error(count, line);
      if (q::irmol(r) > 0) {
        const int e = q::iasym(q::ifira(r), molecule);
        if (e < 1) return no_equivalent(count, line, molecule);
        r = q::iar(e);
      }
    }
    // A residue that comes again begins the next structure of a file
    // without model records; within a model (MODEL .. ENDMDL, or rows of
    // one model number) it is a second residue of the same name, as when a
    // file of more chains than codes gives two chains one code, and would
    // put the atoms of one chain onto the other as a structure of their
    // own.
    const bool in_model = format == 4 ? !model.empty() : (format == 2 || format == 3) && file.model_line > 0;
    if (!endmdl && in_model && r != previous && seen(r) && a.alt == ' ') {
      read_error(count, line);
      errmsg(repeated_residue_message(q::rnum(r).str()));
      return;
    }
    if (endmdl || (r != previous && seen(r) && a.alt == ' ')) {
      next = count;
      file.line = line;
      if (format == 4) file.held = std::move(w);
      break;
    }
    previous = r;
    seen(r) = true;
    // The models of a bundle list their atoms in the same order: an atom
    // line with the residue and name of the same line of the structure
    // before names the same atom.
    int at = 0;
    if (nfound < file.found.size() && file.found[nfound].residue == r && file.found[nfound].name == a.name) {
      at = file.found[nfound].atom;
    } else {
      at = iatom(a.name, r, mode);
      if (haverr()) return unknown_hint(format);
      if (at != 0) {
        if (nfound >= file.found.size()) file.found.resize(nfound + 1);
        file.found[nfound] = {r, a.name, at};
      }
    }
    ++nfound;
    if (at == 0) continue;
    ++matched;
    if (a.alt >= 'B' && a.alt <= 'Z' && (q::nmol == 1 || q::iamol(at) < 1)) continue;
    if (q::nmol > 1 && a.alt != ' ' && q::iamol(at) >= 1) {
      if (molecule < 1 || molecule > q::nmol) return read_error(count, line);
      at = q::iasym(at, molecule);
      if (at < 1) return no_equivalent(count, line, molecule);
    }
    if (q::ipseud != 0 || q::iael(at) != 0) {
      q::coo(1, at) = a.x;
      q::coo(2, at) = a.y;
      q::coo(3, at) = a.z;
      q::aocc(at) = a.occ;
    }
  }

  // End of the structure. A file without a single atom record (an empty
  // structure, a file of another kind) holds no coordinates: an error, so
  // that the structures in memory stay.
  if (first_call && records == 0) {
    const std::string what = format == 1 ? "atom lines" : format == 4 ? "atom rows (_atom_site)" : "ATOM records";
    std::string text = "The coordinate file holds no " + what + ".";
    if (file.nhetskip > 0) text += " Its " + plural(file.nhetskip, "HETATM record") + " are read with the option hetatm.";
    errmsg(text);
    return;
  }
  // Nor does one whose atoms all belong to other chains than those asked
  // for (chains=Q of a file of chains A and B).
  if (first_call && taken == 0) {
    errmsg("The coordinate file holds no atoms of the chains \"" + std::string(trimr(chains)) + "\".");
    return;
  }
  // Nor does one whose atoms all lie outside the molecule (other residue
  // numbers or names, read past with unknown=skip): the structures in
  // memory are not replaced by empty ones.
  if (first_call && matched == 0) {
    errmsg("The coordinate file holds no atoms of the molecule in memory.");
    return;
  }
  if (format == 4 && next < 0 && file.cif) report_blocks_left();
  if (file.counter <= file.ntftab && file.tftab(file.counter) >= 0.0) tf = file.tftab(file.counter);
  // Not a name that the molecule lacks: told in every mode.
  if (file.counter == 1 && file.nhetskip > 0) {
    wrnmsg(plural(file.nhetskip, format == 4 ? "HETATM row" : "HETATM record") +
           " of the first structure skipped (read with the option hetatm).");
  }
  place_pseudo_atoms();
  report_missing(mode, nmiss);
  if (file.counter == 1) report_chain_breaks();
  angles_from_coordinates(mode, nfree, file.counter == 1);
  settle_type(format, stored);
}

}  // namespace quarn
