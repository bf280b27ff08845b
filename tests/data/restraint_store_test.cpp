// Restraint stores: the resize rule with spare room, the defaults of a
// fresh distance restraint, copies (comments and saved-selection flags
// included) and deletion by copying the survivors down.
#include "data/restraint_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/quarndata.h"
#include "data/selectdata.h"

namespace quarn {
namespace {

namespace q = quarndata;
namespace sd = selectdata;

class RestraintStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    delsel("", 0);
    q::dcocmt.deallocate();
    alodco(0, 0);
    aloaco(0, 0);
    alocco(0, 0);
    alordc(0, 0);
    alopcs(0, 0);
    q::zero_data_counts();
  }
  void TearDown() override { delsel("", 0); }

  // Saves a distance-restraint selection of the given flags.
  static void save_bsl(const std::string& name, const std::vector<bool>& flags) {
    Array<bool> f(static_cast<long>(flags.size()));
    for (std::size_t i = 0; i < flags.size(); ++i) f(static_cast<long>(i) + 1) = flags[i];
    savsel(name, f, 4);
  }
};

TEST_F(RestraintStoreTest, ResizeRuleKeepsRoomAndContents) {
  struct Step {
    int n, e;
    long capacity;
    bool reallocated;
  };
  // Sequence of calls on one store: capacity after each and whether the
  // arrays were made anew.
  const std::vector<Step> steps = {
      {5, 0, 5, true},      // exact size
      {5, 0, 5, false},     // same size, e = 0: untouched
      {6, 100, 106, true},  // grow with spare room
      {7, 100, 106, false}, // within the room
      {106, 10, 106, false},
      {107, -1, 107, true}, // negative room: exactly n, never below
      {50, -1, 107, false},
      {3, 0, 3, true},      // trim to the exact size
      {0, 0, 0, true},      // empty, still allocated
  };
  alodco(0, 0);
  for (const Step& s : steps) {
    const double* before = q::dco.data();
    for (long i = 1; i <= q::dco.size(); ++i) q::dco(i) = static_cast<double>(i) + 0.5;
    const long kept = std::min<long>(q::dco.size(), s.n);
    alodco(s.n, s.e);
    SCOPED_TRACE(testing::Message() << "n=" << s.n << " e=" << s.e);
    EXPECT_TRUE(q::dco.allocated());
    EXPECT_EQ(q::dco.size(), s.capacity);
    EXPECT_EQ(q::idcoa.extent(1), 2);
    EXPECT_EQ(q::idcoa.extent(2), s.capacity);
    EXPECT_EQ(q::dcocmt.size(), s.capacity);
    EXPECT_EQ(sd::bsl.extent(2), 0);
    if (!s.reallocated) {
      EXPECT_EQ(q::dco.data(), before);
    }
    for (long i = 1; i <= kept; ++i) EXPECT_EQ(q::dco(i), static_cast<double>(i) + 0.5);
  }
  EXPECT_EQ(q::ndco, 0);  // a resize never sets the count
}

TEST_F(RestraintStoreTest, FreshDistanceRestraintDefaults) {
  alodco(3, 0);
  q::ndco = 3;
  save_bsl("a", {true, true, true});
  save_bsl("b", {true, true, true});
  q::idcoid(2) = 7;
  q::dcocmt(2) = "old comment";
  inidco(2);
  EXPECT_EQ(q::idcoid(2), 0);
  EXPECT_EQ(q::idcoa(1, 2), 9999999);
  EXPECT_EQ(q::idcoa(2, 2), 9999999);
  EXPECT_EQ(q::dco(2), 99999.8984375);
  EXPECT_EQ(q::weidco(2), 1.0);
  EXPECT_EQ(q::supdco(2), 0.0);
  EXPECT_EQ(q::qfdco(2), 1.0);
  EXPECT_EQ(q::indco(2), 1);
  EXPECT_EQ(q::idcpk(2), 0);
  EXPECT_EQ(q::idcpkl(2), 0);
  EXPECT_EQ(q::idcl(2), 0);
  EXPECT_EQ(q::dcocap(2), 1.0000000200408773e20);
  EXPECT_EQ(q::dcopop(2), 1.0);
  EXPECT_EQ(q::icombi(2), 0);
  EXPECT_TRUE(q::dcosel(2));
  EXPECT_EQ(std::string(q::dcocmt.get(2)), "");
  for (int s = 1; s <= 2; ++s) {
    EXPECT_FALSE(sd::bsl(2, s));
    EXPECT_TRUE(sd::bsl(1, s));
    EXPECT_TRUE(sd::bsl(3, s));
  }
}

TEST_F(RestraintStoreTest, CopyDistanceRestraint) {
  alodco(5, 0, 20);
  q::ndco = 5;
  for (int i = 1; i <= 5; ++i) {
    inidco(i);
    q::idcoid(i) = 100 + i;
    q::idcoa(1, i) = i;
    q::idcoa(2, i) = 10 * i;
    q::dco(i) = 2.5 * i;
    q::weidco(i) = i;
    q::supdco(i) = 0.1 * i;
    q::qfdco(i) = 0.2 * i;
    q::indco(i) = i;
    q::idcpk(i) = 20 + i;
    q::idcpkl(i) = 30 + i;
    q::idcl(i) = 40 + i;
    q::dcocap(i) = 5.0 * i;
    q::dcopop(i) = 0.5 * i;
    q::icombi(i) = i;
    q::dcosel(i) = i % 2 == 1;
    q::dcocmt(i) = "comment " + std::to_string(i);
  }
  save_bsl("odd", {true, false, true, false, true});
  save_bsl("five", {false, false, false, false, true});

  copdco(5, 3);
  for (int i : {3, 5}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(q::idcoid(i), 105);
    EXPECT_EQ(q::idcoa(1, i), 5);
    EXPECT_EQ(q::idcoa(2, i), 50);
    EXPECT_EQ(q::dco(i), 12.5);
    EXPECT_EQ(q::weidco(i), 5.0);
    EXPECT_EQ(q::supdco(i), 0.1 * 5);
    EXPECT_EQ(q::qfdco(i), 0.2 * 5);
    EXPECT_EQ(q::indco(i), 5);
    EXPECT_EQ(q::idcpk(i), 25);
    EXPECT_EQ(q::idcpkl(i), 35);
    EXPECT_EQ(q::idcl(i), 45);
    EXPECT_EQ(q::dcocap(i), 25.0);
    EXPECT_EQ(q::dcopop(i), 2.5);
    EXPECT_EQ(q::icombi(i), 5);
    EXPECT_TRUE(q::dcosel(i));
    EXPECT_EQ(std::string(q::dcocmt.get(i)), "comment 5");
    EXPECT_TRUE(sd::bsl(i, 1));
    EXPECT_TRUE(sd::bsl(i, 2));
  }
  // Onto itself: nothing changes.
  copdco(2, 2);
  EXPECT_EQ(q::idcoid(2), 102);
  EXPECT_EQ(std::string(q::dcocmt.get(2)), "comment 2");
  EXPECT_FALSE(sd::bsl(2, 1));
}

TEST_F(RestraintStoreTest, CommentWidth) {
  struct Case {
    std::vector<std::string> comments;
    std::size_t width;
  };
  const std::vector<Case> cases = {
      {{"", "", ""}, 1},
      {{"ab", "abcdefg   ", "x"}, 7},
      {{"", "one two", ""}, 7},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.comments.size());
    alodco(n, 0, 30);
    for (int i = 1; i <= n; ++i) q::dcocmt(i) = c.comments[static_cast<std::size_t>(i - 1)];
    alodco(n, 0, -9999);
    EXPECT_EQ(q::dcocmt.len(), c.width);
    for (int i = 1; i <= n; ++i)
      EXPECT_EQ(std::string(q::dcocmt.get(i)), std::string(trimr(c.comments[static_cast<std::size_t>(i - 1)])));
    // Without a width the current one stays.
    alodco(n + 1, 0);
    EXPECT_EQ(q::dcocmt.len(), c.width);
  }
}

TEST_F(RestraintStoreTest, ResizeKeepsSavedSelectionColumns) {
  alodco(4, 0);
  q::ndco = 4;
  save_bsl("first", {true, false, true, false});
  save_bsl("second", {false, true, true, true});
  alodco(5, 100);
  ASSERT_EQ(sd::bsl.extent(2), 2);
  EXPECT_GE(sd::bsl.extent(1), 105);
  alodco(3, 0);
  ASSERT_EQ(sd::bsl.extent(1), 3);
  ASSERT_EQ(sd::bsl.extent(2), 2);
  const bool first[] = {true, false, true}, second[] = {false, true, true};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(sd::bsl(i, 1), first[i - 1]);
    EXPECT_EQ(sd::bsl(i, 2), second[i - 1]);
  }
}

// Deleting whole restraints by copying the survivors down keeps every
// restraint's entries together with a consistent pointer: the count on the
// first entry and the offsets back on the others.
TEST_F(RestraintStoreTest, DeletionCopiesSurvivorsDown) {
  // Restraints: A (1 pair), B (3 pairs), C (2 pairs), D (1 pair).
  const std::vector<int> pairs = {1, 3, 2, 1};
  int n = 0;
  alodco(7, 0);
  for (std::size_t r = 0; r < pairs.size(); ++r) {
    for (int p = 0; p < pairs[r]; ++p) {
      ++n;
      inidco(n);
      q::dco(n) = p == 0 ? 3.0 + static_cast<double>(r) : 0.0;
      q::indco(n) = p == 0 ? pairs[r] : -p;
      q::idcoid(n) = static_cast<int>(r) + 1;
      q::idcoa(1, n) = 10 * n;
    }
  }
  q::ndco = n;
  // Drop restraint B (entries 2..4).
  int kept = 0;
  for (int i = 1; i <= q::ndco; ++i) {
    if (q::idcoid(i) == 2) continue;
    copdco(i, ++kept);
  }
  q::ndco = kept;
  alodco(q::ndco, 0);
  ASSERT_EQ(q::ndco, 4);
  EXPECT_EQ(q::dco.size(), 4);
  const int ids[] = {1, 3, 3, 4}, ptr[] = {1, 2, -1, 1}, atom[] = {10, 50, 60, 70};
  const double bound[] = {3.0, 5.0, 0.0, 6.0};
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(q::idcoid(i), ids[i - 1]);
    EXPECT_EQ(q::indco(i), ptr[i - 1]);
    EXPECT_EQ(q::idcoa(1, i), atom[i - 1]);
    EXPECT_EQ(q::dco(i), bound[i - 1]);
    // Every further entry points back to a first entry of the same restraint.
    const int first = q::indco(i) > 0 ? i : i + q::indco(i);
    EXPECT_GT(q::indco(first), 0);
    EXPECT_EQ(q::idcoid(first), q::idcoid(i));
  }
}

// The other restraint kinds: resize to the requested shape and copy every
// attribute with the saved-selection flags.
TEST_F(RestraintStoreTest, OtherKindsResizeAndCopy) {
  aloaco(3, 0);
  alocco(3, 0);
  alordc(3, 0);
  alopcs(3, 0);
  q::ncco = q::nrdc = q::npcs = 3;
  Array<bool> f(3);
  f(1) = true;
  for (int kind : {5, 6, 7}) savsel("s", f, kind);

  for (int i = 1; i <= 3; ++i) {
    const double x = i;
    q::iacoid(i) = i; q::iacod(i) = 2 * i; q::aco(1, i) = -x; q::aco(2, i) = x;
    q::inaco(i) = 1; q::acowid(i) = 0.5 * x; q::weiaco(i) = 3 * x; q::iactyp(i) = i;
    q::iccoid(i) = i; q::iccoa(1, i) = i; q::iccoa(2, i) = i + 1; q::cco(i) = 7 * x;
    q::incco(i) = 1; q::tolcco(i) = 0.1 * x; q::weicco(i) = x;
    for (int k = 1; k <= 3; ++k) q::ckar(k, i) = 10 * x + k;
    q::ccosel(i) = i == 1;
    q::irdcid(i) = i; q::irdca(1, i) = i; q::irdca(2, i) = 3 * i; q::rdc(i) = -x;
    q::inrdc(i) = 1; q::tolrdc(i) = x; q::weirdc(i) = 2 * x; q::rdcsca(i) = 4 * x;
    q::irdct(i) = i; q::rdcsel(i) = i == 1;
    q::ipcsid(i) = i; q::ipcsa(i) = 5 * i; q::pcs(i) = 0.01 * x; q::inpcs(i) = 1;
    q::tolpcs(i) = x; q::weipcs(i) = 2 * x; q::pcssca(i) = 3 * x; q::ipcst(i) = i;
    q::pcssel(i) = i == 1;
  }
  EXPECT_EQ(q::aco.extent(1), 2);
  EXPECT_EQ(q::ckar.extent(1), 3);
  EXPECT_EQ(q::irdca.extent(1), 2);
  copaco(1, 3);
  copcco(1, 3);
  coprdc(1, 3);
  coppcs(1, 3);
  EXPECT_EQ(q::iacoid(3), 1); EXPECT_EQ(q::iacod(3), 2); EXPECT_EQ(q::aco(1, 3), -1.0);
  EXPECT_EQ(q::aco(2, 3), 1.0); EXPECT_EQ(q::acowid(3), 0.5); EXPECT_EQ(q::weiaco(3), 3.0);
  EXPECT_EQ(q::iactyp(3), 1);
  EXPECT_EQ(q::iccoa(2, 3), 2); EXPECT_EQ(q::cco(3), 7.0); EXPECT_EQ(q::tolcco(3), 0.1);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(q::ckar(k, 3), 10.0 + k);
  EXPECT_TRUE(q::ccosel(3));
  EXPECT_EQ(q::irdca(2, 3), 3); EXPECT_EQ(q::rdc(3), -1.0); EXPECT_EQ(q::rdcsca(3), 4.0);
  EXPECT_EQ(q::irdct(3), 1); EXPECT_TRUE(q::rdcsel(3));
  EXPECT_EQ(q::ipcsa(3), 5); EXPECT_EQ(q::pcs(3), 0.01); EXPECT_EQ(q::pcssca(3), 3.0);
  EXPECT_EQ(q::ipcst(3), 1); EXPECT_TRUE(q::pcssel(3));
  EXPECT_TRUE(sd::jsl(3, 1));
  EXPECT_TRUE(sd::rsl(3, 1));
  EXPECT_TRUE(sd::ssl(3, 1));
  // The source stays as it was.
  EXPECT_EQ(q::iacod(1), 2);
  EXPECT_EQ(q::ipcsa(1), 5);

  // Resizing keeps the selection columns in step.
  alocco(10, 0);
  alordc(10, 0);
  alopcs(10, 0);
  EXPECT_EQ(sd::jsl.extent(1), 10);
  EXPECT_EQ(sd::rsl.extent(1), 10);
  EXPECT_EQ(sd::ssl.extent(1), 10);
  EXPECT_TRUE(sd::ssl(1, 1));
}

TEST_F(RestraintStoreTest, ResetCountsAreZeroed) {
  q::ndco = 4; q::naco = 3; q::ncco = 2; q::nrdc = 5; q::npcs = 6; q::ncsa = 1; q::ntensor = 2;
  q::nrten = 1; q::npten = 2; q::npeaks = 9; q::npkl = 2; q::nsstr = 3;
  q::zero_data_counts();
  for (int c : {q::ndco, q::naco, q::ncco, q::nrdc, q::npcs, q::ncsa, q::ntensor, q::nrten,
                q::npten, q::npeaks, q::npkl, q::nsstr})
    EXPECT_EQ(c, 0);
}

// Readers append one restraint at a time, asking for room for 1000 more:
// every store must then grow by at least half its size, so that a file of
// 100,000 restraints reallocates a few times instead of once a thousand.
TEST_F(RestraintStoreTest, AppendingOneAtATimeGrowsGeometrically) {
  struct Store {
    const char* name;
    void (*alo)(int, int);
    const double* (*first)();
  };
  const std::vector<Store> stores = {
      {"aco", aloaco, []() -> const double* { return q::aco.data(); }},
      {"cco", alocco, []() -> const double* { return q::cco.data(); }},
      {"rdc", alordc, []() -> const double* { return q::rdc.data(); }},
      {"pcs", alopcs, []() -> const double* { return q::pcs.data(); }},
  };
  const int n = 100000;
  for (const Store& s : stores) {
    SCOPED_TRACE(s.name);
    s.alo(1, 1000);
    int moves = 0;
    const double* at = s.first();
    for (int k = 2; k <= n; ++k) {
      s.alo(k, 1000);
      if (s.first() != at) ++moves;
      at = s.first();
    }
    EXPECT_LE(moves, 12);
    s.alo(n, 0);  // the reader's trim at the end
    EXPECT_NE(s.first(), nullptr);
  }
  EXPECT_EQ(q::aco.extent(2), n);
  EXPECT_EQ(q::cco.size(), n);
  EXPECT_EQ(q::rdc.size(), n);
  EXPECT_EQ(q::pcs.size(), n);
}

}  // namespace
}  // namespace quarn
