// Neighbour lists, their weights and the connection queries, on small
// problems built by hand.
#include <gtest/gtest.h>

#include <vector>

#include "assignment/asnneighbours.h"
#include "asn_problem.h"
#include "assignment_fixture.h"

namespace quarn {
namespace {

using testing_asn::AssignmentTest;
using testing_asn::build;
using testing_asn::ids;
using testing_asn::measured;
namespace ad = assigndata_class;
namespace pl = peaklist_class;

void twins(ad::assigndata& d, int a, int b) {
  d.atoms.cohs(a).twinid = b;
  d.atoms.cohs(a).twin = &d.atoms.cohs(b);
  d.atoms.cohs(b).twinid = a;
  d.atoms.cohs(b).twin = &d.atoms.cohs(a);
}

class AsnNeighboursTest : public AssignmentTest {};

TEST_F(AsnNeighboursTest, ListsAndWeights) {
  ad::assigndata d;
  // Coh 1 with the stereo pair 2/3 (3 met first) and with 4 in two peaks
  // of two spectra; coh 5 without expected peaks.
  build(d, {1, 2, 3, 4, 5},
        {{1, 0, {1, 3}, 0.5}, {1, 0, {1, 2}, 0.8}, {1, 0, {4, 1}, 0.6},
         {2, 0, {1, 4, 4}, 0.3}});
  twins(d, 2, 3);
  measured(d, {0, 0});
  d.spec(1).degfrac = 0.1;
  d.spec(2).degfrac = 0.5;
  ad::set_cohneighbours(d);
  const auto& c1 = d.atoms.cohs(1);
  EXPECT_EQ(ids(c1.neigh), (std::vector<int>{3, 4}));  // 2 left out for its twin 3
  EXPECT_EQ(ids(c1.allneigh), (std::vector<int>{3, 2, 4}));
  ASSERT_EQ(c1.neighw.size(), 2);
  EXPECT_DOUBLE_EQ(c1.neighw(1), 0.5 / 2);
  // Coh 4: once in peak 3, twice in peak 4.
  EXPECT_DOUBLE_EQ(c1.neighw(2), 0.6 / 2 + 2 * 0.3 / 3);
  EXPECT_DOUBLE_EQ(c1.neighp(2), 1.0 - (1.0 - 0.6) * (1.0 - 0.3));
  EXPECT_DOUBLE_EQ(c1.neighs(2), (1.0 - 0.1) * (1.0 - 0.5));
  EXPECT_DOUBLE_EQ(c1.neighp(1), 0.5);
  EXPECT_DOUBLE_EQ(c1.neighs(1), 0.9);
  EXPECT_EQ(c1.neighu(1), 0.0);
  // Coh 2: its only peak is two-dimensional, shared with coh 1.
  const auto& c2 = d.atoms.cohs(2);
  EXPECT_EQ(ids(c2.neigh), (std::vector<int>{1}));
  EXPECT_DOUBLE_EQ(c2.neighw(1), 0.4);
  // Coh 4 is its own neighbour in peak 4 but never in its list.
  EXPECT_EQ(ids(d.atoms.cohs(4).neigh), (std::vector<int>{1}));
  EXPECT_DOUBLE_EQ(d.atoms.cohs(4).neighw(1), 0.6 / 2 + 0.3 / 3);
  // Without expected peaks: empty lists, no arrays.
  const auto& c5 = d.atoms.cohs(5);
  EXPECT_EQ(pl::get_size2(c5.neigh), 0);
  EXPECT_EQ(pl::get_size2(c5.allneigh), 0);
  EXPECT_FALSE(c5.neighw.allocated());
  EXPECT_DOUBLE_EQ(d.maxconn, 0.6 / 2 + 2 * 0.3 / 3);
}

TEST_F(AsnNeighboursTest, NegativeWeightsArePruned) {
  ad::assigndata d;
  build(d, {1, 2, 3}, {{1, 0, {1, 2}, -0.4}, {1, 0, {1, 3}, 0.4}});
  measured(d, {0});
  ad::set_cohneighbours(d);
  EXPECT_EQ(ids(d.atoms.cohs(1).neigh), (std::vector<int>{3}));
  EXPECT_EQ(d.atoms.cohs(1).neighw.size(), 2);  // positions are kept
  EXPECT_EQ(pl::get_size2(d.atoms.cohs(2).neigh), 0);
}

TEST_F(AsnNeighboursTest, ConnectionsThroughAssignedUnsharedPeaks) {
  ad::assigndata d;
  // Peak 1 (cohs 1, 2) on measured peak 1 alone; peak 2 (1, 3) on measured
  // peak 2 together with peak 3 (4, 5: other cohs); peak 4 (1, 6) on
  // measured peak 3 with peak 5 (1, 7), 7 being 6's twin; peak 6 (1, 8)
  // unassigned.
  build(d, {1, 2, 3, 4, 5, 6, 7, 8},
        {{1, 1, {1, 2}, 0.6}, {1, 2, {1, 3}}, {1, 2, {4, 5}}, {1, 3, {1, 6}, 0.5},
         {1, 3, {1, 7}}, {1, 0, {1, 8}}});
  twins(d, 6, 7);
  measured(d, {3});
  ad::set_cohneighbours(d);
  ASSERT_EQ(ids(d.atoms.cohs(1).neigh), (std::vector<int>{2, 3, 6, 8}));
  pl::peaklist found;
  pl::init_peaklist(found);
  pl::add_peak(found, 99);  // kept
  d.atoms.cohs(1).neighu.fill(7.0);
  ad::find_connneigh(d, 1, found);
  EXPECT_EQ(ids(found), (std::vector<int>{99, 2, 6}));
  const auto& u = d.atoms.cohs(1).neighu;
  EXPECT_DOUBLE_EQ(u(1), 0.3);
  EXPECT_EQ(u(2), 0.0);
  EXPECT_DOUBLE_EQ(u(3), 0.25);
  EXPECT_EQ(u(4), 0.0);

  // A coh without assigned peaks: nothing added, weights 0.
  pl::peaklist none;
  pl::init_peaklist(none);
  ad::find_connneigh(d, 8, none);
  EXPECT_EQ(pl::get_size2(none), 0);
  EXPECT_EQ(d.atoms.cohs(8).neighu(1), 0.0);
}

}  // namespace
}  // namespace quarn
