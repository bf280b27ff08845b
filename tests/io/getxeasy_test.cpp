// The XEASY decoder: codes against an independent double-precision
// formula, 8-bit codes, the byte order of the words and the submatrix
// records of a spectrum with uneven edge submatrices.
#include "io/getxeasy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "io/xeasy_spectrum_writer.h"

namespace quarn::getxeasy {
namespace {

// The value of a 16-bit code as the format describes it.
double reference16(int m, int e) {
  double t = 0.0;
  if (e >= 2 && e <= 47) t = std::pow(std::sqrt(2.0), e - 1);
  if (e >= 48 && e <= 94) t = -std::pow(std::sqrt(2.0), 95 - e);
  return t * (m + 615) / 721.0;
}

TEST(Getxeasy, SixteenBitCodes) {
  struct Case {
    int m, e;
    double expected;  // NAN: use the reference formula
  };
  const Case cases[] = {
      {106, 0, 0.0},   {106, 1, 0.0},   {106, 95, 0.0},   {0, 128, 0.0},     {255, 255, 0.0},
      {106, 2, 1.41421}, {106, 94, -1.41421}, {255, 2, 1.4142135 * 870 / 721.0}, {0, 2, 1.4142135 * 615 / 721.0},
      {17, 48, NAN},   {200, 47, NAN},  {3, 20, NAN},     {90, 60, NAN},
  };
  for (const Case& c : cases) {
    const double want = std::isnan(c.expected) ? reference16(c.m, c.e) : c.expected;
    const float got = decode16(c.m * 256 + c.e);
    EXPECT_NEAR(got, want, 1e-5 * std::max(1.0, std::fabs(want))) << "m " << c.m << " e " << c.e;
    // The writer's view of the same code is the decoder's.
    EXPECT_EQ(fromeasy(c.m * 256 + c.e), static_cast<double>(got));
  }
  EXPECT_EQ(decode16(106 * 256 + 2), 1.4142135f * 0.0013869626f * 721.0f);
}

TEST(Getxeasy, EightBitCodesAndWords) {
  EXPECT_NEAR(decode8(47), std::pow(std::sqrt(2.0), 46), 8.4e6 * 1e-5);
  EXPECT_NEAR(decode8(48), -std::pow(std::sqrt(2.0), 47), 1.2e7 * 1e-5);
  EXPECT_GT(decode8(47), 8.3e6f);
  for (int e : {0, 1, 95, 200, 255}) EXPECT_EQ(decode8(e), 0.0f) << e;
  EXPECT_EQ(decode8(2), 1.4142135f);
  // Four codes a word, the first in the most significant byte; a first byte
  // of 128 or more leaves the other three values of the word intact.
  const std::uint32_t words[2] = {(47u << 24) | (48u << 16) | (2u << 8) | 1u, (200u << 24) | (2u << 16) | 3u};
  float v[8];
  freasy(words, v, 8, 8);
  EXPECT_EQ(v[0], decode8(47));
  EXPECT_EQ(v[1], decode8(48));
  EXPECT_EQ(v[2], 1.4142135f);
  EXPECT_EQ(v[3], 0.0f);
  EXPECT_EQ(v[4], 0.0f);
  EXPECT_EQ(v[5], 1.4142135f);
  EXPECT_EQ(v[6], 0.0f);
  EXPECT_EQ(v[7], decode8(3));
}

// A 100 x 60 spectrum in submatrices of 32 x 16: 4 x 4 records, the last
// submatrix of axis 1 holding points 97..100. The file bytes are made here
// from the format description: per value the mantissa byte, then the
// exponent byte.
TEST(Getxeasy, SubmatrixRecordsAndSwapFlag) {
  const std::array<long, 4> n{100, 60, 1, 1}, s{32, 16, 1, 1};
  auto code = [](long i, long j) { return std::pair<int, int>{static_cast<int>((i * 7 + j) % 256), 2 + static_cast<int>((i + 3 * j) % 90)}; };
  std::string bytes;
  for (long c2 = 0; c2 < 4; ++c2)
    for (long c1 = 0; c1 < 4; ++c1)
      for (long j = c2 * 16 + 1; j <= c2 * 16 + 16; ++j)
        for (long i = c1 * 32 + 1; i <= c1 * 32 + 32; ++i) {
          const auto [m, e] = i <= 100 && j <= 60 ? code(i, j) : std::pair<int, int>{255, 255};
          bytes += static_cast<char>(m);
          bytes += static_cast<char>(e);
        }
  ASSERT_EQ(bytes.size(), 16u * 512 * 2);
  for (bool swap : {true, false}) {
    std::string file = bytes;
    if (!swap)  // the words of the machine's order
      for (std::size_t w = 0; w < file.size(); w += 4) std::swap(file[w], file[w + 3]), std::swap(file[w + 1], file[w + 2]);
    std::istringstream in(file);
    Array4<float> grid(100, 60, 1, 1);
    grid.fill(-1.0f);
    ASSERT_TRUE(getsmx(in, grid, n, s, 16, swap, false, 0.0f, 0.0f));
    for (long j = 1; j <= 60; ++j)
      for (long i = 1; i <= 100; ++i) {
        const auto [m, e] = code(i, j);
        ASSERT_NEAR(grid(i, j, 1, 1), reference16(m, e), 1e-5 * std::fabs(reference16(m, e))) << i << " " << j;
      }
    // Accumulation: old * 2 + new * 0.5.
    std::istringstream again(file);
    const float before = grid(97, 60, 1, 1);
    ASSERT_TRUE(getsmx(again, grid, n, s, 16, swap, true, 2.0f, 0.5f));
    EXPECT_FLOAT_EQ(grid(97, 60, 1, 1), 2.5f * before);
  }
  // A file one record short.
  std::istringstream cut(bytes.substr(0, bytes.size() - 1024));
  Array4<float> grid(100, 60, 1, 1);
  EXPECT_FALSE(getsmx(cut, grid, n, s, 16, true, false, 0.0f, 0.0f));
}

}  // namespace
}  // namespace quarn::getxeasy
