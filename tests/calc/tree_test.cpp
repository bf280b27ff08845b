// The torsion-angle tree of the two-residue test molecule: numbering,
// permutation of the angle data, bodies, parents and generation order.
#include "calc/tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/coordinates.h"
#include "calc/restraint_violations.h"
#include "data/restraint_store.h"
#include "data/selectdata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "test_molecule.h"

namespace quarn {
namespace {

namespace qd = quarndata;

class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tovrakdata::erflag = false;
    old_ = set_screen_sink([this](std::string_view l) { lines_.emplace_back(l); });
  }
  void TearDown() override {
    set_screen_sink(old_);
    tovrakdata::erflag = false;
  }
  std::vector<std::string> lines_;
  ScreenSink old_;
};

TEST_F(TreeTest, RotatableAnglesComeFirstAndFixedOnesAfter) {
  testmol::build(false, 1);
  // Stored slot 1 holds 10 * the old angle number.
  for (int t = 1; t <= qd::nd; ++t) qd::dval(qd::nd + t) = 10.0 * t;
  tree(testmol::build_flags());
  ASSERT_FALSE(haverr());
  EXPECT_EQ(qd::ndfree, 6);
  // Positions PHI, CHI1, PSI, OMEGA, PHI, CHI1, PSI: OMEGA goes last.
  const int expect_idord[] = {0, 1, 2, 3, 7, 4, 5, 6};
  const int old_of_new[] = {0, 1, 2, 3, 5, 6, 7, 4};
  for (int j = 1; j <= 7; ++j) EXPECT_EQ(qd::idord(j), expect_idord[j]) << j;
  for (int n = 1; n <= 7; ++n) {
    const testmol::AngleDef& d = testmol::angle_defs()[static_cast<std::size_t>(old_of_new[n] - 1)];
    EXPECT_EQ(qd::dnam(n).str(), d.name) << n;
    EXPECT_EQ(qd::idr(n), d.residue) << n;
    EXPECT_EQ(qd::idsym(n, 1), 100 + old_of_new[n]) << n;
    EXPECT_DOUBLE_EQ(qd::dval(qd::nd + n), 10.0 * old_of_new[n]) << n;
    EXPECT_EQ(qd::ida(3, n), testmol::atom_of(d.residue, d.pos[2])) << n;
  }
  // The peptide bond keeps its value under its new number.
  EXPECT_DOUBLE_EQ(qd::dval(7), std::numbers::pi);
  // Base columns untouched.
  EXPECT_EQ(qd::ida(2, 0), 0);
  EXPECT_EQ(qd::ida(3, 0), 1);
  EXPECT_DOUBLE_EQ(qd::dval(0), 1.0);
}

TEST_F(TreeTest, BodiesParentsAndGenerations) {
  testmol::build();
  tree(testmol::build_flags());
  ASSERT_FALSE(haverr());
  // Atoms 0 and 1 (before the first axis) belong to no body, CA of residue
  // 1 to the base body. PHI1 moves 3..12, CHI1 4, PSI1 7..12 (the fixed
  // OMEGA creates no body), PHI2 9..12, CHI1 10; PSI2 of the last residue
  // moves nothing.
  const int body[] = {-1, -1, 0, 1, 2, 1, 1, 3, 3, 4, 5, 4, 4};
  for (int a = 0; a <= 12; ++a) EXPECT_EQ(qd::iaunit(a), body[a]) << a;
  const int parent[] = {-2, -1, 0, 1, 1, 3, 4, 4};  // bodies -1..6
  for (int k = -1; k <= 6; ++k) EXPECT_EQ(qd::iprev(k), parent[k + 1]) << k;
  // Generation 1: the backbone bodies 1, 3, 4, 6 in order; generation 2:
  // the side-chain bodies 2 (on 1) and 5 (on 4).
  EXPECT_EQ(qd::ngen, 2);
  EXPECT_EQ(qd::ndgen(1), 4);
  EXPECT_EQ(qd::ndgen(2), 6);
  const int gen1[] = {1, 3, 4, 6};
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(qd::idgen(i), gen1[i - 1]) << i;
  std::vector<int> gen2 = {qd::idgen(5), qd::idgen(6)};
  EXPECT_EQ(gen2, (std::vector<int>{2, 5}));
  for (int k = 1; k <= qd::ndfree; ++k) EXPECT_LT(qd::iprev(k), k);
}

TEST_F(TreeTest, FreeingAndFixingAgainRestoresTheNumbering) {
  testmol::build();
  tree(testmol::build_flags());
  std::vector<std::string> before;
  for (int n = 1; n <= qd::nd; ++n) before.push_back(qd::dnam(n).str() + std::to_string(qd::idr(n)));
  // Make every angle rotatable, then fix the peptide bond again.
  Array<bool> all(1, qd::nd);
  all.fill(true);
  tree(all);
  EXPECT_EQ(qd::ndfree, 7);
  for (int j = 1; j <= qd::nd; ++j) EXPECT_EQ(qd::idord(j), j);
  Array<bool> flags(1, qd::nd);
  for (int j = 1; j <= qd::nd; ++j) flags(j) = qd::idord(j) != 4;
  tree(flags);
  EXPECT_EQ(qd::ndfree, 6);
  for (int n = 1; n <= qd::nd; ++n)
    EXPECT_EQ(qd::dnam(n).str() + std::to_string(qd::idr(n)), before[static_cast<std::size_t>(n - 1)]);
}

// What names angles by number follows them when the numbering changes:
// an angle restraint, an identity restraint, an equivalent angle and a
// saved angle selection still name the same angles.
TEST_F(TreeTest, AngleReferencesFollowTheNumbering) {
  testmol::build();
  tree(testmol::build_flags());
  ASSERT_FALSE(haverr());
  auto number = [](const std::string& name, int residue) {
    for (int n = 1; n <= qd::nd; ++n)
      if (qd::dnam(n).str() == name && qd::idr(n) == residue) return n;
    return 0;
  };
  auto label = [](int n) { return qd::dnam(n).str() + std::to_string(qd::idr(n)); };
  qd::naco = 1;
  aloaco(1, 0);
  qd::iacod(1) = number("CHI1", 2);
  qd::nide = 1;
  qd::ided.allocate(1, 2, 1, 1);
  qd::ided(1, 1) = number("PHI", 1);
  qd::ided(2, 1) = number("PHI", 2);
  qd::idsym.allocate(1, qd::nd, 1, 2);
  qd::idsym.fill(0);
  qd::idsym(number("PSI", 1), 2) = number("PSI", 2);
  Array<bool> psi(1, qd::nd);
  for (int n = 1; n <= qd::nd; ++n) psi(n) = qd::dnam(n).str() == "PSI";
  delsel("", 0);
  savsel("psi", psi, 2);
  // Fix CHI1 of residue 1 too: every rotatable angle after it moves down.
  Array<bool> flags(1, qd::nd);
  for (int j = 1; j <= qd::nd; ++j) flags(j) = qd::idord(j) <= qd::ndfree && qd::idord(j) != number("CHI1", 1);
  tree(flags);
  ASSERT_FALSE(haverr());
  ASSERT_EQ(qd::ndfree, 5);
  EXPECT_EQ(label(qd::iacod(1)), "CHI12");
  EXPECT_EQ(label(qd::ided(1, 1)), "PHI1");
  EXPECT_EQ(label(qd::ided(2, 1)), "PHI2");
  EXPECT_EQ(label(qd::idsym(number("PSI", 1), 2)), "PSI2");
  Array<bool> got(1, qd::nd);
  bool notfound = true;
  recsel("psi", got, 2, notfound);
  ASSERT_FALSE(notfound);
  for (int n = 1; n <= qd::nd; ++n) EXPECT_EQ(got(n), qd::dnam(n).str() == "PSI") << label(n);
  qd::naco = 0;
  aloaco(0, 0);
  qd::nide = 0;
  delsel("", 0);
}

TEST_F(TreeTest, NoRotatableAngleIsAnErrorThatChangesNothing) {
  testmol::build();
  Array<bool> none(1, qd::nd);
  none.fill(false);
  tree(none);
  EXPECT_TRUE(haverr());
  ASSERT_FALSE(lines_.empty());
  EXPECT_NE(lines_.back().find("No rotatable dihedral angles."), std::string::npos);
  EXPECT_EQ(qd::ndfree, 0);
  for (int j = 1; j <= qd::nd; ++j) EXPECT_EQ(qd::idord(j), j);
}

}  // namespace
}  // namespace quarn
