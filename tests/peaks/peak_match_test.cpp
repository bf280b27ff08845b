// Text splitting of the peak-list match.
#include "peaks/peak_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/interpreter_fixture.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "data/pointers.h"
#include "support/single_precision.h"

namespace quarn {
namespace {

TEST(PeakMatch, SplitString) {
  struct Case {
    const char* text;
    std::vector<std::string> parts;  // parts(1..3) afterwards; "old" = not written
  };
  const std::vector<Case> cases = {
      {"H1+H2,H1+N2", {"H1+H2", "H1+N2", "old"}},
      {"a.peaks", {"a.peaks", "old", "old"}},
      {",b", {"", "b", "old"}},
      {"a,,c   ", {"a", "", "c"}},
  };
  for (const Case& c : cases) {
    Array<Str<1000>> parts(1, 3);
    parts.fill(Str<1000>("old"));
    peakmatch::splitstring(c.text, ',', 3, parts);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(parts(k).str(), c.parts[k - 1]) << c.text << " " << k;
  }
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

namespace q = quarndata;

// The score on random lists against the plain formula: the sum over the
// peaks of list 1 of their K largest products of exp(-z^2), z = difference /
// (sigma * tolerance), and the best partner (earliest on ties).
class MatchScore : public testing_interp::InterpreterTest {
 protected:
  void TearDown() override {
    q::npeaks = 0;
    peakmatch::dealloc();
    InterpreterTest::TearDown();
  }
};

TEST_F(MatchScore, CellSearchAgreesWithFormula) {
  std::mt19937 gen(4711);
  std::uniform_real_distribution<double> h(7.0, 9.0), n(105.0, 130.0);
  const int n1 = 150, n2 = 300;
  alopik(n1 + n2, 0);
  for (int e = 1; e <= n1 + n2; ++e) {
    inipik(e);
    q::npk(e) = e;
    q::ipkl(e) = e <= n1 ? 1 : 2;
    // List 2 holds jittered copies of list 1 and random peaks; ties of
    // equal positions among the copies.
    if (e <= n1) {
      q::ppm(1, e) = h(gen);
      q::ppm(2, e) = n(gen);
    } else if (e <= 2 * n1) {
      q::ppm(1, e) = q::ppm(1, e - n1) + ((e % 3) == 0 ? 0.0 : 0.01);
      q::ppm(2, e) = q::ppm(2, e - n1) - ((e % 3) == 0 ? 0.0 : 0.2);
    } else {
      q::ppm(1, e) = h(gen);
      q::ppm(2, e) = n(gen);
    }
  }
  q::npeaks = n1 + n2;
  pikpoi();
  namespace pm = peakmatch;
  pm::numdim = 2;
  pm::n1 = n1;
  pm::n2 = n2;
  pm::peaknums.allocate(2, n2);
  for (int i = 1; i <= n1; ++i) pm::peaknums(1, i) = i;
  for (int l = 1; l <= n2; ++l) pm::peaknums(2, l) = n1 + l;
  pm::ppmlocation.allocate(2, 2);
  pm::ppmlocation(1, 1) = pm::ppmlocation(1, 2) = 1;
  pm::ppmlocation(2, 1) = pm::ppmlocation(2, 2) = 2;
  pm::tolp.allocate(2, 2);
  pm::tolp(1, 1) = pm::tolp(1, 2) = 0.03;
  pm::tolp(2, 1) = pm::tolp(2, 2) = 0.4;
  Array<double> offsets(1, 2);
  offsets(1) = 0.002;
  offsets(2) = -0.05;
  // The last row: widths so narrow that the cell numbers lie far beyond any
  // integer; without offsets the copies at one position still find each
  // other (50 of them, 1 each).
  for (const auto& [sigma, maxpeaks] :
       std::vector<std::pair<double, int>>{{1.0, 10000}, {2.0, 1}, {0.5, 3}, {1.0e-290, 1}}) {
    pm::sigma = sigma;
    pm::maxpeaks = maxpeaks;
    if (sigma < 1.0e-100) offsets.fill(0.0);
    const long k = std::max(1L, static_cast<long>(std::max(sigma, 1.0) * maxpeaks));
    double want = 0.0;
    int counted = 0;
    std::vector<int> partners;
    for (int i = 1; i <= n1; ++i) {
      std::vector<double> g;
      double best = 0.0;
      int partner = 0;
      for (int l = 1; l <= n2; ++l) {
        const int u = n1 + l;
        const double z1 = (q::ppm(1, i) - q::ppm(1, u) - offsets(1)) / (sigma * 0.03);
        const double z2 = (q::ppm(2, i) - q::ppm(2, u) - offsets(2)) / (sigma * 0.4);
        const double v = std::exp(-z1 * z1) * std::exp(-z2 * z2);
        g.push_back(v);
        if (v > best) {
          best = v;
          partner = u;
        }
      }
      std::sort(g.rbegin(), g.rend());
      double t = 0.0;
      for (long r = 0; r < std::min<long>(k, n2); ++r) t += g[r];
      want += t;
      if (t > widen(0.1f)) ++counted;
      partners.push_back(partner);
    }
    const double got = -pm::calcrealmatch(offsets);
    EXPECT_NEAR(got, want, 1e-9 * want) << sigma << " " << maxpeaks;
    if (sigma < 1.0e-100) {
      EXPECT_EQ(got, 50.0);
    }
    EXPECT_EQ(pm::numpeaks, counted);
    for (int i = 1; i <= n1; ++i) EXPECT_EQ(pm::peaknums_maxmatch(i), partners[i - 1]) << i;
  }
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

namespace q = quarndata;

// An entry of the first list that is not the first entry of its peak has
// no partner, also when the arrays of the best partners still hold the
// results of an earlier match of a list of the same length.
TEST_F(MatchScore, EntryOutsideTheMatchHasNoPartnerAfterAnEarlierMatch) {
  // Entries 1..3 list 1, 4..6 list 2; list 2 holds copies of list 1.
  const double h[3] = {8.1, 8.4, 7.7}, n[3] = {110.0, 121.0, 126.0};
  alopik(6, 0);
  for (int e = 1; e <= 6; ++e) {
    inipik(e);
    q::npk(e) = e;
    q::ipkl(e) = e <= 3 ? 1 : 2;
    q::ppm(1, e) = h[(e - 1) % 3];
    q::ppm(2, e) = n[(e - 1) % 3];
  }
  q::npeaks = 6;
  namespace pm = peakmatch;
  pm::numdim = 2;
  pm::n1 = 3;
  pm::n2 = 3;
  pm::peaknums.allocate(2, 3);
  for (int i = 1; i <= 3; ++i) {
    pm::peaknums(1, i) = i;
    pm::peaknums(2, i) = 3 + i;
  }
  pm::ppmlocation.allocate(2, 2);
  pm::ppmlocation(1, 1) = pm::ppmlocation(1, 2) = 1;
  pm::ppmlocation(2, 1) = pm::ppmlocation(2, 2) = 2;
  pm::tolp.allocate(2, 2);
  pm::tolp(1, 1) = pm::tolp(1, 2) = 0.03;
  pm::tolp(2, 1) = pm::tolp(2, 2) = 0.4;
  pm::sigma = 1.0;
  pm::maxpeaks = 10000;
  Array<double> zero(1, 2);
  zero.fill(0.0);
  pikpoi();
  pm::calcrealmatch(zero);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(pm::peaknums_maxmatch(i), 3 + i);
    EXPECT_DOUBLE_EQ(pm::values_maxmatch(i), 1.0);
  }
  // Entry 2 becomes the second entry of peak 1: it takes no part.
  q::npk(2) = 1;
  pikpoi();
  EXPECT_NEAR(-pm::calcrealmatch(zero), 2.0, 1e-6);
  EXPECT_EQ(pm::peaknums_maxmatch(1), 4);
  EXPECT_EQ(pm::peaknums_maxmatch(2), 0);
  EXPECT_EQ(pm::values_maxmatch(2), 0.0);
  EXPECT_EQ(pm::peaknums_maxmatch(3), 6);
}

}  // namespace
}  // namespace quarn
