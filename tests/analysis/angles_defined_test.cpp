// Which dihedral angles have a value in the structures of a real bundle
// (2kpu, 20 rigid models) whose model 4 lacks the CB atom of TYR 52: CHI1
// and CHI2 of that residue have none there, every other angle of it and
// every model else keeps its value. Skipped when the data file is absent.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "analysis/angles_command.h"
#include "common/rigid_bundle.h"
#include "data/quarndata.h"

namespace quarn {
namespace {

namespace q = quarndata;

int angle_of(int r, const std::string& name) {
  for (int a = 1; a <= q::nd; ++a)
    if (q::idr(a) == r && dnamed(a, name)) return a;
  return 0;
}

TEST(AnglesDefined, MissingAtomOfOneModel) {
  const std::string path = test_data::data_file("real/2kpu/2kpu.pdb");
  std::ifstream in(path);
  ASSERT_TRUE(in) << "missing data file " << path;
  std::ostringstream kept;
  std::string line;
  int model = 0;
  while (std::getline(in, line)) {
    if (line.rfind("MODEL", 0) == 0) model = std::stoi(line.substr(5));
    const bool cb52 = line.rfind("ATOM", 0) == 0 && line.size() > 26 && line.substr(12, 4) == " CB " &&
                      line.substr(17, 3) == "TYR" && std::stoi(line.substr(22, 4)) == 52;
    if (!(model == 4 && cb52)) kept << line << '\n';
  }
  std::istringstream file(kept.str());
  ASSERT_TRUE(testing_bundle::read_rigid_bundle(file, "2kpu.pdb"));
  ASSERT_EQ(q::nsstr, 20);
  int r = 0;
  for (int k = 1; k <= q::nr && r == 0; ++k)
    if (q::rnam(k) == "TYR" && q::rnum(k).str().find("52") != std::string_view::npos) r = k;
  ASSERT_GT(r, 0);
  const int chi1 = angle_of(r, "CHI1"), chi2 = angle_of(r, "CHI2"), phi = angle_of(r, "PHI"),
            psi = angle_of(r, "PSI");
  ASSERT_TRUE(chi1 > 0 && chi2 > 0 && phi > 0 && psi > 0);
  for (int s = 1; s <= 20; ++s) {
    SCOPED_TRACE("model " + std::to_string(s));
    EXPECT_EQ(angle_defined(chi1, s), s != 4);
    EXPECT_EQ(angle_defined(chi2, s), s != 4);
    EXPECT_TRUE(angle_defined(phi, s));
    EXPECT_TRUE(angle_defined(psi, s));
  }
  // A structure built from its dihedral angles has every one of them.
  const int styp = q::istyp(4);
  q::istyp(4) = 1;
  EXPECT_TRUE(angle_defined(chi1, 4));
  q::istyp(4) = styp;
}

}  // namespace
}  // namespace quarn
