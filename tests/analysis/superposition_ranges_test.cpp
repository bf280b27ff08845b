// Pieces of the optimal-range search: the knee of the order parameters,
// the clustering levels and their spreads, the residue pairs of a cluster
// and their sizes.
#include "analysis/superposition_ranges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/quarndata.h"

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

// n residues of one atom each, placed in the current structure, no
// structure selected: the RMSD of every cluster is then the marker -1, so
// that the spread of a level is minus its clusters of two or more per
// member.
class CoreAtoms : public ::testing::Test {
 protected:
  void SetUp() override {
    na_ = q::na, nr_ = q::nr, nsstr_ = q::nsstr;
    iar_.swap(q::iar), ifira_.swap(q::ifira), coo_.swap(q::coo);
  }
  void TearDown() override {
    q::na = na_, q::nr = nr_, q::nsstr = nsstr_;
    iar_.swap(q::iar), ifira_.swap(q::ifira), coo_.swap(q::coo);
  }
  // The levels of n core atoms with variances v; spread_ receives their spreads.
  std::vector<std::vector<std::vector<int>>> levels(const std::vector<double>& v, int n) {
    q::na = q::nr = n;
    q::nsstr = 0;
    q::iar.allocate(1, n);
    q::ifira.allocate(1, n + 1);
    q::coo.allocate(3, n);
    q::coo.fill(0.0);
    std::vector<int> core;
    for (int a = 1; a <= n; ++a) q::iar(a) = a, q::ifira(a) = a, core.push_back(a);
    q::ifira(n + 1) = n + 1;
    Array<bool> filter(1, n);
    filter.fill(true);
    std::vector<std::vector<std::vector<int>>> out;
    perform_clustering(out, n, spread_, core, filter, v);
    return out;
  }
  std::vector<double> spread_;

 private:
  int na_ = 0, nr_ = 0, nsstr_ = 0;
  Array<int> iar_, ifira_;
  Array2<double> coo_;
};

TEST_F(CoreAtoms, LevelsMergeTheMostUniformPairFirst) {
  EXPECT_EQ(levels({0.0}, 1).size(), 1u);
  EXPECT_EQ(spread_, (std::vector<double>{10000.0}));
  // Two items merge without a criterion.
  const auto two = levels({0.0, 5.0, 5.0, 0.0}, 2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1], (std::vector<std::vector<int>>{{1, 2}}));
  // Equal criteria: the first pair in the order (1,2), (1,3), ... wins.
  const std::vector<double> equal = {0, 1, 1, 1, 0, 1, 1, 1, 0};
  EXPECT_EQ(levels(equal, 3)[1], (std::vector<std::vector<int>>{{1, 2}, {3}}));
  // Items 2 and 3 fluctuate least together; the merged cluster comes first.
  const std::vector<double> v = {0, 4, 5, 4, 0, 1, 5, 1, 0};
  const auto three = levels(v, 3);
  EXPECT_EQ(three[1], (std::vector<std::vector<int>>{{2, 3}, {1}}));
  EXPECT_EQ(three[2], (std::vector<std::vector<int>>{{1, 2, 3}}));
  // One cluster of two members at level 2, one of three at level 3.
  EXPECT_EQ(spread_, (std::vector<double>{10000.0, -1.0 / 2.0, -1.0 / 3.0}));
}

TEST(Clustering, NextLevelPutsTheMergedPairFirst) {
  const std::vector<std::vector<int>> level = {{4}, {1, 5}, {2}, {3, 6}};
  std::vector<std::vector<int>> next = {{9}};
  store_current_clustering(level, next, 2, 4);
  EXPECT_EQ(next, (std::vector<std::vector<int>>{{1, 3, 5, 6}, {4}, {2}}));
  store_current_clustering(level, next, 1, 3);
  EXPECT_EQ(next, (std::vector<std::vector<int>>{{2, 4}, {1, 5}, {3, 6}}));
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
  // The whole-list form also counts pairs after the last valid entry (the
  // first largest entry), up to the first negative last.
  const DomainRow row = {5, 9, 2, 3, -1000, -1000, 8, 8};
  EXPECT_EQ(domain_size(row), 5);
  EXPECT_EQ(get_domain_size(row), 7);
  EXPECT_EQ(get_domain_size({3, 3, -1000, -1000}), 1);
  EXPECT_EQ(get_domain_size({2, 4, 7}), 3);
  EXPECT_EQ(get_domain_size({}), 0);
}

TEST(Clustering, AverageLinkageOfTwoClusters) {
  const std::vector<double> v = {0, 4, 5, 4, 0, 1, 5, 1, 0};
  EXPECT_DOUBLE_EQ(calc_cluster_distance({1}, {2, 3}, v, 3), 4.5);
  EXPECT_DOUBLE_EQ(calc_cluster_distance({2, 3}, {1}, v, 3), 4.5);
  EXPECT_DOUBLE_EQ(calc_cluster_distance({1, 2}, {1, 2}, v, 3), 2.0);
  EXPECT_EQ(calc_cluster_distance({}, {1}, v, 3), 0.0);
}

// One chain of residues with the given numbers, core atom r in residue r.
class Chain : public ::testing::Test {
 protected:
  void use(const std::vector<std::string>& numbers) {
    const int n = static_cast<int>(numbers.size());
    q::nr = n;
    q::rnum.allocate(1, n);
    q::ichain.allocate(1, n);
    q::ichain.fill(1);
    q::iar.allocate(1, n);
    for (int r = 1; r <= n; ++r) q::rnum(r) = numbers[static_cast<std::size_t>(r - 1)], q::iar(r) = r;
    core.resize(static_cast<std::size_t>(n));
    for (int r = 1; r <= n; ++r) core[static_cast<std::size_t>(r - 1)] = r;
  }
  void SetUp() override { nr_ = q::nr, rnum_.swap(q::rnum), ichain_.swap(q::ichain), iar_.swap(q::iar); }
  void TearDown() override { q::nr = nr_, rnum_.swap(q::rnum), ichain_.swap(q::ichain), iar_.swap(q::iar); }
  std::vector<int> core;

 private:
  int nr_ = 0;
  Array<Str<10>> rnum_;
  Array<int> ichain_, iar_;
};

// Residues 51, 52, 52A and 53.
class Domains : public Chain {
 protected:
  void SetUp() override {
    Chain::SetUp();
    use({"51", "52", "52A", "53"});
  }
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

// A level is taken only when the average size of its domains exceeds
// ceil(ncore / 8): 2 for 15 and 16 core atoms, 3 for 17.
TEST_F(Chain, AverageDomainSizeMustExceedOneEighthOfTheCoreAtoms) {
  struct Case {
    int ncore, per_cluster;
    bool taken;
  };
  const Case cases[] = {{16, 2, false}, {16, 3, true}, {15, 2, false}, {15, 3, true},
                        {17, 3, false}, {17, 4, true}};
  for (const Case& c : cases) {
    std::vector<std::string> numbers;
    for (int r = 1; r <= c.ncore; ++r) numbers.push_back(std::to_string(r));
    use(numbers);
    // Consecutive members in clusters of per_cluster; a shorter trailing
    // cluster is below the minimum and does not count.
    std::vector<std::vector<std::vector<int>>> levels(1);
    for (int first = 1; first <= c.ncore; first += c.per_cluster) {
      levels[0].emplace_back();
      for (int m = first; m < first + c.per_cluster && m <= c.ncore; ++m) levels[0].back().push_back(m);
    }
    const double spread = 0.0;
    int level = 0;
    const auto rows = get_best_clustering(c.ncore, core, c.per_cluster, &spread, levels.data(), 1, false, level);
    SCOPED_TRACE(testing::Message() << c.ncore << " core atoms, clusters of " << c.per_cluster);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(!rows.empty(), c.taken);
  }
}

}  // namespace
}  // namespace quarn
