// Sorting of the restraint and peak stores on hand-built entries: the
// pairs and bounds of every restraint and the entries of every peak must
// survive, in the order a plain comparison of the keys gives.
#include "restraints/store_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "common/interpreter_fixture.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "data/pointers.h"

namespace quarn {
namespace {

namespace q = quarndata;

// A restraint: bound, then its atom pairs.
struct Restraint {
  double bound;
  std::vector<std::pair<int, int>> pairs;
};

bool operator==(const Restraint& a, const Restraint& b) {
  return a.bound == b.bound && a.pairs == b.pairs;
}

// Atoms 1..20 in the base unit (canonical order = atom number); peak lists
// as given by dims (column order reversed for 3-dimensional lists).
class StoreSort : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    q::na = 20;
    q::iaunit.allocate(0, 20);
    q::iaunit.fill(0);
  }
  void TearDown() override {
    q::ndco = 0;
    q::npeaks = 0;
    q::npkl = 0;
    q::na = 0;
    InterpreterTest::TearDown();
  }
  static void set_restraints(const std::vector<Restraint>& rs) {
    int n = 0;
    for (const Restraint& r : rs) n += static_cast<int>(r.pairs.size());
    alodco(n, 0);
    int e = 0;
    for (const Restraint& r : rs) {
      for (std::size_t k = 0; k < r.pairs.size(); ++k) {
        inidco(++e);
        q::dco(e) = k == 0 ? r.bound : 0.0;
        q::idcoa(1, e) = r.pairs[k].first;
        q::idcoa(2, e) = r.pairs[k].second;
      }
    }
    q::ndco = n;
    dcopoi();
  }
  static std::vector<Restraint> restraints() {
    std::vector<Restraint> rs;
    for (int e = 1; e <= q::ndco; ++e) {
      if (q::indco(e) > 0) rs.push_back({q::dco(e), {}});
      EXPECT_EQ(q::dco(e) != 0.0, q::indco(e) > 0) << e;
      rs.back().pairs.emplace_back(q::idcoa(1, e), q::idcoa(2, e));
    }
    return rs;
  }
  static void set_lists(const std::vector<int>& dims) {
    q::npkl = static_cast<int>(dims.size());
    q::ndim.allocate(1, q::npkl);
    q::iperm.allocate(1, 8, 1, q::npkl);
    for (int l = 1; l <= q::npkl; ++l) {
      q::ndim(l) = dims[static_cast<std::size_t>(l - 1)];
      for (int d = 1; d <= 8; ++d) q::iperm(d, l) = d;
    }
  }
  // Peak entries: number, list, volume, positions of dimensions 1..3,
  // atoms of dimensions 1 and 2.
  struct Entry {
    int number, list;
    double vol, p1, p2, p3;
    int a1, a2;
  };
  static void set_peaks(const std::vector<Entry>& es) {
    const int n = static_cast<int>(es.size());
    alopik(n, 0);
    for (int e = 1; e <= n; ++e) {
      inipik(e);
      const Entry& x = es[static_cast<std::size_t>(e - 1)];
      q::npk(e) = x.number;
      q::ipkl(e) = x.list;
      q::vol(e) = x.vol;
      q::ppm(1, e) = x.p1;
      q::ppm(2, e) = x.p2;
      q::ppm(3, e) = x.p3;
      q::ipa(1, e) = x.a1;
      q::ipa(2, e) = x.a2;
    }
    q::npeaks = n;
    pikpoi();
  }
  // (list, number, atom 1, atom 2) of the entries in store order.
  static std::vector<std::tuple<int, int, int, int>> entries() {
    std::vector<std::tuple<int, int, int, int>> v;
    for (int e = 1; e <= q::npeaks; ++e)
      v.emplace_back(q::ipkl(e), q::npk(e), q::ipa(1, e), q::ipa(2, e));
    return v;
  }
  static void expect_valid_peak_pointers() {
    Array<int> saved(1, std::max(q::npeaks, 1));
    for (int e = 1; e <= q::npeaks; ++e) saved(e) = q::inpk(e);
    pikpoi();
    for (int e = 1; e <= q::npeaks; ++e) EXPECT_EQ(saved(e), q::inpk(e)) << e;
  }
};

TEST_F(StoreSort, RestraintModes) {
  const std::vector<Restraint> input = {
      {4.0, {{12, 5}, {3, 8}}}, {-2.5, {{7, 2}}}, {5.5, {{3, 8}}}, {3.0, {{8, 3}, {9, 1}}}};
  struct Case {
    int mode;
    std::vector<Restraint> expected;
  };
  const std::vector<Case> cases = {
      // Pairs ordered within each pair and restraint, then restraints by pairs;
      // a restraint with one pair sorts before a longer one that begins alike.
      {1, {{3.0, {{1, 9}, {3, 8}}}, {-2.5, {{2, 7}}}, {5.5, {{3, 8}}}, {4.0, {{3, 8}, {5, 12}}}}},
      // Restraints only: atoms and pairs keep their stored order.
      {2, {{5.5, {{3, 8}}}, {-2.5, {{7, 2}}}, {3.0, {{8, 3}, {9, 1}}}, {4.0, {{12, 5}, {3, 8}}}}},
      // Pairs only: restraints keep their order.
      {3, {{4.0, {{3, 8}, {5, 12}}}, {-2.5, {{2, 7}}}, {5.5, {{3, 8}}}, {3.0, {{1, 9}, {3, 8}}}}},
      {7, input},
  };
  for (const Case& c : cases) {
    set_restraints(input);
    dcosrt(c.mode);
    EXPECT_EQ(q::ndco, 6);
    EXPECT_TRUE(restraints() == c.expected) << "mode " << c.mode;
    EXPECT_EQ(q::dco.size(), 6) << "store trimmed";
  }
}

TEST_F(StoreSort, PeaksByAtomsWithinAndAcrossPeaks) {
  set_lists({2, 2});
  set_peaks({{5, 2, 1.0, 8.0, 4.0, 0, 9, 3},
             {5, 2, 1.0, 8.0, 4.0, 0, 2, 6},
             {4, 1, 2.0, 7.0, 3.0, 0, 7, 1},
             {9, 1, 3.0, 7.0, 3.0, 0, 2, 2}});
  piksrt(3, 1, 0);  // assignments only
  EXPECT_EQ(entries(), (std::vector<std::tuple<int, int, int, int>>{
                           {2, 5, 2, 6}, {2, 5, 9, 3}, {1, 4, 7, 1}, {1, 9, 2, 2}}));
  expect_valid_peak_pointers();
  piksrt(1, 1, 0);  // then the peaks: list first
  EXPECT_EQ(entries(), (std::vector<std::tuple<int, int, int, int>>{
                           {1, 9, 2, 2}, {1, 4, 7, 1}, {2, 5, 2, 6}, {2, 5, 9, 3}}));
  expect_valid_peak_pointers();
  piksrt(1, 1, 21);  // column 2 first
  EXPECT_EQ(entries(), (std::vector<std::tuple<int, int, int, int>>{
                           {1, 4, 7, 1}, {1, 9, 2, 2}, {2, 5, 9, 3}, {2, 5, 2, 6}}));
}

TEST_F(StoreSort, PeaksByShiftsAndVolumes) {
  set_lists({3});
  // 8.123 and 8.1234 share the key 8123: the second column decides.
  set_peaks({{1, 1, -5.0, 8.1234, 4.0, 120.0, 0, 0},
             {2, 1, 3.0, 8.123, 3.9, 121.0, 0, 0},
             {3, 1, 1.0, 7.5, 4.5, 119.0, 0, 0},
             {3, 1, 1.0, 7.5, 4.5, 119.0, 0, 0}});
  piksrt(2, 2, 0);
  EXPECT_EQ(entries(), (std::vector<std::tuple<int, int, int, int>>{
                           {1, 3, 0, 0}, {1, 3, 0, 0}, {1, 2, 0, 0}, {1, 1, 0, 0}}));
  piksrt(3, 2, 312);  // shifts sort peaks whatever the mode; column 3 first
  EXPECT_EQ(entries(), (std::vector<std::tuple<int, int, int, int>>{
                           {1, 3, 0, 0}, {1, 3, 0, 0}, {1, 1, 0, 0}, {1, 2, 0, 0}}));
  piksrt(3, 3, 0);  // volumes
  EXPECT_EQ(entries(), (std::vector<std::tuple<int, int, int, int>>{
                           {1, 1, 0, 0}, {1, 3, 0, 0}, {1, 3, 0, 0}, {1, 2, 0, 0}}));
  piksrt(1, 4, 0);  // absolute volumes
  EXPECT_EQ(entries(), (std::vector<std::tuple<int, int, int, int>>{
                           {1, 3, 0, 0}, {1, 3, 0, 0}, {1, 2, 0, 0}, {1, 1, 0, 0}}));
  expect_valid_peak_pointers();
  EXPECT_EQ(q::npk.size(), 4) << "store trimmed";
}

TEST_F(StoreSort, IllegalColumnOrdersChangeNothing) {
  set_lists({3});
  set_peaks({{2, 1, 1.0, 8.0, 4.0, 120.0, 0, 0}, {1, 1, 1.0, 7.0, 4.0, 120.0, 0, 0}});
  for (int order : {112, 13, 40, -21}) {
    tovrakdata::erflag = false;
    lines_.clear();
    piksrt(1, 2, order);
    EXPECT_TRUE(haverr()) << order;
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], "*** ERROR: Illegal column order " + std::to_string(order) + ".");
    EXPECT_EQ(q::npk(1), 2);
  }
}

}  // namespace
}  // namespace quarn
