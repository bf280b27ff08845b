// XEASY spectra: the 16-bit codes, the parameter file, the submatrix
// records, and a decoder written independently (numpy) that recovers the
// intensities.
#include "io/xeasy_spectrum_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "common/spectrum_files_fixture.h"
#include "spectra/spectrum_store.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;
namespace su = spectrum_util;

int code16(float v) {
  std::int32_t c[2];
  const float values[2] = {v, 0.0f};
  toeasy(values, c, 2, 16);
  return static_cast<int>(static_cast<std::uint32_t>(c[0]) >> 16);
}

TEST(XeasyCodes, SixteenBitCodes) {
  EXPECT_EQ(code16(1000.0f), 89 * 256 + 21);
  EXPECT_EQ(code16(-1000.0f) & 0xff, 75);
  EXPECT_EQ(code16(1.2f), 1);       // encodes as 0
  EXPECT_EQ(code16(1.3f) & 0xff, 2);  // k = 1
  EXPECT_EQ(code16(0.0f), 1);
  for (float v : {1.3f, 2.0f, 17.5f, -333.3f, 1.0e5f, -9.9e6f}) {
    EXPECT_NEAR(fromeasy(code16(v)), v, 1e-3 * std::fabs(v)) << v;
  }
  // Packing: the first code in the upper half of the word.
  std::int32_t c[2];
  const float pair[2] = {1000.0f, 0.0f};
  toeasy(pair, c, 2, 16);
  EXPECT_EQ(static_cast<std::uint32_t>(c[0]), (89u * 256 + 21) << 16 | 1u);
}

TEST(XeasyCodes, LargeValuesAreClampedAndCounted) {
  std::int32_t c[4];
  const float values[4] = {1.0e7f, 3.0e7f, -5.0e8f, 10.0f};
  EXPECT_EQ(toeasy(values, c, 4, 16), 2);
  const int big = static_cast<int>(static_cast<std::uint32_t>(c[0]) & 0xffff);
  EXPECT_EQ(big >> 8, 255);               // the largest mantissa, not spilled
  EXPECT_EQ(big & 0xff, 47);              // into the exponent byte
  EXPECT_GT(fromeasy(big), 1.0e7);
  EXPECT_EQ((static_cast<std::uint32_t>(c[1]) >> 16) & 0xff, 48u);
}

TEST(XeasyCodes, NonFiniteValuesAreClampedAndCounted) {
  // NaN as 0, infinities as the largest code of their sign (no cast of a
  // value that no integer holds).
  std::int32_t c[4];
  const float values[4] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), 0.0f};
  EXPECT_EQ(toeasy(values, c, 4, 16), 3);
  EXPECT_EQ(static_cast<std::uint32_t>(c[0]) >> 16, 1u);
  const int pos = static_cast<int>(static_cast<std::uint32_t>(c[0]) & 0xffff);
  const int neg = static_cast<int>(static_cast<std::uint32_t>(c[1]) >> 16);
  EXPECT_EQ(pos, code16(3.0e38f));
  EXPECT_EQ(neg, code16(-3.0e38f));
}

TEST(XeasyCodes, ByteOrderAndEightBitCodes) {
  std::uint32_t w[2] = {0x01020304u, 0xa0b0c0d0u};
  bytord(w, 2);
  EXPECT_EQ(w[0], 0x04030201u);
  EXPECT_EQ(w[1], 0xd0c0b0a0u);
  std::int32_t c[4];
  const float values[4] = {1000.0f, -1000.0f, 0.0f, 1.5f};
  toeasy(values, c, 4, 8);
  // 1000 lies nearer to 2^10 = F(20) than to F(21): exponent code 21.
  EXPECT_EQ(static_cast<std::uint32_t>(c[0]), (21u << 24) | (75u << 16) | (1u << 8) | 2u);
}

class XeasySpectrum : public test::SpectrumFiles {
 protected:
  XeasySpectrum() : SpectrumFiles("xeasy") {}
};

// A 1000 x 100 spectrum of values over 15 orders of magnitude, both signs.
TEST_F(XeasySpectrum, RecordsAndIndependentDecoder) {
  const int n = test::add_spectrum(2, {1000, 100, 1, 1});
  su::public_spectra.basis(n).format = "NOESY H1 H2";
  for (int d = 1; d <= 2; ++d) {
    su::axis(n, d).freq_mhz = 600.0f;
    su::axis(n, d).ppm_step = d == 1 ? 0.01f : 0.1f;
    su::axis(n, d).ppm_max = d == 1 ? 10.0f : 11.0f;
  }
  Array4<float>& s = su::public_spectra.intensity(n).points;
  for (int j = 1; j <= 100; ++j) {
    for (int i = 1; i <= 1000; ++i) {
      const double t = std::fmod(0.6180339887 * (i + 1000 * j), 1.0);
      const double v = std::exp(std::log(1e-2) + t * (std::log(1e7) - std::log(1e-2)));
      s(i, j, 1, 1) = static_cast<float>((i + j) % 2 == 0 ? v : -v);
    }
  }
  std::string name = path("s");
  putspc(n, name, "xeasy", 1.0, true);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(name, path("s.3D.16"));
  EXPECT_EQ(fs::file_size(name), 72u * 126 * 12 * 2);
  std::ifstream param(path("s.3D.param"));
  std::stringstream text;
  text << param.rdbuf();
  EXPECT_NE(text.str().find("Size of spectrum in w1 ........        100\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("Submatrix size in w2 ..........        126\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("Permutation for w1 ............          2\n"), std::string::npos);
  EXPECT_NE(text.str().find("Spectral sweep width in w2 ....    10.0000\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("Type of spectrum .............. NOESY H1 H2\n"), std::string::npos);

  // The first word: points (1,1) and (2,1), mantissa byte first.
  std::ifstream data(name, std::ios::binary);
  unsigned char b[4];
  data.read(reinterpret_cast<char*>(b), 4);
  const float first[2] = {s(1, 1, 1, 1), s(2, 1, 1, 1)};
  std::int32_t c[2];
  toeasy(first, c, 2, 16);
  const auto w = static_cast<std::uint32_t>(c[0]);
  EXPECT_EQ(b[0], w >> 24);
  EXPECT_EQ(b[3], w & 0xff);

  std::ofstream values(path("values"), std::ios::binary);
  values.write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(s.size() * 4));
  values.close();
  const std::string command = "/usr/bin/python3 " + std::string(QUARN_SOURCE_DIR) + "/tests/tools/xeasy_decode.py " +
                              path("s") + " " + path("values") + " > " + path("decoder.log") + " 2>&1";
  const int status = std::system(command.c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no numpy";
  std::ifstream log(path("decoder.log"));
  std::stringstream out;
  out << log.rdbuf();
  EXPECT_EQ(status, 0) << out.str();
}

TEST_F(XeasySpectrum, ThreeDimensionsByteOrderAndErrors) {
  const int n = test::add_spectrum(3, {20, 10, 4, 1});
  su::public_spectra.intensity(n).points(20, 10, 4, 1) = 1000.0f;
  std::string name = path("t");
  putspc(n, name, "xeasy", 2.0, false);
  ASSERT_FALSE(haverr());
  std::ifstream param(path("t.3D.param"));
  std::stringstream text;
  text << param.rdbuf();
  // w1 is the last dimension, w3 the first.
  EXPECT_NE(text.str().find("Size of spectrum in w1 ........          4\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("Size of spectrum in w3 ........         20\n"), std::string::npos);
  EXPECT_NE(text.str().find("Submatrix size in w3 ..........          2\n"), std::string::npos);
  EXPECT_NE(text.str().find("Permutation for w1 ............          3\n"), std::string::npos);
  // 10 x 10 x 4 submatrices of 2 x 1 x 1 points; the last word holds the
  // point (19, 10, 4) = 0 and (20, 10, 4) = 2000 in the machine's order.
  EXPECT_EQ(fs::file_size(name), 400u * 4);
  std::ifstream data(name, std::ios::binary);
  data.seekg(399 * 4);
  std::uint32_t word = 0;
  data.read(reinterpret_cast<char*>(&word), 4);
  EXPECT_EQ(word >> 16, 1u);
  EXPECT_NEAR(fromeasy(static_cast<int>(word & 0xffff)), 2000.0, 2.0);

  // No spectrum 0 or 3; spectrum 2 has one dimension, which the reader
  // refuses.
  test::add_spectrum(1, {8, 1, 1, 1});
  for (int bad : {0, 2, 3}) {
    std::string other = path("u");
    putspc(bad, other, "xeasy", 1.0, true);
    EXPECT_TRUE(haverr()) << bad;
    tovrakdata::erflag = false;
    EXPECT_FALSE(fs::exists(path("u.3D.param")));
    EXPECT_FALSE(fs::exists(path("u.3D.16")));
  }
}

TEST_F(XeasySpectrum, LargeIntensitiesWarn) {
  const int n = test::add_spectrum(2, {4, 1, 1, 1});
  su::public_spectra.intensity(n).points(1, 1, 1, 1) = 5.0e7f;
  su::public_spectra.intensity(n).points(2, 1, 1, 1) = 6.0e7f;
  std::string name = path("v");
  putspc(n, name, "xeasy", 1.0, true);
  ASSERT_FALSE(haverr());
  int warnings = 0;
  for (const auto& l : lines_) warnings += l.find("2 intensities beyond the largest XEASY code") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

// Magnitudes below the smallest code are written as 0: counted in a
// warning where they exceed a thousandth of the largest magnitude (after
// scale=), so that a spectrum of small intensities is not lost unsaid.
TEST_F(XeasySpectrum, SmallIntensitiesWarn) {
  struct Case {
    std::array<float, 4> values;
    double scale;
    int lost;
  };
  for (const Case& c : {Case{{0.5f, 1.0f, 3.0f, 0.0f}, 1.0, 2}, Case{{0.5f, 1.0f, 3.0f, 0.0f}, 1.0e4, 0},
                        Case{{1.0e6f, 0.5f, -1.0f, 0.0f}, 1.0, 0}, Case{{0.002f, -1.0f, 0.0f, 0.0f}, 1.0, 2},
                        Case{{1.0e-5f, 1.0f, 0.0f, 0.0f}, 1.0, 1}, Case{{2.0f, -1.3f, 0.0f, 0.0f}, 1.0e-3, 2}}) {
    su::destroy_public_spectra();
    lines_.clear();
    const int n = test::add_spectrum(2, {4, 1, 1, 1});
    for (int i = 1; i <= 4; ++i) su::public_spectra.intensity(n).points(i, 1, 1, 1) = c.values[static_cast<std::size_t>(i - 1)];
    std::string name = path("small");
    putspc(n, name, "xeasy", c.scale, true);
    ASSERT_FALSE(haverr());
    const std::string text = std::to_string(c.lost) + " intensities below the smallest XEASY code (1.2) were written as 0";
    EXPECT_EQ(shown(text), c.lost > 0) << c.values[0] << " scale " << c.scale;
    EXPECT_EQ(shown("below the smallest XEASY code"), c.lost > 0) << c.values[0] << " scale " << c.scale;
  }
}

}  // namespace
}  // namespace quarn
