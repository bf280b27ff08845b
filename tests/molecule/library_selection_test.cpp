// Selections over the residue library (sellib) and over name lists
// (sellis), on the standard library.
#include "molecule/library_selection.h"

#include <gtest/gtest.h>

#include <string>

#include "common/standard_library.h"
#include "data/quarndata.h"

namespace quarn {
namespace {

namespace q = quarndata;

class LibrarySelection : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testing_library::read_standard_library()); }

  static int entry(const char* name) {
    for (int k = 1; k <= q::naa; ++k)
      if (q::aanam(k) == name) return k;
    return 0;
  }
  // Selected items of mode 1 (atoms) or 2 (angles) over all entries.
  static int count(const std::string& text, int mode = 1) {
    const int max = mode == 1 ? q::maxat : q::maxdih;
    Array2<bool> flags(max, q::naa);
    int status = -1;
    sellib(text, mode, flags, max, status);
    EXPECT_EQ(status, 0);
    int c = 0;
    for (int k = 1; k <= q::naa; ++k)
      for (int j = 1; j <= (mode == 1 ? q::nat(k) : q::ndih(k)); ++j) c += flags(j, k) ? 1 : 0;
    return c;
  }
  // Library atoms satisfying test over all entries.
  template <class Test>
  static int atoms_where(Test test) {
    int c = 0;
    for (int k = 1; k <= q::naa; ++k)
      for (int j = 1; j <= q::nat(k); ++j) c += test(j, k) ? 1 : 0;
    return c;
  }
  static int element(int j, int k) { return q::iatel(q::iattyp(j, k)); }
};

TEST_F(LibrarySelection, WordsAndOperators) {
  const int all = atoms_where([](int, int) { return true; });
  const int heavy = atoms_where([](int j, int k) { return element(j, k) > 1; });
  const int ca = atoms_where([](int j, int k) { return q::atnam(j, k) == "CA"; });
  const int ala = q::nat(entry("ALA"));
  const struct {
    const char* text;
    int expected;
  } cases[] = {
      {"*", all},
      {"", all},
      {"!", 0},
      {"! HEAVY", all - heavy},
      {"HEAVY", heavy},
      {"HEAVY +", all},
      {"HEAVY -", 0},
      {"heavy", 0},  // class words are upper case only: a name pattern here
      {"HYDROGEN", atoms_where([](int j, int k) { return element(j, k) == 1; })},
      {"PSEUDO", atoms_where([](int j, int k) { return element(j, k) == 0; })},
      {"SULFUR", atoms_where([](int j, int k) { return element(j, k) == 16; })},
      {"@ALA", ala},
      {"CA @ALA @GLY", 2 + 2},  // each entry holds the overlap CA of the residue before
      {"CA + @ALA", ca + ala - 2},
      {"@ALA / CA", 2},
      {"1HB", all},  // a word beginning with a digit is ignored: an empty term is every item
      {"&N_AMI @GLY", 1 + 1},
      {"~HB*", atoms_where([](int j, int k) { return q::atnaml(j, k).str().rfind("HB", 0) == 0; })},
      {"RENAMED", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(count(c.text), c.expected) << c.text;
}

TEST_F(LibrarySelection, RenamedAndLibraryNames) {
  const int k = entry("ALA");
  int hb = 0;
  for (int j = 1; j <= q::nat(k); ++j)
    if (q::atnam(j, k) == "HB1") hb = j;
  ASSERT_GT(hb, 0);
  q::atnam(hb, k) = "XB1";
  EXPECT_EQ(count("RENAMED"), 1);
  EXPECT_EQ(count("~HB1 @ALA"), 1);
  EXPECT_EQ(count("HB1 @ALA"), 0);
  q::atnam(hb, k) = q::atnaml(hb, k);
  EXPECT_EQ(count("RENAMED"), 0);
  // Angles: names, and class words as plain patterns.
  const int phi = [] {
    int c = 0;
    for (int e = 1; e <= q::naa; ++e)
      for (int j = 1; j <= q::ndih(e); ++j) c += q::dihnam(j, e) == "PHI" ? 1 : 0;
    return c;
  }();
  EXPECT_EQ(count("PHI", 2), phi);
  EXPECT_EQ(count("HEAVY", 2), 0);
  EXPECT_EQ(count("PHI @ALA", 2), 1);
}

TEST_F(LibrarySelection, LongTextIsReadToItsEnd) {
  // 120 residue words (600 characters) before the last one.
  std::string text;
  for (int i = 0; i < 120; ++i) text += "@XXX ";
  text += "@ALA";
  ASSERT_GT(text.size(), 500u);
  EXPECT_EQ(count(text), q::nat(entry("ALA")));
}

TEST(NameListSelection, FirstLastAndPatterns) {
  Array<Str<5>> names(1, 4);
  names(1) = "C_ALI";
  names(2) = "C_ARO";
  names(3) = "N_AMI";
  names(4) = "H_ALI";
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"*", "1111"},      {"", "1111"},         {"FIRST LAST", "1001"}, {"C_*", "1100"},
      {"C_* - FIRST", "0100"}, {"! *_ALI", "0110"}, {"1X", "0000"},     {"+ N*", "0010"},
  };
  for (const auto& c : cases) {
    Array<bool> flags(1, 4);
    int status = -1;
    sellis(c.text, flags, names, 4, status);
    std::string got;
    for (int i = 1; i <= 4; ++i) got += flags(i) ? '1' : '0';
    EXPECT_EQ(got, c.expected) << c.text;
    EXPECT_EQ(status, 0);
  }
  // No names: the flags stay as they are.
  Array<bool> flags(1, 1);
  flags(1) = true;
  int status = -1;
  sellis("!", flags, names, 0, status);
  EXPECT_TRUE(flags(1));
}

}  // namespace
}  // namespace quarn
