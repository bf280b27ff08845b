// The network of the assign command: the path store and its runs, the
// bound of the path search (prob2 falls as a leg grows), and the reduced
// network of a problem too large to keep whole, reached here by lowering the
// limits on the 809 NOESY peaks of the assign-network case (a fifth of the
// 13C and 15N lists of 2l9r): with every path of each run kept it gives the
// whole network's assignments, with one path a run nearly the same, and a
// budget too small for the runs keeps the strongest runs of each entry.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/interpreter_fixture.h"
#include "data/quarndata.h"
#include "io/library_reader.h"
#include "io/read_command.h"
#include "peaks/peaks_command.h"
#include "restraints/noe_assign.h"
#include "restraints/noe_assign_aux.h"
#include "restraints/noe_assign_paths.h"
#include "support/allocation.h"

namespace quarn {
namespace {

namespace q = quarndata;
using noe_paths::PathStore;

TEST(PathStore, EntriesStayTogetherWithTheirRuns) {
  PathStore store;
  std::vector<PathStore::Place> places;
  const std::vector<int> sizes = {3, 0, 5, 1};
  int next = 0;
  for (int n : sizes)
    places.push_back(store.append(n, [&](int, int& s1, int& s2, double& w, int& key) {
      s1 = next;
      s2 = next % 3 == 0 ? -next : next;  // negative sources too
      w = 0.5 * next;
      key = next / 2;
      ++next;
    }));
  EXPECT_EQ(store.size(), 9);
  EXPECT_EQ(store.span(places[1]).n, 0);
  int k = 0;
  for (const PathStore::Place& place : places) {
    const PathStore::Span p = store.span(place);
    for (int i = 0; i < p.n; ++i, ++k) {
      EXPECT_EQ(p.s1[i], k);
      EXPECT_EQ(p.s2(i), k % 3 == 0 ? -k : k);
      EXPECT_DOUBLE_EQ(p.w[i], 0.5 * k);
      // A run begins with each entry and where the key changes.
      EXPECT_EQ(p.starts_run(i), i == 0 || k / 2 != (k - 1) / 2) << k;
    }
  }
  // Blocks hold at least 2^20 paths; an entry larger than that gets its own.
  const PathStore::Place big = store.append(1 << 21, [](int i, int& s1, int& s2, double& w, int& key) {
    s1 = i;
    s2 = -i;
    w = 1.0;
    key = 0;
  });
  const PathStore::Span p = store.span(big);
  ASSERT_EQ(p.n, 1 << 21);
  EXPECT_EQ(p.s2((1 << 21) - 1), -((1 << 21) - 1));
  EXPECT_FALSE(p.starts_run(1));
  EXPECT_EQ(store.span(places[2]).s1[0], 3);
}

// The search bounds prob2(a, b, c) for all b of a group by the shortest b:
// the probability falls as a leg grows.
TEST(PathSearchBound, PathProbabilityFallsAsALegGrows) {
  for (double c : {1.5, 2.5, 4.0, 6.0})
    for (double a = 0.5; a <= 9.0; a += 0.25) {
      double last = 2.0;
      for (double b = 0.5; b <= 12.0; b += 0.05) {
        const double p = prob2(a, b, c);
        EXPECT_LE(p, last + 1e-12) << a << " " << b << " " << c;
        EXPECT_NEAR(p, prob2(b, a, c), 1e-12);
        last = p;
      }
    }
}

class ReducedNetwork : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    saved_ = noe_paths::limits();
    tolppm_ = q::tolppm;
    std::ifstream lib(std::string(QUARN_SOURCE_DIR) + "/lib/standard.lib");
    getlib(lib, 0);
    tovrakdata::infos = tovrakdata::infof = 1;
  }
  void TearDown() override {
    noe_paths::limits() = saved_;
    // assign() widens the tolerances for its data set.
    q::tolppm = tolppm_;
    InterpreterTest::TearDown();
  }
  static std::string fixture(const std::string& name) {
    return std::string(QUARN_SOURCE_DIR) + "/tests/e2e/cases/assign-network/" + name;
  }
  using Handler = void (*)(Array<Str<1000>>&, int&);
  void run(Handler handler, const std::vector<std::string>& words) {
    Array<Str<1000>> params(1, 20);
    int n = 0;
    for (const std::string& w : words) params(++n) = w;
    handler(params, n);
    ASSERT_FALSE(haverr()) << (words.empty() ? "assign" : words.front()) << ": " << (lines_.empty() ? "" : lines_.back());
  }
  // One assignment of the fixture: the pairs and quality factors of the
  // entries, and the network's progress lines.
  struct Result {
    std::map<int, std::vector<std::pair<int, int>>> pairs;  // by peak number
    std::vector<double> qf;
    std::vector<std::string> lines;
  };
  Result assign() {
    run(readf, {"seq", fixture("l9r.seq")});
    run(readf, {"prot", fixture("l9r.prot")});
    run(readf, {"peaks", fixture("cnoe.peaks")});
    run(readf, {"peaks", fixture("nnoe.peaks"), "append"});
    q::tolppm(1) = 0.03;
    q::tolppm(2) = 0.03;
    q::tolppm(3) = 0.4;
    const Handler peak_command = peaks;
    run(peak_command, {"unassign"});
    run(peak_command, {"simplecal", "dref=3.8"});
    lines_.clear();
    tovrakdata::infos = tovrakdata::infof = 4;  // the network's progress lines
    run(assnoe, {});
    tovrakdata::infos = tovrakdata::infof = 1;
    Result r;
    for (int e = 1; e <= q::npeaks; ++e) {
      r.pairs[q::npk(e)].emplace_back(q::ipa(1, e), q::ipa(2, e));
      r.qf.push_back(q::qf(e));
    }
    for (const std::string& l : lines_)
      if (l.find("Paths") != std::string::npos || l.find("Network") != std::string::npos) r.lines.push_back(l);
    return r;
  }
  static long paths(const Result& r) {
    for (const std::string& l : r.lines)
      if (l.find("Paths: ") != std::string::npos) return std::stol(l.substr(l.find("Paths: ") + 7));
    return -1;
  }
  noe_paths::Limits saved_;
  Array<double> tolppm_;
};

TEST_F(ReducedNetwork, KeepsTheStrongestPathsOfEachRun) {
  const Result whole = assign();
  ASSERT_EQ(whole.lines.size(), 1u);
  const long all = paths(whole);
  ASSERT_GT(all, 100000);

  // Every path of every run kept: the same network, the same result.
  noe_paths::limits().per_run = 100000;
  const Result every = assign();
  EXPECT_EQ(paths(every), all);
  EXPECT_EQ(every.pairs, whole.pairs);
  EXPECT_EQ(every.qf, whole.qf);

  // One path a run: far fewer paths, nearly the same assignments.
  noe_paths::limits().per_run = 1;
  const Result one = assign();
  ASSERT_EQ(one.lines.size(), 2u);
  EXPECT_NE(one.lines[1].find("the 1 strongest path of each run kept"), std::string::npos) << one.lines[1];
  const long runs = paths(one);
  EXPECT_LT(runs, all / 4);
  ASSERT_EQ(one.pairs.size(), whole.pairs.size());
  int same = 0;
  for (const auto& [peak, pairs] : whole.pairs) same += one.pairs.at(peak) == pairs ? 1 : 0;
  EXPECT_GT(same, 0.9 * static_cast<double>(whole.pairs.size()));

  // A budget smaller than the runs: each entry keeps its strongest runs
  // (the others count as in the first iteration), as many as fit.
  noe_paths::limits().reduced_paths = runs / 3;
  const Result few = assign();
  EXPECT_LE(paths(few), runs / 3 + runs / 20);  // the budget as the sample estimates it
  EXPECT_GT(paths(few), runs / 6);
  ASSERT_EQ(few.lines.size(), 2u);
  EXPECT_NE(few.lines[1].find("strongest runs (the others as in the first iteration)"), std::string::npos)
      << few.lines[1];
  same = 0;
  for (const auto& [peak, pairs] : one.pairs) same += few.pairs.at(peak) == pairs ? 1 : 0;
  EXPECT_GT(same, 0.9 * static_cast<double>(one.pairs.size()));

  // One run an entry, as asked.
  noe_paths::limits().per_entry = 1;
  const Result single = assign();
  EXPECT_NE(single.lines[1].find("of each entry the 1 strongest run "), std::string::npos) << single.lines[1];
  EXPECT_LT(paths(single), paths(few));
}

}  // namespace
}  // namespace quarn
