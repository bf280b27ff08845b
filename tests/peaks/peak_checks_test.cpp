// The purge of crowded peaks on random lists of 1 to 4 dimensions, with
// positions on a decimal grid (differences near the window, rounded either
// way) or a binary one (differences exactly the window), against the rule
// peak by peak: the entries of the list within each window counted one by
// one.
#include "peaks/peak_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "common/interpreter_fixture.h"
#include "data/peak_store.h"
#include "data/pointers.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"

namespace quarn {
namespace {

namespace q = quarndata;

class PeakPurge : public testing_interp::InterpreterTest {
 protected:
  void TearDown() override {
    q::npeaks = 0;
    q::npkl = 0;
    InterpreterTest::TearDown();
  }
};

// Largest count and the kept peak numbers by the rule, for windows given as
// explicit half-widths per dimension (1.0E10 open) or star / star2D.
struct Expected {
  int largest = 0;
  std::vector<int> kept;
};

Expected by_the_rule(const std::string& mode, const std::vector<double>& widths, int maxpeaks) {
  const int n = q::npeaks;
  std::vector<bool> marked(n + 1, false);
  int largest = 0;
  for (int i = 1; i <= n; ++i) {
    if (q::inpk(i) < 1) continue;
    const int l = q::ipkl(i), k = q::ndim(l);
    std::vector<double> base(k);
    for (int d = 1; d <= k; ++d)
      base[d - 1] = widths.empty() || widths[std::min<std::size_t>(d - 1, widths.size() - 1)] < 0.0
                        ? std::max(q::tolpkl(d, l), q::tolppm(d))
                        : widths[std::min<std::size_t>(d - 1, widths.size() - 1)];
    std::vector<std::vector<double>> windows;
    if (mode == "star") {
      for (int p = 1; p <= k; ++p) {
        windows.push_back(base);
        windows.back()[p - 1] = 1.0e10;
      }
    } else if (mode == "star2D") {
      for (int p = 1; p <= k; ++p)
        for (int r = p + 1; r <= k; ++r) {
          windows.push_back(base);
          windows.back()[p - 1] = windows.back()[r - 1] = 1.0e10;
        }
    } else {
      windows.push_back(base);
    }
    for (const auto& win : windows) {
      int c = 0;
      for (int e = 1; e <= n; ++e) {
        if (q::ipkl(e) != l) continue;
        bool inside = true;
        for (int d = 1; d <= k && inside; ++d) inside = std::fabs(q::ppm(d, e) - q::ppm(d, i)) <= win[d - 1];
        if (inside) ++c;
      }
      largest = std::max(largest, c);
      if (c > maxpeaks) marked[i] = true;
    }
  }
  Expected x;
  x.largest = largest;
  bool keep = true;
  for (int e = 1; e <= n; ++e) {
    if (q::inpk(e) > 0) keep = !marked[e];
    if (keep) x.kept.push_back(q::npk(e));
  }
  return x;
}

TEST_F(PeakPurge, SameAsCountingEveryEntry) {
  struct Case {
    std::string window;  // the option's text
    std::string mode;    // star, star2D or explicit
    std::vector<double> widths;
  };
  const std::vector<Case> cases = {
      {"star", "star", {}},
      {"star2D", "star2D", {}},
      {"0.03", "", {0.03}},
      {",0.1", "", {-1.0, 0.1}},
      {"0.03,0.03,*", "", {0.03, 0.03, 1.0e10}},
      {"0.02,0.05,0.04,0.03", "", {0.02, 0.05, 0.04, 0.03}},
      {"*", "", {1.0e10}},
      {"0.03125", "", {0.03125}},
      {"0.015625,0.046875", "", {0.015625, 0.046875}},
      {"0.03125,*,0.03125", "", {0.03125, 1.0e10, 0.03125}},
  };
  std::mt19937 gen(17);
  for (int trial = 0; trial < 100; ++trial) {
    const Case& c = cases[static_cast<std::size_t>(trial) % cases.size()];
    const int lists = 1 + trial % 2;
    q::npkl = lists;
    alopkl();
    for (int l = 1; l <= lists; ++l) {
      q::ndim(l) = 1 + static_cast<int>(gen() % 4);
      q::pklnam(l) = "list" + std::to_string(l);
      for (int d = 1; d <= 8; ++d)
        q::tolpkl(d, l) = (trial % 2 == 0 ? 0.01 : 0.015625) * (1 + static_cast<int>(gen() % 3));
    }
    const int n = 5 + static_cast<int>(gen() % 120);
    alopik(n, 0);
    int number = 0;
    for (int e = 1; e <= n; ++e) {
      inipik(e);
      // A second entry of a peak (same number and list) now and then.
      const bool further = e > 1 && gen() % 6 == 0;
      q::ipkl(e) = further ? q::ipkl(e - 1) : 1 + static_cast<int>(gen() % lists);
      q::npk(e) = further ? q::npk(e - 1) : ++number;
      for (int d = 1; d <= 8; ++d)
        q::ppm(d, e) = further ? q::ppm(d, e - 1)
                               : 7.0 + (trial % 2 == 0 ? 0.01 : 0.015625) * static_cast<double>(gen() % 12);
    }
    q::npeaks = n;
    pikpoi();
    const int maxpeaks = static_cast<int>(gen() % 6);
    const Expected want = by_the_rule(c.mode, c.widths, maxpeaks);
    Array<bool> flags(1, n);
    flags.fill(true);
    tovrakdata::infos = 4;
    lines_.clear();
    pikpur(flags, c.window, maxpeaks);
    ASSERT_FALSE(haverr()) << c.window;
    std::vector<int> kept;
    for (int e = 1; e <= q::npeaks; ++e) kept.push_back(q::npk(e));
    EXPECT_EQ(kept, want.kept) << "trial " << trial << " window " << c.window;
    const std::string largest = "    Maximal number of peaks in window: " + std::to_string(want.largest);
    EXPECT_NE(std::find(lines_.begin(), lines_.end(), largest), lines_.end()) << "trial " << trial;
  }
}

}  // namespace
}  // namespace quarn
