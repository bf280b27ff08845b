// Deletion counts and the ruler of the violated-restraint listing.
#include "analysis/violation_listing.h"

#include <gtest/gtest.h>

#include <string>

namespace quarn {
namespace {

// The single-precision 0.01 puts n p / 100 that ends in a decimal .5 just
// below it, so such products round down.
TEST(DeletionCount, RoundsWithSinglePrecisionPercent) {
  struct Case {
    int n;
    double percent;
    int deleted;
  };
  const Case cases[] = {{25, 10.0, 2}, {20, 10.0, 2}, {3, 50.0, 1},  {1, 50.0, 0},
                        {7, 100.0, 7}, {7, 250.0, 7}, {7, 0.0, 0},   {0, 50.0, 0},
                        {10, 15.0, 1}, {4, 30.0, 1},  {13, 12.0, 2}, {9, 5.0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(deletion_count(c.n, c.percent), c.deleted) << c.n << " at " << c.percent;
}

// Column (from 1) of the last character of text.
int last_column(const std::string& text) {
  return static_cast<int>(text.find_last_not_of(' ')) + 1;
}

TEST(ViolationRuler, LastDigitAboveTheMarkOfItsStructure) {
  const std::string head = std::string(47, ' ') + "#   mean   max.";
  for (const int ns : {1, 3, 4}) {
    const std::string r = violation_ruler(ns);
    EXPECT_EQ(r, head + "  1") << ns;
    EXPECT_EQ(last_column(r), 65);
  }
  const std::string twelve = violation_ruler(12);
  EXPECT_EQ(twelve, head + "  1   5   10");
  EXPECT_EQ(twelve.substr(68, 1), "5");  // column 69 = 64 + 5
  EXPECT_EQ(last_column(twelve), 74);    // 64 + 10
  // Bundles beyond what a 1000-character line holds widen the ruler.
  const std::string big = violation_ruler(1200);
  EXPECT_EQ(last_column(big), 64 + 1200);
  EXPECT_EQ(big.substr(64 + 1200 - 4, 4), "1200");
}

}  // namespace
}  // namespace quarn
