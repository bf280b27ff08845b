// Distance potentials: splines and lookups, normalisation, number syntax,
// resampling, file round trips, and energy and gradient on a peptide of
// the standard library against central differences.
#include "restraints/distpot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../molecule/standard_molecule.h"
#include "calc/coordinates.h"
#include "data/quarndata.h"
#include "data/quarndata_restraints.h"
#include "data/quarndata_settings.h"
#include "app/reset.h"
#include "interpreter/tovrakdata.h"
#include "molecule/build.h"
#include "support/allocation.h"

namespace quarn::distpotential_module {
namespace {

namespace q = quarndata;
using testing_molecule::atom_named;

// Pairs with curves of their own columns: pair i has x in column 2i-1 and
// y in column 2i.
void curves(const std::vector<std::vector<double>>& xs, const std::vector<std::vector<double>>& ys) {
  const int n = static_cast<int>(xs.size());
  // The column count is zeroed before the tables grow, and set only at the end, when the columns
  // have been filled.
  q::ndpotpairs = n;
  nvaluecol = 0;
  grow_pairs(n);
  // Starting at one row keeps the table from having no rows when every curve is empty.
  std::size_t rows = 1;
  for (const auto& x : xs) rows = std::max(rows, x.size());
  values.deallocate();
  grow_values(2 * n, static_cast<int>(rows));
  for (int i = 1; i <= n; ++i) {
    paircol(1, i) = 2 * i - 1;
    paircol(2, i) = 2 * i;
    // All pairs name atoms 1 and 2. The tests that use this helper work on the curves alone and
    // need no molecule.
    pairlist(1, i) = 1;
    pairlist(2, i) = 2;
    nvalues(i) = static_cast<int>(xs[i - 1].size());
    // A spline left from an earlier curve would not fit the new points; makesplines sets the flag
    // again.
    hasspline(i) = false;
    for (int r = 1; r <= nvalues(i); ++r) {
      // Tables count from 1 and the vectors from 0. Pair 2, for example, has its x in column 3 and
      // its y in column 4; a shorter curve leaves its further rows unset, and nvalues(i) marks
      // where it ends.
      values(2 * i - 1, r) = xs[i - 1][r - 1];
      values(2 * i, r) = ys[i - 1][r - 1];
    }
  }
  nvaluecol = 2 * n;
  npairdist = 0;
}

std::vector<double> yvalues(int i) { return curve_y(i); }
std::vector<double> xvalues(int i) { return curve_x(i); }

// Pairs, columns and distance sets live in the module, not in the fixture, so TearDown zeroes
// their counts to let every test begin without curves.
class DistPot : public ::testing::Test {
 protected:
  void TearDown() override {
    q::ndpotpairs = 0;
    nvaluecol = 0;
    npairdist = 0;
    tovrakdata::erflag = false;
  }
};

TEST_F(DistPot, SplinePassesThroughPointsAndIsNatural) {
  const std::vector<double> x = {1.0, 2.0, 3.5, 4.0, 6.0}, y = {0.0, 1.0, -2.0, 0.5, 3.0};
  std::vector<double> y2(5);
  // free_end at both ends asks for the natural spline, whose second derivative vanishes there; y2
  // receives the second derivatives that the lookups need besides x and y.
  spline(x.data(), y.data(), 5, free_end, free_end, y2.data());
  EXPECT_EQ(y2[0], 0.0);
  EXPECT_EQ(y2[4], 0.0);
  for (int r = 0; r < 5; ++r) EXPECT_NEAR(splintfromvalues(x.data(), y.data(), y2.data(), 5, x[r]), y[r], 1e-12);
  // Continuous first derivative at the inner points.
  for (int r = 1; r < 4; ++r) {
    // The two arguments lie in neighbouring intervals, so the slopes come from different cubic
    // pieces and agree only if the second derivatives were solved correctly.
    const double l = splintfromvaluesderiv(x.data(), y.data(), y2.data(), 5, x[r] - 1e-9);
    const double u = splintfromvaluesderiv(x.data(), y.data(), y2.data(), 5, x[r] + 1e-9);
    EXPECT_NEAR(l, u, 1e-6);
  }
  // Two points give the straight line.
  std::vector<double> z(2);
  // With two points both second derivatives are zero, and the value at 1.25 is 0 + 0.25 * (1 - 0)
  // = 0.25.
  spline(x.data(), y.data(), 2, free_end, free_end, z.data());
  EXPECT_DOUBLE_EQ(splintfromvalues(x.data(), y.data(), z.data(), 2, 1.25), 0.25);
}

TEST_F(DistPot, LookupAndEnds) {
  const std::vector<double> x = {1.0, 2.0, 3.0};
  struct Case {
    double v;
    int j;
  };
  // The result is the number, from 1, of the point at or below the value: 0 before the first point
  // and 3 beyond the last. The last point itself still belongs to the last interval, hence 2 for
  // 3.0.
  for (const Case c : {Case{0.5, 0}, Case{1.0, 1}, Case{1.5, 1}, Case{2.0, 2}, Case{3.0, 2}, Case{3.5, 3}})
    EXPECT_EQ(locate(x.data(), 3, c.v), c.j) << c.v;
  const std::vector<double> y = {5.0, 6.0, 4.0};
  std::vector<double> y2(3);
  spline(x.data(), y.data(), 3, free_end, free_end, y2.data());
  // Outside the range the value stays at that of the nearer end and the slope is 0. Exactly on the
  // last point the slope is still that of the last piece, here -2 - 4.5 / 6 = -2.75.
  EXPECT_EQ(splintfromvalues(x.data(), y.data(), y2.data(), 3, 0.0), 5.0);
  EXPECT_EQ(splintfromvalues(x.data(), y.data(), y2.data(), 3, 9.0), 4.0);
  EXPECT_EQ(splintfromvaluesderiv(x.data(), y.data(), y2.data(), 3, 9.0), 0.0);
  EXPECT_NE(splintfromvaluesderiv(x.data(), y.data(), y2.data(), 3, 3.0), 0.0);
}

TEST_F(DistPot, Normalisation) {
  struct Case {
    std::vector<double> y;
    bool invert, normalize;
    std::vector<double> want;
  };
  // The expected values follow 1 - y / maximum for normalize alone, so 2 of 4 gives 0.5; both
  // flags together give y / maximum, and invert alone 1 - y, so 3 becomes -2. A negative value
  // normalizes to 0 rather than to more than 1, and a curve of zeros stays zero instead of being
  // divided by its maximum.
  const std::vector<Case> cases = {
      {{0, 2, 4, 2, 0}, false, true, {1, 0.5, 0, 0.5, 1}},
      {{0, 2, 4, 2, 0}, true, true, {0, 0.5, 1, 0.5, 0}},
      {{-2, 0, 4}, false, true, {0, 1, 0}},
      {{0, 0, 0}, false, true, {0, 0, 0}},
      {{3, 1, 2}, false, false, {3, 1, 2}},
      {{3, 1, 2}, true, false, {-2, 0, -1}},
  };
  for (const Case& c : cases) {
    std::vector<double> x;
    for (std::size_t r = 0; r < c.y.size(); ++r) x.push_back(2.0 + static_cast<double>(r));
    curves({x}, {c.y});
    // makesplines rewrites the y column itself, so the table is compared and not only the spline.
    makesplines(1, c.invert, c.normalize);
    EXPECT_TRUE(hasspline(1));
    const std::vector<double> y = yvalues(1);
    for (std::size_t r = 0; r < y.size(); ++r) EXPECT_NEAR(y[r], c.want[r], 1e-15) << r;
  }
}

TEST_F(DistPot, CurveMaximum) {
  curves({{1.0, 2.0}, {}}, {{3.0, -1.0}, {}});
  EXPECT_EQ(getcurvemax(1), 3.0);
  // A curve without rows gives the lowest double, which no finite maximum can fall below.
  EXPECT_EQ(getcurvemax(2), -std::numeric_limits<double>::max());
}

TEST_F(DistPot, NumberSyntax) {
  struct Case {
    const char* token;
    bool ok;
    double value;
  };
  // An exponent is accepted only after a decimal point, so 1e5 fails while 1.5e3 and a plain 7
  // pass. Overflow is an error, but underflow is read as 0.
  for (const Case c : {Case{"1.5E3", true, 1500.0}, Case{"1.5e3", true, 1500.0}, Case{"1e5", false, 0.0},
                       Case{"7", true, 7.0}, Case{"0.25e-2", true, 0.25 * 0.01}, Case{"-3.5", true, -3.5},
                       Case{"abc", false, 0.0}, Case{"1.2x", false, 0.0}, Case{"2.5e-1", true, 2.5 * 0.1},
                       // a lowercase exponent beyond the range of a real was
                       // read as infinity; the uppercase one fails
                       Case{"1.0e999", false, 0.0}, Case{"-1.0e999", false, 0.0}, Case{"1.0E999", false, 0.0},
                       Case{"1.0e-999", true, 0.0}, Case{"1.5e308", true, 1.5e308}}) {
    int status = 0;
    const double v = atof(c.token, status);
    // A status of 0 means success; the returned value is not examined for a refused token.
    EXPECT_EQ(status == 0, c.ok) << c.token;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.token;
    }
  }
}

TEST_F(DistPot, ExpandKeepsEndsAndSplitsSharedColumn) {
  curves({{2.0, 3.0, 4.0}, {2.0, 3.0, 4.0}}, {{1.0, 0.0, 1.0}, {0.0, 1.0, 0.0}});
  paircol(1, 2) = 1;  // both pairs on column 1
  Array<bool> sel(1, 2);
  sel(1) = false;
  sel(2) = true;
  expandcurve(sel, 0.5);
  EXPECT_FALSE(tovrakdata::erflag);
  // Pair 1 is not selected and still uses column 1, so the new grid of pair 2 must go to a fresh
  // column, the fifth. Writing it in place would change the x values of pair 1 under its old y
  // values.
  EXPECT_EQ(paircol(1, 2), 5);
  EXPECT_EQ(nvaluecol, 5);
  EXPECT_EQ(xvalues(2), (std::vector<double>{2.0, 2.5, 3.0, 3.5, 4.0}));
  EXPECT_EQ(yvalues(2)[0], 0.0);
  EXPECT_EQ(yvalues(2)[2], 1.0);
  EXPECT_EQ(yvalues(2)[4], 0.0);
  EXPECT_EQ(xvalues(1), (std::vector<double>{2.0, 3.0, 4.0}));
  // The y values have been replaced, so makesplines has to run again before the pair can be
  // evaluated.
  EXPECT_FALSE(hasspline(2));
  // A range that is no multiple of the step stops below the last x.
  curves({{1.0, 2.0}}, {{0.0, 1.0}});
  Array<bool> one(1, 1);
  one(1) = true;
  expandcurve(one, 0.3);
  // The points are 1.0, 1.3, 1.6 and 1.9; the next, 2.2, would lie beyond the curve.
  EXPECT_EQ(nvalues(1), 4);
  EXPECT_LT(xvalues(1).back(), 2.0);
  // A longer curve gets spline rows enough.
  curves({{1.0, 2.0}}, {{0.0, 1.0}});
  // This first spline is sized for two rows. The resampling then yields about a hundred, and the
  // second makesplines must make room for them.
  makesplines(1, false, false);
  expandcurve(one, 0.01);
  makesplines(1, false, false);
  EXPECT_NEAR(splintfrompair(1, 1.5), 0.5, 1e-12);
}

TEST_F(DistPot, ExpandRejectsStepNotPositive) {
  curves({{1.0, 2.0}}, {{0.0, 1.0}});
  Array<bool> one(1, 1);
  one(1) = true;
  // Neither step would ever reach the end of the curve, so the call has to fail with the two
  // points untouched.
  for (const double step : {0.0, -1.0}) {
    tovrakdata::erflag = false;
    testing_molecule::ScreenCapture screen;
    expandcurve(one, step);
    EXPECT_TRUE(tovrakdata::erflag);
    EXPECT_EQ(nvalues(1), 2);
  }
}

// Curves too steep for their spline (values too large for the spacing of
// the distances) would resample to NaN: both resamplings refuse them and
// leave every curve as it was.
TEST_F(DistPot, SteepCurvesAreRefusedByTheResampling) {
  struct Case {
    std::vector<double> x, y;
    bool finite;
  };
  const double big = 1.7e308;
  // With y values of 1.7e308 and opposite sign the difference of neighbours already overflows. In
  // the third case the slopes of 1e300 are finite, but dividing their change by a spacing of about
  // 1e-300 is not. A single point or two equal values involve no such quotient and stay finite.
  const Case cases[] = {
      {{4.0, 5.0, 6.0}, {0.5, 1.5, 0.5}, true},
      {{4.0, 5.0, 6.0}, {big, -big, big}, false},
      {{1e-300, 2e-300, 3e-300}, {0.0, 1.0, 0.0}, false},
      {{4.0}, {big}, true},
      {{4.0, 5.0}, {big, big}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(spline_finite(c.x, c.y), c.finite) << c.x[0] << " " << c.y[0];
    if (c.finite) continue;
    // The first curve is harmless and also selected. It must keep its three points too, which
    // shows that all selected curves are checked before any is changed.
    curves({{2.0, 3.0, 4.0}, c.x}, {{0.0, 1.0, 0.0}, c.y});
    Array<bool> sel(1, 2);
    sel.fill(true);
    // A refusal leaves the curves as they were, so the second resampling can use them without
    // setting them up again.
    for (const bool merge : {false, true}) {
      tovrakdata::erflag = false;
      testing_molecule::ScreenCapture screen;
      if (merge) {
        mergexcol(sel);
      } else {
        expandcurve(sel, 0.5);
      }
      EXPECT_TRUE(tovrakdata::erflag);
      EXPECT_EQ(nvaluecol, 4);
      EXPECT_EQ(xvalues(1), (std::vector<double>{2.0, 3.0, 4.0}));
      EXPECT_EQ(yvalues(2), c.y);
    }
  }
}

TEST_F(DistPot, MergeOnCommonGrid) {
  curves({{2.0, 3.0, 4.0}, {2.5, 3.0, 3.5}}, {{0.0, 1.0, 0.0}, {5.0, 6.0, 7.0}});
  Array<bool> sel(1, 2);
  sel.fill(true);
  mergexcol(sel);
  // The common grid is the sorted union of both x columns. It takes column 1 for both pairs, and
  // their y values follow in columns 2 and 3.
  EXPECT_EQ(paircol(1, 1), 1);
  EXPECT_EQ(paircol(1, 2), 1);
  EXPECT_EQ(paircol(2, 1), 2);
  EXPECT_EQ(paircol(2, 2), 3);
  EXPECT_EQ(xvalues(1), (std::vector<double>{2.0, 2.5, 3.0, 3.5, 4.0}));
  const std::vector<double> y2 = yvalues(2);
  // Pair 2 covers only 2.5 to 3.5. At 2.0 and 4.0 it takes its end values, 5 and 7, instead of an
  // extrapolation.
  EXPECT_EQ(y2[0], 5.0);
  EXPECT_EQ(y2[4], 7.0);
  EXPECT_NEAR(y2[2], 6.0, 1e-12);
  // Nothing selected: two columns per pair from column 2 on.
  sel.fill(false);
  mergexcol(sel);
  // Column 1 is kept although no pair uses it, so two pairs end at column 1 + 2 * 2 = 5.
  EXPECT_EQ(nvaluecol, 5);
  EXPECT_EQ(paircol(1, 1), 2);
  EXPECT_EQ(paircol(2, 2), 5);
  EXPECT_EQ(xvalues(2), (std::vector<double>{2.0, 2.5, 3.0, 3.5, 4.0}));
}

TEST_F(DistPot, GaussianSums) {
  curves({{3.0, 4.0, 5.0}}, {{9.0, 9.0, 9.0}});
  q::ndpotpairs = 1;
  ralo2(pairdist, 1, 2, 0, 0);
  // The first index is the pair, the second the distance set. Both sets hold 4.0, so their
  // Gaussians add up at the middle point of the curve.
  pairdist(1, 1) = 4.0;
  pairdist(1, 2) = 4.0;
  npairdist = 2;
  const double peak = 2.0 / std::sqrt(2.0 * std::numbers::pi * 0.25);
  Array<double> g;
  // The last number selects the scaling: 0 leaves the sum, 1 divides it by the two distances, and
  // 2 scales its peak to the factor times the curve maximum, 2 * 9 = 18.
  scaledgaussum(1, 0.5, 1.0, 0, g);
  EXPECT_NEAR(g(2), peak, 1e-12);
  scaledgaussum(1, 0.5, 1.0, 1, g);
  EXPECT_NEAR(g(2), peak / 2.0, 1e-12);
  scaledgaussum(1, 0.5, 2.0, 2, g);
  EXPECT_NEAR(g(2), 18.0, 1e-12);
  substractgauss(1, 0.5, 2.0, 0.5, 2);  // 9 - 18 at the peak becomes 0
  EXPECT_EQ(yvalues(1)[1], 0.0);
  // At 3.0, two widths from the peak, the Gaussian is 18 * exp(-2) = 2.44, and subtraction alone
  // would leave 6.56. The fourth argument, 0.5, has to bring this down to half the old maximum,
  // 4.5, or less.
  EXPECT_LE(yvalues(1)[0], 0.5 * 9.0);
  npairdist = 0;
  // Without distances there is nothing to sum, and the curve becomes zero throughout.
  settogauss(1, 0.5, 1.0, 0);
  EXPECT_EQ(yvalues(1), (std::vector<double>{0.0, 0.0, 0.0}));
}

// Files and energies on the standard-library peptide.
class DistPotMolecule : public DistPot {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testing_molecule::build_standard({"SER", "PHE", "VAL", "LYS"}, {"1", "2", "3", "1004"}));
  }
  static void TearDownTestSuite() {
    dstroy();
    q::nr = q::na = q::nd = q::ndfree = 0;
    tovrakdata::erflag = false;
  }
  void conformation(unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> any(-std::numbers::pi, std::numbers::pi);
    for (int k = 1; k <= q::ndfree; ++k) q::dval(k) = any(gen);
    gener();
  }
  // Worked out from the coordinates directly, so that the expected energies do not depend on the
  // distance code of the potential.
  static double distance(int a, int b) {
    double s = 0.0;
    for (int l = 1; l <= 3; ++l) s += (q::coo(l, a) - q::coo(l, b)) * (q::coo(l, a) - q::coo(l, b));
    return std::sqrt(s);
  }
  testing_molecule::ScreenCapture screen_;
};

// Many pairs on one line, a long residue number, values outside the
// 15-column cell, and a shared x column out of order.
TEST_F(DistPotMolecule, FileRoundTrip) {
  std::ostringstream file;
  const char* names[] = {"CA", "CB", "HA", "N", "C"};
  int pairs = 0;
  for (int r1 = 1; r1 <= 4; ++r1)
    for (int r2 = r1 + 1; r2 <= 4; ++r2)
      for (const char* a : names)
        for (const char* b : {"CA", "N"}) {
          // A residue may lack the atom, and the reader should meet only pairs that exist. Six
          // residue pairs with 5 * 2 atom pairs each give up to 60.
          if (atom_named(r1, a) == 0) continue;
          file << "#DIST " << q::rnum(r1).str() << " " << q::rnam(r1).str() << " " << a << " "
               << q::rnum(r2).str() << " * " << b << "\n";
          ++pairs;
        }
  ASSERT_GT(pairs, 50);
  // The default six digits would round 123461.75 to 123462, and the comparison of pair 5 would
  // fail.
  file << std::setprecision(10);
  for (const double x : {3.0, 1.0, 2.0}) {
    file << x;
    for (int i = 1; i <= pairs; ++i) file << " " << (x == 2.0 ? 123456.75 + i : x * 0.25 - i * 1e-3);
    file << "\n";
  }
  std::istringstream in(file.str());
  int ndist = 0, npoints = 0;
  readdistpot_fromiunit(in, ndist, npoints, false, false, false);
  ASSERT_FALSE(tovrakdata::erflag) << screen_.text();
  EXPECT_EQ(ndist, pairs);
  EXPECT_EQ(npoints, 3);
  // The rows were written in the order 3, 1, 2. The reader has to sort them and move each y with
  // its x, as the two values of pair 5 below confirm.
  EXPECT_EQ(xvalues(1), (std::vector<double>{1.0, 2.0, 3.0}));
  EXPECT_DOUBLE_EQ(yvalues(5)[0], 0.25 - 5e-3);
  EXPECT_DOUBLE_EQ(yvalues(5)[1], 123456.75 + 5);
  std::ostringstream first;
  int d = 0, rows = 0;
  writedistpot_toiunit(first, d, rows, -1.0);
  EXPECT_EQ(d, pairs);
  EXPECT_EQ(rows, 3);
  EXPECT_NE(first.str().find(" 1004 LYS"), std::string::npos);
  // The reader accepts * as a residue name, but the writer puts the actual name in its place.
  EXPECT_EQ(first.str().find('*'), std::string::npos);
  std::istringstream again(first.str());
  readdistpot_fromiunit(again, ndist, npoints, false, false, false);
  ASSERT_FALSE(tovrakdata::erflag) << screen_.text();
  EXPECT_EQ(ndist, pairs);
  EXPECT_DOUBLE_EQ(yvalues(5)[1], 123456.75 + 5);
  std::ostringstream second;
  writedistpot_toiunit(second, d, rows, -1.0);
  // Values read from written output must be written the same way again, so a second pass changes
  // nothing.
  EXPECT_EQ(first.str(), second.str());
}

TEST_F(DistPotMolecule, PairsOfDifferentLengthRoundTrip) {
  std::istringstream in(
      "#DIST 1 SER CA 2 PHE CA\n#DIST 2 PHE CA 3 VAL CA\n"
      "2.0 0.1 0.2\n3.0 0.3 NA\n4.0 0.5 -\n");
  int ndist = 0, npoints = 0;
  readdistpot_fromiunit(in, ndist, npoints, false, false, false);
  EXPECT_EQ(nvalues(1), 3);
  // Both NA and - stand for no value, so pair 2 ends after its first row.
  EXPECT_EQ(nvalues(2), 1);
  std::ostringstream out;
  int d = 0, rows = 0;
  writedistpot_toiunit(out, d, rows, -1.0);
  // Pairs of unequal length are written with explicit column assignments, which lets each keep its
  // own number of rows when read back.
  EXPECT_NE(out.str().find("#COLXY"), std::string::npos);
  std::istringstream back(out.str());
  readdistpot_fromiunit(back, ndist, npoints, false, false, false);
  EXPECT_EQ(nvalues(1), 3);
  EXPECT_EQ(nvalues(2), 1);
  EXPECT_EQ(xvalues(1), (std::vector<double>{2.0, 3.0, 4.0}));
}

TEST_F(DistPotMolecule, ReadingPairsClearsDistanceSets) {
  std::istringstream in("#DIST 1 SER CA 2 PHE CA\n2.0 1.0\n3.0 0.0\n");
  int ndist = 0, npoints = 0;
  readdistpot_fromiunit(in, ndist, npoints, false, false, false);
  // The atoms are named in the reverse order of the loaded pair and must still be matched to it.
  // Two numbers on the line make two distance sets.
  std::istringstream list("#DIST 2 PHE CA 1 SER CA\n3.5 4.5\n");
  readdistlist_fromiunit(list, ndist, npoints, false);
  EXPECT_EQ(npairdist, 2);
  std::istringstream more("#DIST 1 SER N 2 PHE N\n2.0 1.0\n");
  screen_.lines.clear();
  // Here the new pair is added to the existing one. The stored sets hold no distance for it, so
  // they are dropped with a single message.
  readdistpot_fromiunit(more, ndist, npoints, true, false, false);
  EXPECT_EQ(q::ndpotpairs, 2);
  EXPECT_EQ(npairdist, 0);
  ASSERT_EQ(screen_.lines.size(), 1u);
  EXPECT_NE(screen_.lines[0].find("Distance sets removed"), std::string::npos);
}

TEST_F(DistPotMolecule, DistanceListBeyondThePairs) {
  std::istringstream in("#DIST 1 SER CA 2 PHE CA\n2.0 1.0\n3.0 0.0\n");
  int ndist = 0, n = 0;
  readdistpot_fromiunit(in, ndist, n, false, false, false);
  std::istringstream list("#DIST 1 SER CA 2 PHE CA\n#DIST 2 PHE CA 3 VAL CA\n3.5\n");
  readdistlist_fromiunit(list, ndist, n, false);
  // The list names a second pair that has no curve. It is refused as a whole: the distance of the
  // first pair is not kept either.
  EXPECT_TRUE(tovrakdata::erflag);
  EXPECT_EQ(npairdist, 0);
  EXPECT_EQ(n, 0);
}

TEST_F(DistPotMolecule, EnergyAndGradientAgainstDifferences) {
  // Curves over 2..12 A on pairs across the peptide, one pair without a
  // current spline and one without rows.
  std::ostringstream file;
  const int a[][2] = {{1, 4}, {1, 3}, {2, 4}, {1, 2}};
  const char* names[][2] = {{"CA", "CA"}, {"N", "CB"}, {"HA", "HA"}, {"CB", "C"}};
  for (int p = 0; p < 4; ++p)
    file << "#DIST " << q::rnum(a[p][0]).str() << " * " << names[p][0] << " " << q::rnum(a[p][1]).str() << " * "
         << names[p][1] << "\n";
  for (int r = 0; r <= 20; ++r) {
    const double x = 2.0 + 0.5 * r;
    file << x;
    for (int p = 0; p < 4; ++p) file << " " << std::sin(0.7 * x + p) + 0.1 * p;
    file << "\n";
  }
  std::istringstream in(file.str());
  int ndist = 0, n = 0;
  readdistpot_fromiunit(in, ndist, n, false, true, false);
  ASSERT_EQ(ndist, 4);
  // Pair 4 has rows but must not contribute, so the expected sum below stops at pair 3.
  hasspline(4) = false;
  // distpotential_fcn returns the plain sum while distpotential_grad includes wdpot; the
  // differences therefore multiply the energy by the weight, and the check of e does not.
  q::wdpot = 2.5;
  for (const unsigned seed : {1u, 2u, 3u}) {
    conformation(seed);
    double e = distpotential_fcn();
    double want = 0.0;
    for (int i = 1; i <= 3; ++i) {
      const double d = distance(pairlist(1, i), pairlist(2, i));
      // Outside its curve a pair costs a constant 1.0, not the end value that the spline lookup
      // would return.
      want += d < 2.0 || d > 12.0 ? 1.0 : splintfrompair(i, d);
    }
    EXPECT_NEAR(e, want, 1e-12);
    Array<double> g(1, q::ndfree);
    g.fill(0.0);
    distpotential_grad(g);
    const double h = 1e-6;
    double largest = 0.0;
    std::vector<double> fd(static_cast<std::size_t>(q::ndfree) + 1);
    for (int k = 1; k <= q::ndfree; ++k) {
      const double x = q::dval(k);
      q::dval(k) = x + h;
      gener();
      const double up = q::wdpot * distpotential_fcn();
      q::dval(k) = x - h;
      gener();
      const double down = q::wdpot * distpotential_fcn();
      q::dval(k) = x;
      fd[k] = (up - down) / (2.0 * h);
      largest = std::max(largest, std::fabs(fd[k]));
    }
    // The coordinates still belong to the last shifted angle and are brought back to the unshifted
    // conformation.
    gener();
    e = distpotential_fcn();
    ASSERT_GT(largest, 0.0);
    for (int k = 1; k <= q::ndfree; ++k)
      EXPECT_NEAR(g(k), fd[k], 1e-5 * std::max(std::fabs(fd[k]), 1e-3 * largest)) << "angle " << k;
  }
  q::wdpot = 1.0;
}

// A pair at distance 0 inside its curve and a pair without rows add no
// gradient and no NaN.
TEST_F(DistPotMolecule, ZeroDistanceAndEmptyCurve) {
  std::istringstream in("#DIST 1 SER CA 1 SER CA\n#DIST 1 SER N 2 PHE N\n-1.0 0.5 -\n0.0 1.0 -\n1.0 0.0 -\n");
  int ndist = 0, n = 0;
  readdistpot_fromiunit(in, ndist, n, false, false, false);
  ASSERT_EQ(ndist, 2);
  // The dashes leave the second pair without rows; makesplines has to cope with that as well.
  EXPECT_EQ(nvalues(2), 0);
  makesplines(1, false, false);
  makesplines(2, false, false);
  conformation(4);
  // The first pair joins an atom to itself, so its distance is 0 and its curve gives 1.0 there.
  // The empty pair adds nothing, not even the constant for a distance out of range.
  EXPECT_DOUBLE_EQ(distpotential_fcn(), 1.0);
  Array<double> g(1, q::ndfree);
  g.fill(0.0);
  distpotential_grad(g);
  // The direction between coinciding atoms would be 0 / 0. A NaN from it would fail this
  // comparison, since NaN equals nothing.
  for (int k = 1; k <= q::ndfree; ++k) EXPECT_EQ(g(k), 0.0);
}

}  // namespace
}  // namespace quarn::distpotential_module
