// The hydrophobic-contact term: atom list, contact map and list on placed
// atoms, the burial switch, and the gradient against central differences
// on a helical peptide.
#include "restraints/hydpho_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../molecule/standard_molecule.h"
#include "contact_test_support.h"
#include "calc/coordinates.h"
#include "data/quarndata.h"
#include "data/quarndata_contacts.h"
#include "data/quarndata_settings.h"
#include "app/reset.h"
#include "interpreter/tovrakdata.h"
#include "restraints/contact_pdb.h"
#include "restraints/hydpho_command.h"

namespace quarn::hydphob_module {
namespace {

namespace q = quarndata;
using testing_molecule::atom_named;

class Hydpho : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    install_hooks();
    q::whydpho = 1.0;
    ASSERT_TRUE(testing_molecule::build_standard(
        {"ALA", "VAL", "LEU", "GLY", "PHE", "ALA", "ILE", "LEU", "SER", "VAL", "MET", "ALA"},
        {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
  }
  static void TearDownTestSuite() {
    q::whydpho = 0.0;
    dstroy();
    q::nr = q::na = q::nd = q::ndfree = 0;
    tovrakdata::erflag = false;
  }
  void SetUp() override { makehydrophoblistforall(); }

  static void helix(unsigned seed, double spread) { contact_test::helix_angles(seed, spread); }
  static void scatter() { contact_test::scatter_atoms(); }
  static void place(int a, double x) {
    q::coo(1, a) = x;
    q::coo(2, a) = 0.0;
    q::coo(3, a) = 0.0;
  }
  static void select(const std::vector<int>& atoms) {
    Array<bool> flags(1, q::na);
    flags.fill(false);
    for (int a : atoms) flags(a) = true;
    makehydrophoblistfromselection(flags);
  }
};

TEST_F(Hydpho, AtomListFollowsTheTable) {
  // Every residue of the nine types contributes its table atom; GLY and
  // SER none.
  ASSERT_EQ(q::nhydpho, 10);
  const char* atoms[] = {"CB", "CB", "CG", "CZ", "CB", "CD1", "CG", "CB", "CE", "CB"};
  const int residues[] = {1, 2, 3, 5, 6, 7, 8, 10, 11, 12};
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(hydphoatoms(i), atom_named(residues[i - 1], atoms[i - 1])) << i;
  select({atom_named(1, "CB"), atom_named(1, "CA"), atom_named(4, "CA")});
  EXPECT_EQ(q::nhydpho, 1);
}

TEST_F(Hydpho, DistanceSwitchAndListBounds) {
  struct Case {
    int r1, r2;
    double d;
    int listed;
    double energy;
  };
  const double half = (std::cos((7.0 - 4.0) * std::numbers::pi / 5.5) + 1.0) * 0.5;
  const Case cases[] = {
      {1, 5, 3.0, 1, 0.0},          {1, 5, 4.0, 1, 0.0}, {1, 5, 7.0, 1, 1.0 - half},
      {1, 5, 9.5, 1, 1.0},          {1, 5, 11.5, 1, 1.0}, {1, 5, 12.0, 0, 1.0},
      {1, 3, 3.0, 0, 1.0},  // two residues apart: never listed
      {2, 5, 5.0, 1, (1.0 - (std::cos(std::numbers::pi / 5.5) + 1.0) * 0.5)},
  };
  for (const Case& c : cases) {
    const std::string n1 = c.r1 == 1 ? "CB" : c.r1 == 2 ? "CB" : "CG";
    const std::string n2 = c.r2 == 5 ? "CZ" : "CG";
    const int a = atom_named(c.r1, n1), b = atom_named(c.r2, n2);
    select({a, b});
    scatter();
    place(a, 0.0);
    place(b, c.d);
    const double e = hydpho_fcn();
    EXPECT_EQ(hydpholistlength, c.listed) << c.r1 << "-" << c.r2 << " at " << c.d;
    EXPECT_NEAR(e, c.energy, 1e-12) << c.r1 << "-" << c.r2 << " at " << c.d;
    if (c.listed) {
      EXPECT_DOUBLE_EQ(fcnhydphovar(2, 1), c.d);
    }
  }
}

TEST_F(Hydpho, ListKeptUntilAMoveAboveOneAngstromAndEmptiedByMake) {
  const int a = atom_named(1, "CB"), b = atom_named(5, "CZ"), c = atom_named(8, "CG");
  select({a, b, c});
  scatter();
  place(a, 0.0);
  place(b, 5.0);
  place(c, 30.0);
  hydpho_fcn();
  ASSERT_EQ(hydpholistlength, 1);
  // c drifts into range by steps of 1.0: the list is kept.
  for (double x = 29.0; x >= 6.0; x -= 1.0) {
    place(c, x);
    hydpho_fcn();
  }
  EXPECT_EQ(hydpholistlength, 1);
  place(b, 6.1);  // a listed distance changed by 1.1: rebuilt
  hydpho_fcn();
  EXPECT_EQ(hydpholistlength, 3);
  select({a});
  EXPECT_EQ(hydpholistlength, 0);
}

TEST_F(Hydpho, SetUpAndConnectionMapWriters) {
  const int a = atom_named(1, "CB"), b = atom_named(5, "CZ"), c = atom_named(8, "CG");
  select({a, b, c});
  scatter();
  place(a, 0.0);
  place(b, 5.0);
  place(c, 11.0);
  // hydpho_init and makehydphos build the map and the list like their two
  // stages: pairs a-b and b-c (6 A) in the list, a-c (11 A) too.
  hydpholistlength = 0;
  hydpho_init();
  ASSERT_EQ(contactnumber, 3);
  ASSERT_EQ(hydpholistlength, 3);
  place(c, 11.8);  // still in the map (squared distance below 144), no more in the list
  makehydphos();
  EXPECT_EQ(contactnumber, 3);
  ASSERT_EQ(hydpholistlength, 2);

  std::vector<std::string> atoms, conects;
  ASSERT_EQ(writeconnectionmaptopdb_tostr(atoms, conects), 2);
  ASSERT_EQ(atoms.size(), 2u);
  // Pair 1 is a-b with its distance in both value columns, serials 1 and 2.
  const std::size_t lf = atoms[0].find('\n');
  ASSERT_NE(lf, std::string::npos);
  const std::string first = atoms[0].substr(0, lf), second = atoms[0].substr(lf + 1);
  EXPECT_EQ(first.substr(0, 11), "ATOM      1");
  EXPECT_EQ(first.substr(13, 3), "CB ");
  EXPECT_EQ(first.substr(22, 4), "   1");
  EXPECT_EQ(first.substr(54, 12), "  5.00  5.00");
  EXPECT_EQ(second.substr(0, 11), "ATOM      2");
  EXPECT_EQ(second.substr(13, 3), "CZ ");
  EXPECT_EQ(conects[0], "CONECT    1    2");
  EXPECT_EQ(conects[1], "CONECT    3    4");
  // The unit writer puts out the same records: ATOM records first.
  std::ostringstream out;
  writeconnectionmaptopdb_tounit(out);
  EXPECT_EQ(out.str(), atoms[0] + "\n" + atoms[1] + "\n" + conects[0] + "\n" + conects[1] + "\n");
  // The contact map: every pair of the map, named AX1 and AX2, values 0.
  ASSERT_EQ(writeconnectionmaptopdb_tostr(atoms, conects, false), 3);
  EXPECT_EQ(atoms[2].substr(13, 3), "AX1");
  EXPECT_EQ(atoms[2].substr(54, 12), "  0.00  0.00");
  // An empty list writes nothing.
  select({a});
  std::ostringstream none;
  writeconnectionmaptopdb_tounit(none);
  EXPECT_EQ(none.str(), "");
  EXPECT_EQ(writeconnectionmaptopdb_tostr(atoms, conects), 0);
  EXPECT_TRUE(atoms.empty());
}

TEST_F(Hydpho, SerialsBeyondTheColumnsAreSaid) {
  // 50001 pairs make 100002 records: the last three serials do not fit
  // the five columns, are written as asterisks and the writer says so.
  const int a = atom_named(1, "CB"), b = atom_named(5, "CZ");
  scatter();
  place(a, 0.0);
  place(b, 5.0);
  const std::vector<contact_pdb::AtomPair> pairs(50001, contact_pdb::AtomPair{a, b, {}});
  const auto path = std::filesystem::temp_directory_path() / "quarn_hydpho_serials.pdb";
  testing::internal::CaptureStdout();
  const bool written = contact_pdb::write_pairs_reported(path.string(), pairs, true, "hydrophobic contact", "");
  const std::string printed = testing::internal::GetCapturedStdout();
  std::ifstream in(path);
  std::string line, last_atom;
  int records = 0;
  while (std::getline(in, line))
    if (line.rfind("ATOM", 0) == 0) {
      ++records;
      last_atom = line;
    }
  std::filesystem::remove(path);
  EXPECT_TRUE(written);
  EXPECT_EQ(records, 100002);
  EXPECT_EQ(last_atom.substr(6, 5), "*****");
  EXPECT_NE(printed.find("3 atoms of file"), std::string::npos) << printed;
  EXPECT_NE(printed.find("serial numbers above 99999"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("coordinates outside"), std::string::npos) << printed;
  EXPECT_NE(printed.find("50001 hydrophobic contacts written"), std::string::npos) << printed;
  tovrakdata::erflag = false;
}

TEST_F(Hydpho, VirtualCbeta) {
  // From CA, N and C of an alanine the virtual position lies where the
  // library puts CB (tetrahedral geometry), within a few hundredths (the
  // formula's ideal frame and the library's backbone angles differ by
  // about 0.07 A).
  helix(3, 0.0);
  const auto at = [](int k) { return std::array<double, 3>{q::coo(1, k), q::coo(2, k), q::coo(3, k)}; };
  for (const int r : {1, 6, 12}) {
    std::array<double, 3> cb{};
    ASSERT_TRUE(setcbeta(at(atom_named(r, "CA")), at(atom_named(r, "N")), at(atom_named(r, "C")), cb));
    const auto lib = at(atom_named(r, "CB"));
    EXPECT_LT(std::hypot(cb[0] - lib[0], cb[1] - lib[1], cb[2] - lib[2]), 0.08) << r;
  }
  // The formula on a frame of unit axes.
  std::array<double, 3> out{9.0, 9.0, 9.0};
  ASSERT_TRUE(setcbeta({0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}, {0.0, 3.0, 0.0}, out));
  EXPECT_DOUBLE_EQ(out[0], -0.800702537993655);
  EXPECT_DOUBLE_EQ(out[1], -0.799895732777625);
  EXPECT_DOUBLE_EQ(out[2], 1.23013154849064);
  // Coincident or collinear positions have no frame: out is kept.
  out = {9.0, 9.0, 9.0};
  EXPECT_FALSE(setcbeta({1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}, {0.0, 3.0, 0.0}, out));
  EXPECT_FALSE(setcbeta({0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {-2.0, 0.0, 0.0}, out));
  EXPECT_EQ(out, (std::array<double, 3>{9.0, 9.0, 9.0}));
}

TEST_F(Hydpho, GradientAgainstDifferences) {
  q::whydpho = 0.6;
  for (const unsigned seed : {1u, 2u, 3u}) {
    helix(seed, 10.0);
    const double e = hydpho_fcn();
    ASSERT_GT(hydpholistlength, 2);
    int switching = 0;
    for (int i = 1; i <= q::nhydpho; ++i) switching += fcnhydphovar(3, i) != 0.0;
    ASSERT_GT(switching, 0) << "seed " << seed;
    ASSERT_GT(e, 0.0);
    Array<double> g(1, q::ndfree);
    g.fill(0.0);
    hydpho_grad(g);
    contact_test::expect_differences(g, [] { return q::whydpho * hydpho_fcn(); });
  }
  q::whydpho = 1.0;
}

}  // namespace
}  // namespace quarn::hydphob_module
