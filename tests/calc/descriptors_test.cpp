// Residue, atom and angle descriptors, output names of atoms, pair order.
#include "calc/descriptors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../molecule/standard_molecule.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_settings.h"
#include "molecule/atoms_actions.h"

namespace quarn {
namespace {

namespace qd = quarndata;

void residue(const char* name, const char* number) {
  qd::nr = 1;
  qd::rnam.allocate(1, 1);
  qd::rnum.allocate(1, 1);
  qd::rnam(1) = name;
  qd::rnum(1) = number;
}

TEST(Descriptors, ResidueDescriptor) {
  struct Case {
    const char* name;
    const char* number;
    const char* expect;
  };
  const std::vector<Case> cases = {
      {"ALA", "15", "ALA   15"},
      {"GLU", "A1015", "GLUA1015"},
      {"ALA", "", "ALA     "},
      {"CYSS", "B1234", "CYSB1234"},   // the number covers the name's end
      {"ALA", "123456789", "23456789"},  // last 8 characters only
      {"ALA", "AB12345678", "12345678"},
  };
  for (const Case& c : cases) {
    residue(c.name, c.number);
    EXPECT_EQ(rdescr(1), c.expect) << c.number;
    EXPECT_EQ(rdesc(1), c.expect);
  }
}

TEST(Descriptors, AtomAndAngleDescriptors) {
  residue("ALA", "15");
  qd::na = 1;
  qd::anam.allocate(1, 1);
  qd::iar.allocate(1, 1);
  qd::anam(1) = "HA";
  qd::iar(1) = 1;
  qd::nd = 1;
  qd::dnam.allocate(1, 1);
  qd::idr.allocate(1, 1);
  qd::dnam(1) = "PHI";
  qd::idr(1) = 1;
  EXPECT_EQ(adescr(1), "HA    ALA   15");
  EXPECT_EQ(ddescr(1), "PHI   ALA   15");
  EXPECT_EQ(addesc(1, 1), adescr(1));
  EXPECT_EQ(addesc(1, 2), ddescr(1));
  EXPECT_EQ(adesc(1), "HA ALA 15     ");
  EXPECT_EQ(ddesc(1), "PHI ALA 15    ");
}

class PseutrTest : public ::testing::Test {
 protected:
  // Atoms: 1 HB2, 2 HB3 (stereo pair), 3 QB, 4 QQD, 5 QG1, 6 QG2 (pseudo
  // atoms, QG1/QG2 a stereo pair), 7 HA.
  void SetUp() override {
    const std::vector<std::string> names = {"HB2", "HB3", "QB", "QQD", "QG1", "QG2", "HA"};
    const std::vector<int> element = {1, 1, 0, 0, 0, 0, 1};
    const std::vector<int> partner = {2, 1, 0, 0, 6, 5, 0};
    qd::na = 7;
    qd::anam.allocate(1, 7);
    qd::iael.allocate(1, 7);
    qd::iap.allocate(1, 7);
    for (int a = 1; a <= 7; ++a) {
      qd::anam(a) = names[a - 1];
      qd::iael(a) = element[a - 1];
      qd::iap(a) = partner[a - 1];
    }
  }
  void TearDown() override { qd::ipseud = 0; }
  static std::string out(int a) {
    Str<5> s;
    pseutr(a, s);
    return s.str();
  }
};

TEST_F(PseutrTest, NamesPerMode) {
  const std::vector<std::vector<std::string>> expect = {
      // HB2,  HB3,   QB,    QQD,   QG1,    QG2,    HA
      {"HB2", "HB3", "QB", "QQD", "QG1", "QG2", "HA"},    // mode 0
      {"HB2", "HB3", "QB", "QQD", "QG1", "QG2", "HA"},    // mode 1
      {"HB2", "HB3", "HB", "HD", "HG1", "HG2", "HA"},     // mode 2
      {"HB2", "HB3", "HB*", "HD*", "HG1*", "HG2*", "HA"}, // mode 3
      {"HBx", "HBy", "HB%", "HD%", "HGx%", "HGy%", "HA"}, // mode 4
  };
  for (int mode = 0; mode <= 4; ++mode) {
    qd::ipseud = mode;
    for (int a = 1; a <= 7; ++a) EXPECT_EQ(out(a), expect[mode][a - 1]) << mode << " " << a;
  }
  // A stereospecifically assigned pair (negative partner) keeps its names.
  qd::ipseud = 4;
  qd::iap(1) = -2;
  EXPECT_EQ(out(1), "HB2");
  // No room for the mark in a full 5-character name.
  qd::anam(3) = "QABCD";
  EXPECT_EQ(out(3), "HABCD");
}

// NEF names of the atoms of molecules of the standard library: "%" (or
// "*", or alternatives) for a pseudo atom, x and y for the members of a
// pair not assigned stereospecifically, the library's numbers otherwise.
TEST(NefNames, ByNefsConvention) {
  struct Case {
    int r;
    const char* atom;
    const char* nef;
  };
  ASSERT_TRUE(testing_molecule::build_standard({"SER", "LEU", "VAL", "ASN", "PHE", "GLY", "ILE", "ARG", "ALA"},
                                               {"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  const Case protein[] = {
      {1, "HB2", "HBx"},   {1, "HB3", "HBy"},   {1, "QB", "HB%"},    {1, "HA", "HA"},     {1, "HG", "HG"},
      {2, "QD1", "HDx%"},  {2, "QD2", "HDy%"},  {2, "QQD", "HD%"},   {2, "HD11", "HDx1"}, {2, "HD23", "HDy3"},
      {2, "CD1", "CDx"},   {2, "CD2", "CDy"},   {2, "HB3", "HBy"},   {3, "QG1", "HGx%"},  {3, "CG2", "CGy"},
      {4, "HD21", "HD2x"}, {4, "HD22", "HD2y"}, {4, "QD2", "HD2%"},  {5, "HD1", "HD1"},   {5, "QD", "HD%"},
      {5, "QR", "HZ|HD%|HE%"},                  {6, "HA2", "HAx"},   {6, "QA", "HA%"},    {7, "HG12", "HG1x"},
      {7, "QG2", "HG2%"},  {7, "QD1", "HD1%"},  {7, "CG1", "CG1"},   {8, "HH11", "HH1x"}, {8, "QH1", "HH1%"},
      {8, "QQH", "HH%"},   {9, "QB", "HB%"},    {9, "HB1", "HB1"},
  };
  for (const Case& c : protein) {
    const int a = testing_molecule::atom_named(c.r, c.atom);
    ASSERT_GT(a, 0) << c.atom;
    EXPECT_EQ(nefnam(a), c.nef) << c.r << " " << c.atom;
  }
  // Assigned stereospecifically: the numbers, for the methyl groups, their
  // protons and carbons alike; as_assigned false names them as if not.
  Array<bool> sel(1, qd::na);
  sel.fill(false);
  sel(testing_molecule::atom_named(2, "QD1")) = true;
  EXPECT_EQ(stereo_mark(sel, true), 1);
  const Case assigned[] = {{2, "QD1", "HD1%"}, {2, "QD2", "HD2%"}, {2, "HD11", "HD11"}, {2, "CD2", "CD2"},
                           {2, "HB2", "HBx"}};
  for (const Case& c : assigned) EXPECT_EQ(nefnam(testing_molecule::atom_named(c.r, c.atom)), c.nef) << c.atom;
  EXPECT_EQ(nefnam(testing_molecule::atom_named(2, "QD1"), false), "HDx%");

  // Nucleotides: H5x/H5y, the group H5'*; in a guanine the amino pair,
  // whose x and y would name the sugar's H2'/H2'', keeps its numbers.
  ASSERT_TRUE(testing_molecule::build_standard({"DG", "DA"}, {"1", "2"}));
  const Case dna[] = {{1, "H5'", "H5x"}, {1, "H5''", "H5y"}, {1, "Q5'", "H5'*"}, {1, "H2'", "H2x"},
                      {1, "H2''", "H2y"}, {1, "Q2'", "H2'*"}, {1, "H21", "H21"},  {1, "H22", "H22"},
                      {1, "H1'", "H1'"},  {2, "H61", "H6x"},  {2, "Q6", "H6%"},   {2, "H2", "H2"}};
  for (const Case& c : dna) {
    const int a = testing_molecule::atom_named(c.r, c.atom);
    ASSERT_GT(a, 0) << c.atom;
    EXPECT_EQ(nefnam(a), c.nef) << c.r << " " << c.atom;
  }
}

TEST(Sorta, OrderByUnitThenNumber) {
  qd::na = 4;
  qd::iaunit.allocate(0, 4);
  const int unit[] = {-1, 2, 0, 2, 1};
  for (int a = 0; a <= 4; ++a) qd::iaunit(a) = unit[a];
  struct Case {
    int i, j, ei, ej;
  };
  const std::vector<Case> cases = {
      {1, 2, 2, 1}, {2, 1, 2, 1}, {3, 1, 1, 3}, {1, 3, 1, 3}, {4, 2, 2, 4}, {3, 3, 3, 3}};
  for (const Case& c : cases) {
    int i = c.i, j = c.j;
    sorta(i, j);
    EXPECT_EQ(i, c.ei) << c.i << "," << c.j;
    EXPECT_EQ(j, c.ej) << c.i << "," << c.j;
  }
}

}  // namespace
}  // namespace quarn
