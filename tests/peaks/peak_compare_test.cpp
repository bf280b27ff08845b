// The clusters of peaks compare against every pair: positions on a lattice
// whose points fall on the borders of the search cells and at exactly the
// cut-off distance, in one to three dimensions and on both sides of 0 ppm.
#include "peaks/peak_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "common/interpreter_fixture.h"
#include "data/peak_store.h"
#include "data/pointers.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"

namespace quarn {
namespace {

namespace q = quarndata;

constexpr double kTolerance = 0.02;

class PeakCompare : public testing_interp::InterpreterTest {
 protected:
  void TearDown() override {
    q::npeaks = 0;
    q::npkl = 0;
    InterpreterTest::TearDown();
  }
  // Two lists of n peaks each at random points of a lattice of the given
  // step (ppm) in dims dimensions, from -span to span.
  static void set_lists(int dims, int n, double step, int span, unsigned seed) {
    q::npkl = 2;
    alopkl();
    for (int l = 1; l <= 2; ++l) {
      q::ndim(l) = dims;
      q::pklnam(l) = l == 1 ? "a.peaks" : "b.peaks";
      for (int d = 1; d <= 8; ++d) {
        q::ipel(d, l) = 1;
        q::tolpkl(d, l) = kTolerance;
      }
    }
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> point(-span, span);
    alopik(2 * n, 0);
    for (int e = 1; e <= 2 * n; ++e) {
      inipik(e);
      q::ipkl(e) = e <= n ? 1 : 2;
      q::npk(e) = e;
      for (int k = 1; k <= dims; ++k) q::ppm(k, e) = point(rng) * step;
    }
    q::npeaks = 2 * n;
    pikpoi();
  }
  // The clusters line from every pair, by the rule of the command: a box
  // of distcut in every dimension and a distance below distcut.
  static std::string clusters_by_pairs(int dims, double width, double distcut) {
    const int n = q::npeaks;
    std::vector<int> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](int i) {
      while (parent[i] != i) i = parent[i];
      return i;
    };
    auto scaled = [&](int e, int k) { return q::ppm(k, e) / (width * std::max(q::tolppm(k), kTolerance)); };
    for (int s = 0; s < n; ++s) {
      for (int t = s + 1; t < n; ++t) {
        bool inside = true;
        double sum = 0.0;
        for (int k = 1; k <= dims; ++k) {
          const double z = scaled(t + 1, k) - scaled(s + 1, k);
          inside = inside && std::abs(z) <= distcut;
          sum += z * z;
        }
        if (!inside || !(sum < distcut * distcut)) continue;
        const int a = root(s), b = root(t);
        parent[std::max(a, b)] = std::min(a, b);
      }
    }
    std::vector<int> size(n, 0);
    for (int s = 0; s < n; ++s) ++size[root(s)];
    int count = 0, largest = 0;
    for (int s = 0; s < n; ++s) {
      if (size[s] == 0) continue;
      ++count;
      largest = std::max(largest, size[s]);
    }
    return "    Peak clusters : " + std::to_string(count) + " (maximal size " + std::to_string(largest) +
           (largest == 1 ? " peak)" : " peaks)");
  }
};

TEST_F(PeakCompare, ClustersAgreeWithEveryPair) {
  // A lattice step of 0.01 ppm is half a unit of the scaled positions at
  // width 1: distcut 3 puts a point on every sixth cell border and pairs
  // at exactly 3 apart (not closer than distcut) beside pairs at 2.5.
  struct Case {
    int dims, n;
    double step;
    int span;
    double width, distcut;
  };
  const std::vector<Case> cases = {
      {1, 300, 0.01, 400, 1.0, 3.0},  {2, 300, 0.01, 40, 1.0, 3.0},  {2, 300, 0.01, 40, 1.0, 1.0},
      {2, 200, 0.01, 15, 0.5, 2.0},   {3, 300, 0.01, 12, 1.0, 3.0},  {3, 200, 0.03, 10, 1.0, 4.5},
      {2, 300, 0.01, 40, 1.0, 1.0e6}, {2, 150, 0.004, 5, 1.0, 0.2},
  };
  tovrakdata::infos = tovrakdata::infof = 4;
  for (const Case& c : cases) {
    for (unsigned seed : {1u, 2u}) {
      SCOPED_TRACE("dims " + std::to_string(c.dims) + ", distcut " + std::to_string(c.distcut) + ", seed " +
                   std::to_string(seed));
      set_lists(c.dims, c.n, c.step, c.span, seed);
      Array<bool> all(1, q::npeaks);
      all.fill(true);
      lines_.clear();
      pcomp(all, c.width, c.distcut, 0.2);
      ASSERT_FALSE(haverr());
      const auto line = std::find_if(lines_.begin(), lines_.end(),
                                     [](const std::string& l) { return l.find("Peak clusters") != std::string::npos; });
      ASSERT_NE(line, lines_.end());
      EXPECT_EQ(*line, clusters_by_pairs(c.dims, c.width, c.distcut));
    }
  }
}

}  // namespace
}  // namespace quarn
