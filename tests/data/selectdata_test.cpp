// Saved selections: save, recall and delete by name and kind, and peak and
// restraint selections that follow their items through the stores.
#include "data/selectdata.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"

namespace quarn {
namespace {

namespace q = quarndata;
namespace sd = selectdata;

Array<bool> flags(const std::vector<int>& on, int n) {
  Array<bool> f(n);
  f.fill(false);
  for (int i : on) f(i) = true;
  return f;
}

std::vector<int> selected(const Array<bool>& f) {
  std::vector<int> r;
  for (long i = 1; i <= f.ubound(); ++i)
    if (f(i)) r.push_back(static_cast<int>(i));
  return r;
}

// The items of a saved selection, or {-1} when the name is not found.
std::vector<int> recall(const std::string& name, int kind, int n) {
  Array<bool> f(n);
  f.fill(false);
  bool notfound = false;
  recsel(name, f, kind, notfound);
  if (notfound) return {-1};
  return selected(f);
}

class SelectDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    delsel("", 0);
    q::na = 6;
    q::nd = 4;
  }
  void TearDown() override {
    delsel("", 0);
    q::na = 0;
    q::nd = 0;
    q::npeaks = 0;
    q::ndco = 0;
    alopik(0, 0);
    alodco(0, 0);
  }
};

TEST_F(SelectDataTest, SaveAndRecallByExactName) {
  savsel("core", flags({1, 2}, 6), 1);
  savsel("core", flags({3}, 6), 1);  // overwrites
  savsel("Core", flags({4}, 6), 1);  // case counts
  savsel("core  ", flags({5}, 6), 1);  // trailing blanks do not
  EXPECT_EQ(sd::nasl, 2);
  EXPECT_EQ(recall("core", 1, 6), std::vector<int>{5});
  EXPECT_EQ(recall("Core", 1, 6), std::vector<int>{4});
  EXPECT_EQ(recall("CORE", 1, 6), std::vector<int>{-1});
  EXPECT_EQ(recall("core", 2, 4), std::vector<int>{-1});  // kinds are separate
  EXPECT_EQ(sd::asl.extent(1), 6);
  EXPECT_EQ(sd::asl.extent(2), 2);
}

// A name longer than the stored 20 characters is stored cut and compared
// cut: saving it again replaces the entry, recalling it finds it.
TEST_F(SelectDataTest, LongNamesAreStoredAndComparedCut) {
  const std::string name = "a_rather_long_selection_name";  // 28 characters
  savsel(name, flags({1}, 6), 1);
  EXPECT_EQ(sd::aslnam(1).str(), name.substr(0, 20));
  EXPECT_EQ(recall(name, 1, 6), std::vector<int>{1});
  EXPECT_EQ(recall(name.substr(0, 20), 1, 6), std::vector<int>{1});
  savsel(name, flags({2}, 6), 1);
  EXPECT_EQ(sd::nasl, 1);
  EXPECT_EQ(recall(name, 1, 6), std::vector<int>{2});
}

TEST_F(SelectDataTest, Delete) {
  struct Case {
    std::string pattern;
    std::vector<std::string> left;
  };
  const std::vector<Case> cases = {
      {"*", {}},
      {"", {}},
      {"nothing", {"one", "two", "three"}},
      {"two", {"one", "three"}},
      {"t*", {"one"}},
      {"?n?", {"two", "three"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    delsel("", 2);
    savsel("one", flags({1}, 4), 2);
    savsel("two", flags({2}, 4), 2);
    savsel("three", flags({3}, 4), 2);
    delsel(c.pattern, 2);
    ASSERT_EQ(sd::ndsl, static_cast<int>(c.left.size()));
    EXPECT_EQ(sd::dslnam.size(), sd::ndsl);
    EXPECT_EQ(sd::dsl.extent(2), sd::ndsl);
    const std::vector<std::string> all = {"one", "two", "three"};
    for (int s = 1; s <= sd::ndsl; ++s) {
      const std::string& name = c.left[static_cast<std::size_t>(s - 1)];
      EXPECT_EQ(sd::dslnam(s).str(), name);
      // The flags moved with their name.
      int item = 0;
      for (std::size_t k = 0; k < all.size(); ++k)
        if (all[k] == name) item = static_cast<int>(k) + 1;
      EXPECT_EQ(recall(name, 2, 4), std::vector<int>{item});
    }
  }
}

TEST_F(SelectDataTest, KindZeroEmptiesEveryStoreAndRecallNeedsInit) {
  q::npeaks = 2;
  alopik(2, 0);
  for (int k = 1; k <= 7; ++k) savsel("s", flags({1}, 2), k);
  delsel("", 0);
  for (int c : {sd::nasl, sd::ndsl, sd::npsl, sd::nbsl, sd::njsl, sd::nrsl, sd::nssl})
    EXPECT_EQ(c, 0);
  EXPECT_EQ(recall("s", 3, 2), std::vector<int>{-1});

  // Before the stores are initialised recall finds nothing, and the first
  // delete empties all of them whatever its kind.
  savsel("kept", flags({2}, 6), 1);
  sd::slinit = true;
  EXPECT_EQ(recall("kept", 1, 6), std::vector<int>{-1});
  delsel("other", 5);
  EXPECT_FALSE(sd::slinit);
  EXPECT_EQ(sd::nasl, 0);
}

TEST_F(SelectDataTest, IllegalKindIsFatal) {
  EXPECT_EXIT(savsel("x", flags({}, 6), 8), testing::ExitedWithCode(1), "");
  EXPECT_EXIT(recall("x", 0, 6), testing::ExitedWithCode(1), "");
  EXPECT_EXIT(delsel("x", -1), testing::ExitedWithCode(1), "");
}

// Deleting peaks 2 and 3 of five by copying the survivors down: a saved
// selection of peaks 1 and 4 then holds the new peaks 1 and 2.
TEST_F(SelectDataTest, PeakSelectionFollowsDeletedPeaks) {
  q::npeaks = 5;
  alopik(5, 100);
  for (int i = 1; i <= 5; ++i) {
    inipik(i);
    q::npk(i) = i;
  }
  savsel("mine", flags({1, 4}, 5), 3);
  savsel("last", flags({5}, 5), 3);
  int kept = 0;
  for (int i = 1; i <= q::npeaks; ++i)
    if (i != 2 && i != 3) coppik(i, ++kept);
  q::npeaks = kept;
  alopik(q::npeaks, 0);
  EXPECT_EQ(recall("mine", 3, 3), (std::vector<int>{1, 2}));
  EXPECT_EQ(recall("last", 3, 3), std::vector<int>{3});
  EXPECT_EQ(q::npk(2), 4);

  // An appended peak belongs to no saved selection.
  alopik(4, 100);
  q::npeaks = 4;
  inipik(4);
  EXPECT_EQ(recall("mine", 3, 4), (std::vector<int>{1, 2}));
}

TEST_F(SelectDataTest, RestraintSelectionFollowsInsertion) {
  q::ndco = 3;
  alodco(3, 0);
  for (int i = 1; i <= 3; ++i) inidco(i);
  savsel("b", flags({2, 3}, 3), 4);
  // Insert a new restraint in front: move everything up by one.
  alodco(4, 10);
  for (int i = 3; i >= 1; --i) copdco(i, i + 1);
  inidco(1);
  q::ndco = 4;
  EXPECT_EQ(recall("b", 4, 4), (std::vector<int>{3, 4}));
}

}  // namespace
}  // namespace quarn
