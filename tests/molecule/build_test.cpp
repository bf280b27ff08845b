// Building and completing the molecule from a sequence and a small test
// library (tests/molecule/data/testres.lib: residue types ALX and BLX with
// 11 atoms of their own, three leading and two trailing overlap atoms, the
// angles OMEGA, PHI, CHI1, PSI and a methyl pseudo atom QB).
#include "molecule/build.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "calc/geometry.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "io/library_reader.h"

namespace quarn {
namespace {

namespace q = quarndata;

void load_library() {
  q::naa = 0;
  q::nattyp = 0;
  q::maxat = 0;
  q::maxdih = 0;
  std::ifstream in(std::string(QUARN_SOURCE_DIR) + "/tests/molecule/data/testres.lib");
  ASSERT_TRUE(in);
  getlib(in, 0);
  ASSERT_FALSE(haverr());
  ASSERT_EQ(q::naa, 2);
}

// Sets the sequence names(i) with residue numbers numbers(i).
void set_sequence(const std::vector<std::string>& names, const std::vector<std::string>& numbers) {
  q::nr = static_cast<int>(names.size());
  q::nlink = q::nlink0 = 0;  // as the sequence readers do
  q::rnam.allocate(1, q::nr);
  q::rnum.allocate(1, q::nr);
  q::cis.allocate(1, q::nr);
  for (int i = 1; i <= q::nr; ++i) {
    q::rnam(i) = names[i - 1];
    q::rnum(i) = numbers[i - 1];
    q::cis(i) = false;
  }
}

class BuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tovrakdata::erflag = false;
    load_library();
  }
  void TearDown() override { tovrakdata::erflag = false; }
};

constexpr int kOwn = 11;  // atoms of one residue
constexpr double kPi = 3.141592653589793;

TEST_F(BuildTest, CountsNumberingAndJoins) {
  set_sequence({"ALX", "ALX", "BLX"}, {"1", "2", "3"});
  build();
  ASSERT_FALSE(haverr());
  EXPECT_EQ(q::na, 3 * kOwn);
  // The first residue loses OMEGA (it reaches into the residue before);
  // the last keeps PSI, whose fourth atom lies beyond the molecule.
  EXPECT_EQ(q::nd, 3 + 4 + 4);
  EXPECT_EQ(q::ifira(1), 1);
  EXPECT_EQ(q::ifira(2), 12);
  EXPECT_EQ(q::ifira(4), 34);
  EXPECT_EQ(q::ifird(2), 4);
  EXPECT_EQ(q::ifird(4), 12);
  EXPECT_EQ(q::mdihat, 2);
  EXPECT_EQ(q::ndihat, 15);
  // PHI of residue 1: its first atom precedes the molecule.
  EXPECT_EQ(q::ida(1, 1), 0);
  EXPECT_EQ(q::ida(2, 1), 1);
  // OMEGA of residue 2 joins through the overlap atoms CA and C of
  // residue 1 (atoms 3 and 10) to N and CA of residue 2 (12 and 14).
  EXPECT_EQ(std::string(q::dnam(4)), "OMEGA");
  EXPECT_EQ(q::ida(1, 4), 3);
  EXPECT_EQ(q::ida(2, 4), 10);
  EXPECT_EQ(q::ida(3, 4), 12);
  EXPECT_EQ(q::ida(4, 4), 14);
  EXPECT_EQ(q::lda(4), q::na + 1);
  // CHI1 of residue 1 moves up to the pseudo atom QB (atom 9).
  EXPECT_EQ(q::lda(2), 9);
  // PSI of the last residue points beyond the molecule.
  EXPECT_EQ(q::ida(4, q::nd), q::na + 1);
  // Base columns of the tree.
  EXPECT_EQ(q::ida(2, -1), -1);
  EXPECT_EQ(q::ida(3, 0), 1);
  // Bonds: the first N has lost its bond to the atom before the molecule;
  // the N of residue 2 is bonded to the C of residue 1.
  EXPECT_EQ(q::nbond(1), 2);
  EXPECT_EQ(q::ibond(1, 1), 2);
  EXPECT_EQ(q::ibond(3, 1), 0);
  EXPECT_EQ(q::nbond(12), 3);
  EXPECT_EQ(q::ibond(1, 12), 10);
  EXPECT_EQ(q::iaq(6), 9);
  EXPECT_EQ(q::ihbond(7), 100007);
  EXPECT_EQ(q::iar(q::na), 3);
  EXPECT_EQ(std::string(q::rnaml(3)), "BLX");
  // The reference value of OMEGA is the library's trans peptide.
  EXPECT_NEAR(std::fabs(q::dval0(4)), kPi, 1e-3);
}

TEST_F(BuildTest, CompletionGivesPseudoAtomsChainsAndEmptyData) {
  set_sequence({"ALX", "ALX", "ALX"}, {"1", "2", "3"});
  q::ndco = 4;
  q::npeaks = 7;
  build();
  ASSERT_FALSE(haverr());
  iniseq();
  ASSERT_FALSE(haverr());
  EXPECT_EQ(q::ndco, 0);
  EXPECT_EQ(q::npeaks, 0);
  // QB is atom 9 of every residue, the methyl carbon CB atom 5.
  EXPECT_EQ(q::nqa(9), 3);
  EXPECT_EQ(q::numpro(9), 3);
  EXPECT_EQ(q::numpro(5), 3);
  EXPECT_EQ(q::iah(9), 5);
  EXPECT_EQ(q::iap(6), 0);
  EXPECT_EQ(q::iap1(6), -6);
  EXPECT_GT(q::pacorr(9), 0.9);
  EXPECT_EQ(q::ichain(3), 1);
  EXPECT_EQ(q::leveli, 2);
  EXPECT_EQ(q::irlev(1), 4);
  EXPECT_EQ(q::level, 2);
  EXPECT_TRUE(q::asel(q::na));
  // The generated coordinates keep the library's N-CA bond length.
  EXPECT_NEAR(cdist(12, 14, 0), 1.458, 1e-3);
}

TEST_F(BuildTest, OneResidue) {
  set_sequence({"ALX"}, {"1"});
  build();
  ASSERT_FALSE(haverr());
  EXPECT_EQ(q::na, kOwn);
  EXPECT_EQ(q::nd, 3);
  EXPECT_EQ(q::ifira(2), q::na + 1);
  iniseq();
  ASSERT_FALSE(haverr());
  EXPECT_EQ(q::ichain(1), 1);
  EXPECT_EQ(q::leveli, 0);
  EXPECT_EQ(q::irlev(1), 2);
  EXPECT_EQ(q::level, 0);
}

TEST_F(BuildTest, ChainsFromResidueNumbers) {
  set_sequence({"ALX", "ALX", "ALX", "ALX", "ALX"}, {"1", "2", "3", "10", "11"});
  build();
  iniseq();
  ASSERT_FALSE(haverr());
  const std::vector<int> chains = {1, 1, 1, 2, 2}, levels = {4, 5, 6, 10, 11};
  for (int r = 1; r <= 5; ++r) {
    EXPECT_EQ(q::ichain(r), chains[r - 1]) << r;
    EXPECT_EQ(q::irlev(r), levels[r - 1]) << r;
  }
  EXPECT_EQ(q::leveli, 2);
  EXPECT_EQ(q::level, 7);

  // Residue 10 without real atoms does not start a chain.
  for (int a = q::ifira(4); a < q::ifira(5); ++a) q::iael(a) = q::iael(a) == 0 ? 0 : 200;
  setcha();
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(q::irlev(r), r + 5) << r;
  EXPECT_EQ(q::leveli, 4);
  EXPECT_EQ(q::level, 4);

  // Chain parts decide alone: A1 A2 B1 B2 ... and A1, A5 stays one chain.
  for (int a = q::ifira(4); a < q::ifira(5); ++a) q::iael(a) = 6;
  const std::vector<std::string> numbers = {"A1", "A2", "B1", "B2", "B7"};
  for (int r = 1; r <= 5; ++r) q::rnum(r) = numbers[r - 1];
  setcha();
  EXPECT_EQ(q::ichain(2), 1);
  EXPECT_EQ(q::ichain(3), 2);
  EXPECT_EQ(q::ichain(5), 2);
}

TEST_F(BuildTest, CisPeptideAndPeptideBondValues) {
  set_sequence({"ALX", "ALX", "ALX"}, {"1", "2", "3"});
  q::cis(3) = true;
  build();
  iniseq();
  ASSERT_FALSE(haverr());
  // The fixed angles follow the rotatable ones; find the OMEGAs by residue.
  for (int j = q::ndfree + 1; j <= q::nd; ++j) {
    ASSERT_EQ(std::string(q::dnam(j)), "OMEGA");
    EXPECT_DOUBLE_EQ(q::dval(j), q::idr(j) == 3 ? 0.0 : kPi) << j;
  }
  EXPECT_EQ(q::nd - q::ndfree, 2);
}

TEST_F(BuildTest, ErrorsDropTheMolecule) {
  // An unknown residue type, and no residues at all.
  set_sequence({"ALX", "XYZ"}, {"1", "2"});
  q::ndco = 3;
  build();
  EXPECT_TRUE(haverr());
  EXPECT_EQ(q::na, 0);
  EXPECT_EQ(q::nd, 0);
  EXPECT_FALSE(q::iar.allocated());
  EXPECT_EQ(q::ndco, 0);

  tovrakdata::erflag = false;
  q::nr = 0;
  build();
  EXPECT_TRUE(haverr());
  EXPECT_EQ(q::na, 0);
}

TEST_F(BuildTest, PseudoAtomWithoutMembersIsAnError) {
  // No atom of ALX names QB as its pseudo atom any more.
  for (int k = 9; k <= 11; ++k) q::ipatom(k, 1) = 0;
  set_sequence({"ALX", "BLX"}, {"1", "2"});
  build();
  ASSERT_FALSE(haverr());
  iniseq();
  EXPECT_TRUE(haverr());
  EXPECT_EQ(q::na, 0);
  EXPECT_FALSE(q::asel.allocated());
}

}  // namespace
}  // namespace quarn
