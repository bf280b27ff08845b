// UCSF files: tiles with padded edges, the header fields, spectrum numbers
// of append and replace, and the read failures.
#include "io/ucsf_spectrum.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/spectrum_files_fixture.h"
#include "common/spectrum_fixture.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "spectra/spectrum_store.h"

namespace quarn::spectrum_util {
namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Big-endian word at byte offset p.
std::uint32_t word(const std::vector<unsigned char>& b, std::size_t p) {
  return std::uint32_t{b[p]} << 24 | std::uint32_t{b[p + 1]} << 16 | std::uint32_t{b[p + 2]} << 8 | b[p + 3];
}

class UcsfFiles : public test::SpectrumFiles {
 protected:
  UcsfFiles() : SpectrumFiles("ucsf") {}
  // A spectrum of the given points and tile sizes whose values encode
  // their indices, written to name.ucsf.
  int make(const std::array<int, 4>& n, const std::array<int, 4>& tiles, int ndim, const std::string& name) {
    const int k = test::add_spectrum(ndim, n);
    Basis& b = public_spectra.basis(k);
    b.ncomp = 1;
    b.file_version = 2;
    for (int d = 1; d <= ndim; ++d) {
      Axis& a = axis(k, d);
      a.tile_size = tiles[static_cast<std::size_t>(d - 1)];
      a.name = d == 1 ? "1H" : "15N";
      a.freq_mhz = 600.0f;
      a.sw_hz = 600.0f * static_cast<float>(d);
      a.centre_ppm = 4.7f;
    }
    Array4<float>& p = public_spectra.intensity(k).points;
    for (int l = 1; l <= p.extent(4); ++l)
      for (int j3 = 1; j3 <= p.extent(3); ++j3)
        for (int j = 1; j <= p.extent(2); ++j)
          for (int i = 1; i <= p.extent(1); ++i) p(i, j, j3, l) = static_cast<float>(i + 1000 * j + 100000 * (j3 - 1));
    write_ucsf_file(path(name + ".ucsf"), false, k);
    return k;
  }
};

TEST_F(UcsfFiles, PaddedEdgeTilesRoundTrip) {
  make({100, 70, 1, 1}, {32, 16, 1, 1}, 2, "a");
  ASSERT_FALSE(tovrakdata::erflag);
  const std::vector<unsigned char> b = bytes_of(path("a.ucsf"));
  ASSERT_EQ(b.size(), 180u + 2 * 128 + 4u * 4 * 5 * 512);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "UCSF NMR");
  EXPECT_EQ(b[10], 2);
  EXPECT_EQ(b[11], 1);
  EXPECT_EQ(b[13], 2);
  EXPECT_EQ(std::string(b.begin() + 180, b.begin() + 188), std::string("1H\0\0\0\0\0\0", 8));
  EXPECT_EQ(word(b, 180 + 8), 100u);
  EXPECT_EQ(word(b, 180 + 16), 32u);
  EXPECT_EQ(std::bit_cast<float>(word(b, 180 + 128 + 24)), 1200.0f);
  // Tile (1, 2) follows tile (1, 1): its first point is (1, 17). The last
  // tile (4, 5) starts at (97, 65); its point (97, 71) is padding.
  const std::size_t data = 180 + 256;
  EXPECT_EQ(std::bit_cast<float>(word(b, data)), 1.0f + 1000.0f);
  EXPECT_EQ(std::bit_cast<float>(word(b, data + 4)), 1.0f + 2000.0f);   // (1, 2): last axis fastest
  EXPECT_EQ(std::bit_cast<float>(word(b, data + 4 * 16)), 2.0f + 1000.0f);  // (2, 1)
  EXPECT_EQ(std::bit_cast<float>(word(b, data + 4 * 512)), 1.0f + 17000.0f);
  const std::size_t last = data + 4 * 19 * 512;
  EXPECT_EQ(std::bit_cast<float>(word(b, last)), 97.0f + 65000.0f);
  EXPECT_EQ(word(b, last + 4 * 6), 0u);
  long padding = 0;
  for (std::size_t p = data; p < b.size(); p += 4) padding += word(b, p) == 0u;
  EXPECT_EQ(padding, 3240);

  // Read back as spectrum 2 (append): the same numbers.
  bool ok = false;
  read_ucsf_headers(path("a"), ok, true, kNoWidths, "lorentz", true, "NOESY H1 H2", false, "");
  ASSERT_TRUE(ok);
  get_ucsf_intensities(path("a"), ok, true, false);
  ASSERT_TRUE(ok);
  ASSERT_EQ(nspectra(), 2);
  const Basis& r = public_spectra.basis(2);
  EXPECT_EQ(r.ndim, 2);
  EXPECT_EQ(r.npoints_total, 7000);
  EXPECT_EQ(r.ntiles_total, 20);
  EXPECT_EQ(r.tile_points, 350);
  EXPECT_EQ(r.name, path("a"));
  EXPECT_TRUE(r.is_noesy);
  EXPECT_EQ(axis(2, 1).ntiles, 4);
  EXPECT_EQ(axis(2, 2).ntiles, 5);
  EXPECT_EQ(axis(2, 2).label, "H2");
  EXPECT_EQ(trimr(axis(2, 1).name.str().substr(0, 2)), "1H");
  EXPECT_FLOAT_EQ(axis(2, 1).ppm_min, 4.2f);
  const Array4<float>& p1 = public_spectra.intensity(1).points;
  const Array4<float>& p2 = public_spectra.intensity(2).points;
  ASSERT_EQ(p2.size(), p1.size());
  for (long i = 0; i < p1.size(); ++i) ASSERT_EQ(p1.data()[i], p2.data()[i]) << i;

  // Written again from what was read: the same bytes.
  write_ucsf_file(path("b.ucsf"), false, 2);
  EXPECT_EQ(bytes_of(path("b.ucsf")), b);
}

TEST_F(UcsfFiles, OneTileIsPlainRowOrderAndThreeDimensions) {
  make({3, 4, 1, 1}, {3, 4, 1, 1}, 2, "one");
  const std::vector<unsigned char> b = bytes_of(path("one.ucsf"));
  ASSERT_EQ(b.size(), 180u + 256 + 48);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 4; ++j)
      EXPECT_EQ(std::bit_cast<float>(word(b, 436 + 4 * static_cast<std::size_t>((i - 1) * 4 + (j - 1)))),
                static_cast<float>(i + 1000 * j));

  make({5, 3, 6, 1}, {2, 2, 4, 1}, 3, "three");
  bool ok = false;
  read_ucsf_headers(path("three.ucsf.spectrum"), ok, true, kNoWidths, "lorentz", false, "noesy H1 N H2", true, "");
  ASSERT_TRUE(ok);
  EXPECT_EQ(nspectra(), 1);
  EXPECT_FALSE(public_spectra.basis(1).is_noesy);  // lower case only
  EXPECT_EQ(axis(1, 1).label, "");                 // headers only: no labels
  get_ucsf_intensities(path("three.ucsf.spectrum"), ok, false, true);
  ASSERT_TRUE(ok);
  const Intensity& r = public_spectra.intensity(1);
  EXPECT_EQ(r.points(5, 3, 6, 1), 5.0f + 3000.0f + 500000.0f);
  EXPECT_EQ(r.points(2, 1, 4, 1), 2.0f + 1000.0f + 300000.0f);
  EXPECT_TRUE(r.peak_map.allocated());  // validate
}

TEST_F(UcsfFiles, FailuresLeaveTheSpectraHeld) {
  make({6, 4, 1, 1}, {4, 4, 1, 1}, 2, "good");
  bool ok = true;
  read_ucsf_headers(path("missing"), ok, true, kNoWidths, "lorentz", false, "A B C", false, "");
  EXPECT_FALSE(ok);
  EXPECT_EQ(lines_.back(), "*** ERROR: Opening of " + path("missing") + " failed.");
  tovrakdata::erflag = false;

  std::vector<unsigned char> good = bytes_of(path("good.ucsf"));
  struct Case {
    const char* name;
    std::size_t at;  // byte changed (or the length kept)
    unsigned char value;
    bool cut;
  };
  const Case cases[] = {{"short", 200, 0, true},   {"dims", 10, 7, false},     {"nodims", 10, 0, false},
                        {"points", 180 + 8, 0x80, false}, {"tile", 180 + 16 + 3, 0, false}, {"data", good.size() - 1, 0, true},
                        {"big", 180 + 128 + 8, 0x7f, false}};
  for (const Case& c : cases) {
    std::vector<unsigned char> b = good;
    if (c.cut)
      b.resize(c.at);
    else
      b[c.at] = c.value;
    std::ofstream(path(std::string(c.name) + ".ucsf"), std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    read_ucsf_headers(path(c.name), ok, true, kNoWidths, "lorentz", false, "A B C", false, "");
    EXPECT_FALSE(ok) << c.name;
    EXPECT_TRUE(tovrakdata::erflag) << c.name;
    tovrakdata::erflag = false;
    EXPECT_EQ(nspectra(), 1) << c.name;
    EXPECT_EQ(axis(1, 1).npoints, 6) << c.name;
    EXPECT_TRUE(public_spectra.intensity(1).points.allocated()) << c.name;
  }
  // A spectrum number that is not held, or a spectrum without grid.
  write_ucsf_file(path("x.ucsf"), false, 2);
  EXPECT_TRUE(tovrakdata::erflag);
  tovrakdata::erflag = false;
  remove_intensity_data(1);
  write_ucsf_file(path("x.ucsf"), false, 1);
  EXPECT_TRUE(tovrakdata::erflag);
  tovrakdata::erflag = false;
  EXPECT_FALSE(fs::exists(path("x.ucsf")));
  write_ucsf_file(path("h.ucsf"), true, 1);
  EXPECT_FALSE(tovrakdata::erflag);
  EXPECT_EQ(fs::file_size(path("h.ucsf")), 180u + 256);
}

TEST(UcsfWords, ByteReversal) {
  std::int32_t i = 0;
  convert_endian_int(0x01020304, i);
  EXPECT_EQ(i, 0x04030201);
  float f = 0.0f, g = 0.0f;
  convert_endian_real(1.0f, f);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(f), 0x0000803fu);
  convert_endian_real(f, g);
  EXPECT_EQ(g, 1.0f);
}

}  // namespace
}  // namespace quarn::spectrum_util
