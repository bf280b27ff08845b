// The grid fragment, the rotation of fragment atoms against the
// coordinates of the torsion-angle tree, and the search levels.
#include "gridsearch/grisea.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../molecule/standard_molecule.h"
#include "calc/coordinates.h"
#include "calc/target_lists.h"
#include "core/quarndata.h"
#include "core/reset.h"
#include "gridsearch/grid.h"
#include "gridsearch/griddata.h"
#include "gridsearch/grifra.h"
#include "gridsearch/grisrt.h"

namespace quarn {
namespace {

namespace q = quarndata;

// The free dihedral angle name of residue r, 0 when none.
int angle_named(int r, const std::string& name) {
  for (int d = 1; d <= q::ndfree; ++d)
    if (q::idr(d) == r && q::dnam(d) == name) return d;
  return 0;
}

class GridSearchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testing_molecule::build_standard({"ALA", "VAL", "LEU", "ALA"}, {"1", "2", "3", "4"}));
  }
  static void TearDownTestSuite() {
    dstroy();
    q::nr = q::na = q::nd = q::ndfree = 0;
    tovrakdata::erflag = false;
  }
  void TearDown() override {
    griini();
    tovrakdata::erflag = false;
  }
  Array<bool> select(const std::vector<int>& angles) {
    Array<bool> f(1, q::nd);
    f.fill(false);
    for (int d : angles) f(d) = true;
    return f;
  }
};

TEST_F(GridSearchTest, RotationsReproduceTheTreeCoordinates) {
  const std::vector<int> angles = {angle_named(2, "PHI"), angle_named(2, "PSI"), angle_named(2, "CHI1"),
                                   angle_named(3, "PHI")};
  for (int d : angles) ASSERT_GT(d, 0);
  testing_molecule::ScreenCapture screen;
  grifra(select(angles));
  ASSERT_FALSE(haverr());
  ASSERT_EQ(griddata::nfd, 4);
  EXPECT_TRUE(q::lists_stale);
  Array2<int> levels;
  sortdd(levels);
  ASSERT_EQ(griddata::nfl, 4);

  // Reference: every free angle 0.
  for (int j = 1; j <= q::ndfree; ++j) q::dval(j) = 0.0;
  gener();
  Array<double> slots(1, 3L * griddata::nfa * (griddata::nfd + 1));
  const long top = 3L * griddata::nfa * griddata::nfd;
  for (int f = 1; f <= griddata::nfa; ++f)
    for (int c = 1; c <= 3; ++c) slots(top + 3L * (f - 1) + c) = q::coo(c, griddata::ifa(f));

  const double v[4] = {-1.1, 2.4, 0.7, 3.9};
  for (int p = griddata::nfd; p >= 1; --p) rotat(p, slots, v[griddata::ifdord(p) - 1]);
  for (int k = 1; k <= griddata::nfd; ++k) q::dval(griddata::ifd(k)) = v[k - 1];
  gener();
  double worst = 0.0;
  for (int f = 1; f <= griddata::nfa; ++f)
    for (int c = 1; c <= 3; ++c)
      worst = std::max(worst, std::fabs(slots(3L * (f - 1) + c) - q::coo(c, griddata::ifa(f))));
  EXPECT_LT(worst, 1e-9);
  for (int j = 1; j <= q::ndfree; ++j) q::dval(j) = 0.0;
  gener();
}

TEST_F(GridSearchTest, FragmentErrors) {
  testing_molecule::ScreenCapture screen;
  grifra(select({}));
  EXPECT_TRUE(haverr());
  EXPECT_EQ(griddata::nfd, 0);
  tovrakdata::erflag = false;
  // Residue 2's PHI and residue 3's PSI without residue 2's PSI and
  // residue 3's PHI between them.
  grifra(select({angle_named(2, "PHI"), angle_named(3, "PSI")}));
  EXPECT_TRUE(haverr());
  EXPECT_EQ(griddata::nfd, 0);
  EXPECT_NE(screen.text().find("Fragment is not connected."), std::string::npos);
}

TEST_F(GridSearchTest, LevelsOfDependentAngles) {
  testing_molecule::ScreenCapture screen;
  grifra(select({angle_named(2, "PHI"), angle_named(2, "PSI"), angle_named(3, "PHI"), angle_named(3, "PSI")}));
  ASSERT_EQ(griddata::nfd, 4);
  struct Case {
    std::vector<int> idd;
    int nfl;
    std::vector<int> order;
    bool error;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0, 0}, 4, {1, 2, 3, 4}, false},
      {{-2, 1, 0, 1}, 2, {3, 1, 2, 4}, false},  // master 1 with dependents 2 and 4
      {{0, -1, 2, 0}, 3, {1, 4, 2, 3}, false},
      {{-2, 1, 0, 0}, 0, {}, true},  // master 1 claims two dependents, has one
  };
  for (const auto& c : cases) {
    for (int k = 1; k <= 4; ++k) griddata::idd(k) = c.idd[static_cast<std::size_t>(k - 1)];
    Array2<int> levels;
    tovrakdata::erflag = false;
    sortdd(levels);
    EXPECT_EQ(haverr(), c.error);
    if (c.error) continue;
    EXPECT_EQ(griddata::nfl, c.nfl);
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(griddata::ifdord(p), c.order[static_cast<std::size_t>(p - 1)]);
    // Levels cover the positions without gaps.
    int next = 1;
    for (int L = 1; L <= griddata::nfl; ++L) {
      EXPECT_EQ(levels(1, L), next);
      next = levels(2, L) + 1;
    }
    EXPECT_EQ(next, 5);
  }
}

}  // namespace
}  // namespace quarn
