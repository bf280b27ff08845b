// Neighbour lists, neighbour weights and per-residue reference counts on a
// problem of real size: the cohs of the deposited 2kpu shifts with the
// expected peaks of an HSQC, an HNCA, an HNCACB and an HBHA(CO)NH, checked
// against recounts over all expected peaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assignment/asncohs.h"
#include "assignment/asndata.h"
#include "assignment/asnneighbours.h"
#include "asn_2kpu.h"
#include "asn_problem.h"
#include "assignment_fixture.h"
#include "common/nef_shifts.h"
#include "common/test_data.h"

namespace quarn {
namespace {

using testing_asn::AssignmentTest;
using testing_asn::kBackbone;
using testing_asn::Problem;
using testing_asn::make_2kpu;
namespace ad = assigndata_class;

class AsnNeighbours2kpuTest : public AssignmentTest {};

TEST_F(AsnNeighbours2kpuTest, NeighboursAndWeightsMatchRecounts) {
  Problem p;
  make_2kpu(p);
  ASSERT_FALSE(HasFatalFailure());
  auto& d = p.d;
  ASSERT_GT(d.exps.npeaks, 400);
  ad::set_cohneighbours(d);
  const int n = d.atoms.ncoh;
  // Recount over all expected peaks in their order: the cohs met with each
  // coh, in order of first appearance, and the weight sums per pair.
  std::vector<std::vector<int>> met(static_cast<std::size_t>(n + 1));
  std::map<std::pair<int, int>, double> w;
  std::map<std::pair<int, int>, double> miss;  // product of (1 - pexist)
  for (const auto& e : p.peaks) {
    const double share = e.pexist / static_cast<double>(e.cohs.size());
    for (int i : std::set<int>(e.cohs.begin(), e.cohs.end())) {
      for (int c : e.cohs) {
        if (c == i) continue;
        auto& m = met[static_cast<std::size_t>(i)];
        if (std::find(m.begin(), m.end(), c) == m.end()) m.push_back(c);
        w[{i, c}] += share;
      }
      for (int c : std::set<int>(e.cohs.begin(), e.cohs.end()))
        if (c != i) miss.try_emplace({i, c}, 1.0).first->second *= 1.0 - e.pexist;
    }
  }
  double maxw = 0.0;
  int twins_left_out = 0;
  for (int i = 1; i <= n; ++i) {
    const auto& c = d.atoms.cohs(i);
    const auto& m = met[static_cast<std::size_t>(i)];
    ASSERT_EQ(testing_asn::ids(c.allneigh), m) << "coh " << i;
    // One of each stereo pair: the one met first.
    std::vector<int> expected;
    for (int x : m) {
      const int t = d.atoms.cohs(x).twinid;
      if (t != 0 && std::find(expected.begin(), expected.end(), t) != expected.end()) {
        ++twins_left_out;
        continue;
      }
      expected.push_back(x);
    }
    const std::vector<int> neigh = testing_asn::ids(c.neigh);
    ASSERT_EQ(neigh, expected) << "coh " << i;
    for (std::size_t k = 1; k <= neigh.size(); ++k) {
      const int x = neigh[k - 1];
      const double wx = w[std::pair{i, x}];
      const double px = 1.0 - miss[std::pair{i, x}];
      EXPECT_NEAR(c.neighw(static_cast<long>(k)), wx, 1e-12) << i << " " << x;
      EXPECT_NEAR(c.neighp(static_cast<long>(k)), px, 1e-12) << i << " " << x;
      maxw = std::max(maxw, wx);
    }
  }
  EXPECT_GT(twins_left_out, 10);
  EXPECT_NEAR(d.maxconn, maxw, 1e-12);
}

TEST_F(AsnNeighbours2kpuTest, ReferenceCountsMatchRecounts) {
  Problem p;
  make_2kpu(p);
  ASSERT_FALSE(HasFatalFailure());
  auto& d = p.d;
  d.atoms.cohs(1).reffreq.valset = false;  // a coh without reference
  ad::count_reffreqs(d);
  std::set<int> in_peaks;
  for (const auto& e : p.peaks) in_peaks.insert(e.cohs.begin(), e.cohs.end());
  std::vector<int> bb(static_cast<std::size_t>(d.seq.nres + 1), 0);
  std::vector<int> sc(bb.size(), 0);
  for (int i : in_peaks) {
    const auto& c = d.atoms.cohs(i);
    if (i == 1) continue;
    ++(kBackbone.count(std::string(c.name.str())) != 0 ? bb : sc)[static_cast<std::size_t>(c.res)];
  }
  int total = 0;
  for (int r = 1; r <= d.seq.nres; ++r) {
    EXPECT_EQ(d.seq.seqint2(r), bb[static_cast<std::size_t>(r)]) << r;
    EXPECT_EQ(d.seq.seqint3(r), sc[static_cast<std::size_t>(r)]) << r;
    total += d.seq.seqint2(r) + d.seq.seqint3(r);
  }
  // C atoms occur in no expected peak and are not counted.
  EXPECT_EQ(total, static_cast<int>(in_peaks.size()) - (in_peaks.count(1) != 0 ? 1 : 0));
}

}  // namespace
}  // namespace quarn
