// Chemical classes of atoms in a molecule built from the standard library:
// PHE 1, LEU 2, VAL 3, ASN 4, HIS 5, GLY 6.
#include "molecule/atomproperties.h"

#include <gtest/gtest.h>

#include <string>

#include "data/quarndata.h"
#include "standard_molecule.h"

namespace quarn {
namespace {

namespace q = quarndata;
namespace ap = atomproperties;
using testing_molecule::atom_named;

class AtomPropertiesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testing_molecule::build_standard({"PHE", "LEU", "VAL", "ASN", "HIS", "GLY"},
                                                 {"1", "2", "3", "4", "5", "6"}));
  }
  static int at(int r, const char* name) {
    const int a = atom_named(r, name);
    EXPECT_GT(a, 0) << name;
    return a;
  }
};

TEST_F(AtomPropertiesTest, ElementClasses) {
  const int ca = at(2, "CA"), ha = at(2, "HA"), qb = at(2, "QB");
  EXPECT_TRUE(ap::aheavy(ca));
  EXPECT_TRUE(ap::areal(ca));
  EXPECT_FALSE(ap::aheavy(ha));
  EXPECT_TRUE(ap::areal(ha));
  EXPECT_FALSE(ap::aheavy(qb));
  EXPECT_FALSE(ap::areal(qb));
  EXPECT_FALSE(ap::adummy(qb));
  const int saved = q::iael(ha);
  q::iael(ha) = 200;
  EXPECT_TRUE(ap::adummy(ha));
  EXPECT_FALSE(ap::areal(ha));
  q::iael(ha) = saved;
}

TEST_F(AtomPropertiesTest, LabileProtons) {
  EXPECT_TRUE(ap::alabil(at(2, "H")));
  EXPECT_FALSE(ap::alabil(at(2, "HA")));
  EXPECT_TRUE(ap::alabil(at(4, "HD21")));
  // A pseudo atom answers for its first member.
  EXPECT_TRUE(ap::alabil(at(4, "QD2")));
  EXPECT_FALSE(ap::alabil(at(4, "QB")));
}

TEST_F(AtomPropertiesTest, MainChainAndBackbone) {
  // N-CA is the axis of PHI and CA-C that of PSI, both open-ended in a
  // middle residue; the side chain turns about CHI1 and CHI2.
  for (const char* name : {"N", "CA", "C"}) EXPECT_TRUE(ap::amain(at(2, name))) << name;
  for (const char* name : {"H", "HA", "CB", "O", "HB2"}) EXPECT_FALSE(ap::amain(at(2, name))) << name;
  for (const char* name : {"N", "H", "CA", "HA", "CB", "C", "O"}) EXPECT_TRUE(ap::abb(at(2, name))) << name;
  for (const char* name : {"HB2", "QB", "CG", "HD11", "QQD"}) EXPECT_FALSE(ap::abb(at(2, name))) << name;
}

TEST_F(AtomPropertiesTest, Groups) {
  for (int a = 1; a <= q::na; ++a) EXPECT_TRUE(ap::agroup(a, -1, -1, -2)) << a;
  // Methyl carbons: LEU CD1, CD2 and VAL CG1, CG2.
  int methyls = 0;
  for (int a = 1; a <= q::na; ++a)
    if (ap::agroup(a, 6, 1, 3)) {
      ++methyls;
      EXPECT_TRUE(q::iar(a) == 2 || q::iar(a) == 3) << a;
    }
  EXPECT_EQ(methyls, 4);
  EXPECT_TRUE(ap::agroup(at(2, "O"), 8, -1, 1));
  EXPECT_FALSE(ap::agroup(at(2, "N"), 8, -1, 1));
  // At least one bonded hydrogen.
  EXPECT_TRUE(ap::agroup(at(2, "N"), 7, 1, -1));
  EXPECT_FALSE(ap::agroup(at(2, "C"), 6, 1, -1));
}

TEST_F(AtomPropertiesTest, Aromatic) {
  for (const char* name : {"CG", "CD1", "CE1", "CZ", "CE2", "CD2"}) EXPECT_TRUE(ap::aaro(at(1, name))) << name;
  for (const char* name : {"CG", "ND1", "CE1", "NE2", "CD2"}) EXPECT_TRUE(ap::aaro(at(5, name))) << name;
  for (const char* name : {"CB", "C", "N", "O", "HD1", "QR"}) EXPECT_FALSE(ap::aaro(at(1, name))) << name;
  // The amide carbon of ASN is trigonal but has no trigonal neighbours.
  EXPECT_FALSE(ap::aaro(at(4, "CG")));
}

TEST_F(AtomPropertiesTest, Coordinates) {
  const int a = at(2, "CA");
  ASSERT_TRUE(ap::acoo(a, 0));
  EXPECT_TRUE(ap::acoo(a, 1));  // no structure selected
  // One stored structure in which the atom is undefined.
  const Array2<double> saved = q::coo;
  const Array<int> saved_isstr = q::isstr;
  Array2<double> two;
  two.allocate(1, 3, 0, 2 * q::na);
  for (int i = 0; i <= q::na; ++i)
    for (int x = 1; x <= 3; ++x) two(x, i) = q::coo(x, i);
  for (int i = 1; i <= q::na; ++i)
    for (int x = 1; x <= 3; ++x) two(x, q::na + i) = q::coo(x, i);
  two(1, q::na + a) = -1.0e8;
  q::coo = two;
  q::isstr.allocate(1, 1);
  q::isstr(1) = 1;
  q::nsstr = 1;
  EXPECT_TRUE(ap::acoo(a, 0));
  EXPECT_FALSE(ap::acoo(a, 1));
  EXPECT_TRUE(ap::acoo(a + 1, 1));
  q::nsstr = 0;
  EXPECT_TRUE(ap::acoo(a, 1));
  q::coo = saved;
  q::isstr = saved_isstr;
  q::coo(1, a) = 2.0e8;
  EXPECT_FALSE(ap::acoo(a, 0));
  q::coo = saved;
}

TEST_F(AtomPropertiesTest, PseudoAtomsOfPseudoAtomsAndGroupCentres) {
  EXPECT_TRUE(ap::aqq(at(2, "QQD")));
  EXPECT_FALSE(ap::aqq(at(2, "QD1")));
  EXPECT_FALSE(ap::aqq(at(2, "CD1")));
  EXPECT_EQ(ap::iagc(at(2, "HD11")), at(2, "CD1"));
  EXPECT_EQ(ap::iagc(at(2, "QD1")), at(2, "CD1"));
  EXPECT_EQ(ap::iagc(at(2, "O")), at(2, "C"));
  EXPECT_EQ(ap::iagc(at(2, "CA")), at(2, "CA"));
  EXPECT_EQ(ap::iagc(at(2, "HA")), at(2, "CA"));
}

}  // namespace
}  // namespace quarn
