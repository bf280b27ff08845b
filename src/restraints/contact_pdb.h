// PDB output of the atom pairs that the contact terms hold (hydrogen bonds,
// hydrophobic contacts, candidate pairs of their contact maps) and of single
// points, plus the small number-to-text conversions these writers use.
//
// Every pair becomes two ATOM records at the two atoms' positions and one
// CONECT record linking them, so that a viewer draws the pair as a bond;
// the pair's value goes into the occupancy and temperature-factor columns
// (clamped to -99 .. 999). ATOM layout (79 columns): "ATOM  ", serial (5,
// right-justified, or the base-36 text left-justified), 2 blanks, the
// first three characters of the left-justified atom name, blank, residue
// name (3), blank, chain ("A" unless the residue number has a chain
// letter), residue number (4, right-justified), insertion code, 3
// blanks, x y z (F8.3), value (F6.2) twice, 11 blanks, element (2). A
// number that does not fit its field is written as asterisks.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::contact_pdb {

// Decimal text of i (I9, then left-justified; nine asterisks when it does
// not fit).
std::string itoa(int i);
// Fixed point with 10 decimals (F20.10, left-justified).
std::string ftoa_(double x);
// The ftoa_ texts of the values, one blank apart.
std::string farraytoa(const std::vector<double>& v);
// Base-36 digits ("0".."9", "A".."Z") of a non-negative integer, without
// leading zeros.
std::string itoalphanum(int i);
// One-letter code of a contact code (1..8; "R" for any other).
char contactoneletter(int code);

using Point = std::array<double, 3>;

// Optional fields of one ATOM record.
struct AtomFields {
  std::string resname = "XXX";
  std::string resnum = "1";
  double value = 1.0;
  std::string element = "C";
  int serialmode = 0;  // 1: base-36 serial
};

// One ATOM record (79 characters, trailing blanks kept).
std::string writepdbatom_tostring(int serial, std::string_view name, const Point& p,
                                  const AtomFields& f = {});

// Optional fields of a pair.
struct PairFields {
  std::string name1 = "C1";
  std::string name2 = "C2";
  std::string resnum1 = "1";
  std::string resnum2 = "2";
  std::string resname = "XXX";
  double value1 = 0.0;
  double value2 = 0.0;
};

// A pair: atoms gets the two ATOM records (each without trailing blanks)
// separated by a line feed, conect the CONECT record of serial and
// serial + 1; serial is increased by 2.
void writepdbconnection_tostring(std::string& atoms, std::string& conect, int& serial, const Point& p1,
                                 const Point& p2, const PairFields& f = {});

// A pair of atoms of the current molecule with its record fields.
struct AtomPair {
  int atom1 = 0;
  int atom2 = 0;
  PairFields fields;
};

// Columns 22-27 (chain, residue number, insertion code) of the ATOM record
// of a residue-number text: a text with a one-letter chain part or
// insertion code and a number of at most four places (B12, 7A) is split
// into them (chain "A" when it has none); any other text gives chain "A"
// and the text's first four characters, right-justified.
std::string atom_resnum_columns(std::string_view resnum);
// The ATOM record with the residue-field columns 22-27 given as they are.
std::string atom_record(int serial, std::string_view name, const Point& p, const AtomFields& f,
                        const std::string& resnum_columns);

// Current coordinates of atom a.
Point atom_point(int a);
// Residue-number text of atom a's residue, without trailing blanks.
std::string atom_resnum(int a);
// Atom name of atom a, without trailing blanks.
std::string atom_name(int a);

// The pairs as texts, serials from 1: atoms[c] the pair text of pair c
// (its two ATOM records separated by a line feed), conects[c] its CONECT
// record. Returns the number of pairs.
int pair_texts(const std::vector<AtomPair>& pairs, std::vector<std::string>& atoms,
               std::vector<std::string>& conects);
// The pair texts written to out, one record a line: all ATOM records in
// pair order, then all CONECT records.
void write_pair_lines(std::ostream& out, const std::vector<AtomPair>& pairs);

// Writes the pairs to the file path as a whole file (interpreter/
// whole_file): all ATOM records in pair order, then all CONECT records. A
// file name refused in restricted mode stops the program; a file that
// cannot be opened or written is reported as "Could not write H-bond info
// to file <path>." and false is returned (the file stays as it was).
bool write_pairs(std::string_view path, const std::vector<AtomPair>& pairs);

// write_pairs followed by its message: with listonly the count of pairs
// written ("<n> <noun>s written to file ..."), else "<Nouns> written to
// file ...".
bool write_pairs_reported(std::string_view path, const std::vector<AtomPair>& pairs, bool listonly,
                          std::string_view noun, std::string_view nouns);

}  // namespace quarn::contact_pdb

// The general record library for drawing points and connections as pseudo
// atoms in coordinate files. Same layout as above, except that the
// residue-number text is copied as it is (its first four characters, not
// right-justified) and both atoms of a connection share one residue number
// (default "1").
namespace quarn::pdb_writer {

using contact_pdb::AtomFields;
using contact_pdb::itoalphanum;
using contact_pdb::Point;

struct PairFields {
  std::string name1 = "C1";
  std::string name2 = "C2";
  std::string resnum = "1";
  std::string resname = "XXX";
  double value1 = 0.0;
  double value2 = 0.0;
};

// One ATOM record (79 characters, trailing blanks kept) at (x, y, z), and
// the same at the point p.
std::string writepdbatom_tostring(int serial, std::string_view name, double x, double y, double z,
                                  const AtomFields& f = {});
std::string writepdbatom_topointstr(int serial, std::string_view name, const Point& p, const AtomFields& f = {});
void writepdbconnection_tostring(std::string& atoms, std::string& conect, int& serial, const Point& p1,
                                 const Point& p2, const PairFields& f = {});
// The same written to a stream: one line (the point form always with the
// decimal serial, whatever f.serialmode says), or three lines (two ATOM
// records and the CONECT record).
void writepdbatom_tocoord(std::ostream& out, int serial, std::string_view name, double x, double y, double z,
                          const AtomFields& f = {});
void writepdbatom_topointunit(std::ostream& out, int serial, std::string_view name, const Point& p,
                              const AtomFields& f = {});
void writepdbconnection_topoint(std::ostream& out, int& serial, const Point& p1, const Point& p2,
                                const PairFields& f = {});

}  // namespace quarn::pdb_writer
