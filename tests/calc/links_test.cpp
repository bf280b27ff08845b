// Ring-closing bonds, special links and the exclusion slots, on small
// hand-made bond graphs.
#include "calc/links.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "support/allocation.h"

namespace quarn {
namespace {

namespace q = quarndata;

// A molecule of n atoms (element codes elements) with the given bonds, all
// atoms in one rigid unit except those listed in moving (unit 1).
void make(const std::vector<int>& elements, const std::vector<std::pair<int, int>>& bonds,
          const std::vector<int>& moving = {}) {
  q::na = static_cast<int>(elements.size());
  q::nd = 1;
  q::iael.allocate(1, q::na);
  q::anam.allocate(1, q::na);
  q::nbond.allocate(1, q::na);
  q::nalik.allocate(1, q::na);
  q::ibond.allocate(1, 4, 1, q::na);
  q::iaunit.allocate(0, q::na);
  q::ida.allocate(1, 4, -1, 1);
  q::ida.fill(0);
  q::iaunit.fill(0);
  q::nbond.fill(0);
  q::nalik.fill(0);
  q::ibond.fill(0);
  for (int a = 1; a <= q::na; ++a) {
    q::iael(a) = elements[a - 1];
    q::anam(a) = "X" + std::to_string(a);
  }
  for (int a : moving) q::iaunit(a) = 1;
  for (auto [a, b] : bonds) {
    q::ibond(++q::nbond(a), a) = b;
    q::ibond(++q::nbond(b), b) = a;
  }
  for (int a = 1; a <= q::na; ++a) std::sort(&q::ibond(1, a), &q::ibond(1, a) + q::nbond(a));
  q::nlink = 0;
  q::nlink0 = 0;
  q::malik = 0;
  q::isbond.deallocate();
  q::icntct.deallocate();
  tovrakdata::erflag = false;
}

void special_link(int a, int b) {
  ++q::nlink;
  ialo2(q::ialink, 2, q::nlink, 0, 0);
  q::ialink(1, q::nlink) = a;
  q::ialink(2, q::nlink) = b;
  q::nlink0 = q::nlink;
}

// Leaves no hand-made molecule or special link behind for later tests.
class Links : public ::testing::Test {
 protected:
  void TearDown() override {
    q::nlink = q::nlink0 = q::malik = 0;
    q::na = q::nd = q::nr = 0;
    tovrakdata::erflag = false;
  }
};

TEST_F(Links, NothingToLink) {
  make({6, 6, 6}, {{1, 2}, {2, 3}});
  links();
  EXPECT_EQ(q::nlink, 0);
  EXPECT_EQ(q::malik, 0);
  EXPECT_FALSE(excluded_pair(1, 3));
}

TEST_F(Links, RingClosingBond) {
  // Ring 1-2-3-4-5-1 built open: atoms 4 and 5 move with angle 1 (axis
  // 2-3), so the bond 5-1 is not fixed by the tree.
  make({6, 6, 6, 6, 6, 1, 1}, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}, {1, 6}, {5, 7}},
       {4, 5, 7});
  q::ida(2, 1) = 2;
  q::ida(3, 1) = 3;
  links();
  ASSERT_EQ(q::nlink, 1);
  EXPECT_EQ(q::ialink(1, 1), 1);
  EXPECT_EQ(q::ialink(2, 1), 5);
  EXPECT_EQ(q::malik, 1);
  EXPECT_TRUE(excluded_pair(1, 5));
  EXPECT_TRUE(excluded_pair(1, 4));  // end with a neighbour of the other end
  EXPECT_TRUE(excluded_pair(7, 1));
  EXPECT_FALSE(excluded_pair(6, 7));  // two neighbours stay checked
}

TEST_F(Links, SpecialLinksEnterTheBondLists) {
  // Atom 2 has partners 1 and 3; the link 2-9 goes after them, the link
  // 7-2 ... in between. A duplicate of an existing bond changes nothing.
  make({6, 6, 6, 16, 6, 6, 6, 6, 16}, {{1, 2}, {2, 3}, {3, 4}, {5, 6}, {6, 7}, {8, 9}});
  special_link(9, 2);
  special_link(2, 3);
  links();
  EXPECT_FALSE(haverr());
  EXPECT_EQ(q::nbond(2), 3);
  EXPECT_EQ(q::ibond(3, 2), 9);
  EXPECT_EQ(q::nbond(9), 2);
  EXPECT_EQ(q::ibond(1, 9), 2);
  EXPECT_EQ(q::ibond(2, 9), 8);
  // The two links share atom 2, so they lie in different slots.
  EXPECT_EQ(q::malik, 2);
  EXPECT_TRUE(excluded_pair(2, 9));
  EXPECT_TRUE(excluded_pair(1, 9));
  EXPECT_TRUE(excluded_pair(8, 2));
}

TEST_F(Links, FullBondListIsAnError) {
  make({6, 6, 6, 6, 6, 6}, {{1, 2}, {1, 3}, {1, 4}, {1, 5}});
  special_link(1, 6);
  links();
  EXPECT_TRUE(haverr());
  EXPECT_EQ(q::nbond(1), 4);
  EXPECT_EQ(q::nbond(6), 1);
}

TEST_F(Links, LinkOfAnAtomWithItselfIsAnError) {
  // A link line naming one atom twice (link SG 2 SG 2): the atom must not
  // become its own bond partner; the other links are still entered.
  make({6, 16, 6, 16}, {{1, 2}, {3, 4}});
  q::nr = 2;
  q::rnum.allocate(1, 2);
  q::rnum(1) = "2";
  q::rnum(2) = "8";
  q::iar.allocate(1, 4);
  for (int a = 1; a <= 4; ++a) q::iar(a) = a <= 2 ? 1 : 2;
  special_link(2, 2);
  special_link(2, 4);
  links();
  EXPECT_TRUE(haverr());
  EXPECT_EQ(q::nbond(2), 2);
  EXPECT_EQ(q::ibond(1, 2), 1);
  EXPECT_EQ(q::ibond(2, 2), 4);
  EXPECT_EQ(q::nbond(4), 2);
  EXPECT_TRUE(excluded_pair(1, 4));
  EXPECT_EQ(lasterror(), "Illegal link of atom X2 2 with itself.");
}

TEST_F(Links, FreeSulfursShareOneSlot) {
  // Two cysteine-like sulfurs 2 and 4 with one bond each.
  make({6, 16, 6, 16}, {{1, 2}, {3, 4}});
  links();
  EXPECT_EQ(q::malik, 1);
  EXPECT_EQ(q::isbond(1, 2), 1);
  EXPECT_EQ(q::icntct(1, 3), -1);
  EXPECT_TRUE(excluded_pair(2, 4));
  EXPECT_TRUE(excluded_pair(2, 3));
  EXPECT_FALSE(excluded_pair(1, 3));
  tovrakdata::erflag = false;
}

TEST_F(Links, FreeSulfurKeepsEarlierExclusions) {
  // The link 3-6 lies in slot 1, where carbon 5, a neighbour of its end 6,
  // holds an entry. Sulfur 10 hangs on carbon 5: the free sulfurs must not
  // overwrite that entry, or the pair 5-3 would be checked again.
  make({6, 6, 6, 6, 6, 6, 6, 6, 6, 16, 6, 16},
       {{1, 2}, {2, 3}, {4, 5}, {5, 6}, {5, 10}, {7, 8}, {8, 9}, {11, 12}});
  special_link(3, 6);
  links();
  ASSERT_FALSE(haverr());
  EXPECT_TRUE(excluded_pair(5, 3));
  EXPECT_TRUE(excluded_pair(2, 6));
  // The free sulfurs still exclude each other and each other's carbons.
  EXPECT_TRUE(excluded_pair(10, 12));
  EXPECT_TRUE(excluded_pair(10, 11));
  EXPECT_TRUE(excluded_pair(12, 5));
  EXPECT_FALSE(excluded_pair(11, 5));
  EXPECT_FALSE(excluded_pair(9, 5));
}

}  // namespace
}  // namespace quarn
