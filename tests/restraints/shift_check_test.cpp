// The shift-list consistency check on a hand-made valine side chain.
#include "restraints/shift_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/interpreter_fixture.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"

namespace quarn {
namespace {

namespace q = quarndata;

// Atoms: 1 HG11 2 HG12 3 HG13 4 HG21 5 HG22 6 HG23 7 QG1 (1-3) 8 QG2 (4-6)
// 9 QQG (1-6), in residue VAL 12; two shift lists.
class ShiftCheck : public testing_interp::InterpreterTest {
 protected:
  // Builds the atom tables directly, so no library or sequence has to be read. The links run both
  // ways and must agree: iqa(1..nqa, p) lists the protons of pseudo atom p, and iaq leads from a
  // proton back to its methyl pseudo atom.
  void SetUp() override {
    InterpreterTest::SetUp();
    const std::vector<std::string> names = {"HG11", "HG12", "HG13", "HG21", "HG22",
                                            "HG23", "QG1",  "QG2",  "QQG"};
    q::na = 9;
    q::nr = 1;
    q::npkl = 2;
    q::anam.allocate(1, 9);
    q::iar.allocate(1, 9);
    q::iaq.allocate(1, 9);
    q::nqa.allocate(1, 9);
    q::iqa.allocate(1, 6, 1, 9);
    q::iqa.fill(0);
    q::rnam.allocate(1, 1);
    q::rnum.allocate(1, 1);
    q::rnam(1) = "VAL";
    q::rnum(1) = "12";
    for (int a = 1; a <= 9; ++a) {
      q::anam(a) = names[a - 1];
      q::iar(a) = 1;
      q::nqa(a) = 0;
      // Holds one pseudo atom per proton, the inner one: HG22 (5) gives 8, not 9. That QQG also
      // covers it follows only from the iqa entries of atom 9.
      q::iaq(a) = a <= 3 ? 7 : (a <= 6 ? 8 : 0);
    }
    q::nqa(7) = q::nqa(8) = 3;
    q::nqa(9) = 6;
    for (int k = 1; k <= 3; ++k) {
      q::iqa(k, 7) = k;
      q::iqa(k, 8) = 3 + k;
    }
    for (int k = 1; k <= 6; ++k) q::iqa(k, 9) = k;
    q::iprot.allocate(1, 9, 1, 2);
    q::shift.allocate(1, 9, 1, 2);
    // Both lists start without shifts; a test adds each one through set(), which changes iprot and
    // shift together.
    q::iprot.fill(0);
    q::shift.fill(999.0);
  }
  // Zeroing the counts is enough to hide the tables from later tests; the arrays stay allocated.
  void TearDown() override {
    q::na = q::nr = q::npkl = 0;
    InterpreterTest::TearDown();
  }
  void set(int atom, int list, double value) {
    q::iprot(atom, list) = 1;
    q::shift(atom, list) = value;
  }
  // Clears the captured lines first, so a second call in one test returns only its own messages.
  // List 0 checks both lists.
  std::vector<std::string> run(int list) {
    lines_.clear();
    chkcsl(list, [](std::string_view m) { wrnmsg(m); });
    return lines_;
  }
};

TEST_F(ShiftCheck, PseudoAtomAndOneOfItsProtons) {
  set(7, 1, 0.95);
  set(2, 1, 0.9);
  EXPECT_EQ(run(1), std::vector<std::string>{
                        "*** WARNING: Inconsistency in chemical shift list 1 for VAL 12: QG1 0.950, HG12 0.900"});
}

TEST_F(ShiftCheck, InnerPseudoAtomListedOnceAfterItsFirstAtom) {
  set(9, 1, 1.0);
  set(7, 1, 0.95);
  set(8, 1, 1.05);
  set(5, 1, 1.1);
  // Atom order: QG2 (8) before QQG (9); QG1 has no proton with a shift.
  EXPECT_EQ(run(1), (std::vector<std::string>{
                        "*** WARNING: Inconsistency in chemical shift list 1 for VAL 12: QG2 1.050, HG22 1.100",
                        "*** WARNING: Inconsistency in chemical shift list 1 for VAL 12: QQG 1.000, QG1 0.950, "
                        "QG2 1.050, HG22 1.100"}));
}

TEST_F(ShiftCheck, NoMessageWithoutBothSidesAndListsInOrder) {
  set(7, 1, 0.95);           // pseudo atom alone
  set(4, 2, 1.0);            // protons alone
  // List 1 holds only QG1 and list 2 only HG21 here, so neither has a pair to compare.
  EXPECT_TRUE(run(0).empty());
  set(8, 2, 1.05);
  set(7, 2, 0.95);
  set(1, 2, 0.9);
  set(1, 1, 0.9);
  // HG21 still has its 1.000 from above, hence the third message. Lists come first, then atoms
  // within a list.
  const auto lines = run(0);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("list 1 for VAL 12: QG1 0.950, HG11 0.900"), std::string::npos);
  EXPECT_NE(lines[1].find("list 2 for VAL 12: QG1 0.950, HG11 0.900"), std::string::npos);
  EXPECT_NE(lines[2].find("list 2 for VAL 12: QG2 1.050, HG21 1.000"), std::string::npos);
  // Inconsistencies are reported as warnings and leave the error flag unset.
  EXPECT_FALSE(haverr());
}

}  // namespace
}  // namespace quarn
