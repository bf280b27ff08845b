// Radius of gyration and gyration-tensor shape on small point sets: two
// atoms 2 A apart, equally spaced collinear atoms (anisotropy 1), a
// regular tetrahedron (all descriptors 0), an undefined atom left out, the
// spread over two structures, and the warning for an empty selection.
#include "analysis/shape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/quarndata.h"
#include "interpreter/messages.h"

namespace quarn {
namespace {

namespace q = quarndata;

// One stored structure (slot 1) of up to four atoms.
class ShapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    na = q::na;
    nsstr = q::nsstr;
    radgyr = q::radgyr;
    coo.swap(q::coo);
    isstr.swap(q::isstr);
    q::na = 4;
    q::coo.allocate(1, 3, 0, 8);
    q::coo.fill(0.0);
    q::isstr.allocate(1, 1);
    q::isstr(1) = 1;
    q::nsstr = 1;
    flags.allocate(1, 4);
    flags.fill(false);
    sink = set_screen_sink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override {
    set_screen_sink(sink);
    q::na = na;
    q::nsstr = nsstr;
    q::radgyr = radgyr;
    coo.swap(q::coo);
    isstr.swap(q::isstr);
  }
  void atom(int a, double x, double y, double z) {
    q::coo(1, 4 + a) = x;
    q::coo(2, 4 + a) = y;
    q::coo(3, 4 + a) = z;
    flags(a) = true;
  }
  bool printed(const std::string& text) const {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  int na = 0, nsstr = 0;
  double radgyr = 0.0;
  Array2<double> coo;
  Array<int> isstr;
  Array<bool> flags;
  std::vector<std::string> lines;
  ScreenSink sink;
};

TEST_F(ShapeTest, RadiusOfTwoAtoms) {
  atom(1, 0.0, 0.0, 0.0);
  atom(2, 2.0, 0.0, 0.0);
  radius(flags);
  EXPECT_TRUE(printed("Radius of gyration: 1.00 +/- 0.00 A"));
  EXPECT_DOUBLE_EQ(q::radgyr, 1.0);
}

TEST_F(ShapeTest, UndefinedAtomLeftOut) {
  atom(1, 0.0, 0.0, 0.0);
  atom(2, 2.0, 0.0, 0.0);
  atom(3, q::undefined_coordinate, q::undefined_coordinate, q::undefined_coordinate);
  radius(flags);
  EXPECT_TRUE(printed("Radius of gyration: 1.00 +/- 0.00 A"));
}

TEST_F(ShapeTest, CollinearAndTetrahedron) {
  atom(1, 0.0, 0.0, 0.0);
  atom(2, 1.0, 1.0, 0.0);
  atom(3, 2.0, 2.0, 0.0);
  atom(4, 3.0, 3.0, 0.0);
  gyration_tensor(flags);
  EXPECT_TRUE(printed("Shape anisotropy: 1.00 +/- 0.00"));
  EXPECT_TRUE(printed("Acylindricity: 0.00 +/- 0.00"));
  // l1 = mean squared distance from the centre: (4.5 + 0.5 + 0.5 + 4.5) / 4.
  EXPECT_TRUE(printed("Asphericity: 2.50 +/- 0.00"));
  lines.clear();
  atom(1, 1.0, 1.0, 1.0);
  atom(2, 1.0, -1.0, -1.0);
  atom(3, -1.0, 1.0, -1.0);
  atom(4, -1.0, -1.0, 1.0);
  gyration_tensor(flags);
  EXPECT_TRUE(printed("Shape anisotropy: 0.00 +/- 0.00"));
  EXPECT_TRUE(printed("Asphericity: 0.00 +/- 0.00"));
  EXPECT_TRUE(printed("Acylindricity: 0.00 +/- 0.00"));
}

TEST_F(ShapeTest, SpreadOverStructuresIsTheirStandardDeviation) {
  // Two structures of two atoms, 2 A and 4 A apart: radius 1 and 2 A,
  // asphericity (the squared radius of a rod) 1 and 4 A^2; the spreads are
  // the standard deviations over the two, 0.5 and 1.5.
  q::coo.allocate(1, 3, 0, 12);
  q::coo.fill(0.0);
  q::isstr.allocate(1, 2);
  q::isstr(1) = 1;
  q::isstr(2) = 2;
  q::nsstr = 2;
  atom(1, 0.0, 0.0, 0.0);
  atom(2, 2.0, 0.0, 0.0);
  q::coo(1, 8 + 2) = 4.0;
  radius(flags);
  gyration_tensor(flags);
  EXPECT_TRUE(printed("Radius of gyration: 1.50 +/- 0.50 A"));
  EXPECT_TRUE(printed("Asphericity: 2.50 +/- 1.50"));
  EXPECT_TRUE(printed("Shape anisotropy: 1.00 +/- 0.00"));
}

TEST_F(ShapeTest, NoAtomSelected) {
  radius(flags);
  gyration_tensor(flags);
  int n = 0;
  for (const auto& l : lines)
    if (l.find("No atoms selected.") != std::string::npos) ++n;
  EXPECT_EQ(n, 2);
}

}  // namespace
}  // namespace quarn
