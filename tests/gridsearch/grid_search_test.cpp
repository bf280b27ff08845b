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
#include "data/quarndata.h"
#include "app/reset.h"
#include "gridsearch/grid.h"
#include "gridsearch/griddata.h"
#include "gridsearch/grifra.h"
#include "gridsearch/grisrt.h"
#include "data/quarndata_restraints.h"
#include "data/restraint_store.h"

namespace quarn {
namespace {

namespace q = quarndata;

// The free dihedral angle name of residue r, 0 when none.
int angle_named(int r, const std::string& name) {
  // Angle numbers start at 1, which leaves 0 free to mean no match. A 0 handed on to select()
  // would index below its range of 1 to q::nd.
  for (int d = 1; d <= q::ndfree; ++d)
    if (q::idr(d) == r && q::dnam(d) == name) return d;
  return 0;
}

// The molecule is built once and shared through the quarndata globals. TearDown calls griini and
// clears the error flag but touches neither dihedral values nor restraints, so a test that changes
// those must put them back itself.
class GridSearchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testing_molecule::build_standard({"ALA", "VAL", "LEU", "ALA"}, {"1", "2", "3", "4"}));
  }
  static void TearDownTestSuite() {
    dstroy();
    // The counts go to zero together with the molecule, so code that loops up to them later in the
    // same process finds nothing to visit.
    q::nr = q::na = q::nd = q::ndfree = 0;
    tovrakdata::erflag = false;
  }
  void TearDown() override {
    griini();
    tovrakdata::erflag = false;
  }
  // The mask spans all q::nd angles, and the order of the list does not matter. An empty list
  // gives a mask that selects nothing, which FragmentErrors uses.
  Array<bool> select(const std::vector<int>& angles) {
    Array<bool> f(1, q::nd);
    f.fill(false);
    for (int d : angles) f(d) = true;
    return f;
  }
};

// Computes the same conformation twice, by rotating fragment atoms one angle at a time and by
// gener() from the full set of angles, and compares the two atom by atom.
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
  // No dependences have been set here, so the four angles form four levels.
  ASSERT_EQ(griddata::nfl, 4);

  // Reference: every free angle 0.
  for (int j = 1; j <= q::ndfree; ++j) q::dval(j) = 0.0;
  // The coordinates must be regenerated after the angles are zeroed, since the top block of slots
  // is copied from q::coo as the starting point of the rotations.
  gener();
  // The buffer holds nfd + 1 blocks of 3 * nfa numbers. With four angles that is five blocks: the
  // reference goes into the fifth, from index 12 * nfa + 1, and the finished coordinates are read
  // from the first, from index 1.
  Array<double> slots(1, 3L * griddata::nfa * (griddata::nfd + 1));
  const long top = 3L * griddata::nfa * griddata::nfd;
  for (int f = 1; f <= griddata::nfa; ++f)
    for (int c = 1; c <= 3; ++c) slots(top + 3L * (f - 1) + c) = q::coo(c, griddata::ifa(f));

  // Values in radians, indexed by fragment angle and not by position; they include a negative one
  // and one above pi.
  const double v[4] = {-1.1, 2.4, 0.7, 3.9};
  // Positions run downwards because just the top block is filled at the start; the result of
  // position p is the input for p - 1. ifdord(p) picks the angle at that position, so the values
  // match the q::dval assignments below whatever order sortdd chose.
  for (int p = griddata::nfd; p >= 1; --p) rotat(p, slots, v[griddata::ifdord(p) - 1]);
  for (int k = 1; k <= griddata::nfd; ++k) q::dval(griddata::ifd(k)) = v[k - 1];
  gener();
  double worst = 0.0;
  for (int f = 1; f <= griddata::nfa; ++f)
    for (int c = 1; c <= 3; ++c)
      worst = std::max(worst, std::fabs(slots(3L * (f - 1) + c) - q::coo(c, griddata::ifa(f))));
  EXPECT_LT(worst, 1e-9);
  // Later tests use the same molecule, so the angles return to 0 and the coordinates follow them.
  for (int j = 1; j <= q::ndfree; ++j) q::dval(j) = 0.0;
  gener();
}

TEST_F(GridSearchTest, FragmentErrors) {
  testing_molecule::ScreenCapture screen;
  grifra(select({}));
  EXPECT_TRUE(haverr());
  EXPECT_EQ(griddata::nfd, 0);
  // Without this reset the flag left by the empty selection would satisfy the next haverr() check.
  tovrakdata::erflag = false;
  // Residue 2's PHI and residue 3's PSI without residue 2's PSI and
  // residue 3's PHI between them.
  grifra(select({angle_named(2, "PHI"), angle_named(3, "PSI")}));
  EXPECT_TRUE(haverr());
  EXPECT_EQ(griddata::nfd, 0);
  EXPECT_NE(screen.text().find("Fragment is not connected."), std::string::npos);
}

// As the cases show, idd(k) is 0 for an independent angle, the number of its master for a
// dependent one, and minus the number of dependents for a master. A master and its dependents
// share one level, placed behind the single angles.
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
    // The dependences are written straight into griddata, replacing those of the previous case on
    // the same fragment.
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
    // levels(1, L) and levels(2, L) are the first and last position of level L. For the second
    // case they are 1..1 and 2..4, so next goes from 1 to 2 to 5.
    for (int L = 1; L <= griddata::nfl; ++L) {
      EXPECT_EQ(levels(1, L), next);
      next = levels(2, L) + 1;
    }
    EXPECT_EQ(next, 5);
  }
}

TEST_F(GridSearchTest, AlternativeLevelOrderBySize) {
  testing_molecule::ScreenCapture screen;
  grifra(select({angle_named(2, "PHI"), angle_named(2, "PSI"), angle_named(3, "PHI"), angle_named(3, "PSI")}));
  ASSERT_EQ(griddata::nfd, 4);
  // Without upper limits between levels the larger level goes last; levels
  // of equal size keep their order.
  const int nupl = q::nupl;
  // nupl is a global shared by the suite, so nothing may return between here and its restoration
  // below.
  q::nupl = 0;
  griddata::nfl = 3;
  Array2<int> levels(2, 3);
  const int table[3][2] = {{1, 2}, {3, 3}, {4, 4}};
  for (int L = 1; L <= 3; ++L) {
    levels(1, L) = table[L - 1][0];
    levels(2, L) = table[L - 1][1];
  }
  // Starting from the identity makes the final ifdord show directly how positions moved.
  for (int p = 1; p <= 4; ++p) griddata::ifdord(p) = p;
  sortda(levels);
  q::nupl = nupl;
  // The level of two angles moves behind the two single ones. Sizes 1, 1, 2 give positions 1..1,
  // 2..2 and 3..4, holding angles 3, 4, 1, 2.
  const int expected[3][2] = {{1, 1}, {2, 2}, {3, 4}};
  for (int L = 1; L <= 3; ++L) {
    EXPECT_EQ(levels(1, L), expected[L - 1][0]);
    EXPECT_EQ(levels(2, L), expected[L - 1][1]);
  }
  const int order[4] = {3, 4, 1, 2};
  for (int p = 1; p <= 4; ++p) EXPECT_EQ(griddata::ifdord(p), order[p - 1]);
}

// Allowed map of free angle 1: the given bin ranges allowed, all other
// angles' maps all allowed.
void set_map(const std::vector<std::pair<int, int>>& ranges) {
  griddata::allow.allocate(1, griddata::kBins, 1, q::ndfree);
  griddata::allow.fill(true);
  // Restricting angle 1 alone means that the restraints expected below belong to it; a fully
  // allowed angle adds none.
  for (int b = 1; b <= griddata::kBins; ++b) griddata::allow(b, 1) = false;
  for (auto [lo, hi] : ranges)
    for (int b = lo; b <= hi; ++b) griddata::allow(b, 1) = true;
}

constexpr double kDeg = 57.29577951308232;

TEST_F(GridSearchTest, AngleRestraintsFromTheMap) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> bins;
    bool multiple;
    std::vector<std::pair<double, double>> restraints;  // degrees
  };
  // Bin b stands at 2 * (b - 1) degrees and reaches 1 degree to each side, so bins 11..16 give
  // 19..31. With bins 51..61 (99..121) added, the gaps are 31..99 and 121..19. A single restraint
  // leaves out the wider one, giving 19..121; the multiple form adds 99..31 for the other gap.
  const std::vector<Case> cases = {
      {"one interval", {{11, 16}}, false, {{19, 31}}},
      {"two intervals, widest gap", {{11, 16}, {51, 61}}, false, {{19, 121}}},
      {"two intervals, every gap", {{11, 16}, {51, 61}}, true, {{19, 121}, {99, 31}}},
      {"through zero", {{1, 3}, {179, 180}}, false, {{355, 5}}},
  };
  testing_molecule::ScreenCapture screen;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    aloaco(0, 0);
    q::naco = 0;
    set_map(c.bins);
    griaco(true, c.multiple);
    ASSERT_EQ(q::naco, static_cast<int>(c.restraints.size()));
    for (int k = 1; k <= q::naco; ++k) {
      const auto [lo, hi] = c.restraints[static_cast<std::size_t>(k - 1)];
      EXPECT_EQ(q::iacod(k), 1);
      EXPECT_NEAR(q::aco(1, k) * kDeg, lo, 1e-9);
      EXPECT_NEAR(q::aco(2, k) * kDeg, hi, 1e-9);
      // A restraint with lo above hi runs through zero. For 355..5 the excluded part is 355 - 5 =
      // 350 degrees; for 19..121 it is 360 - 121 + 19 = 258.
      const double excluded = hi > lo ? 360.0 - hi + lo : lo - hi;
      EXPECT_NEAR(q::acowid(k), 2.0 / (excluded / kDeg), 1e-12);
      EXPECT_EQ(q::weiaco(k), 1.0);
      EXPECT_EQ(q::iactyp(k), 1);
      EXPECT_EQ(q::inaco(k), 1);
      EXPECT_EQ(q::iacoid(k), k);
    }
  }
  // One restraint 19..31 degrees excludes 348 degrees.
  set_map({{11, 16}});
  aloaco(0, 0);
  q::naco = 0;
  griaco(true, false);
  EXPECT_NEAR(q::acowid(1), 0.32929, 1e-5);
}

TEST_F(GridSearchTest, MergeWithExistingRestraints) {
  testing_molecule::ScreenCapture screen;
  // An existing restraint 40..80 on an angle allowed 0..60: the slot is
  // reused for 39..61, the count does not change.
  aloaco(2, 0);
  q::naco = 2;
  // The second restraint lies on angle 2, whose map is fully allowed, and shows that merging on
  // angle 1 leaves it alone.
  const double bounds[2][2] = {{40, 80}, {100, 120}};
  for (int k = 1; k <= 2; ++k) {
    q::iacoid(k) = 10 * k;
    q::iacod(k) = k == 1 ? 1 : 2;
    q::aco(1, k) = bounds[k - 1][0] / kDeg;
    q::aco(2, k) = bounds[k - 1][1] / kDeg;
    q::weiaco(k) = 1.0;
    q::iactyp(k) = 1;
    q::inaco(k) = 1;
  }
  set_map({{1, 31}});
  griaco(true, false);
  ASSERT_EQ(q::naco, 2);
  EXPECT_EQ(q::iacoid(1), 10);
  EXPECT_NEAR(q::aco(1, 1) * kDeg, 39.0, 1e-9);
  EXPECT_NEAR(q::aco(2, 1) * kDeg, 61.0, 1e-9);
  EXPECT_EQ(q::iacod(2), 2);
  // Merging narrows the map as well: bins 1..31 cut with 21..41 for 40..80 degrees leave 21..31.
  for (int b = 1; b <= griddata::kBins; ++b) EXPECT_EQ(griddata::allow(b, 1), b >= 21 && b <= 31) << b;
  EXPECT_NE(screen.text().find("0 angle restraints added."), std::string::npos);

  // No overlap: the old restraint goes, none is made.
  q::aco(1, 1) = 200.0 / kDeg;
  q::aco(2, 1) = 220.0 / kDeg;
  // The previous call narrowed the map, so it has to be set afresh. Bins 1..31 end at 61 degrees,
  // well short of 200.
  set_map({{1, 31}});
  griaco(true, false);
  // The restraint of angle 2 moves up into slot 1 and the printed count is the net change, hence
  // -1.
  EXPECT_EQ(q::naco, 1);
  EXPECT_EQ(q::iacod(1), 2);
  EXPECT_NE(screen.text().find("-1 angle restraints added."), std::string::npos);

  // Without merging, the new restraint gets the identifier after the
  // highest one in use.
  set_map({{11, 16}});
  griaco(false, false);
  ASSERT_EQ(q::naco, 2);
  // The remaining restraint still has identifier 20, so the new one gets 21, not its slot number
  // 2.
  EXPECT_EQ(q::iacoid(2), 21);
  aloaco(0, 0);
  q::naco = 0;
}

}  // namespace
}  // namespace quarn
