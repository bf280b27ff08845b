// Text splitting of the peak-list match.
#include "peaks/peak_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarn {
namespace {

TEST(PeakMatch, SplitString) {
  struct Case {
    const char* text;
    std::vector<std::string> parts;  // parts(1..3) afterwards; "old" = not written
  };
  const std::vector<Case> cases = {
      {"H1+H2,H1+N2", {"H1+H2", "H1+N2", "old"}},
      {"a.peaks", {"a.peaks", "old", "old"}},
      {",b", {"", "b", "old"}},
      {"a,,c   ", {"a", "", "c"}},
  };
  for (const Case& c : cases) {
    Array<Str<1000>> parts(1, 3);
    parts.fill(Str<1000>("old"));
    peakmatch::splitstring(c.text, ',', 3, parts);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(parts(k).str(), c.parts[k - 1]) << c.text << " " << k;
  }
}

}  // namespace
}  // namespace quarn
