// The shift-list branches of the read command: which lists a shift list
// serves, its name, and the reference shifts.
#include "io/shift_list_commands.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/interpreter_fixture.h"
#include "io/shift_list_reader.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "writer_molecule.h"

namespace quarn {
namespace {

namespace q = quarndata;

// Residues 1 GLY, 2 ALA, 3 LYS; three peak lists whose shift lists give HA
// of residue 2 the shifts 1.0, 2.0 and 3.0 and the reference shift 9.0.
class ShiftListCommand : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    writertest::make_molecule("GLY 1\nALA\nLYS\n");
    ha_ = atom(2, "HA");
    h_ = atom(3, "H");
    q::refcsl = false;
    q::npkl = 3;
    alopkl();
    for (int l = 1; l <= 3; ++l) {
      for (int a = 1; a <= q::na; ++a) {
        q::iprot(a, l) = -999999;
        q::shift(a, l) = 999.0;
        q::iprotr(a, l) = -999999;
        q::shiftr(a, l) = 999.0;
      }
      q::iprot(ha_, l) = 1;
      q::shift(ha_, l) = l;
      q::iprotr(ha_, l) = 1;
      q::shiftr(ha_, l) = 9.0;
      q::cslnam(l) = "old.prot";
    }
    lines_.clear();
  }
  void TearDown() override {
    q::npkl = 0;
    q::refcsl = false;
    InterpreterTest::TearDown();
  }

  void read(const std::string& text, const std::string& file, std::vector<std::string> options = {},
            int mode = 0, const std::string& kind = "prot") {
    Array<Str<1000>> args(1, 10);
    int n = 0;
    for (const auto& o : options) args(++n) = o;
    setcmd("read " + kind);
    std::istringstream in(text);
    read_shift_list(args, n, in, kind == "prot" ? kShiftXeasy : kind == "bmrb" ? kShiftNmrStar : kShiftNmrView, file,
                    mode);
  }

  static int atom(int r, const std::string& name) {
    for (int a = q::ifira(r); a < q::ifira(r + 1); ++a)
      if (q::anam(a) == name) return a;
    return 0;
  }

  int ha_ = 0;
  int h_ = 0;
};

// Without append the list serves every peak list; the reference shifts are
// cleared while no reference list was ever read.
TEST_F(ShiftListCommand, ListServesEveryPeakList) {
  read("1 4.21 0.02 HA 2\n2 8.10 0.02 H 3\n", "s.prot");
  ASSERT_FALSE(haverr());
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0], "    Chemical shift list \"s.prot\" read, 2 chemical shifts.");
  EXPECT_EQ(q::npkl, 3);
  for (int l = 1; l <= 3; ++l) {
    SCOPED_TRACE(l);
    EXPECT_DOUBLE_EQ(q::shift(ha_, l), 4.21);
    EXPECT_DOUBLE_EQ(q::dshift(ha_, l), 0.02);
    EXPECT_EQ(q::iprot(h_, l), 2);
    EXPECT_EQ(q::cslnam(l), "s.prot");
    EXPECT_EQ(q::iprotr(ha_, l), -999999);
    EXPECT_EQ(q::shiftr(ha_, l), 999.0);
  }
}

// With append the list takes the slot after the last peak list; the lists
// before it and the count of peak lists stay.
TEST_F(ShiftListCommand, AppendTakesTheNextSlot) {
  read("1 4.21 0.02 HA 2\n", "t.prot", {"append"});
  ASSERT_FALSE(haverr());
  EXPECT_EQ(q::npkl, 3);
  ASSERT_GE(q::iprot.ubound(2), 4);
  EXPECT_DOUBLE_EQ(q::shift(ha_, 4), 4.21);
  EXPECT_EQ(q::cslnam(4), "t.prot");
  for (int l = 1; l <= 3; ++l) {
    EXPECT_DOUBLE_EQ(q::shift(ha_, l), l);
    EXPECT_EQ(q::cslnam(l), "old.prot");
    EXPECT_EQ(q::shiftr(ha_, l), 9.0);
  }
}

// reference copies the list into the reference shifts and marks that a
// reference list exists, which later lists then leave alone.
TEST_F(ShiftListCommand, ReferenceShifts) {
  read("1 4.21 0.02 HA 2\n", "r.prot", {"reference"});
  ASSERT_FALSE(haverr());
  EXPECT_TRUE(q::refcsl);
  for (int l = 1; l <= 3; ++l) {
    EXPECT_EQ(q::iprotr(ha_, l), 1);
    EXPECT_DOUBLE_EQ(q::shiftr(ha_, l), 4.21);
  }
  read("1 4.50 0.02 HA 2\n", "s.prot");
  ASSERT_FALSE(haverr());
  EXPECT_DOUBLE_EQ(q::shift(ha_, 2), 4.5);
  EXPECT_DOUBLE_EQ(q::shiftr(ha_, 2), 4.21);
}

// A list that fails to read is not handed to the other lists.
TEST_F(ShiftListCommand, FailedReadStopsBeforeTheLists) {
  read("1 4.21 0.02 HA 2\n2 8.1 0.02 XX 3\n", "bad.prot");
  EXPECT_TRUE(haverr());
  EXPECT_DOUBLE_EQ(q::shift(ha_, 2), 2.0);
  EXPECT_EQ(q::cslnam(1), "old.prot");
  EXPECT_EQ(q::cslnam(2), "old.prot");
}

// Without peak lists the arrays grow to hold list 1; the count stays 0.
TEST_F(ShiftListCommand, NoPeakList) {
  q::npkl = 0;
  q::ndim.deallocate();
  q::iprotr.deallocate();
  q::shiftr.deallocate();
  read("2.HA 4.21\n", "v.out", {}, 0, "nmrview");
  ASSERT_FALSE(haverr());
  EXPECT_EQ(q::npkl, 0);
  EXPECT_DOUBLE_EQ(q::shift(ha_, 1), 4.21);
  EXPECT_EQ(q::iprot(ha_, 1), ha_);
  EXPECT_EQ(q::shiftr(ha_, 1), 999.0);
  EXPECT_EQ(q::cslnam(1), "v.out");
}

}  // namespace
}  // namespace quarn
