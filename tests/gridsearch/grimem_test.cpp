// Packing of allowed maps into memory words and their pictures.
#include <gtest/gtest.h>

#include <string>

#include "gridsearch/grid.h"

namespace quarn {
namespace {

Array<bool> bins(int lo, int hi) {
  Array<bool> f(1, 180);
  f.fill(false);
  for (int b = lo; b <= hi; ++b) f(b) = true;
  return f;
}

TEST(GridMemory, PackingRoundTrip) {
  Array<int> w(1, 6);
  pakbit(bins(180, 180), 180, w);
  EXPECT_EQ(w(6), 16777216);  // bin 180: bit 24 of word 6
  for (int j = 1; j <= 5; ++j) EXPECT_EQ(w(j), 0);
  pakbit(bins(1, 180), 180, w);
  for (int j = 1; j <= 5; ++j) EXPECT_EQ(w(j), 2147483647);  // 31 bits, never negative
  EXPECT_EQ(w(6), (1 << 25) - 1);
  Array<bool> f = bins(1, 180), back(1, 180);
  for (int b = 1; b <= 180; ++b) f(b) = (b * 7) % 3 == 0;
  pakbit(f, 180, w);
  upkbit(w, 180, back);
  for (int b = 1; b <= 180; ++b) EXPECT_EQ(back(b), f(b)) << b;
}

TEST(GridMemory, Picture) {
  // 60 to 70 degrees: positions 25 and 26, the first being the dot of 60.
  const std::string p = dihstr(bins(31, 36), 180, 36);
  ASSERT_EQ(p.size(), 36u);
  std::string expected = ".     .     .     .     .     .     ";
  expected[24] = '+';
  expected[25] = '+';
  EXPECT_EQ(p, expected);
  // -180 degrees (bin 91) at the left end, 0 degrees (bin 1) at position 19.
  EXPECT_EQ(dihstr(bins(91, 91), 180, 36)[0], '+');
  EXPECT_EQ(dihstr(bins(1, 1), 180, 36)[18], '+');
}

}  // namespace
}  // namespace quarn
