// The selection front: leading marks, combination with the current
// selection, absent parameters, counting and errors, on a molecule built
// from the standard library (PHE 1, LEU 2, VAL 3, GLY 4).
#include "molecule/selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/quarndata.h"
#include "interpreter/options.h"
#include "interpreter/tovrakdata.h"
#include "standard_molecule.h"

namespace quarn {
namespace {

namespace q = quarndata;
using testing_molecule::ScreenCapture;

// The molecule is built once for the suite, while the current selection is set anew before each
// test. Peaks and restraints live in the same global data, so a test that adds them sets their
// count back to zero.
class SelectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testing_molecule::build_standard({"PHE", "LEU", "VAL", "GLY"}, {"1", "2", "3", "4"}));
  }
  void SetUp() override {
    tovrakdata::erflag = false;
    // Current selection: the atoms of residue 2.
    for (int a = 1; a <= q::na; ++a) q::asel(a) = q::iar(a) == 2;
  }
  void TearDown() override { tovrakdata::erflag = false; }

  // Parses the parameters against a definition with a selection option.
  static void parse(std::vector<std::string> values, const char* definition = "selection=*= other=*=CA") {
    int n = static_cast<int>(values.size());
    params(values, n, definition);
    // A fatal assertion in a helper leaves only the helper; the calling test continues.
    ASSERT_FALSE(haverr());
  }
  // Evaluates the parameter that parse stored last, so parse has to run first. The flags are sized
  // for atoms, which suits kind 1 and its negative; the count arrives separately in q::nsel.
  static Array<bool> evaluate(const char* name, int kind) {
    Array<bool> f(1, q::na);
    getsel(name, kind, f);
    return f;
  }
};

bool named(int a, const char* name) { return q::anam(a) == name; }

int count(const Array<bool>& f, int n) {
  int c = 0;
  for (int i = 1; i <= n; ++i) c += f(i) ? 1 : 0;
  return c;
}

TEST_F(SelectionTest, MarksCombineWithTheCurrentSelection) {
  struct Case {
    const char* value;
    bool (*expected)(bool current, bool ca);
  };
  // A "!" before "+", "-" or "/" inverts the current selection, one after it inverts the new
  // expression. For "!-!CA" that means not current, minus everything but CA, which leaves the CA
  // atoms outside residue 2. In "!!CA" the two marks do not cancel.
  const Case cases[] = {
      {"CA", [](bool, bool ca) { return ca; }},
      {"*", [](bool, bool) { return true; }},
      {"+*", [](bool, bool) { return true; }},
      {"-*", [](bool, bool) { return false; }},
      {"+CA", [](bool c, bool ca) { return c || ca; }},
      {"-CA", [](bool c, bool ca) { return c && !ca; }},
      {"/CA", [](bool c, bool ca) { return c && ca; }},
      {"!CA", [](bool, bool ca) { return !ca; }},
      {"!!CA", [](bool, bool ca) { return !ca; }},
      {"!+CA", [](bool c, bool ca) { return !c || ca; }},
      {"+!CA", [](bool c, bool ca) { return c || !ca; }},
      {"!-!CA", [](bool c, bool ca) { return !c && ca; }},
  };
  for (const auto& c : cases) {
    parse({std::string("selection=") + c.value});
    const Array<bool> f = evaluate("selection", 1);
    ASSERT_FALSE(haverr()) << c.value;
    int expected_count = 0;
    for (int a = 1; a <= q::na; ++a) {
      // Reading q::asel after the evaluation works because getsel leaves the current selection
      // unchanged.
      const bool e = c.expected(q::asel(a), named(a, "CA"));
      EXPECT_EQ(f(a), e) << c.value << " atom " << a;
      expected_count += e ? 1 : 0;
    }
    EXPECT_EQ(q::nsel, expected_count) << c.value;
  }
}

TEST_F(SelectionTest, AbsentParameter) {
  parse({});
  Array<bool> f = evaluate("selection", 1);
  for (int a = 1; a <= q::na; ++a) EXPECT_EQ(f(a), q::asel(a));
  EXPECT_EQ(q::nsel, count(q::asel, q::na));
  // A negative kind evaluates the default of the definition.
  f = evaluate("other", -1);
  for (int a = 1; a <= q::na; ++a) EXPECT_EQ(f(a), named(a, "CA"));
  // Each of the four residues has one CA atom, so the count equals the number of residues.
  EXPECT_EQ(q::nsel, q::nr);
  // The front leaves the current selection alone.
  EXPECT_EQ(count(q::asel, q::na), q::ifira(3) - q::ifira(2));
}

TEST_F(SelectionTest, EvaluationErrorKeepsTheCount) {
  parse({"selection=!+shift=9.0..7.5"});
  // No count can be negative, so finding -5 afterwards proves that the failed evaluation did not
  // write q::nsel.
  q::nsel = -5;
  ScreenCapture screen;
  evaluate("selection", 1);
  EXPECT_TRUE(haverr());
  EXPECT_EQ(q::nsel, -5);
  // The message quotes the expression without its leading "!+", since the marks are taken off
  // before the rest is evaluated.
  EXPECT_NE(screen.text().find("Illegal selection \"shift=9.0..7.5\"."), std::string::npos) << screen.text();
}

TEST_F(SelectionTest, PseudocontactShiftsByTheirAtom) {
  // Three restraints on CA 1, HA 2 and CA 3.
  q::npcs = 3;
  q::ipcsa.allocate(1, 3);
  q::pcssel.allocate(1, 3);
  // With no restraint currently selected, the flags expected below can come only from the unmarked
  // "CA" expression.
  q::pcssel.fill(false);
  q::ipcsa(1) = testing_molecule::atom_named(1, "CA");
  q::ipcsa(2) = testing_molecule::atom_named(2, "HA");
  q::ipcsa(3) = testing_molecule::atom_named(3, "CA");
  parse({"selection=CA"});
  Array<bool> f;
  // Kind 7 yields one flag per restraint rather than per atom: restraint 2 sits on HA and drops
  // out, leaving a count of 2.
  getsel("selection", 7, f);
  ASSERT_FALSE(haverr());
  EXPECT_TRUE(f(1));
  EXPECT_FALSE(f(2));
  EXPECT_TRUE(f(3));
  EXPECT_EQ(q::nsel, 2);
  q::npcs = 0;
}

TEST_F(SelectionTest, PeaksAreCountedOncePerPeak) {
  // Two peaks of three assignment entries each, all selected.
  q::npeaks = 6;
  q::inpk.allocate(1, 6);
  q::psel.allocate(1, 6);
  for (int i = 1; i <= 6; ++i) {
    // Only the first entry of a peak carries the peak number, the others hold -1: entry 1 gives 3
    // / 3 = 1 and entry 4 gives 6 / 3 = 2.
    q::inpk(i) = (i == 1 || i == 4) ? (i + 2) / 3 : -1;
    q::psel(i) = true;
  }
  parse({});
  Array<bool> f;
  // The absent parameter returns the current peak selection, so all six entries are flagged, while
  // q::nsel counts the two peaks.
  getsel("selection", 3, f);
  EXPECT_EQ(count(f, 6), 6);
  EXPECT_EQ(q::nsel, 2);
  q::npeaks = 0;
}

TEST(SelectionDeathTest, IllegalKindIsFatal) {
  std::vector<std::string> values;
  int n = 0;
  params(values, n, "selection=*=");
  Array<bool> f(1, 1);
  // The death test runs the call in a child process, so the exit does not end the test program and
  // the second kind can be tried as well.
  EXPECT_EXIT(getsel("selection", 0, f), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(getsel("selection", -8, f), ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace quarn
