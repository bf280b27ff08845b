#include "interpreter/control.h"

#include <gtest/gtest.h>

#include "interpreter/input.h"
#include "interpreter/loopdata.h"

namespace quarn {
namespace {

struct SkipState {
  SkipState() {
    loopdata::nif = 1;
    loopdata::mif = 1;
    loopdata::mlop = 0;
    loopdata::nlop = 0;
    loopdata::labsub = 0;
  }
};

// A false branch skips nested blocks; only else/end lines of its own block
// reach the statements.
TEST(Ifskip, NestedBlocksAreSkipped) {
  SkipState s;
  EXPECT_FALSE(ifskip("print x"));
  EXPECT_FALSE(ifskip("if (a) then"));
  EXPECT_EQ(loopdata::mif, 2);
  EXPECT_FALSE(ifskip("else"));
  EXPECT_FALSE(ifskip("end if"));
  EXPECT_EQ(loopdata::mif, 1);
  EXPECT_FALSE(ifskip("end do"));
  EXPECT_TRUE(ifskip("else"));
  EXPECT_TRUE(ifskip("end if"));
  EXPECT_TRUE(ifskip("end"));
}

TEST(Lopskip, CountsNestedLoops) {
  SkipState s;
  loopdata::mlop = 1;
  EXPECT_FALSE(lopskip("do j 1 2"));
  EXPECT_EQ(loopdata::mlop, 2);
  EXPECT_FALSE(lopskip("do"));
  EXPECT_EQ(loopdata::mlop, 3);
  EXPECT_FALSE(lopskip("print x"));
  EXPECT_FALSE(lopskip("end if"));
  EXPECT_TRUE(lopskip("end do"));
}

TEST(Labskip, FollowsNesting) {
  SkipState s;
  loopdata::nif = 0;
  labskip("if (x) then");
  labskip("do i 1 3");
  labskip("subroutine s");
  EXPECT_EQ(loopdata::nif, 1);
  EXPECT_EQ(loopdata::nlop, 1);
  EXPECT_EQ(loopdata::labsub, 1);
  labskip("end");
  labskip("end do");
  labskip("end if");
  labskip("if (x) print y");
  EXPECT_EQ(loopdata::nif, 0);
  EXPECT_EQ(loopdata::nlop, 0);
  EXPECT_EQ(loopdata::labsub, 0);
}

// Only the word subroutine or command with a name begins a block: the
// listing "command" and names that merely begin with these letters do not.
TEST(Labskip, OnlyBlockDefinitionsOpenABlock) {
  SkipState s;
  for (const char* line : {"command", "command   ", "commands = 1", "subroutine_count = 2", "commander x",
                           "print subroutine s"})
    labskip(line);
  EXPECT_EQ(loopdata::labsub, 0);
  labskip("command hello a");
  EXPECT_EQ(loopdata::labsub, 1);
  labskip("subroutine\tinner");
  EXPECT_EQ(loopdata::labsub, 2);
}

TEST(OpensBlock, WordAndName) {
  struct Case {
    const char* line;
    bool opens;
  };
  const Case cases[] = {
      {"subroutine s", true},   {"command c a b", true}, {"  command\tc", true}, {"command", false},
      {"command   ", false},    {"subroutine", false},   {"commands = 1", false}, {"subroutines_done = 1", false},
      {"commandx y", false},    {"end", false},          {"print command x", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(opens_block(c.line), c.opens) << c.line;
}

}  // namespace
}  // namespace quarn
