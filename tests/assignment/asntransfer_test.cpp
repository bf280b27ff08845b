// Transfer of the assignment into the program's peak entries.
#include <gtest/gtest.h>

#include <vector>

#include "assignment/asntransfer.h"
#include "asn_problem.h"
#include "assignment_fixture.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"

namespace quarn {
namespace {

using testing_asn::AssignmentTest;
using testing_asn::build;
using testing_asn::measured;
namespace ad = assigndata_class;
namespace q = quarndata;

class AsnTransferTest : public AssignmentTest {
 protected:
  void TearDown() override {
    q::npeaks = 0;
    alopik(0, 0);
    AssignmentTest::TearDown();
  }
  // Entries 1-3: list 1; 4-5: list 2; 6-7: one peak of two entries of
  // list 3, which is not part of the problem. Every entry has a position
  // of its own, a volume, an upper limit, atoms in all eight slots and a
  // picking quality.
  static void store() {
    const int lists[] = {1, 1, 1, 2, 2, 3, 3};
    q::npeaks = 7;
    alopik(7, 0);
    for (int i = 1; i <= 7; ++i) {
      inipik(i);
      q::ipkl(i) = lists[i - 1];
      q::npk(i) = 100 + i;
      q::ppm(1, i) = 8.0 + 0.1 * i;
      q::ppm(2, i) = 120.0 + i;
      q::vol(i) = 1000.0 * i;
      q::pupl(i) = 4.0 + i;
      q::ipmap(i) = 50 + i;
      q::qabs(i) = 0.5 * i;
      for (int d = 1; d <= 8; ++d) q::ipa(d, i) = 77;
    }
    q::inpk(2) = -1;  // as if it followed another entry of its peak
    q::inpk(6) = 2;
    q::inpk(7) = -1;
  }
  // Spectrum 1 (list 1) with measured peaks from entries 1-3, spectrum 2
  // (list 2) from entries 4-5; cohs 1-4 on atoms 10-40. Measured peak 1 of
  // spectrum 1 carries expected peaks 1-3; measured peak 2 of spectrum 2
  // the expected peaks 5 and 6.
  static void problem(ad::assigndata& d) {
    build(d, {1, 2, 3, 4},
          {{1, 1, {1, 2}}, {1, 1, {3, 4}}, {1, 1, {1, 4}}, {1, 0, {2, 3}}, {2, 2, {1, 3}},
           {2, 2, {2, 4}}});
    measured(d, {3, 2});
    int row = 0;
    for (int s = 1; s <= 2; ++s) {
      auto& sp = d.spec(s);
      sp.peakrow.allocate(1, sp.npeaks);
      sp.npk.allocate(1, sp.npeaks);
      sp.ppm.allocate(2, sp.npeaks);
      for (int m = 1; m <= sp.npeaks; ++m) {
        ++row;
        sp.peakrow(m) = row;
        sp.npk(m) = q::npk(row);
        for (int k = 1; k <= 2; ++k) sp.ppm(k, m) = q::ppm(k, row);
      }
    }
  }
};

TEST_F(AsnTransferTest, OneEntryPerAssignmentAndOtherListsKept) {
  store();
  ad::assigndata d;
  problem(d);
  ASSERT_EQ(ad::set_ipa(d), 10);
  ASSERT_EQ(q::npeaks, 10);  // 1 x 3 + 1 + 1 + 1 + 1 x 2 measured, 2 kept
  struct Entry {
    int source;
    int inpk;
    int ipmap;
    int atom1;
    int atom2;
  };
  const Entry expected[] = {
      {1, 3, 1, 10, 20},  {1, -1, 2, 30, 40}, {1, -2, 3, 10, 40},  // three assignments
      {2, 1, 52, 0, 0},                                          // unassigned
      {3, 1, 53, 0, 0},   {4, 1, 54, 0, 0},                      // unassigned
      {5, 2, 1, 10, 30},  {5, -1, 2, 20, 40},                    // first of spectrum 2: 1
  };
  for (int n = 1; n <= 8; ++n) {
    const Entry& e = expected[n - 1];
    EXPECT_EQ(q::inpk(n), e.inpk) << n;
    EXPECT_EQ(q::ipmap(n), e.ipmap) << n;
    EXPECT_EQ(q::ipa(1, n), e.atom1) << n;
    EXPECT_EQ(q::ipa(2, n), e.atom2) << n;
    for (int k = 3; k <= 8; ++k) EXPECT_EQ(q::ipa(k, n), 0) << n;
    EXPECT_EQ(q::npk(n), 100 + e.source) << n;
    EXPECT_EQ(q::ppm(2, n), 120.0 + e.source) << n;
    EXPECT_EQ(q::vol(n), 1000.0 * e.source) << n;
    EXPECT_EQ(q::pupl(n), 4.0 + e.source) << n;
    EXPECT_EQ(q::qabs(n), 0.5 * e.source) << n;
  }
  // The extra peak list follows unchanged.
  for (int n = 9; n <= 10; ++n) {
    EXPECT_EQ(q::ipkl(n), 3);
    EXPECT_EQ(q::npk(n), 100 + n - 3);
    EXPECT_EQ(q::ipa(5, n), 77);
    EXPECT_EQ(q::ipmap(n), 50 + n - 3);
  }
  EXPECT_EQ(q::inpk(9), 2);
  EXPECT_EQ(q::inpk(10), -1);

  // The measured peaks now name their first new entry: a second transfer
  // gives the same entries.
  ASSERT_EQ(ad::set_ipa(d), 10);
  EXPECT_EQ(q::inpk(1), 3);
  EXPECT_EQ(q::ipmap(8), 2);
  EXPECT_EQ(q::npk(7), 105);
  EXPECT_EQ(q::inpk(10), -1);
  EXPECT_FALSE(printed("initdata"));
}

// A peak assigned twice before the problem was built (entries 1 and 2 of
// list 1, one peak number) gave two measured peaks; the transfer joins
// what they carry into one run again, so that no two peaks of one number
// follow each other, and a second transfer gives the same entries.
TEST_F(AsnTransferTest, EntriesOfOnePeakStayOnePeak) {
  struct Case {
    const char* what;
    int first;   // measured peak of expected peak 1 (0 none)
    int second;  // measured peak of expected peak 2 (0 none)
    std::vector<std::vector<int>> entries;  // per entry: npk, inpk, atom 1, atom 2, vol source
  };
  const Case cases[] = {
      {"both assigned", 1, 2, {{101, 2, 10, 20, 1}, {101, -1, 30, 40, 2}, {103, 1, 0, 0, 3}}},
      {"second only", 0, 2, {{101, 1, 30, 40, 2}, {103, 1, 0, 0, 3}}},
      {"none", 0, 0, {{101, 1, 0, 0, 1}, {103, 1, 0, 0, 3}}},
      {"both on one", 1, 1, {{101, 2, 10, 20, 1}, {101, -1, 30, 40, 1}, {103, 1, 0, 0, 3}}},
  };
  for (const auto& c : cases) {
    q::npeaks = 3;
    alopik(3, 0);
    for (int i = 1; i <= 3; ++i) {
      inipik(i);
      q::ipkl(i) = 1;
      q::npk(i) = i == 2 ? 101 : 100 + i;
      q::ppm(1, i) = i == 3 ? 9.0 : 8.0;
      q::ppm(2, i) = i == 3 ? 121.0 : 120.0;
      q::vol(i) = 1000.0 * i;
      q::ipa(1, i) = 77;
    }
    q::inpk(1) = 2;
    q::inpk(2) = -1;
    ad::assigndata d;
    build(d, {1, 2, 3, 4}, {{1, c.first, {1, 2}}, {1, c.second, {3, 4}}});
    measured(d, {3});
    auto& sp = d.spec(1);
    sp.peakrow.allocate(1, 3);
    sp.npk.allocate(1, 3);
    sp.ppm.allocate(2, 3);
    for (int m = 1; m <= 3; ++m) {
      sp.peakrow(m) = m;
      sp.npk(m) = q::npk(m);
      for (int k = 1; k <= 2; ++k) sp.ppm(k, m) = q::ppm(k, m);
    }
    const int n = static_cast<int>(c.entries.size());
    for (int pass = 1; pass <= 2; ++pass) {
      ASSERT_EQ(ad::set_ipa(d), n) << c.what << " pass " << pass;
      EXPECT_FALSE(haverr()) << c.what << " pass " << pass;
      for (int k = 1; k <= n; ++k) {
        const auto& e = c.entries[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(q::npk(k), e[0]) << c.what << " entry " << k;
        EXPECT_EQ(q::inpk(k), e[1]) << c.what << " entry " << k;
        EXPECT_EQ(q::ipa(1, k), e[2]) << c.what << " entry " << k;
        EXPECT_EQ(q::ipa(2, k), e[3]) << c.what << " entry " << k;
        if (pass == 1) {
          EXPECT_EQ(q::vol(k), 1000.0 * e[4]) << c.what << " entry " << k;
        }
      }
    }
  }
}

TEST_F(AsnTransferTest, ChangedPeakEntriesAreRefused) {
  struct Case {
    const char* what;
    void (*change)();
  };
  const Case cases[] = {
      {"entry moved", [] { q::ppm(1, 3) = 9.9; }},
      {"other list", [] { q::ipkl(4) = 3; }},
      {"renumbered", [] { q::npk(1) = 7; }},
      {"entries deleted", [] { q::npeaks = 4; }},
  };
  for (const auto& c : cases) {
    store();
    ad::assigndata d;
    problem(d);
    c.change();
    const int before = q::npeaks;
    lines_.clear();
    EXPECT_EQ(ad::set_ipa(d), before) << c.what;
    EXPECT_EQ(q::npeaks, before) << c.what;
    EXPECT_EQ(q::ipa(1, 1), 77) << c.what;
    EXPECT_TRUE(printed("run initdata again")) << c.what;
    EXPECT_TRUE(haverr()) << c.what;
    tovrakdata::erflag = false;
  }
}

TEST_F(AsnTransferTest, EmptyProblemKeepsOnlyOtherLists) {
  store();
  ad::assigndata d;
  EXPECT_EQ(ad::set_ipa(d), 7);  // no spectrum: every entry is of another list
  q::npeaks = 0;
  EXPECT_EQ(ad::set_ipa(d), 0);
}

}  // namespace
}  // namespace quarn
