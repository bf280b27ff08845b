// The CSA and fragment-group rows of the violated-restraint listing on a
// peptide of the standard library: selection by the number of violated
// structures, order, statistics and marks, deletion of the worst CSA
// restraints, fragment groups listed but never deleted, and the summary
// lines; the violation of a fragment group from its soft minimum.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../molecule/standard_molecule.h"
#include "analysis/violation_listing.h"
#include "analysis/violation_statistics.h"
#include "calc/coordinates.h"
#include "data/quarndata.h"
#include "data/quarndata_fragments.h"
#include "data/quarndata_restraints.h"
#include "data/quarndata_settings.h"
#include "app/reset.h"
#include "interpreter/tovrakdata.h"
#include "io/csa_file.h"
#include "calc/descriptors.h"
#include "restraints/fragment.h"

namespace quarn {
namespace {

namespace q = quarndata;
using testing_molecule::atom_named;

class ListingClasses : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testing_molecule::build_standard({"ALA", "GLY", "ALA", "ALA"}, {"1", "2", "3", "4"}));
    gener();
  }
  static void TearDownTestSuite() {
    dstroy();
    q::nr = q::na = q::nd = q::ndfree = 0;
    tovrakdata::erflag = false;
  }
  void SetUp() override {
    nsstr_ = q::nsstr;
    q::nsstr = 3;
    cut12_ = q::cut(12);
    cut13_ = q::cut(13);
    q::cut(12) = 5.0;
    q::cut(13) = 5.0;
  }
  void TearDown() override {
    q::nsstr = nsstr_;
    q::cut(12) = cut12_;
    q::cut(13) = cut13_;
    q::ncsa = 0;
    fragment_module::initfragment();
    tovrakdata::erflag = false;
  }
  // CSA restraint i on atom a with frame atoms b, c and value x.
  static void csa(int i, int a, int b, int c, double x) {
    q::icsaa(1, i) = a;
    q::icsaa(2, i) = b;
    q::icsaa(3, i) = c;
    q::csa(i) = x;
    q::tolcsa(i) = 0.5;
    q::weicsa(i) = 1.0;
    q::icsat(i) = 1;
    q::csasel(i) = true;
  }
  static Array2<double> table(const std::vector<std::vector<double>>& rows) {
    Array2<double> t;
    t.allocate(1, std::max<int>(static_cast<int>(rows.size()), 0), 1, 3);
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (std::size_t s = 0; s < 3; ++s) t(static_cast<int>(r) + 1, static_cast<int>(s) + 1) = rows[r][s];
    return t;
  }
  // The listing lines after the ruler.
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    bool after = false;
    for (const std::string& l : screen_.lines) {
      if (l.find("#   mean   max.") != std::string::npos) {
        after = true;
        continue;
      }
      if (after && !l.empty() && l != " ") out.push_back(l);
    }
    return out;
  }
  testing_molecule::ScreenCapture screen_;
  int nsstr_ = 0;
  double cut12_ = 0.0, cut13_ = 0.0;
};

TEST_F(ListingClasses, CsaRowsAndDeletion) {
  const int n2 = atom_named(2, "N"), c1 = atom_named(1, "C"), h2 = atom_named(2, "H");
  const int c2 = atom_named(2, "C"), o2 = atom_named(2, "O"), ca2 = atom_named(2, "CA");
  const int n3 = atom_named(3, "N"), h3 = atom_named(3, "H");
  csa_module::alocsa(3, 0);
  q::ncsa = 3;
  csa(1, n3, c2, h3, 7.25);   // key (C 2, N 3)
  csa(2, n2, c1, h2, -12.5);  // key (C 1, N 2): listed first
  csa(3, c2, o2, ca2, 3.0);   // violated in one structure only
  ViolationTables v;
  // The entry equal to the cut-off is not violated.
  v.vcsa = table({{6.0, 9.0, 5.0}, {20.0, 30.0, 30.0}, {40.0, 1.0, 2.0}});
  violst(2, 50.0, v);
  const std::vector<std::string> r = rows();
  ASSERT_EQ(r.size(), 3u);
  // The message routine indents information lines by four blanks.
  EXPECT_EQ(r[0], "    CSA   " + adescr(n2) + std::string(17, ' ') + " -12.50   3  26.67  30.00  +**");
  EXPECT_EQ(r[1], "    CSA   " + adescr(n3) + std::string(17, ' ') + "   7.25   2   6.67   9.00  +*");
  EXPECT_EQ(r[2], "    2 violated chemical shift anisotropy restraints.");
  // Half of the two listed: the one with the largest mean goes; the
  // unlisted one stays; the others close up.
  ASSERT_EQ(q::ncsa, 2);
  EXPECT_EQ(q::icsaa(1, 1), n3);
  EXPECT_EQ(q::csa(1), 7.25);
  EXPECT_EQ(q::icsaa(1, 2), c2);
  EXPECT_EQ(q::icsaa(3, 2), ca2);
  EXPECT_FALSE(haverr());
}

TEST_F(ListingClasses, FragmentGroupsListedNotDeleted) {
  std::istringstream in(
      "# Fragment from QUARN group=1\n3 ALA PHI -60 PSI -45\n"
      "# Fragment from QUARN group=1\n3 ALA PHI -120 PSI 130\n"
      "# Fragment from QUARN group=2\n2 GLY PHI 80 PSI 10\n"
      "# Fragment from QUARN group=3\n4 ALA PHI -60\n");
  fragment_module::readang_fromiunitandmatchstr(in, "", -1, 1.0, false, "");
  ASSERT_EQ(q::nfragroup, 3);
  ASSERT_EQ(q::nfra, 4);
  fragment_module::fragment_values();
  ViolationTables v;
  v.vfra = table({{10.0, 10.0, 10.0}, {0.0, 8.0, 7.0}, {1.0, 2.0, 50.0}});
  violst(2, 50.0, v);
  const std::vector<std::string> r = rows();
  ASSERT_EQ(r.size(), 4u);
  // Group 2 (first angle PHI of GLY 2) before group 1 (ALA 3); group 3 is
  // violated once.
  const int phi2 = fragment_module::getgroupfirstangle(2), phi3 = fragment_module::getgroupfirstangle(1);
  ASSERT_LT(phi2, phi3);
  EXPECT_EQ(r[0], "    Frag  " + ddescr(phi2) + "  fragment number: 1       2   5.00   8.00   *+");
  EXPECT_EQ(r[1], "    Frag  " + ddescr(phi3) + "  fragment number: 2       3  10.00  10.00  ***");
  EXPECT_EQ(r[2], "*** WARNING: Deletion of violated fragment restraints is not implemented.");
  EXPECT_EQ(r[3], "    2 violated fragment restraints.");
  EXPECT_EQ(q::nfra, 4);
  EXPECT_EQ(q::nfragroup, 3);
}

TEST_F(ListingClasses, FragmentGroupViolationFromItsSoftMinimum) {
  const double degrees = 57.29577951308232;
  // Group 1 of fragments 1 and 3, group 2 of fragment 2.
  q::vfra.allocate(1, 3);
  q::vfra(1) = 0.04;
  q::vfra(2) = 0.01;
  q::vfra(3) = 0.16;
  fragment_module::ifraindx.allocate(1, 3);
  fragment_module::ifraindx(1) = 1;
  fragment_module::ifraindx(2) = 3;
  fragment_module::ifraindx(3) = 2;
  fragment_module::ifragroup.allocate(1, 2, 1, 2);
  fragment_module::ifragroup(1, 1) = 1;
  fragment_module::ifragroup(2, 1) = 2;
  fragment_module::ifragroup(1, 2) = 3;
  fragment_module::ifragroup(2, 2) = 3;
  q::vfragroup.allocate(1, 2);
  q::vfragroup(1) = std::pow(0.04, -6.0) + std::pow(0.16, -6.0);
  q::vfragroup(2) = std::pow(0.01, -6.0);
  const double pow = q::fra_pow;
  q::fra_pow = 6.0;
  EXPECT_NEAR(fragment_group_violation(2), 0.1 * degrees, 1e-9);
  EXPECT_NEAR(fragment_group_violation(1), std::sqrt(std::pow(q::vfragroup(1), -1.0 / 6.0)) * degrees, 1e-12);
  EXPECT_LT(fragment_group_violation(1), 0.2 * degrees);
  // A large power, where the sum over v^-p overflows, gives about the
  // smallest violation of the group.
  q::fra_pow = 1000.0;
  EXPECT_NEAR(fragment_group_violation(1), 0.2 * degrees, 1e-3);
  q::fra_pow = 6.0;
  // Groups without values violate nothing.
  EXPECT_EQ(fragment_group_violation(0), 0.0);
  EXPECT_EQ(fragment_group_violation(3), 0.0);
  q::vfragroup.deallocate();
  EXPECT_EQ(fragment_group_violation(1), 0.0);
  q::vfra.deallocate();
  fragment_module::ifraindx.deallocate();
  fragment_module::ifragroup.deallocate();
  q::fra_pow = pow;
}

}  // namespace
}  // namespace quarn
