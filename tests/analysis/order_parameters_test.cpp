// Dihedral order parameters: the edge cases of one structure, opposite
// values and no structure; the selection by name and the -1000 padding;
// the selected structures rather than slots 1..n; and the backbone angles
// of the real bundle 2kpu against numpy (|sum exp(i theta)| / n over the
// angles gemmi measures).
#include "analysis/order_parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/test_data.h"
#include "data/quarndata.h"

namespace quarn {
namespace {

namespace q = quarndata;
using rmsd_var::calc_order_parameter;
using rmsd_var::get_op_list;

constexpr double kPi = 3.141592653589793;

// The order parameter is the length of the mean unit vector, so one angle gives 1 whatever its
// value, while two angles pi apart or three spaced by 2 pi / 3 cancel to 0. A count of zero must
// give NaN, not a number that could pass for a real result.
TEST(OrderParameter, EdgeCases) {
  const double one[] = {1.234};
  EXPECT_NEAR(calc_order_parameter(one, 1), 1.0, 1e-15);
  const double opposite[] = {0.3, 0.3 + kPi};
  EXPECT_NEAR(calc_order_parameter(opposite, 2), 0.0, 1e-15);
  const double three[] = {0.0, 2.0 * kPi / 3.0, 4.0 * kPi / 3.0};
  EXPECT_NEAR(calc_order_parameter(three, 3), 0.0, 1e-15);
  EXPECT_TRUE(std::isnan(calc_order_parameter(one, 0)));
}

// Three angles in four slots 0..3 (nd = 3); the selection lists slots.
class OpListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Slot s keeps angle a at s * kNd + a, so slot 3 ends at 3 * 3 + 3 = 12, the upper bound.
    values.allocate(-6, kNd * 4);
    values.fill(0.0);
    names.allocate(1, kNd);
    names(1) = "PHI";
    // Differs from the next name only in case, which is what the flag of get_op_list is tested on.
    names(2) = "chi1";
    names(3) = "CHI1";
    // Swapping parks the global array in the fixture without a copy; the same swap in TearDown
    // puts it back, so other tests see their own selection.
    saved_isstr.swap(q::isstr);
    q::isstr.allocate(1, 3);
    // No molecule: the values are taken as they stand.
    saved_istyp.swap(q::istyp);
  }
  void TearDown() override {
    saved_isstr.swap(q::isstr);
    saved_istyp.swap(q::istyp);
  }
  void set(int slot, int angle, double v) { values(slot * kNd + angle) = v; }

  static constexpr int kNd = 3;
  Array<double> values;
  Array<Str<5>> names;
  Array<int> saved_isstr;
  Array<int> saved_istyp;
};

TEST_F(OpListTest, NamesAndPadding) {
  q::isstr(1) = 1;
  Array<double> op(1, 5);
  Array<int> numbers(1, 5);
  // With the flag false the lower-case name is passed over. The results close up, but numbers
  // keeps the original angle numbers, hence 1 and 3 in the first two places.
  get_op_list(values, 1, kNd, kNd, names, false, op, numbers);
  EXPECT_EQ(numbers(1), 1);
  EXPECT_EQ(numbers(2), 3);
  EXPECT_NEAR(op(1), 1.0, 1e-15);
  EXPECT_NEAR(op(2), 1.0, 1e-15);
  for (int j = 3; j <= 5; ++j) {
    EXPECT_EQ(op(j), -1000.0);
    EXPECT_EQ(numbers(j), -1000);
  }
  get_op_list(values, 1, kNd, kNd, names, true, op, numbers);
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(numbers(j), j);
  EXPECT_EQ(op(4), -1000.0);
  // No structures: the angles are still listed, with NaN and not the -1000 that marks unused
  // places.
  get_op_list(values, 0, kNd, kNd, names, true, op, numbers);
  EXPECT_TRUE(std::isnan(op(1)));
}

TEST_F(OpListTest, SelectedStructuresNotFirstSlots) {
  // Slots 1 and 3 agree, slot 2 is opposite: selecting 1 and 3 gives 1.
  set(1, 1, 0.5);
  set(2, 1, 0.5 + kPi);
  set(3, 1, 0.5);
  q::isstr(1) = 1;
  q::isstr(2) = 3;
  Array<double> op(1, kNd);
  Array<int> numbers(1, kNd);
  get_op_list(values, 2, kNd, 1, names, true, op, numbers);
  EXPECT_NEAR(op(1), 1.0, 1e-15);
  // Now 0.5 and 0.5 + pi are selected, and the two unit vectors cancel.
  q::isstr(2) = 2;
  get_op_list(values, 2, kNd, 1, names, true, op, numbers);
  EXPECT_NEAR(op(1), 0.0, 1e-15);
}

struct Vec {
  double x, y, z;
};
Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Signed dihedral in radians. Both atan2 arguments carry the same factor |n1| |n2|, so neither
// normal needs normalising; len supplies the |b1| that the sine term lacks. Four atoms in a plane
// with p0 and p3 on the same side give 0.
double dihedral(Vec p0, Vec p1, Vec p2, Vec p3) {
  const Vec b0 = sub(p1, p0), b1 = sub(p2, p1), b2 = sub(p3, p2);
  const Vec n1 = cross(b0, b1), n2 = cross(b1, b2);
  const double len = std::sqrt(dot(b1, b1));
  return std::atan2(len * dot(b0, n2), dot(n1, n2));
}

TEST(OrderParameter, BackboneAnglesOf2kpuMatchNumpy) {
  const std::string path = test_data::data_file("real/2kpu/2kpu.pdb");
  std::ifstream file(path);
  ASSERT_TRUE(file) << "missing data file " << path;
  // Per model, residue and atom name the position.
  std::vector<std::map<std::pair<int, std::string>, Vec>> models;
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("MODEL", 0) == 0) models.emplace_back();
    if (line.rfind("ATOM", 0) != 0 || models.empty()) continue;
    // The name field is padded with blanks; extraction through the stream strips them, so " CA "
    // is stored under the key "CA" used below.
    std::istringstream name(line.substr(12, 4));
    std::string atom;
    name >> atom;
    const int res = std::stoi(line.substr(22, 4));
    models.back()[{res, atom}] = {std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                                  std::stod(line.substr(46, 8))};
  }
  ASSERT_EQ(models.size(), 20u);
  struct Reference {
    int residue;
    double phi, psi;
  };
  // PHI needs C of the residue before and PSI needs N of the one after, so residue 2 reads from
  // residue 1 and residue 95 from 96.
  const Reference cases[] = {
      {2, 0.8537840668693868, 0.39477808059834324},  {10, 0.9894944539963759, 0.9809366378504862},
      {30, 0.9897277363518551, 0.9959764638090324},  {50, 0.9898388729806188, 0.987612994564595},
      {70, 0.9943117770383232, 0.9890566330075055},  {95, 0.8684973745081062, 0.17147726157724122},
  };
  for (const Reference& c : cases) {
    std::vector<double> phi, psi;
    // Not const, because operator[] of std::map may insert.
    for (auto& m : models) {
      const int r = c.residue;
      phi.push_back(dihedral(m[{r - 1, "C"}], m[{r, "N"}], m[{r, "CA"}], m[{r, "C"}]));
      psi.push_back(dihedral(m[{r, "N"}], m[{r, "CA"}], m[{r, "C"}], m[{r + 1, "N"}]));
    }
    // The count 20 matches the vector length, since the number of models was asserted above.
    EXPECT_NEAR(calc_order_parameter(phi.data(), 20), c.phi, 1e-12) << "PHI " << c.residue;
    EXPECT_NEAR(calc_order_parameter(psi.data(), 20), c.psi, 1e-12) << "PSI " << c.residue;
  }
}

}  // namespace
}  // namespace quarn
