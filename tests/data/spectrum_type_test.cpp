// Resolving the format text of a peak list into spectrum type, column
// order and nuclei, on the spectrum types of the standard library.
#include "common/standard_library.h"
#include "data/spectrum_type.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "io/library_reader.h"
#include "data/spectradata.h"

namespace quarn {
namespace {

namespace q = quarndata;
namespace sd = spectradata;

class SpectrumType : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing_library::read_standard_library();
  }
  void SetUp() override {
    ASSERT_GT(sd::nspec, 0);
    previous_ = set_screen_sink([this](std::string_view l) { lines_.emplace_back(l); });
    tovrakdata::erflag = false;
  }
  void TearDown() override {
    set_screen_sink(previous_);
    tovrakdata::erflag = false;
  }
  static int type(const std::string& name) {
    for (int i = 1; i <= sd::nspec; ++i)
      if (sd::spec(i).name == name) return i;
    return 0;
  }
  // Resolves text; iel and iperm start at -7 so that untouched entries show.
  int resolve(const std::string& text, bool* status = nullptr) {
    iel.fill(-7);
    iperm.fill(-7);
    int ispec = 0;
    pikspc(text, ispec, iel, iperm, status);
    return ispec;
  }
  std::array<int, 8> iel{}, iperm{};
  std::vector<std::string> lines_;

 private:
  ScreenSink previous_;
};

TEST_F(SpectrumType, ColumnOrderAndNuclei) {
  struct Case {
    std::string text;
    std::string type;
    std::vector<int> order, nuclei;
  };
  const std::vector<Case> cases = {
      {"NOESY H1 H2", "NOESY", {1, 2}, {1, 1}},
      {"NOESY H2 H1", "NOESY", {2, 1}, {1, 1}},
      {"  NOESY   H2  H1 ", "NOESY", {2, 1}, {1, 1}},
      {"N15NOESY H1 H2 N2", "N15NOESY", {1, 2, 3}, {1, 1, 7}},
      {"N15NOESY N2 H1 H2", "N15NOESY", {3, 1, 2}, {1, 1, 7}},
      {"C13NOESY C2 H2 H1", "C13NOESY", {3, 2, 1}, {1, 1, 6}},
      {"HNCA C H N", "HNCA", {3, 1, 2}, {1, 7, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(resolve(c.text), type(c.type));
    EXPECT_FALSE(haverr());
    for (std::size_t k = 0; k < c.order.size(); ++k) {
      EXPECT_EQ(iperm[k], c.order[k]) << k;
      EXPECT_EQ(iel[k], c.nuclei[k]) << k;
    }
    EXPECT_EQ(iperm[c.order.size()], -7);
    EXPECT_EQ(iel[c.nuclei.size()], -7);
  }
}

TEST_F(SpectrumType, IllegalTexts) {
  const std::vector<std::string> texts = {
      "",                  // no word
      "ROESY H1 H2",       // unknown type
      "NOESY H1",          // too few dimension names
      "NOESY H1 H2 H3",    // too many
      "NOESY H1 H1",       // one dimension named twice, the other never
      "NOESY h1 H2",       // case counts
      "NOESY H1xxxxxx H2", // longer than a dimension name
      "NOESY",             // type only, without the status argument
  };
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    lines_.clear();
    tovrakdata::erflag = false;
    EXPECT_EQ(resolve(t), -1);
    EXPECT_TRUE(haverr());
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], "*** ERROR: Illegal peak list format \"" + t + "\".");
  }
}

TEST_F(SpectrumType, TypeNameOnlyTakesTheTypesOrder) {
  bool status = false;
  EXPECT_EQ(resolve("N15NOESY", &status), type("N15NOESY"));
  EXPECT_FALSE(haverr());
  EXPECT_TRUE(status);
  EXPECT_EQ(iperm[0], 1);
  EXPECT_EQ(iperm[1], 2);
  EXPECT_EQ(iperm[2], 3);
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0], "*** WARNING: No column order defined for the peak list. Will be automatically detected.");
  status = true;
  EXPECT_EQ(resolve("NOESY H2 H1", &status), type("NOESY"));
  EXPECT_FALSE(status);
}

TEST_F(SpectrumType, DimensionWithoutMatchingAtomType) {
  const int t = type("N15HSQC");
  ASSERT_GT(t, 0);
  sd::transfer_path& p = sd::spec(t).paths(1);
  const int pos = p.dimpos(2);
  const Str<6> saved = p.atyp(pos);
  p.atyp(pos) = "ZZ*";
  EXPECT_EQ(resolve("N15HSQC H N"), -1);
  EXPECT_TRUE(haverr());
  p.atyp(pos) = saved;
  tovrakdata::erflag = false;
  EXPECT_EQ(resolve("N15HSQC N H"), t);
  EXPECT_EQ(iel[0], 1);
  EXPECT_EQ(iel[1], 7);
}

TEST_F(SpectrumType, ColumnElementWithoutMessages) {
  // The element of the type dimension that column k holds, as pikspc gives
  // it; 0 where the text names no known type or no dimension in column k,
  // and never a message (the spectrum readers ask before the format is
  // checked).
  struct Case {
    std::string text;
    int column, element;
  };
  const std::vector<Case> cases = {
      {"N15NOESY H1 N2 H2", 1, 1}, {"N15NOESY H1 N2 H2", 2, 7}, {"N15NOESY H1 N2 H2", 3, 1},
      {"C13NOESY C2 H2 H1", 1, 6}, {"HNCA C H N", 3, 7},       {"NOESY H1 H2", 3, 0},
      {"NOESY H1 H2", 0, 0},       {"ROESY H1 H2", 1, 0},      {"NOESY h1 H2", 1, 0},
      {"", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " column " + std::to_string(c.column));
    EXPECT_EQ(format_column_element(c.text, c.column), c.element);
  }
  EXPECT_FALSE(haverr());
  EXPECT_TRUE(lines_.empty());
  EXPECT_EQ(element_isotope(1), "1H");
  EXPECT_EQ(element_isotope(6), "13C");
  EXPECT_EQ(element_isotope(7), "15N");
  EXPECT_EQ(element_isotope(15), "31P");
  EXPECT_EQ(element_isotope(0), "");
  EXPECT_EQ(element_isotope(8), "");
}

}  // namespace
}  // namespace quarn
