// The population bookkeeping of the generation loop: parent blocks and
// child slots.
#include <gtest/gtest.h>

#include <vector>

#include "assignment/asnlocalopt.h"

namespace quarn {
namespace {

TEST(AsnLocalopt, ParentBlocksAndChildSlots) {
  struct Case {
    int j, g, first, last, slot;
  };
  for (const Case& c : std::vector<Case>{// population=2: slots 1..4
                                         {1, 2, 1, 2, 3},
                                         {2, 2, 1, 2, 4},
                                         {3, 2, 3, 4, 1},
                                         {4, 2, 3, 4, 2},
                                         {5, 2, 1, 2, 3},
                                         // population=1: children alternate
                                         {1, 1, 1, 1, 2},
                                         {2, 1, 2, 2, 1},
                                         {3, 1, 1, 1, 2},
                                         // population=50
                                         {1, 50, 1, 50, 51},
                                         {51, 50, 51, 100, 1}}) {
    int first = 0, last = 0;
    assigncs::parent_block(c.j, c.g, first, last);
    EXPECT_EQ(first, c.first) << "j " << c.j << " g " << c.g;
    EXPECT_EQ(last, c.last) << "j " << c.j << " g " << c.g;
    EXPECT_EQ(assigncs::child_slot(c.j, c.g), c.slot) << "j " << c.j << " g " << c.g;
  }
}

}  // namespace
}  // namespace quarn
