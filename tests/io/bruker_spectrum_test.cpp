// Bruker processed spectra: the parameter files the writer makes, write and
// read round trips (also through UCSF), the submatrix order, byte order,
// unnamed axes and the read failures, which leave the spectra in memory as
// they were.
#include "io/bruker_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/spectrum_files_fixture.h"
#include "common/spectrum_fixture.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "io/ucsf_spectrum.h"
#include "spectra/spectrum_store.h"

namespace quarn::spectrum_util {
namespace {

namespace fs = std::filesystem;

std::string text_of(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class BrukerFiles : public test::SpectrumFiles {
 protected:
  BrukerFiles() : SpectrumFiles("bruker") {}
  void SetUp() override {
    SpectrumFiles::SetUp();
    std::filesystem::create_directories(dir_ / "pdata");
  }
  // A spectrum in memory whose values encode their indices.
  int make(int ndim, const std::array<int, 4>& n, const std::array<int, 4>& tiles) {
    const int k = test::add_spectrum(ndim, n);
    for (int d = 1; d <= ndim; ++d) {
      Axis& a = axis(k, d);
      a.tile_size = tiles[static_cast<std::size_t>(d - 1)];
      a.name = d == 2 ? "15N" : "1H";
      a.freq_mhz = d == 2 ? 60.8f : 600.13f;
      a.sw_hz = 1200.0f * static_cast<float>(d);
      a.ppm_max = 10.5f + static_cast<float>(d);
    }
    Array4<float>& p = public_spectra.intensity(k).points;
    for (int l = 1; l <= p.extent(3); ++l)
      for (int j = 1; j <= p.extent(2); ++j)
        for (int i = 1; i <= p.extent(1); ++i)
          p(i, j, l, 1) = static_cast<float>((i + 100 * j + 10000 * l) * ((i + j) % 2 == 0 ? 1 : -1));
    return k;
  }
  bool read(const std::string& name, bool append = false) {
    bool ok = false;
    read_bruker_procs(name, ok, append, true, kNoWidths, "lorentz", "NOESY H1 H2 H3", false, "");
    if (!ok) return false;
    get_bruker_intensities(name, ok, append, false);
    return ok;
  }
};

TEST_F(BrukerFiles, ParameterFilesOfTheWriter) {
  const int k = make(2, {20, 16384, 1, 1}, {10, 1024, 1, 1});
  write_bruker_files(k, path("pdata/2rr"));
  ASSERT_FALSE(haverr());
  // procs holds the last axis, proc2s the first; each has its twin.
  const std::string procs = text_of(dir_ / "pdata/procs");
  EXPECT_EQ(procs,
            "##$TITLE= Parameter file, QUARN\n##$JCAMPDX= 5.0\n##$DATATYPE= Parameter Values\n##$ORIGIN= QUARN\n"
            "##$AXNAME= <F2>\n##$AXNUC= <15N>\n##$BYTORDP= 0\n##$FT_mod= 6\n##$NC_proc= 0\n"
            "##$OFFSET=  12.50000\n##$SF=  60.80000000\n##$SI= 16384\n##$SW_p=  2400.000000\n##$XDIM= 1024\n"
            "##END=\n");
  EXPECT_EQ(text_of(dir_ / "pdata/proc"), procs);
  const std::string proc2s = text_of(dir_ / "pdata/proc2s");
  EXPECT_NE(proc2s.find("##$AXNAME= <F1>\n##$AXNUC= <1H>\n"), std::string::npos) << proc2s;
  EXPECT_NE(proc2s.find("##$SI=   20\n"), std::string::npos) << proc2s;
  EXPECT_NE(proc2s.find("##$XDIM=  10\n"), std::string::npos) << proc2s;
  EXPECT_EQ(text_of(dir_ / "pdata/proc2"), proc2s);
  EXPECT_FALSE(fs::exists("procs"));  // nothing in the working directory
  EXPECT_EQ(fs::file_size(dir_ / "pdata/2rr"), 20u * 16384 * 4);
}

// The data file is written first: when it cannot be (a folder of its
// name), the parameter files of the data set stay as they were and the
// one error is the data file's.
TEST_F(BrukerFiles, UnwritableDataFileKeepsParameterFiles) {
  const int k = make(2, {20, 30, 1, 1}, {10, 10, 1, 1});
  fs::create_directories(dir_ / "pdata/2rr");
  std::ofstream(dir_ / "pdata/procs") << "earlier\n";
  write_bruker_files(k, path("pdata/2rr"));
  EXPECT_TRUE(haverr());
  tovrakdata::erflag = false;
  EXPECT_EQ(text_of(dir_ / "pdata/procs"), "earlier\n");
  EXPECT_FALSE(fs::exists(dir_ / "pdata/proc2s"));
  int errors = 0;
  for (const std::string& l : lines_) errors += l.find("ERROR") != std::string::npos ? 1 : 0;
  EXPECT_EQ(errors, 1);
  EXPECT_TRUE(shown("Writing of " + path("pdata/2rr") + " failed."));
}

// Submatrices of 10 x 10 points follow one another without padding, the
// last axis fastest; values are truncated toward zero.
TEST_F(BrukerFiles, SubmatrixOrderAndTruncation) {
  const int k = make(2, {20, 30, 1, 1}, {10, 10, 1, 1});
  Array4<float>& p = public_spectra.intensity(k).points;
  p(1, 1, 1, 1) = 12.9f;
  p(1, 2, 1, 1) = -12.9f;
  p(20, 30, 1, 1) = 3.0e9f;
  p(19, 30, 1, 1) = -3.0e9f;
  write_bruker_files(k, path("pdata/2rr"));
  ASSERT_FALSE(haverr());
  ASSERT_FALSE(lines_.empty());
  EXPECT_NE(lines_.back().find("2 intensities outside the range of 32-bit integers were clamped"), std::string::npos);
  p(20, 30, 1, 1) = 2147483647.0f;  // what reads back: the clamped values
  p(19, 30, 1, 1) = -2147483648.0f;
  std::ifstream in(path("pdata/2rr"), std::ios::binary);
  std::vector<std::int32_t> w(600);
  in.read(reinterpret_cast<char*>(w.data()), 2400);
  ASSERT_TRUE(in);
  EXPECT_EQ(w[0], 12);
  EXPECT_EQ(w[1], -12);
  // Word 100 opens the second submatrix: points 1 of axis 1, 11 of axis 2.
  EXPECT_EQ(w[100], static_cast<std::int32_t>(p(1, 11, 1, 1)));
  EXPECT_EQ(w[10], static_cast<std::int32_t>(p(2, 1, 1, 1)));
  EXPECT_EQ(w[300], static_cast<std::int32_t>(p(11, 1, 1, 1)));

  const Array4<float> original = p;
  ASSERT_TRUE(read(path("pdata/2rr")));
  EXPECT_EQ(public_spectra.num_spectra, 1);
  const Array4<float>& q = public_spectra.intensity(1).points;
  for (int j = 1; j <= 30; ++j)
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(q(i, j, 1, 1), std::trunc(original(i, j, 1, 1))) << i << " " << j;
  EXPECT_EQ(public_spectra.basis(1).name.str(), path("pdata/2rr"));
  EXPECT_EQ(trimr(public_spectra.basis(1).file_type.str()), "bruker");
  EXPECT_EQ(axis(1, 2).name.str(), "15N");
  EXPECT_FLOAT_EQ(axis(1, 2).ppm_min, 12.5f - 2400.0f / 60.8f);
  EXPECT_EQ(axis(1, 1).ntiles, 2);
  EXPECT_EQ(public_spectra.basis(1).ntiles_total, 6);
}

// UCSF tiles that do not divide the points: the writer takes divisors, and
// UCSF -> Bruker -> UCSF gives the same grid and calibration.
TEST_F(BrukerFiles, UcsfBrukerUcsfRoundTrip) {
  const int k = make(3, {20, 14, 9, 1}, {8, 4, 4, 1});
  for (int d = 1; d <= 3; ++d) axis(k, d).centre_ppm = 4.7f + static_cast<float>(d);
  write_ucsf_file(path("a.ucsf"), false, k);
  destroy_public_spectra();
  bool ok = false;
  read_ucsf_headers(path("a"), ok, true, kNoWidths, "lorentz", false, "NOESY H1 N H2", false, "");
  get_ucsf_intensities(path("a"), ok, false, false);
  ASSERT_TRUE(ok);
  const Array4<float> first = public_spectra.intensity(1).points;
  const std::array<float, 3> low{axis(1, 1).ppm_min, axis(1, 2).ppm_min, axis(1, 3).ppm_min};
  EXPECT_EQ(bruker_tile_size(20, 8), 5);
  write_bruker_files(1, path("pdata/3rrr"));
  ASSERT_FALSE(haverr());
  ASSERT_TRUE(read(path("pdata/3rrr"), true));
  ASSERT_EQ(public_spectra.num_spectra, 2);
  EXPECT_EQ(axis(2, 1).tile_size, 5);
  EXPECT_EQ(axis(2, 2).tile_size, 2);  // 14 points, tile 4: 2
  write_ucsf_file(path("b.ucsf"), false, 2);
  destroy_public_spectra();
  read_ucsf_headers(path("b"), ok, true, kNoWidths, "lorentz", false, "NOESY H1 N H2", false, "");
  get_ucsf_intensities(path("b"), ok, false, false);
  ASSERT_TRUE(ok);
  const Array4<float>& back = public_spectra.intensity(1).points;
  for (long i = 0; i < first.size(); ++i) ASSERT_EQ(back.data()[i], first.data()[i]) << i;
  for (int d = 1; d <= 3; ++d) EXPECT_NEAR(axis(1, d).ppm_min, low[static_cast<std::size_t>(d - 1)], 1e-4) << d;
}

// Files from elsewhere: "<>" axis names, big-endian data, keys inside lines.
TEST_F(BrukerFiles, UnnamedAxesAndBigEndianData) {
  const fs::path d = dir_ / "ext";
  fs::create_directories(d);
  auto procs = [&](const std::string& file, const std::string& axis_name, int si, int xdim, const char* order) {
    std::ofstream out(d / file);
    out << "##TITLE= Parameter file\n##$AXNAME= " << axis_name << "\n##$AXNUC= <1H>\n##$BYTORDP= " << order
        << "\n##$SW= 99\n  ##$SW_p= 6000.0\n##$OFFSET= 10.7\n##$SF= 600.0\n##$SI= " << si << "\n##$XDIM= " << xdim
        << "\n##END=";
  };
  procs("procs", "<>", 8, 4, "1");
  procs("proc2s", "<>", 6, 3, "1");
  std::ofstream data(d / "2rr", std::ios::binary);
  // Submatrices of 3 x 4, last axis fastest; big-endian words.
  for (int t1 = 0; t1 < 2; ++t1)
    for (int t2 = 0; t2 < 2; ++t2)
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 4; ++j) {
          const std::int32_t v = -((t1 * 3 + i) * 100 + t2 * 4 + j);
          const auto u = static_cast<std::uint32_t>(v);
          const char b[4] = {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
                             static_cast<char>(u)};
          data.write(b, 4);
        }
  data.close();
  ASSERT_TRUE(read((d / "2rr").string()));
  EXPECT_EQ(axis(1, 1).npoints, 6);
  EXPECT_EQ(axis(1, 2).npoints, 8);
  EXPECT_FLOAT_EQ(axis(1, 1).sw_hz, 6000.0f);
  EXPECT_EQ(public_spectra.basis(1).byte_order.str(), "b");
  EXPECT_EQ(public_spectra.intensity(1).points(5, 7, 1, 1), -507.0f);
  EXPECT_EQ(public_spectra.intensity(1).points(1, 1, 1, 1), -101.0f);
}

// Failures: an error, no spectrum made, the spectra held before untouched.
TEST_F(BrukerFiles, BrokenFilesLeaveTheSpectraAlone) {
  const int k = make(2, {20, 30, 1, 1}, {10, 10, 1, 1});
  write_bruker_files(k, path("pdata/2rr"));
  ASSERT_FALSE(haverr());
  const std::string procs = text_of(dir_ / "pdata/procs");
  struct Case {
    const char* what;
    std::string from, to;  // replaced text of procs; empty from: procs removed
    bool data_fails;
  };
  const Case cases[] = {
      {"no procs", "", "", false},
      {"SI not a multiple of XDIM", "##$SI=   30", "##$SI=   31", false},
      {"SI 0", "##$SI=   30", "##$SI=    0", false},
      {"too many points", "##$SI=   30", "##$SI= 2000000000", false},
      {"axis digit outside", "<F2>", "<F3>", false},
      {"both files name axis 1", "<F2>", "<F1>", false},
      {"SI not a number", "##$SI=   30", "##$SI= many", false},
      {"byte order word", "##$BYTORDP= 0", "##$BYTORDP= 7", false},
      {"sizes beyond the file", "##$SI=   30", "##$SI=   40", true},
  };
  for (const Case& c : cases) {
    std::string text = procs;
    if (c.from.empty()) {
      fs::remove(dir_ / "pdata/procs");
    } else {
      text.replace(text.find(c.from), c.from.size(), c.to);
      std::ofstream(dir_ / "pdata/procs") << text;
    }
    bool ok = true;
    read_bruker_procs(path("pdata/2rr"), ok, true, true, kNoWidths, "lorentz", "X H N", false, "");
    if (c.data_fails) {
      ASSERT_TRUE(ok) << c.what;
      get_bruker_intensities(path("pdata/2rr"), ok, true, false);
      EXPECT_EQ(public_spectra.intensity.size(), 1) << c.what;  // no grid was made
      drop_spectrum(public_spectra.num_spectra);
    }
    EXPECT_FALSE(ok) << c.what;
    EXPECT_TRUE(haverr()) << c.what;
    tovrakdata::erflag = false;
    EXPECT_EQ(public_spectra.num_spectra, 1) << c.what;
    EXPECT_EQ(public_spectra.basis.size(), 1) << c.what;
    std::ofstream(dir_ / "pdata/procs") << procs;
  }
  EXPECT_EQ(public_spectra.intensity(1).points(3, 4, 1, 1), -10403.0f);
  // A data file that is missing.
  fs::remove(dir_ / "pdata/2rr");
  EXPECT_FALSE(read(path("pdata/2rr"), true));
  EXPECT_TRUE(shown("Opening of " + path("pdata/2rr") + " failed."));
  tovrakdata::erflag = false;
  // The writer refuses a spectrum that is not held.
  write_bruker_files(7, path("x/2rr"));
  EXPECT_TRUE(haverr());
}

TEST(BrukerTileSize, DividesThePoints) {
  struct Case {
    int n, tile, expected;
  };
  const Case cases[] = {{1024, 64, 64}, {20, 8, 5}, {14, 4, 2}, {13, 4, 1}, {9, 16, 9}, {30, 0, 30}, {0, 4, 1}};
  for (const Case& c : cases) EXPECT_EQ(bruker_tile_size(c.n, c.tile), c.expected) << c.n << " " << c.tile;
}

}  // namespace
}  // namespace quarn::spectrum_util
