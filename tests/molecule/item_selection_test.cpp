// Selection of peak entries, distance restraints and couplings on small
// stores filled here, on the peptide of selection_molecule.h.
#include "molecule/item_selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "data/selectdata.h"
#include "support/text_utils.h"
#include "selection_molecule.h"

namespace quarn {
namespace {

namespace q = quarndata;

int atom(const char* name, int r) {
  for (int a = q::ifira(r); a < q::ifira(r + 1); ++a)
    if (q::anam(a) == name) return a;
  ADD_FAILURE() << name << " " << r;
  return 0;
}

class ItemSelectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { built_ = selection_test::build_peptide(); }
  void SetUp() override {
    ASSERT_TRUE(built_);
    tovrakdata::erflag = false;
    delsel("", 0);
    fill_peaks();
    fill_restraints();
  }
  void TearDown() override {
    tovrakdata::erflag = false;
    set_screen_sink({});
  }

  // Two lists (noesy, tocsy) of 2D peaks with the same nuclei. Entries:
  // 1-3 one peak of three assignments, 4 a single assignment, 5 an
  // unassigned peak of list 2 at the position of entry 4, 6 a peak of
  // list 2 assigned with its atoms swapped between the dimensions.
  static void fill_peaks() {
    q::npkl = 2;
    alopkl();
    for (int l = 1; l <= 2; ++l) {
      q::ndim(l) = 2;
      for (int d = 1; d <= 2; ++d) {
        q::ipel(d, l) = 1;
        q::tolpkl(d, l) = 0.02;
      }
    }
    q::pklnam(1) = "noesy";
    q::pklnam(2) = "tocsy";
    q::npeaks = 6;
    alopik(6, 0);
    const struct {
      int list, number, inpk;
      double p1, p2;
      int a1, a2;
      double qf;
    } peaks[] = {
        {1, 1, 3, 8.5, 4.3, atom("H", 4), atom("HA", 4), 1.0},
        {1, 1, -1, 8.5, 4.3, atom("H", 4), atom("HA", 3), 1.0},
        {1, 1, -2, 8.5, 4.3, atom("H", 3), atom("H", 4), 1.0},
        {1, 2, 1, 8.0, 4.0, atom("H", 5), atom("HA", 5), 1.0},
        {2, 1, 1, 8.0, 4.0, 0, 0, 1.0},
        {2, 2, 1, 4.2, 8.3, atom("HA", 7), atom("H", 7), 0.5},
    };
    for (int i = 1; i <= 6; ++i) {
      const auto& p = peaks[i - 1];
      inipik(i);
      q::ipkl(i) = p.list;
      q::npk(i) = p.number;
      q::inpk(i) = p.inpk;
      q::ppm(1, i) = p.p1;
      q::ppm(2, i) = p.p2;
      q::ipa(1, i) = p.a1;
      q::ipa(2, i) = p.a2;
      q::qf(i) = p.qf;
    }
  }

  // Distance restraints: entries 1-2 one upper limit with two atom pairs,
  // 3 a lower limit with a comment, 4 a long-range upper limit from peak 7.
  // Couplings: 1 and 2 single restraints.
  static void fill_restraints() {
    q::ndco = 4;
    alodco(4, 0, 20);
    for (int i = 1; i <= 4; ++i) inidco(i);
    const int pairs[4][2] = {{atom("H", 4), atom("HA", 4)},
                             {atom("H", 4), atom("HA", 3)},
                             {atom("H", 5), atom("H", 6)},
                             {atom("CA", 1), atom("CA", 12)}};
    const double bound[4] = {5.0, 0.0, -2.0, 4.0};
    const int pointer[4] = {2, -1, 1, 1};
    for (int i = 1; i <= 4; ++i) {
      q::idcoa(1, i) = pairs[i - 1][0];
      q::idcoa(2, i) = pairs[i - 1][1];
      q::dco(i) = bound[i - 1];
      q::indco(i) = pointer[i - 1];
      q::idcpk(i) = 0;
    }
    q::dcocmt(3) = "hbond";
    q::qfdco(4) = 0.3;
    q::idcpk(4) = 7;

    q::ncco = 2;
    alocco(2, 0);
    q::iccoa(1, 1) = atom("H", 5);
    q::iccoa(2, 1) = atom("HA", 5);
    q::iccoa(1, 2) = atom("HA", 3);
    q::iccoa(2, 2) = atom("HB2", 3);
    q::cco(1) = 7.0;
    q::cco(2) = 3.0;
    q::incco(1) = q::incco(2) = 1;
  }

  // The selected item numbers of text for the kind.
  static std::set<int> run(const std::string& text, int kind) {
    Array<Str<1000>> words(1, 500);
    int n = 0;
    ssplit(text, words, n, 500);
    const int count = kind == 3 ? q::npeaks : kind == 4 ? q::ndco : q::ncco;
    Array<bool> flags(1, count);
    seltwo(words, n, flags, kind);
    std::set<int> s;
    for (int i = 1; i <= count; ++i)
      if (flags(i)) s.insert(i);
    return s;
  }

  static inline bool built_ = false;
};

TEST_F(ItemSelectionTest, Peaks) {
  const struct {
    const char* text;
    std::set<int> expected;
  } cases[] = {
      {"", {1, 2, 3, 4, 5, 6}},
      {"*", {1, 2, 3, 4, 5, 6}},
      {"all", {1, 2, 3, 4, 5, 6}},
      {"**", {1, 2, 3, 4, 5, 6}},
      {"quality=0..1", {1, 2, 3, 4, 6}},
      {"quality=0.6..1", {1, 2, 3, 4}},
      {"H,*", {1, 2, 3, 4, 6}},
      {"H,* ordered", {1, 2, 3, 4}},
      {",HA", {1, 2, 4, 6}},
      {"H 4,HA", {1, 2}},
      {"@PHE,*", {2, 3}},
      {"levels=0..0", {1, 4, 6}},
      {"levels=1..1", {2, 3}},
      {"extlevels=1", {2, 3}},
      {"assdiag", {}},
      {"assignment=1", {1, 4, 6}},
      {"assignment=2..3", {2, 3}},
      {"ambiguity=2..1000", {1, 2, 3}},
      {"list=2", {6}},
      {"list=2 **", {5, 6}},
      {"list=tocsy **", {5, 6}},
      {"list=4 **", {}},
      {"list=1..2", {1, 2, 3, 4, 6}},
      {"HA 3,* multiple=ifany", {1, 2, 3}},
      {"HA 3,* multiple=ifall", {}},
      {"multiple=ifall", {1, 2, 3, 4, 6}},
      {"multiple=no", {4, 6}},
      {"overlap=0 **", {1, 2, 3, 4, 5}},
      {"overlap=-1 **", {}},
      {"ppm1=7..9 **", {1, 2, 3, 4, 5}},
      {"ppm2=8..9", {6}},
      {"diagonal=4.2..4.2 **", {1, 2, 3}},
      {"numbers=2 **", {4, 6}},
      {"index=2..4 **", {2, 3, 4}},
      {"intrachain interchain", {}},
      {"H 2", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.text, 3), c.expected) << c.text;
    EXPECT_FALSE(haverr()) << c.text;
  }
}

// overlap= against a plain test of every pair of entries: many peaks in a
// small box (so that most have neighbours), pairs at exactly the distance,
// a list of other nuclei at the same positions, a peak without a position.
TEST_F(ItemSelectionTest, OverlapAgreesWithEveryPair) {
  const int n = 300;
  q::npeaks = n;
  alopik(n, 0);
  q::ipel(1, 2) = 2;  // list 2: another nucleus in dimension 1
  std::uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
  };
  for (int i = 1; i <= n; ++i) {
    inipik(i);
    q::ipkl(i) = i % 7 == 0 ? 2 : 1;
    q::npk(i) = i;
    q::inpk(i) = 1;
    q::ppm(1, i) = 8.0 + 0.6 * next();
    q::ppm(2, i) = 4.0 + 0.6 * next();
  }
  // Entries 2 and 3: one tolerance apart in dimension 1 only; 5 and 6 the
  // same in both dimensions; 4 has no position.
  q::ppm(1, 2) = 20.0;
  q::ppm(2, 2) = 20.0;
  q::ppm(1, 3) = 20.0 + q::tolpkl(1, 1);
  q::ppm(2, 3) = 20.0;
  q::ppm(1, 4) = std::nan("");
  q::ppm(1, 5) = q::ppm(1, 6) = -3.0;
  q::ppm(2, 5) = q::ppm(2, 6) = -3.0;
  for (double d : {0.0, 0.5, 1.0, 2.0, 6.0}) {
    const double v = d * d;
    std::set<int> expected;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        if (j == i || q::ipel(1, q::ipkl(i)) != q::ipel(1, q::ipkl(j))) continue;
        double sum = 0.0;
        for (int k = 1; k <= 2; ++k) {
          const double t = std::max(q::tolppm(k), q::tolpkl(k, q::ipkl(i)));
          const double x = (q::ppm(k, i) - q::ppm(k, j)) / t;
          sum += x * x;
        }
        if (sum <= v) {
          expected.insert(i);
          break;
        }
      }
    const std::string text = "** overlap=" + std::to_string(d);
    const std::set<int> got = run(text, 3);
    EXPECT_EQ(got, expected) << text;
    EXPECT_EQ(got.count(5) + got.count(6), 2u) << text;
    EXPECT_EQ(got.count(4), 0u) << text;
    EXPECT_EQ(got.count(2), d >= 1.0 ? 1u : 0u) << text;
  }
}

TEST_F(ItemSelectionTest, SavedPeakSelectionsAndSubsets) {
  Array<bool> saved(1, q::npeaks);
  for (int i = 1; i <= q::npeaks; ++i) saved(i) = i == 2 || i == 5;
  savsel("mine", saved, 3);
  EXPECT_EQ(run("mine", 3), (std::set<int>{2, 5}));
  EXPECT_EQ(run("mine quality=0..1", 3), (std::set<int>{2, 5}));
  EXPECT_EQ(run("other", 3), (std::set<int>{}));
  EXPECT_EQ(run("fraction=0.5 **", 3).size(), 3u);
  EXPECT_EQ(run("fraction=1.0 **", 3).size(), 6u);
}

TEST_F(ItemSelectionTest, DistanceRestraintsAndCouplings) {
  const struct {
    const char* text;
    int kind;
    std::set<int> expected;
  } cases[] = {
      {"", 4, {1, 2, 3, 4}},
      {"upl", 4, {1, 2, 4}},
      {"lol", 4, {3}},
      {"upl lol", 4, {1, 2, 3, 4}},
      {"limit=4.5..6", 4, {1}},
      {"comment=hb*", 4, {3}},
      {"quality=0..0.5", 4, {4}},
      {"numbers=7", 4, {4}},
      {"ambiguity=2", 4, {1, 2}},
      {"levels=11", 4, {4}},
      {"index=2..3", 4, {2, 3}},
      {"intrachain", 4, {1, 2, 3, 4}},
      {"interchain", 4, {}},
      {"H,HA", 4, {1, 2}},
      {"H,HA multiple=ifany", 4, {1, 2}},
      {"H,HA 3 multiple=ifall", 4, {}},
      {"", 5, {1, 2}},
      {"limit=5..10", 5, {1}},
      {"HB*,*", 5, {2}},
      {"@PHE,@PHE", 5, {2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.text, c.kind), c.expected) << c.text << " kind " << c.kind;
    EXPECT_FALSE(haverr()) << c.text;
  }
  EXPECT_EQ(run("fraction=0.5", 4).size(), 2u);
  // An unset atom counts as absent: only "**" takes the restraint.
  q::idcoa(2, 4) = q::unset_atom;
  EXPECT_EQ(run("quality=0..1", 4), (std::set<int>{1, 2, 3}));
  EXPECT_EQ(run("**", 4), (std::set<int>{1, 2, 3, 4}));
  EXPECT_EQ(run("CA,**", 4), (std::set<int>{4}));
}

TEST_F(ItemSelectionTest, Errors) {
  std::vector<std::string> lines;
  set_screen_sink([&](std::string_view l) { lines.emplace_back(l); });
  for (const char* bad : {"all H", "bogus=1", "levels=x", "volume=1..2"}) {
    tovrakdata::erflag = false;
    // volume= belongs to peaks only.
    run(bad, std::string(bad) == "volume=1..2" ? 4 : 3);
    EXPECT_TRUE(haverr()) << bad;
  }
  tovrakdata::erflag = false;
  lines.clear();
  // Couplings take no options of their own, so the filter reaches the atoms.
  run("H shift=9.0..7.5,*", 5);
  EXPECT_TRUE(haverr());
  bool found = false;
  for (const auto& l : lines) found = found || l.find("Illegal atom selection \"H shift=9.0..7.5,*\".") != std::string::npos;
  EXPECT_TRUE(found) << (lines.empty() ? std::string("no output") : lines.back());
}

TEST(ItemSelectionDeath, IllegalKind) {
  Array<Str<1000>> words(1, 1);
  int n = 0;
  Array<bool> flags(1, 1);
  EXPECT_DEATH(seltwo(words, n, flags, 7), "");
}

}  // namespace
}  // namespace quarn
