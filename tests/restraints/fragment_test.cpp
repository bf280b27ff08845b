// Fragment restraints on a peptide of the standard library: angle
// differences, the soft minimum, the gradient against central differences
// at the scales 1 and 2, the group queries, number texts and file round
// trips.
#include "restraints/fragment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../molecule/standard_molecule.h"
#include "calc/coordinates.h"
#include "data/quarndata.h"
#include "data/quarndata_fragments.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_restraints.h"
#include "data/quarndata_settings.h"
#include "data/quarndata_structures.h"
#include "app/reset.h"
#include "interpreter/tovrakdata.h"
#include "molecule/build.h"

namespace quarn::fragment_module {
namespace {

namespace q = quarndata;
// Fragment texts give angles in degrees, while dval and vafra are in radians: multiply by deg
// going in, divide coming out.
constexpr double deg = std::numbers::pi / 180.0;

// The suite builds one peptide that all tests share, so a test may change angles but not the
// molecule. Each test starts at weight 1 and power 6; TearDown puts the former settings back and
// clears the fragments and the error flag.
class Fragments : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testing_molecule::build_standard({"SER", "PHE", "VAL", "LYS"}, {"1", "2", "3", "4"}));
  }
  static void TearDownTestSuite() {
    dstroy();
    q::nr = q::na = q::nd = q::ndfree = 0;
    tovrakdata::erflag = false;
  }
  void SetUp() override {
    wfra_ = q::wfra;
    pow_ = q::fra_pow;
    q::wfra = 1.0;
    q::fra_pow = 6.0;
  }
  void TearDown() override {
    q::wfra = wfra_;
    q::fra_pow = pow_;
    initfragment();
    tovrakdata::erflag = false;
  }
  // Linear search by residue index and angle name. A miss is recorded as a non-fatal failure and
  // returns 1, so the caller goes on with an index it can use.
  static int angle(int r, const char* name) {
    for (int k = 1; k <= q::nd; ++k)
      if (q::idr(k) == r && q::dnam(k) == name) return k;
    ADD_FAILURE() << name << " " << r;
    return 1;
  }
  // With the flag false a new read replaces the fragments of the last one; the loops below read
  // repeatedly and still expect the same counts.
  static void read(const std::string& text, double scale = 1.0, int group = -1) {
    std::istringstream in(text);
    readang_fromiunitandmatchstr(in, "", group, scale, false, "");
  }
  // Sets every free angle to a random value within one turn and regenerates the coordinates. A
  // fixed seed repeats the same conformation from run to run.
  void conformation(unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> any(-std::numbers::pi, std::numbers::pi);
    for (int k = 1; k <= q::ndfree; ++k) q::dval(k) = any(gen);
    gener();
  }
  // A new fixture object is made for each test, so the captured lines are those of the current
  // test alone.
  testing_molecule::ScreenCapture screen_;
  double wfra_ = 0.0, pow_ = 0.0;
};

// The difference is current minus reference, brought within half a turn: 350 - 10 = 340 becomes
// -20, and -60 - 300 = -360 becomes 0.
TEST_F(Fragments, WrappedDifferences) {
  struct Case {
    double current, reference, difference;
  };
  const int k = angle(2, "PHI");
  for (const Case c : {Case{350.0, 10.0, -20.0}, Case{10.0, 350.0, 20.0}, Case{-60.0, 300.0, 0.0},
                       Case{300.0, -60.0, 0.0}, Case{-170.0, 170.0, 20.0}, Case{100.0, -79.0, 179.0}}) {
    read("# Fragment from QUARN\n2 PHE PHI " + std::to_string(c.reference) + "\n");
    ASSERT_EQ(q::nfra, 1);
    q::dval(k) = c.current * deg;
    gener();
    const double e = fragment_fcn_poly();
    EXPECT_NEAR(vafra(1) / deg, c.difference, 1e-9) << c.current << " " << c.reference;
    // A group of one fragment contributes w v.
    EXPECT_NEAR(e, q::wfra * q::vfra(1), 1e-12 * std::max(1.0, e));
  }
}

TEST_F(Fragments, SoftMinimumAndQueries) {
  read("# Fragment from QUARN group=1\n2 PHE PHI -60 PSI -45\n"
       "# Fragment from QUARN group=1\n2 PHE PHI -120 PSI 130\n"
       "# Fragment from QUARN group=2\n3 VAL PHI -60 CHI1 180\n");
  ASSERT_EQ(q::nfra, 3);
  ASSERT_EQ(q::nfragroup, 2);
  conformation(5);
  const double e = fragment_fcn_poly();
  double want = 0.0;
  // Each group adds (sum of v^-6)^(-1/6), so two fragments with v = 2 give 2 * 2^(-1/6) = 1.78.
  // ifragroup holds the first and last position of a group in ifraindx, which leads to the
  // fragment numbers.
  for (int g = 1; g <= 2; ++g) {
    double s = 0.0;
    for (int pos = ifragroup(1, g); pos <= ifragroup(2, g); ++pos) s += std::pow(q::vfra(ifraindx(pos)), -6.0);
    want += std::pow(s, -1.0 / 6.0);
  }
  EXPECT_NEAR(e, want, 1e-12 * want);
  EXPECT_EQ(getgroupfragmentnumber(1), 2);
  EXPECT_EQ(getgroupfragmentnumber(0), -1);
  EXPECT_EQ(getgroupfragmentnumber(3), -1);
  EXPECT_EQ(getgroupfirstangle(2), angle(3, "PHI"));
  EXPECT_EQ(getgroupfirstangle(0), -1);
  // Weight 0: no value is touched by the energy, and the values can still
  // be made.
  q::wfra = 0.0;
  const double v1 = q::vfra(1);
  conformation(6);
  EXPECT_EQ(fragment_fcn_poly(), 0.0);
  EXPECT_EQ(q::vfra(1), v1);
  // want belongs to the conformation of seed 5, hence the wide tolerance; the changed vfra(1)
  // shows that the values were made anew.
  EXPECT_NEAR(fragment_values(), want, 1.0);
  EXPECT_NE(q::vfra(1), v1);
}

// The soft minimum of a group of k fragments lies between m k^(-1/p) and
// m (m its smallest v), also where v^-p is beyond the range of a double: a
// large power or scale gave 0 or infinity.
TEST_F(Fragments, SoftMinimumAtLargePowersAndScales) {
  const std::string file = "# Fragment from QUARN group=1\n2 PHE PHI -60 PSI -45\n"
                           "# Fragment from QUARN group=1\n2 PHE PHI -120 PSI 130\n"
                           "# Fragment from QUARN group=1\n2 PHE PHI 60 PSI 40\n";
  // Already at p = 20 a v of 1e-20 makes v^-p = 1e400, past the double limit near 1e308, and a v
  // of 1e20 makes it vanish.
  for (const double scale : {1.0, 1e-20, 1e20}) {
    for (const double p : {6.0, 20.0, 400.0, 1000.0}) {
      read(file, scale);
      ASSERT_EQ(q::nfragroup, 1);
      q::fra_pow = p;
      conformation(5);
      const double e = fragment_fcn_poly();
      double m = q::vfra(1);
      for (int f = 2; f <= 3; ++f) m = std::min(m, q::vfra(f));
      ASSERT_GT(m, 0.0);
      EXPECT_LE(e, m * (1.0 + 1e-12)) << "scale " << scale << " p " << p;
      // The lower bound is reached when all three v are equal: 0.833 m at p = 6, 0.999 m at p =
      // 1000. The slack is relative because the scales span 40 powers of ten.
      EXPECT_GE(e, m * std::pow(3.0, -1.0 / p) * (1.0 - 1e-12)) << "scale " << scale << " p " << p;
      EXPECT_DOUBLE_EQ(group_soft_minimum(1), e);
    }
  }
}

TEST_F(Fragments, NumberTexts) {
  EXPECT_EQ(itoa(42), "42");
  EXPECT_EQ(itoa(-7), "-7");
  // Ten decimals in at most 20 characters: 1e12 would need 13 digits, the point and 10 decimals,
  // 24 in all, and gives asterisks instead.
  EXPECT_EQ(ftoa_(2.5), "2.5000000000");
  EXPECT_EQ(ftoa_(1e12), "********************");
}

// PHE PHI occurs in both fragments of group 1 and VAL PHI in both groups, so the gradient must
// weight the fragments within a group and add up over groups.
TEST_F(Fragments, GradientAgainstDifferences) {
  const std::string file =
      "# Fragment from QUARN group=1\n1 SER PSI 120 CHI1 60\n2 PHE PHI -60 PSI -45 CHI1 -60 CHI2 90\n"
      "# Fragment from QUARN group=1\n2 PHE PHI -120 PSI 130\n3 VAL PHI -100\n"
      "# Fragment from QUARN group=2\n3 VAL PHI -60 CHI1 180 PSI 140\n4 LYS PHI -70 CHI1 60 CHI2 180\n";
  for (const double scale : {1.0, 2.0}) {
    read(file, scale);
    ASSERT_EQ(q::nfra, 3);
    for (const double p : {6.0, 20.0, 1000.0}) {
      q::fra_pow = p;
      conformation(11);
      // The energy comes first, at the same conformation, so that anything the gradient takes from
      // stored values is current.
      fragment_fcn_poly();
      Array<double> g(1, q::ndfree);
      g.fill(0.0);
      fragment_grad_poly(g);
      const double h = 1e-6;
      for (int k = 1; k <= q::ndfree; ++k) {
        const double x = q::dval(k);
        q::dval(k) = x + h;
        gener();
        const double up = fragment_fcn_poly();
        q::dval(k) = x - h;
        gener();
        const double down = fragment_fcn_poly();
        // The saved value is put back rather than h added again, which could leave a rounding
        // error in the angle.
        q::dval(k) = x;
        const double fd = (up - down) / (2.0 * h);
        EXPECT_NEAR(g(k), fd, 1e-6 * std::max(1.0, std::fabs(fd))) << "angle " << k << " scale " << scale << " p " << p;
      }
      // The last downward step left its coordinates behind; with all angles restored, this brings
      // the coordinates back in line.
      gener();
    }
  }
}

TEST_F(Fragments, WrittenFileReadsBack) {
  // The indented line has no residue number and continues LYS 4, giving six angles there and one
  // for PHE.
  read("# Fragment from QUARN group=1 name=long\n"
       "4 LYS PHI -61.25 PSI -45 CHI1 180 CHI2 -179.5\n      CHI3 60 CHI4 -60.125\n2 PHE PHI 300\n");
  ASSERT_EQ(nafra, 7);
  std::ostringstream out;
  int count = 0;
  writeang_toiunit(out, count);
  EXPECT_EQ(count, 1);
  // Copied out because the next read overwrites afra; the pointer range relies on its elements
  // lying next to each other.
  const std::vector<double> before(&afra(1), &afra(1) + 7);
  read(out.str());
  ASSERT_EQ(nafra, 7) << out.str();
  EXPECT_EQ(franame(1).str(), "long");
  for (int a = 1; a <= 7; ++a) EXPECT_NEAR(afra(a), before[a - 1], 1e-9);
}

// A reference beyond what the value field holds is written as the same
// angle within one turn, so that the file reads back whole.
TEST_F(Fragments, HugeReferenceReadsBackAsTheSameAngle) {
  // 2147483647 is 5965232 turns plus 127 degrees, and -1000000.5 is the same angle as 79.5. The
  // written values may differ by whole turns, so both sides are folded before they are compared.
  read("# Fragment from QUARN\n2 PHE PHI 2147483647 PSI -1000000.5\n");
  ASSERT_EQ(nafra, 2);
  const double phi = fold(afra(1)), psi = fold(afra(2));
  std::ostringstream out;
  int count = 0;
  writeang_toiunit(out, count);
  EXPECT_EQ(out.str().find('*'), std::string::npos) << out.str();
  read(out.str());
  ASSERT_EQ(nafra, 2) << out.str();
  EXPECT_NEAR(fold(afra(1)), phi, 1e-4);
  EXPECT_NEAR(fold(afra(2)), psi, 1e-4);
}

TEST_F(Fragments, OddWordCountWarns) {
  read("# Fragment from QUARN\n2 PHE PHI -60\n3 VAL PHI -60 PSI\n4 LYS PHI -60\n");
  EXPECT_EQ(nafra, 1);
  ASSERT_FALSE(screen_.lines.empty());
  EXPECT_NE(screen_.text().find("Odd number of words in line 3"), std::string::npos);
}

TEST_F(Fragments, BadResidueNumberIsAnError) {
  read("# Fragment from QUARN\n2 PHE PHI -60\n");
  std::istringstream in("# Fragment from QUARN\n10A PHE PHI -60\n");
  readang_fromiunitandmatchstr(in, "2", -1, 1.0, true, "");
  EXPECT_TRUE(tovrakdata::erflag);
  EXPECT_EQ(q::nfra, 1);
  // Cleared by hand, as otherwise the second check would pass on the error of the first. Both
  // failed reads must leave the fragment read at the start in place.
  tovrakdata::erflag = false;
  std::istringstream none("2 PHE PHI -60\n");
  readang_fromiunitandmatchstr(none, "99", -1, 1.0, true, "");
  EXPECT_TRUE(tovrakdata::erflag);
  EXPECT_EQ(q::nfra, 1);
}

}  // namespace
}  // namespace quarn::fragment_module
