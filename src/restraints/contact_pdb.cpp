// PDB records of contact pairs (see contact_pdb.h).
#include "restraints/contact_pdb.h"

#include <algorithm>
#include <fstream>

#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_structures.h"
#include "interpreter/messages.h"
#include "interpreter/whole_file.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "interpreter/ranges.h"
#include "molecule/resnum.h"
#include "support/text_utils.h"

namespace quarn::contact_pdb {

namespace qd = quarndata;

namespace {

std::string rtrim(std::string_view s) { return std::string(trimr(s)); }

}  // namespace

std::string itoa(int i) { return std::string(triml(fmt_i(i, 9))); }

std::string ftoa_(double x) { return std::string(triml(fmt_f(x, 20, 10))); }

// Values are joined with one blank between them and none at the ends; an empty vector gives an
// empty string.
std::string farraytoa(const std::vector<double>& v) {
  std::string r;
  for (std::size_t k = 0; k < v.size(); ++k) {
    if (k > 0) r += ' ';
    r += rtrim(ftoa_(v[k]).substr(0, 50));
  }
  // The cap counts characters, not values, so it can end inside a number: thirty values of 1.0
  // take 30 * 12 + 29 = 389 characters, and a thirty-first would bring the text to 402 and lose
  // its last two decimals.
  return r.substr(0, 400);
}

std::string itoalphanum(int i) {
  static constexpr char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string r;
  // A negative argument counts as 0, which keeps the index into digits in range; the loop tests at
  // its end, so 0 still yields the digit "0".
  long long v = std::max(i, 0);
  do {
    // Digits come out lowest first, hence the insertion at the front: 100000 gives S, 5, 5, 2 in
    // turn and ends as "255S".
    r.insert(r.begin(), digits[v % 36]);
    v /= 36;
  } while (v > 0);
  return r;
}

char contactoneletter(int code) {
  static constexpr char letters[] = "3HAPQUVL";
  // The range test comes before the lookup because codes start at 1 and the array at 0: 3 gives
  // 'A', while 0 and 9 give 'R'.
  return code >= 1 && code <= 8 ? letters[code - 1] : 'R';
}

std::string atom_record(int serial, std::string_view name, const Point& p, const AtomFields& f,
                        const std::string& resnum_columns) {
  // Both limits still fit F6.2 ("-99.00" and "999.00" are six characters), so an out-of-range
  // value shows as the limit instead of asterisks.
  const double value = std::clamp(f.value, -99.0, 999.0);
  std::string r = "ATOM  ";
  r += f.serialmode == 1 ? pad(itoalphanum(serial), 5) : fmt_i(serial, 5);
  r += "  ";
  // Padding first lets a name shorter than three characters still fill its columns; a fourth
  // character is dropped, so "HG11" is written as "HG1".
  r += pad(triml(name), 4).substr(0, 3);
  r += ' ';
  r += pad(f.resname, 3);
  r += ' ';
  // Twenty-one characters stand before this text, so it must be exactly six long for x to start in
  // column 31; any other length shifts every later field.
  r += resnum_columns;
  r += "   ";
  for (double c : p) r += fmt_f(c, 8, 3);
  r += fmt_f(value, 6, 2);
  r += fmt_f(value, 6, 2);
  r += std::string(11, ' ');
  r += pad(triml(f.element), 2);
  return r;
}

std::string atom_resnum_columns(std::string_view resnum) {
  const std::string text = rtrim(resnum);
  Str<5> chain, insertion;
  int number = 0;
  rsplit(text, chain, number, insertion, 0);
  const std::string c(trimr(chain.str())), ins(trimr(insertion.str()));
  // A number too wide for four places turns into asterisks here, which the condition below uses as
  // its test for fit.
  const std::string digits = fmt_i(number, 4);
  // A text with a chain letter or an insertion code (A12, B7, 12A) goes
  // into the chain, number and insertion columns, as readers expect them;
  // taken whole, "A12" stood in the number columns, which readers either
  // refuse or read as residue 0 of chain A.
  if ((!c.empty() || !ins.empty()) && c.size() <= 1 && ins.size() <= 1 && digits.find('*') == std::string::npos &&
      number != 0)
    return pad(c.empty() ? std::string("A") : c, 1) + digits + pad(ins, 1);
  // Plain numbers end here too: "12" becomes "A  12 ", the same columns a split would give. So do
  // texts whose number part is 0 or whose chain part is longer than one letter.
  return "A" + fmt_a(text.substr(0, 4), 4) + " ";
}

std::string writepdbatom_tostring(int serial, std::string_view name, const Point& p, const AtomFields& f) {
  return atom_record(serial, name, p, f, atom_resnum_columns(f.resnum));
}

void writepdbconnection_tostring(std::string& atoms, std::string& conect, int& serial, const Point& p1,
                                 const Point& p2, const PairFields& f) {
  // One set of fields serves both atoms, with only residue number and value changed between them.
  // The serial mode stays at its default 0, so the ATOM records carry the same decimal serials as
  // the CONECT record.
  AtomFields a;
  a.resname = f.resname;
  a.resnum = f.resnum1;
  a.value = f.value1;
  atoms = rtrim(writepdbatom_tostring(serial, f.name1, p1, a)) + '\n';
  a.resnum = f.resnum2;
  a.value = f.value2;
  atoms += rtrim(writepdbatom_tostring(serial + 1, f.name2, p2, a));
  conect = "CONECT" + fmt_i(serial, 5) + fmt_i(serial + 1, 5);
  serial += 2;
}

Point atom_point(int a) { return {qd::coo(1, a), qd::coo(2, a), qd::coo(3, a)}; }

std::string atom_resnum(int a) { return rtrim(std::string(qd::rnum(qd::iar(a)).str())); }

std::string atom_name(int a) { return rtrim(std::string(qd::anam(a).str())); }

int pair_texts(const std::vector<AtomPair>& pairs, std::vector<std::string>& atoms,
               std::vector<std::string>& conects) {
  atoms.assign(pairs.size(), std::string());
  conects.assign(pairs.size(), std::string());
  // Numbering restarts at 1 in each call and runs through the list, so pair c (from 0) gets
  // serials 2c + 1 and 2c + 2. An atom that occurs in several pairs is written again for each of
  // them under a new serial.
  int serial = 1;
  for (std::size_t c = 0; c < pairs.size(); ++c) {
    const AtomPair& p = pairs[c];
    writepdbconnection_tostring(atoms[c], conects[c], serial, atom_point(p.atom1), atom_point(p.atom2), p.fields);
  }
  return static_cast<int>(pairs.size());
}

void write_pair_lines(std::ostream& out, const std::vector<AtomPair>& pairs) {
  std::vector<std::string> atoms, conects;
  pair_texts(pairs, atoms, conects);
  for (const std::string& a : atoms) out << a << '\n';
  for (const std::string& c : conects) out << c << '\n';
}

bool write_pairs(std::string_view path, const std::vector<AtomPair>& pairs) {
  chknam(path);
  const std::string file(path);
  return write_whole_file(
      file, [&](std::ofstream& out) { write_pair_lines(out, pairs); },
      [&] { errmsg("Could not write H-bond info to file " + strq(file) + "."); });
}

// The warnings and the closing message come only after a successful write; on failure the error
// reported by write_pairs stands alone.
bool write_pairs_reported(std::string_view path, const std::vector<AtomPair>& pairs, bool listonly,
                          std::string_view noun, std::string_view nouns) {
  if (!write_pairs(path, pairs)) return false;
  // Numbers that do not fit their columns are written as asterisks, which
  // readers refuse or misread: say so rather than let the file pass.
  int wide = 0;
  for (const AtomPair& p : pairs)
    for (int a : {p.atom1, p.atom2}) {
      const Point x = atom_point(a);
      // The test formats each coordinate exactly as atom_record does, so rounding is covered:
      // 9999.9996 is within four places but rounds to 10000.000, which needs nine characters.
      if (std::any_of(x.begin(), x.end(), [](double c) { return fmt_f(c, 8, 3).find('*') != std::string::npos; }))
        ++wide;
    }
  if (wide > 0)
    wrnmsg(plural(wide, "atom") + " of file " + strq(path) +
           " written with asterisks: coordinates outside -999.999 to 9999.999 do not fit the PDB columns.");
  // Two serials per pair: 49999 pairs end at 99998 and fit, while 50000 pairs reach 100000 and
  // leave one atom over.
  const std::size_t serials = 2 * pairs.size();
  if (serials > 99999)
    wrnmsg(plural(static_cast<int>(serials - 99999), "atom") + " of file " + strq(path) +
           " written with asterisks: serial numbers above 99999 do not fit the PDB columns.");
  // The count is that of the pairs actually written.
  if (listonly)
    putlin(2, plural(static_cast<int>(pairs.size()), noun) + " written to file " + strq(path) + ".");
  else
    putlin(2, std::string(nouns) + " written to file " + strq(path) + ".");
  return true;
}

}  // namespace quarn::contact_pdb

namespace quarn::pdb_writer {

std::string writepdbatom_tostring(int serial, std::string_view name, double x, double y, double z,
                                  const AtomFields& f) {
  // The residue text is not split and stays left-justified: "12" gives "A12   ", where
  // atom_resnum_columns gives "A  12 ".
  return contact_pdb::atom_record(serial, name, {x, y, z}, f, "A" + pad(pad(f.resnum, 5), 4) + " ");
}

std::string writepdbatom_topointstr(int serial, std::string_view name, const Point& p, const AtomFields& f) {
  return writepdbatom_tostring(serial, name, p[0], p[1], p[2], f);
}

void writepdbconnection_tostring(std::string& atoms, std::string& conect, int& serial, const Point& p1,
                                 const Point& p2, const PairFields& f) {
  AtomFields a;
  a.resname = f.resname;
  a.resnum = f.resnum;
  a.value = f.value1;
  atoms = std::string(trimr(writepdbatom_topointstr(serial, f.name1, p1, a))) + '\n';
  a.value = f.value2;
  atoms += trimr(writepdbatom_topointstr(serial + 1, f.name2, p2, a));
  conect = "CONECT" + fmt_i(serial, 5) + fmt_i(serial + 1, 5);
  serial += 2;
}

void writepdbatom_tocoord(std::ostream& out, int serial, std::string_view name, double x, double y, double z,
                          const AtomFields& f) {
  // Only the blanks at the end go; with the default element "C" the line is 78 characters long.
  out << trimr(writepdbatom_tostring(serial, name, x, y, z, f)) << '\n';
}

void writepdbatom_topointunit(std::ostream& out, int serial, std::string_view name, const Point& p,
                              const AtomFields& f) {
  // The caller's fields are const, so the serial mode is reset in a copy.
  AtomFields decimal = f;
  decimal.serialmode = 0;
  writepdbatom_tocoord(out, serial, name, p[0], p[1], p[2], decimal);
}

void writepdbconnection_topoint(std::ostream& out, int& serial, const Point& p1, const Point& p2,
                                const PairFields& f) {
  std::string atoms, conect;
  // The call moves serial on by 2, so repeated calls with the same variable keep numbering through
  // one stream. Each CONECT line directly follows its own two atoms, unlike the grouped order of
  // write_pair_lines.
  pdb_writer::writepdbconnection_tostring(atoms, conect, serial, p1, p2, f);
  out << atoms << '\n' << conect << '\n';
}

}  // namespace quarn::pdb_writer
