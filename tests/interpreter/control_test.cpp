#include "interpreter/control.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quarn
