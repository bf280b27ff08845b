// Pieces of the optimal-range search: the knee of the order parameters,
// the clustering levels, the residue pairs of a cluster and their sizes.
#include "analysis/superposition_ranges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/quarndata.h"

namespace quarn {
namespace {

namespace q = quarndata;
using namespace rmsd_var;

TEST(Knee, FarthestAboveTheChord) {
  const double curve[] = {1.0, 0.99, 0.98, 0.5, 0.1};
  EXPECT_EQ(calc_cutoff(curve, 5), 3);
  const double flat[] = {0.7, 0.7, 0.7};
  EXPECT_EQ(calc_cutoff(flat, 3), 1);
  const double rounded[] = {1.0, 1.0 - 2e-16, 1.0 - 1e-16};
  EXPECT_EQ(calc_cutoff(rounded, 3), 1);
  EXPECT_EQ(calc_cutoff(curve, 0), 1);
}

TEST(Clustering, LevelsMergeTheMostUniformPairFirst) {
  EXPECT_EQ(cluster_levels({0.0}, 1).size(), 1u);
  // Two items merge without a criterion.
  const auto two = cluster_levels({0.0, 5.0, 5.0, 0.0}, 2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1], (std::vector<std::vector<int>>{{1, 2}}));
  // Equal criteria: the first pair in the order (1,2), (1,3), ... wins.
  const std::vector<double> equal = {0, 1, 1, 1, 0, 1, 1, 1, 0};
  EXPECT_EQ(cluster_levels(equal, 3)[1], (std::vector<std::vector<int>>{{1, 2}, {3}}));
  // Items 2 and 3 fluctuate least together; the merged cluster comes first.
  const std::vector<double> v = {0, 4, 5, 4, 0, 1, 5, 1, 0};
  const auto levels = cluster_levels(v, 3);
  EXPECT_EQ(levels[1], (std::vector<std::vector<int>>{{2, 3}, {1}}));
  EXPECT_EQ(levels[2], (std::vector<std::vector<int>>{{1, 2, 3}}));
}

TEST(Clustering, NormalisedSpreadLeavesLevelOne) {
  std::vector<double> s = {10000.0, 0.2, 0.6, 1.0};
  normalize_avrg_spread(s.data(), 4);
  EXPECT_EQ(s[0], 10000.0);
  EXPECT_DOUBLE_EQ(s[1], 1.0);
  EXPECT_DOUBLE_EQ(s[2], 2.0);
  EXPECT_DOUBLE_EQ(s[3], 3.0);
  std::vector<double> two = {10000.0, 0.5};
  normalize_avrg_spread(two.data(), 2);
  EXPECT_TRUE(std::isnan(two[1]));
}

TEST(DomainRows, ValidEntriesAndSizes) {
  EXPECT_EQ(last_valid_entry({}), 0);
  EXPECT_EQ(domain_size({}), 0);
  EXPECT_EQ(last_valid_entry({3, 3, 5, 5}), 4);
  EXPECT_EQ(domain_size({3, 3, 5, 5}), 2);
  EXPECT_EQ(domain_size({2, 4, 7, 9}), 6);
  EXPECT_EQ(last_valid_entry({2, 4, 7}), 3);
  EXPECT_EQ(domain_size({2, 4, 7}), 3);
}

// Residues 51, 52, 52A and 53 of one chain, one core atom each.
class Domains : public ::testing::Test {
 protected:
  void SetUp() override {
    nr_ = q::nr;
    rnum_.swap(q::rnum), ichain_.swap(q::ichain), iar_.swap(q::iar);
    q::nr = 4;
    q::rnum.allocate(1, 4);
    q::rnum(1) = "51", q::rnum(2) = "52", q::rnum(3) = "52A", q::rnum(4) = "53";
    q::ichain.allocate(1, 4);
    q::ichain.fill(1);
    q::iar.allocate(1, 4);
    for (int a = 1; a <= 4; ++a) q::iar(a) = a;
  }
  void TearDown() override {
    q::nr = nr_;
    rnum_.swap(q::rnum), ichain_.swap(q::ichain), iar_.swap(q::iar);
  }
  const std::vector<int> core = {1, 2, 3, 4};

 private:
  int nr_ = 0;
  Array<Str<10>> rnum_;
  Array<int> ichain_, iar_;
};

TEST_F(Domains, InsertionCodesFormOnePair) {
  const auto rows = get_domains({{1, 2, 3}, {4}, {2, 3}, {1, 4}}, core);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (DomainRow{1, 1, 2, 3}));
  EXPECT_EQ(domain_size(rows[0]), 3);
  EXPECT_TRUE(rows[1].empty());
  EXPECT_EQ(rows[2], (DomainRow{2, 3}));
  EXPECT_EQ(domain_size(rows[2]), 2);
  EXPECT_EQ(rows[3], (DomainRow{1, 1, 4, 4}));
}

}  // namespace
}  // namespace quarn
