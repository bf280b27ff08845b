// The command library on the standard library: reposition of an atom of
// the GLY entry lands it at the requested bond length, bond angle and
// torsion angle, reference atoms that define no frame are refused and
// leave the entry as it was; new refuses an entry name that does not fit.
#include "molecule/library_command.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/standard_library.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "standard_molecule.h"

namespace quarn {
namespace {

namespace q = quarndata;
using P3 = std::array<double, 3>;

class LibraryReposition : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testing_library::read_standard_library()); }
  void SetUp() override {
    tovrakdata::erflag = false;
    for (int e = 1; e <= q::naa && gly_ == 0; ++e)
      if (q::aanam(e) == "GLY") gly_ = e;
    ASSERT_GT(gly_, 0);
  }
  void TearDown() override { tovrakdata::erflag = false; }

  // Runs the command; returns the screen lines.
  static std::vector<std::string> run(const std::vector<std::string>& words) {
    Array<Str<1000>> p(1, 20);
    int n = static_cast<int>(words.size());
    for (int i = 1; i <= n; ++i) p(i) = words[i - 1];
    testing_molecule::ScreenCapture screen;
    libary(p, n);
    return screen.lines;
  }
  // Library position of the first atom of GLY with that name.
  int atom(const char* name) const {
    for (int j = 1; j <= q::nat(gly_); ++j)
      if (q::atnam(j, gly_) == name) return j;
    return 0;
  }
  P3 point(int j) const { return {q::coord(1, j, gly_), q::coord(2, j, gly_), q::coord(3, j, gly_)}; }
  std::vector<double> all() const {
    std::vector<double> c;
    for (int j = 1; j <= q::nat(gly_); ++j)
      for (int m = 1; m <= 3; ++m) c.push_back(q::coord(m, j, gly_));
    return c;
  }

  int gly_ = 0;
};

P3 minus(const P3& a, const P3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const P3& a, const P3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
P3 crossp(const P3& a, const P3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
constexpr double kDeg = 57.29577951308232;

TEST_F(LibraryReposition, RequestedInternalCoordinates) {
  run({"reposition", "residue=GLY", "atom=HA2", "atom1=CA", "atom2=N", "atom3=C", "bond=1.2", "angle=100",
       "torsion=60"});
  ASSERT_FALSE(haverr());
  const P3 p = point(atom("HA2")), a = point(atom("CA")), b = point(atom("N")), c = point(atom("C"));
  const P3 pa = minus(p, a), ba = minus(b, a);
  EXPECT_NEAR(std::sqrt(dot(pa, pa)), 1.2, 1e-9);
  EXPECT_NEAR(std::acos(dot(pa, ba) / std::sqrt(dot(pa, pa) * dot(ba, ba))) * kDeg, 100.0, 1e-9);
  // Torsion P-A-B-C by the usual formula of the normals of the two planes.
  const P3 b1 = minus(a, p), b2 = minus(b, a), b3 = minus(c, b);
  const P3 n1 = crossp(b1, b2), n2 = crossp(b2, b3);
  const double y = dot(crossp(n1, n2), b2) / std::sqrt(dot(b2, b2));
  EXPECT_NEAR(std::atan2(y, dot(n1, n2)) * kDeg, 60.0, 1e-9);
}

// Two coinciding frame atoms or a third on their line gave NaN (or the
// bond angle's undefined marker) as coordinates of the entry.
TEST_F(LibraryReposition, FrameOnOneLineRefused) {
  struct Case {
    std::vector<std::string> words;
    const char* message;
  };
  const Case cases[] = {
      {{"atom=H", "atom1=N", "atom2=N", "atom3=C"},
       "*** ERROR: Atoms \"N\", \"N\" and \"C\" of residue \"GLY\" lie on one line."},
      {{"atom=H", "atom1=N", "atom2=C", "atom3=N"},
       "*** ERROR: Atoms \"N\", \"C\" and \"N\" of residue \"GLY\" lie on one line."},
      {{"atom=H", "atom1=N", "atom2=C", "atom3=N", "bond=1.0", "angle=120", "torsion=0"},
       "*** ERROR: Atoms \"N\", \"C\" and \"N\" of residue \"GLY\" lie on one line."},
      {{"atom=N", "atom1=N", "atom2=C", "atom3=O"},
       "*** ERROR: Atoms \"N\" and \"N\" of residue \"GLY\" coincide: give the bond angle."},
  };
  for (const Case& c : cases) {
    tovrakdata::erflag = false;
    const std::vector<double> before = all();
    std::vector<std::string> words = {"reposition", "residue=GLY"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const std::vector<std::string> lines = run(words);
    EXPECT_TRUE(haverr()) << c.message;
    EXPECT_EQ(lines, std::vector<std::string>{c.message});
    EXPECT_EQ(all(), before) << c.message;
  }
  // With the bond angle given, an atom on its first reference atom is
  // placed.
  tovrakdata::erflag = false;
  run({"reposition", "residue=GLY", "atom=N", "atom1=N", "atom2=C", "atom3=O", "bond=1.0", "angle=120"});
  EXPECT_FALSE(haverr());
}

// An entry name holds 5 characters; a longer one made a further entry of
// the cut name at every call.
TEST_F(LibraryReposition, NewEntryNameTooLong) {
  const int naa = q::naa;
  const std::vector<std::string> lines = run({"new", "residue=ALANINE", "from=ALA"});
  EXPECT_TRUE(haverr());
  EXPECT_EQ(lines, std::vector<std::string>{"*** ERROR: Residue name \"ALANINE\" is longer than 5 characters."});
  EXPECT_EQ(q::naa, naa);
  tovrakdata::erflag = false;
  run({"new", "residue=ALANI", "from=ALA"});
  run({"new", "residue=ALANI", "from=ALA"});
  EXPECT_FALSE(haverr());
  EXPECT_EQ(q::naa, naa + 1);
}

}  // namespace
}  // namespace quarn
