// Frequency groups, convergence weights and consensus frequencies over a
// population block filled by hand.
#include <gtest/gtest.h>

#include <vector>

#include "assignment/asncluster.h"
#include "assignment/asndata_records.h"

namespace quarn {
namespace {

namespace ad = assigndata_class;

// One coh with tolerance tol; the block is the first half of 2 x size
// slots, filled with the values (the second half holds 0.0).
void block(ad::assigndata& d, double tol, const std::vector<double>& values) {
  const auto n = static_cast<std::int32_t>(values.size());
  d.popsize = 2 * n;
  d.blockfirst = 1;
  d.blocklast = n;
  d.atoms.ncoh = 1;
  d.atoms.cohs.allocate(1, 1);
  auto& c = d.atoms.cohs(1);
  c.tol = tol;
  c.popfreq.allocate(1, 2 * n);
  c.popfreq.fill(0.0);
  for (std::int32_t i = 1; i <= n; ++i) c.popfreq(i) = values[i - 1];
}

TEST(AsnCluster, GroupsAndWeights) {
  struct Case {
    std::vector<double> values;
    double weight_before;
    std::int32_t stage;
    std::int32_t groups;
    double weight_after;
  };
  const double tol = 0.2;
  const double w = 1.5 * tol;
  const Case cases[] = {
      // all missing: 999.0 agrees with itself
      {{999.0, 999.0, 999.0}, 0.0, 2, 1, 0.699999988079071},
      // 0, 2w, w: the third joins the first; the first two stay apart
      {{0.0, 2 * w, w}, 0.7, 2, 2, 0.0},
      {{1.0, 1.1, 1.05}, 0.0, 8, 1, 0.20000000298023224},
      {{1.0, 1.1, 1.05}, 0.0, 10, 1, 0.10000000149011612},
      // other stages give no weight
      {{1.0, 1.1, 1.05}, 0.0, 5, 1, 0.0},
      // a weight once set is kept
      {{1.0, 1.1, 1.05}, 0.7, 8, 1, 0.7},
      {{1.0, 5.0, 1.0}, 0.7, 8, 2, 0.0},
  };
  for (const auto& t : cases) {
    ad::assigndata d;
    block(d, tol, t.values);
    d.atoms.cohs(1).freqweight = t.weight_before;
    eval_class::cluster_freqass(d, t.stage);
    EXPECT_EQ(d.atoms.cohs(1).nfreqgroups, t.groups) << t.values[1];
    EXPECT_DOUBLE_EQ(d.atoms.cohs(1).freqweight, t.weight_after) << t.values[1];
  }
}

TEST(AsnCluster, ConsensusFrequency) {
  struct Case {
    double tol;
    std::vector<double> values;
    double result;
  };
  const Case cases[] = {
      // the three values near 8.11 form the largest cluster
      {0.03, {8.50, 8.10, 8.51, 8.11, 8.12}, (8.10 + 8.11 + 8.12) / 3},
      // nothing merges: the first member
      {0.03, {999.0, 999.0, 999.0}, 999.0},
      {0.03, {8.0, 9.0, 10.0}, 8.0},
      // equal largest clusters: the one whose lowest member comes first
      {0.05, {9.00, 8.00, 9.02, 8.02}, 9.01},
      // 1.00 and 1.02 merge first; 1.055 lies within tol of their mean
      // but would spread the cluster beyond it, so the pair is skipped and
      // the next distance (2.00, 2.048) merges: two clusters of two
      {0.05, {2.00, 2.048, 1.00, 1.02, 1.055}, 2.024},
      // a missing value never merges
      {0.03, {999.0, 7.0, 7.01}, 7.005},
  };
  for (const auto& t : cases) {
    ad::assigndata d;
    block(d, t.tol, t.values);
    d.atoms.cohs(1).measfreq = 999.0;
    eval_class::cluster_popfreq(d);
    EXPECT_NEAR(d.atoms.cohs(1).measfreq, t.result, 1e-12) << t.values[0];
  }
}

TEST(AsnCluster, SecondHalfBlock) {
  ad::assigndata d;
  block(d, 0.03, {1.0, 1.0});
  d.blockfirst = 3;
  d.blocklast = 4;
  d.atoms.cohs(1).popfreq(3) = 5.0;
  d.atoms.cohs(1).popfreq(4) = 5.01;
  eval_class::cluster_popfreq(d);
  EXPECT_NEAR(d.atoms.cohs(1).measfreq, 5.005, 1e-12);
  eval_class::cluster_freqass(d, 2);
  EXPECT_EQ(d.atoms.cohs(1).nfreqgroups, 1);
}

}  // namespace
}  // namespace quarn
