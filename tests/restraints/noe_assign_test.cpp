// The routines of the automated NOE assignment that stand alone: the
// two-leg path probability against a Monte Carlo estimate, the support
// texts, the sorting of the shift-entry list, the equivalence classes, the
// grouping key of peak lists and the agreement of two peak positions
// against the chi-square tail it stands for, with the bounds of that tail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "common/interpreter_fixture.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "data/pointers.h"
#include "restraints/noe_assign.h"
#include "restraints/noe_assign_aux.h"
#include "restraints/noe_assign_report.h"
#include "support/allocation.h"
#include "support/specfun.h"

namespace quarn {
namespace {

namespace q = quarndata;

// Fraction of pairs of points, one uniform in a ball of radius a and one in
// a ball of radius b about the same centre offset, whose sum has a length
// of at most c: the ends of a path of two legs of at most a and b.
double monte_carlo(double a, double b, double c, int n) {
  std::mt19937_64 gen(12345);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  auto ball = [&](double r, double v[3]) {
    do {
      for (int k = 0; k < 3; ++k) v[k] = u(gen);
    } while (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > 1.0);
    for (int k = 0; k < 3; ++k) v[k] *= r;
  };
  int hit = 0;
  for (int i = 0; i < n; ++i) {
    double x[3], y[3];
    ball(a, x);
    ball(b, y);
    const double s = std::sqrt((x[0] + y[0]) * (x[0] + y[0]) + (x[1] + y[1]) * (x[1] + y[1]) +
                               (x[2] + y[2]) * (x[2] + y[2]));
    if (s <= c) ++hit;
  }
  return static_cast<double>(hit) / n;
}

TEST(Prob2, ClosedFormAndMonteCarlo) {
  EXPECT_DOUBLE_EQ(prob2(2.0, 2.0, 2.0), 15.0 / 32.0);
  EXPECT_DOUBLE_EQ(prob2(2.0, 3.0, 5.0), 1.0);
  EXPECT_DOUBLE_EQ(prob2(2.0, 3.0, 7.0), 1.0);
  // Below |a-b| the shorter leg lies inside the longer one's reach.
  EXPECT_NEAR(prob2(1.0, 5.0, 1.0), 1.0 / 125.0, 1e-15);
  const int n = 200000;
  const std::vector<std::vector<double>> cases = {
      {2.0, 2.0, 2.0}, {1.0, 5.0, 1.0}, {1.0, 5.0, 4.5}, {2.0, 3.0, 2.5}, {3.0, 3.0, 1.0}, {1.5, 4.0, 3.0},
      {4.0, 1.5, 2.0}, {3.0, 2.0, 4.5}};
  for (const auto& c : cases) {
    const double p = prob2(c[0], c[1], c[2]);
    const double mc = monte_carlo(c[0], c[1], c[2], n);
    const double sigma = std::sqrt(std::max(mc * (1.0 - mc), 1e-4) / n);
    EXPECT_NEAR(p, mc, 4.0 * sigma + 1e-4) << c[0] << " " << c[1] << " " << c[2];
    EXPECT_GE(p, 0.0);
    EXPECT_LE(p, 1.0);
  }
  // The two forms meet at c = |a-b|.
  EXPECT_NEAR(prob2(1.0, 5.0, 4.0 - 1e-9), prob2(1.0, 5.0, 4.0 + 1e-9), 1e-7);
}

TEST(Support, KeptContributionsAndTheirText) {
  supinf(0, 0, 1.0);
  supinf(123, 45, 0.87);
  EXPECT_EQ(supstr(32), "123/45=87");
  supinf(0, 0, 1.0);
  supinf(-350, 45, 0.87);
  supinf(0, 7, 0.005);  // below 0.01: ignored
  EXPECT_EQ(supstr(32), "3.5/45=87");
  supinf(0, 0, 1.0);
  EXPECT_EQ(supstr(32), "");
  supinf(0, 9, 0.5);
  EXPECT_EQ(supstr(32), "~9=50");
  // Six offered: the four largest, then the count; five: no count.
  const std::vector<std::pair<int, std::string>> cases = {{6, "1=90, 2=80, 3=70, 4=60...(6)"},
                                                          {5, "1=90, 2=80, 3=70, 4=60"}};
  for (const auto& [offered, text] : cases) {
    supinf(0, 0, 1.0);
    for (int k = offered; k >= 1; --k) supinf(k, 0, 1.0 - 0.1 * k);
    EXPECT_EQ(supstr(32), text) << offered;
    EXPECT_EQ(supdata::msup, 4);
    EXPECT_EQ(supdata::nsup, offered);
  }
  // Equal values go behind.
  supinf(0, 0, 1.0);
  supinf(1, 0, 0.5);
  supinf(2, 0, 0.5);
  EXPECT_EQ(supstr(32), "1=50, 2=50");
}

TEST(Eclass, RootsOfJoinedItems) {
  Array2<int> pairs(2, 3);
  const int p[3][2] = {{1, 2}, {4, 5}, {2, 5}};
  for (int k = 1; k <= 3; ++k) {
    pairs(1, k) = p[k - 1][0];
    pairs(2, k) = p[k - 1][1];
  }
  Array<int> cls;
  eclass(cls, 6, pairs, 3);
  EXPECT_EQ(cls(1), cls(2));
  EXPECT_EQ(cls(1), cls(4));
  EXPECT_EQ(cls(1), cls(5));
  EXPECT_NE(cls(1), cls(3));
  EXPECT_NE(cls(3), cls(6));
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(cls(cls(i)), cls(i));
}

class AssignData : public testing_interp::InterpreterTest {
 protected:
  void TearDown() override {
    q::ncu = 0;
    q::na = 0;
    q::npkl = 0;
    q::npeaks = 0;
    InterpreterTest::TearDown();
  }
};

TEST_F(AssignData, ShiftEntriesSortedByAtom) {
  q::na = 4;
  Array<int> ptr;
  q::ncu = 0;
  sortcu(ptr);
  for (int a = 0; a <= 4; ++a) EXPECT_EQ(ptr(a), 1);
  q::ncu = 4;
  q::iacu.allocate(1, 4);
  q::cu.allocate(1, 4);
  q::dcu.allocate(1, 4);
  const int atoms[] = {3, 1, 3, 4};
  for (int i = 1; i <= 4; ++i) {
    q::iacu(i) = atoms[i - 1];
    q::cu(i) = 10.0 * atoms[i - 1] + i;
    q::dcu(i) = 0.1 * i;
  }
  sortcu(ptr);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(static_cast<int>(q::cu(i)) / 10, q::iacu(i)) << i;
  const int counts[] = {1, 0, 2, 1};
  for (int a = 1; a <= 4; ++a) {
    EXPECT_EQ(ptr(a) - ptr(a - 1), counts[a - 1]) << a;
    for (int j = ptr(a - 1); j < ptr(a); ++j) EXPECT_EQ(q::iacu(j), a);
  }
}

TEST_F(AssignData, GroupKeysEqualOnlyForEqualCodes) {
  q::npkl = 4;
  q::ndim.allocate(1, 4);
  q::ipel.allocate(8, 4);
  q::ipel.fill(1);
  q::ndim(1) = 3;
  q::ndim(2) = 3;
  q::ipel(3, 2) = 7;
  q::ndim(3) = 5;
  q::ndim(4) = 5;
  q::ipel(5, 4) = 6;
  EXPECT_NE(dupkey(1), dupkey(2));
  EXPECT_NE(dupkey(3), dupkey(4));
  EXPECT_NE(dupkey(1), dupkey(3));
  q::ipel(5, 4) = 1;
  EXPECT_EQ(dupkey(3), dupkey(4));
  EXPECT_EQ(dupkey(1), 10101);
}

TEST_F(AssignData, PositionAgreementIsTheChiSquareTail) {
  q::na = 1;
  q::npkl = 2;
  q::ndim.allocate(1, 2);
  q::ndim(1) = 2;
  q::ndim(2) = 2;
  q::tolpkl.allocate(8, 2);
  q::tolpkl.fill(0.0);
  q::tolpkl(1, 2) = 0.04;
  alopik(3, 0);
  for (int e = 1; e <= 3; ++e) inipik(e);
  q::ipkl(1) = 1;
  q::ipkl(2) = 1;
  q::ipkl(3) = 2;
  q::ppm(1, 1) = 4.00;
  q::ppm(1, 2) = 4.00;
  q::ppm(1, 3) = 4.03;
  q::npeaks = 3;
  pagree(0, 0, 0, 0, 0, 0.5);
  EXPECT_DOUBLE_EQ(pagree(1, 2, 1, 1, 0, 0.5), 1.0);
  // Lists 1 and 2 in dimension 1: tolerances 0.02 and 0.04.
  const double s = std::sqrt(0.02 * 0.02 + 0.04 * 0.04);
  const double u = 0.03 / s;
  EXPECT_NEAR(pagree(3, 1, 1, 1, 0, 0.5), gammq(1.5, u * u * 0.5 / 0.25), 1e-6);
  q::ppm(1, 3) = 4.0 + 1.01 * s;
  EXPECT_EQ(pagree(3, 1, 1, 1, 0, 0.5), 0.0);
  // Same list and dimension: the scale shrinks by 0.75.
  q::ppm(1, 2) = 4.01;
  const double v = 0.01 / std::sqrt(2.0 * 0.02 * 0.02);
  EXPECT_NEAR(pagree(2, 1, 1, 1, 0, 0.5), gammq(1.5, v * v * 0.5 / (0.375 * 0.375)), 1e-6);
  // In two steps: the argument, then the tail (settled at once when too far apart).
  double x = 0.0, value = -1.0;
  ASSERT_TRUE(pagree_arg(1, &q::ppm(1, 2), 1, &q::ppm(1, 1), 1, 1, 0, 0.5, x, value));
  EXPECT_NEAR(x, v * v * 0.5 / (0.375 * 0.375), 1e-6);
  EXPECT_EQ(pagree_tail(x), pagree(2, 1, 1, 1, 0, 0.5));
  EXPECT_FALSE(pagree_arg(2, &q::ppm(1, 3), 1, &q::ppm(1, 1), 1, 1, 0, 0.5, x, value));
  EXPECT_EQ(value, 0.0);
}

// The agreement of two peaks through an atom from shifts copied once per atom
// gives pagree_arg's answer bit for bit: three lists of 2, 3 and 4
// dimensions with their own tolerances, an atom with a heavy atom and one
// without, shifts that differ between the lists, positions spread so that
// both dimensions settle some pairs at once, and scales 0.5, 0 and -1.
TEST_F(AssignData, AtomAgreementIsPagreeArg) {
  q::na = 3;
  q::npkl = 3;
  q::ndim.allocate(1, 3);
  q::ndim(1) = 2;
  q::ndim(2) = 3;
  q::ndim(3) = 4;
  q::tolpkl.allocate(8, 3);
  q::tolpkl.fill(0.0);
  q::tolpkl(1, 2) = 0.05;
  q::tolpkl(3, 3) = 0.6;
  q::iah.allocate(1, 3);
  q::iah(1) = 2;  // atom 1 (a proton) is attached to atom 2; atoms 2 and 3 have none
  q::iah(2) = 0;
  q::iah(3) = 0;
  q::shift.allocate(3, 3);
  for (int a = 1; a <= 3; ++a)
    for (int l = 1; l <= 3; ++l) q::shift(a, l) = (a == 2 ? 40.0 : 4.0) + 0.01 * a * l;
  alopik(1, 0);  // the tolerance table needs the peak store
  q::npeaks = 0;
  pagree(0, 0, 0, 0, 0, 0.5);
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> near(-0.08, 0.08), far(-1.5, 1.5);
  int settled = 0, tails = 0, exact = 0;
  for (double f : {0.5, 0.0, -1.0}) {
    const AtomAgreement agree(f);
    for (int i = 0; i < 3000; ++i) {
      const int la = 1 + i % 3, lb = 1 + (i / 3) % 3, da = 1 + (i / 9) % 2, db = 1 + (i / 18) % 2;
      const int atom = 1 + (i / 36) % 3;
      double pa[4], pb[4];
      for (int d = 0; d < 4; ++d) {
        pa[d] = (d == 2 || d == 3 ? 40.0 : 4.0) + near(gen);
        pb[d] = pa[d] + (i % 5 == 0 ? far(gen) : 0.3 * near(gen));
      }
      if (i % 7 == 0) std::copy(pa, pa + 4, pb);  // the same position
      double x1 = -1.0, v1 = -1.0, x2 = -1.0, v2 = -1.0;
      const bool r1 = pagree_arg(la, pa, lb, pb, da, db, atom, f, x1, v1);
      const bool r2 = agree.arg(la, pa[da - 1], pa[4 - da], da, lb, pb[db - 1], pb[4 - db], db, atom, x2, v2);
      ASSERT_EQ(r1, r2) << i << " f " << f;
      EXPECT_EQ(v1, v2) << i << " f " << f;
      if (r1) {
        EXPECT_EQ(x1, x2) << i << " f " << f;
        ++tails;
      } else {
        ++(v1 > 0.0 ? exact : settled);
      }
    }
  }
  // Every way out was taken.
  EXPECT_GT(settled, 100);
  EXPECT_GT(tails, 100);
  EXPECT_GT(exact, 10);
}

// The bounds of the tail from its table enclose the chi-square tail (gammq)
// between and beyond the table's points; small arguments get none.
TEST(PositionAgreement, TailBoundsEncloseTheTail) {
  const TailBounds bounds;
  double lower = -1.0, upper = -1.0;
  EXPECT_FALSE(bounds(0.0, lower, upper));
  EXPECT_FALSE(bounds(0.031, lower, upper));
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> pick(1.0 / 32.0, 45.0);
  std::vector<double> xs = {1.0 / 32.0, 0.5, 1.0, 39.99, 40.0, 60.0};
  for (int i = 0; i < 2000; ++i) xs.push_back(pick(gen));
  for (double x : xs) {
    ASSERT_TRUE(bounds(x, lower, upper)) << x;
    const double tail = pagree_tail(x);
    EXPECT_LE(lower, tail) << x;
    EXPECT_LE(tail, upper) << x;
    EXPECT_LT(upper, 1.0) << x;
    EXPECT_NEAR(tail, gammq(1.5, x), 1e-6) << x;
    // Close enough to settle most tests: within one step of the table.
    if (x < 40.0) {
      EXPECT_GE(lower, pagree_tail(x + 1.0 / 32.0) * (1.0 - 1e-9)) << x;
      if (x >= 2.0 / 32.0) {
        EXPECT_LE(upper, pagree_tail(x - 1.0 / 32.0) * (1.0 + 1e-9)) << x;
      }
    }
  }
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

// The classification of assigned peaks against their reference: peaks of
// (entries as atom pairs, reference pair, result code), the expected colour
// and the counter lines they change.
class PeakStatistics : public testing_interp::InterpreterTest {
 protected:
  void TearDown() override {
    q::npeaks = 0;
    q::npkl = 0;
    q::na = 0;
    InterpreterTest::TearDown();
  }
  int count(std::string_view label) const {
    for (const std::string& l : lines_)
      if (l.find(label) != std::string::npos) return std::stoi(l.substr(l.rfind(':') + 1));
    return -1;
  }
};

TEST_F(PeakStatistics, ColoursAndCounts) {
  // Atoms 1..8 in residues 1..8, one molecule.
  q::na = 8;
  q::iar.allocate(1, 8);
  q::irmol.allocate(1, 8);
  for (int a = 1; a <= 8; ++a) {
    q::iar(a) = a;
    q::irmol(a) = 1;
  }
  q::nmol = 1;
  q::npkl = 1;
  q::pklnam.allocate(1, 1);
  q::pklnam(1) = "noesy";
  struct Peak {
    std::vector<std::pair<int, int>> entries;
    int r1, r2, code, colour;
  };
  const std::vector<Peak> peaks = {
      {{{1, 2}}, 1, 2, 0, 1},          // identical
      {{{1, 3}, {3, 1}}, 3, 1, 0, 1},  // compatible, transposed entry
      {{{1, 7}}, 4, 5, 0, 2},          // incompatible, long range
      {{{2, 2}, {2, 4}}, 0, 0, 0, 3},  // diagonal without reference
      {{{1, 0}}, 5, 6, 120, 4},        // assigned in dimension 1 only: unassigned
      {{{0, 0}}, 0, 0, -1, 4},         // no possibility
      {{{2, 5}}, 0, 0, 0, 3},          // additional assignment, medium range
  };
  int n = 0;
  for (const Peak& p : peaks) n += static_cast<int>(p.entries.size());
  alopik(n, 0);
  Array<int> result(1, n);
  int e = 0, number = 0;
  for (const Peak& p : peaks) {
    ++number;
    for (const auto& [a, b] : p.entries) {
      inipik(++e);
      q::npk(e) = number;
      q::ipkl(e) = 1;
      q::psel(e) = true;
      q::ipa(1, e) = a;
      q::ipa(2, e) = b;
      q::iparef(1, e) = p.r1;
      q::iparef(2, e) = p.r2;
      result(e) = p.code;
    }
  }
  q::npeaks = n;
  pikpoi();
  pikcmp(result);
  e = 0;
  for (const Peak& p : peaks)
    for (std::size_t k = 0; k < p.entries.size(); ++k) EXPECT_EQ(q::icolor(++e), p.colour) << e;
  EXPECT_EQ(count("  selected "), 7);
  EXPECT_EQ(count("  assigned "), 5);
  EXPECT_EQ(count("  unassigned "), 2);
  EXPECT_EQ(count("without assignment possibility"), 1);
  EXPECT_EQ(count("between 0.5 and 3.0 A"), 1);
  EXPECT_EQ(count("with diagonal assignment"), 1);
  EXPECT_EQ(count("with off-diagonal assignment"), 4);
  EXPECT_EQ(count("with unique assignment"), 3);
  EXPECT_EQ(count("|i-j|<=1"), 1);
  EXPECT_EQ(count("1<|i-j|<5"), 2);
  EXPECT_EQ(count("|i-j|>=5"), 1);
  EXPECT_EQ(count("Cross peaks with reference assignment"), 4);
  EXPECT_EQ(count("with identical reference"), 1);
  EXPECT_EQ(count("with compatible reference"), 2);
  EXPECT_EQ(count("with incompatible reference"), 1);
  EXPECT_EQ(count("with additional reference"), 1);
  EXPECT_EQ(count("with additional assignment"), 1);
  EXPECT_EQ(count("intermolecular"), -1);
  EXPECT_EQ(count("    in noesy"), -1);
}

}  // namespace
}  // namespace quarn
