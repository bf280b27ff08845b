// Records and number texts of the contact-pair PDB writer.
#include "restraints/contact_pdb.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

namespace quarn::contact_pdb {
namespace {

// Offsets passed to substr are one less than the PDB column. The value 50.0 fills both number
// fields in columns 55-66, and the element stays C although the atom is OD1, so it is not derived
// from the name.
TEST(ContactPdb, AtomRecordColumns) {
  AtomFields f;
  f.resname = "HB1";
  f.resnum = "12";
  f.value = 50.0;
  const std::string r = writepdbatom_tostring(7, "OD1", {1.5, -2.25, 10.0}, f);
  ASSERT_EQ(r.size(), 79u);
  EXPECT_EQ(r.substr(0, 6), "ATOM  ");
  EXPECT_EQ(r.substr(6, 5), "    7");
  EXPECT_EQ(r.substr(13, 3), "OD1");
  EXPECT_EQ(r.substr(17, 3), "HB1");
  EXPECT_EQ(r.substr(21, 1), "A");
  EXPECT_EQ(r.substr(22, 4), "  12");
  EXPECT_EQ(r.substr(30, 24), "   1.500  -2.250  10.000");
  EXPECT_EQ(r.substr(54, 12), " 50.00 50.00");
  EXPECT_EQ(r.substr(77, 2), "C ");
}

TEST(ContactPdb, AtomDefaultsClampingAndOverflow) {
  struct Case {
    double value;
    double x;
    const char* name;
    const char* resnum;
    const char* values;  // columns 55-66
    const char* xcol;    // columns 31-38
    const char* namecol; // columns 14-16
    const char* rescol;  // columns 23-26
  };
  // Fields of fixed width must not push later columns aside. Values are limited to -99 and 999,
  // while names and residue numbers are cut, HD21 to HD2 and 12345 to 1234. A coordinate too wide
  // for eight characters becomes asterisks: -999.9995 rounds to -1000.000, which has nine.
  const Case cases[] = {
      {1500.0, 0.0, "CA", "1", "999.00999.00", "   0.000", "CA ", "   1"},
      {-250.0, 1.0e10, "HD21", "12345", "-99.00-99.00", "********", "HD2", "1234"},
      {1.0, -999.9995, "N", "7", "  1.00  1.00", "********", "N  ", "   7"},
  };
  for (const Case& c : cases) {
    AtomFields f;
    f.value = c.value;
    f.resnum = c.resnum;
    const std::string r = writepdbatom_tostring(1, c.name, {c.x, 0.0, 0.0}, f);
    EXPECT_EQ(r.substr(54, 12), c.values) << c.value;
    EXPECT_EQ(r.substr(30, 8), c.xcol) << c.x;
    EXPECT_EQ(r.substr(13, 3), c.namecol) << c.name;
    EXPECT_EQ(r.substr(22, 4), c.rescol) << c.resnum;
    EXPECT_EQ(r.substr(17, 3), "XXX");
  }
  AtomFields big;
  // Six digits do not fit the five serial columns. In base 36 the same number does: 2*46656 +
  // 5*1296 + 5*36 + 28 = 100000, written 255S from the left.
  EXPECT_EQ(writepdbatom_tostring(100000, "C", {0, 0, 0}, big).substr(6, 5), "*****");
  big.serialmode = 1;
  EXPECT_EQ(writepdbatom_tostring(100000, "C", {0, 0, 0}, big).substr(6, 5), "255S ");
}

// A single leading letter becomes the chain and a trailing one the insertion code. If what remains
// does not fit, as with B12345 or AA12, the text is not split: chain A is used and the first four
// characters fill the number columns.
TEST(ContactPdb, ResidueNumberTextsInTheResidueColumns) {
  // Columns 22-27 of the ATOM record: chain, number, insertion code.
  const std::pair<const char*, const char*> cases[] = {
      {"12", "A  12 "},    {"B12", "B  12 "}, {"A9", "A   9 "},  {"12A", "A  12A"},
      {"C7B", "C   7B"},   {"12345", "A1234 "}, {"B12345", "AB123 "}, {"-5", "A  -5 "},
      {"AA12", "AAA12 "},
  };
  for (const auto& [text, columns] : cases) {
    AtomFields f;
    f.resnum = text;
    EXPECT_EQ(writepdbatom_tostring(1, "CB", {0, 0, 0}, f).substr(21, 6), columns) << text;
  }
}

// The serial is passed by reference and moves on by two, one for each atom. The two atoms get
// residue numbers 1 and 2.
TEST(ContactPdb, PairRecords) {
  std::string atoms, conect;
  int serial = 10;
  writepdbconnection_tostring(atoms, conect, serial, {0, 0, 0}, {1, 2, 3});
  EXPECT_EQ(serial, 12);
  EXPECT_EQ(conect, "CONECT   10   11");
  // Both atom records share one string, parted by a line feed; the CONECT text is kept separately
  // and has none.
  const std::size_t lf = atoms.find('\n');
  ASSERT_NE(lf, std::string::npos);
  const std::string first = atoms.substr(0, lf), second = atoms.substr(lf + 1);
  EXPECT_EQ(first.substr(6, 5), "   10");
  EXPECT_EQ(first.substr(13, 3), "C1 ");
  EXPECT_EQ(first.substr(22, 4), "   1");
  EXPECT_EQ(second.substr(6, 5), "   11");
  EXPECT_EQ(second.substr(13, 3), "C2 ");
  EXPECT_EQ(second.substr(22, 4), "   2");
  EXPECT_EQ(second.substr(54, 12), "  0.00  0.00");
  EXPECT_EQ(second.size(), 78u);  // ends after the single-letter element
}

TEST(ContactPdb, NumberTexts) {
  // Base-36 values agree with Python int(text, 36).
  const std::pair<int, const char*> alnum[] = {
      {0, "0"}, {35, "Z"}, {36, "10"}, {1295, "ZZ"}, {60466176, "100000"}, {2147483647, "ZIK0ZJ"}};
  for (const auto& [v, t] : alnum) EXPECT_EQ(itoalphanum(v), t) << v;
  // The limit is nine characters, sign included: 123456789 just fits, while -100000000 needs ten
  // and becomes asterisks.
  const std::pair<int, const char*> dec[] = {
      {0, "0"}, {-5, "-5"}, {123456789, "123456789"}, {1234567890, "*********"}, {-100000000, "*********"}};
  for (const auto& [v, t] : dec) EXPECT_EQ(itoa(v), t) << v;
  EXPECT_EQ(ftoa_(-0.25), "-0.2500000000");
  EXPECT_EQ(farraytoa({1.5, 2.0}), "1.5000000000 2.0000000000");
  EXPECT_EQ(contactoneletter(1), '3');
  EXPECT_EQ(contactoneletter(8), 'L');
  // The neighbours of the range 1 to 8 and a negative number fall back to R instead of reading
  // outside the letters.
  for (int c : {0, 9, -1}) EXPECT_EQ(contactoneletter(c), 'R');
}

TEST(PdbWriter, LibraryRecordsKeepTheResidueNumberText) {
  // The general library copies the residue-number text (first four
  // characters, left) and gives both atoms of a connection one number.
  AtomFields f;
  // The contact writer above sets this number to the right, as "  12"; the library starts it at
  // the left.
  f.resnum = "12";
  EXPECT_EQ(pdb_writer::writepdbatom_topointstr(1, "N", {0, 0, 0}, f).substr(22, 4), "12  ");
  f.resnum = "12345";
  EXPECT_EQ(pdb_writer::writepdbatom_topointstr(1, "N", {0, 0, 0}, f).substr(22, 4), "1234");
  EXPECT_EQ(pdb_writer::writepdbatom_topointstr(1, "N", {0, 0, 0}).substr(22, 4), "1   ");
  f.serialmode = 1;
  EXPECT_EQ(pdb_writer::writepdbatom_topointstr(35, "N", {0, 0, 0}, f).substr(6, 5), "Z    ");
  // 60466176 is 36^5, the first value with six base-36 digits. The text 100000 is cut to five
  // characters here, not replaced by asterisks.
  EXPECT_EQ(pdb_writer::writepdbatom_topointstr(60466176, "N", {0, 0, 0}, f).substr(6, 5), "10000");
  // The coordinate and point forms give one record; the point form to a
  // stream always writes the decimal serial.
  EXPECT_EQ(pdb_writer::writepdbatom_tostring(35, "N", 1.5, -2.25, 3.0, f),
            pdb_writer::writepdbatom_topointstr(35, "N", {1.5, -2.25, 3.0}, f));
  {
    // Both records go to one stream with the same fields, where serialmode is still 1. The
    // coordinate form writes 35 as Z and the point form as 35; from offset 11 on they must agree.
    std::ostringstream units;
    pdb_writer::writepdbatom_tocoord(units, 35, "N", 1.5, -2.25, 3.0, f);
    pdb_writer::writepdbatom_topointunit(units, 35, "N", {1.5, -2.25, 3.0}, f);
    std::istringstream lines(units.str());
    std::string coord, point;
    std::getline(lines, coord);
    std::getline(lines, point);
    EXPECT_EQ(coord.substr(0, 54), "ATOM  Z      N   XXX A1234       1.500  -2.250   3.000");
    EXPECT_EQ(point.substr(0, 54), "ATOM     35  N   XXX A1234       1.500  -2.250   3.000");
    EXPECT_EQ(coord.substr(11), point.substr(11));
  }
  std::ostringstream out;
  int serial = 10;
  // Exactly three lines are expected, two atoms and one CONECT, so the fourth read must fail. The
  // serials differ, 10 and 11, but both atoms carry residue number 1.
  pdb_writer::writepdbconnection_topoint(out, serial, {0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(serial, 12);
  std::istringstream in(out.str());
  std::string l1, l2, l3, rest;
  std::getline(in, l1);
  std::getline(in, l2);
  std::getline(in, l3);
  EXPECT_FALSE(std::getline(in, rest));
  EXPECT_EQ(l1.substr(22, 4), "1   ");
  EXPECT_EQ(l2.substr(22, 4), "1   ");
  EXPECT_EQ(l2.substr(6, 5), "   11");
  EXPECT_EQ(l3, "CONECT   10   11");
}

}  // namespace
}  // namespace quarn::contact_pdb
