// The AZARA reader: blocks with the first axis fastest and padded edge
// blocks, the calibration from the reference point, the parameter lines and
// the failures, which leave the spectra in memory as they were.
#include "io/azara_spectrum.h"

#include <gtest/gtest.h>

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

class AzaraFiles : public test::SpectrumFiles {
 protected:
  AzaraFiles() : SpectrumFiles("azara") {}
  // Reading takes two calls: the parameter file sets up the spectrum with its axes, then the data
  // call fills its grid. Both get the same append, and the second runs only if the first
  // succeeded.
  bool read(const std::string& name, bool append = false) {
    bool ok = false;
    read_azara_param(name, true, append, true, kNoWidths, "lorentz", "HSQC H N", false, "", ok);
    if (!ok) return false;
    get_azara_intensities(name, ok, append, false);
    return ok;
  }
  // The 100 x 70 spectrum of blocks 32 x 16: 4 x 5 blocks of 512 words,
  // the value of point (i, j) i + 1000 j, padding -1.
  void write_spc(const std::string& name) {
    std::ofstream out(path(name + ".spc"), std::ios::binary);
    // Blocks follow one another with axis 1 fastest, and so do the words inside a block. The last
    // blocks run past the spectrum, to i = 128 and j = 80, and are written in full.
    for (int b2 = 0; b2 < 5; ++b2)
      for (int b1 = 0; b1 < 4; ++b1)
        for (int j = b2 * 16 + 1; j <= b2 * 16 + 16; ++j)
          for (int i = b1 * 32 + 1; i <= b1 * 32 + 32; ++i) {
            // The largest value, 70100, is exact in a float, so the tests can compare with
            // equality. No real point is -1, so a padding word read as data shows up.
            const float v = i <= 100 && j <= 70 ? static_cast<float>(i + 1000 * j) : -1.0f;
            out.write(reinterpret_cast<const char*>(&v), 4);
          }
  }
  // Axis 1 spans sw / sf = 1 ppm, which over 100 points gives a step of 0.01.
  std::string par_ =
      "! AZARA parameter file\nformat native\nndim 2\nfile a.spc\n"
      "dim 1\nnpts 100\nblock 32\nsw 600\nsf 600.0\nrefppm 4.7\nrefpt 1\nnuc 1H_amide\n"
      "dim 2\nnpts 70\nblock 16\nsw 1216.0\nsf 60.8\nrefppm 110\nrefpt 35.5\nnuc 15N\n";
};

TEST_F(AzaraFiles, BlocksAndCalibration) {
  std::ofstream(path("a.spc.par")) << par_;
  write_spc("a");
  // The three forms of the name must lead to the same files. Without append the spectrum read
  // replaces the one before, so the index stays 1.
  for (const char* name : {"a", "a.spc", "a.spc.par"}) {
    ASSERT_TRUE(read(path(name))) << name;
    const Array4<float>& g = public_spectra.intensity(1).points;
    ASSERT_EQ(g.extent(1), 100);
    ASSERT_EQ(g.extent(2), 70);
    EXPECT_EQ(g(33, 1, 1, 1), 33.0f + 1000.0f);  // the second block of the file
    EXPECT_EQ(g(100, 70, 1, 1), 100.0f + 70000.0f);
    EXPECT_EQ(g(64, 16, 1, 1), 64.0f + 16000.0f);
    EXPECT_EQ(trimr(public_spectra.basis(1).name.str()), path(name));  // the name as given
    // The nucleus 1H_amide is cut to four characters for the axis name and to six for nuc.
    EXPECT_EQ(axis(1, 1).name.str(), "1H_a");
    EXPECT_EQ(nuc(1).str(), "1H_ami");
    EXPECT_EQ(axis(1, 2).name.str(), "15N");
    EXPECT_FLOAT_EQ(axis(1, 1).ppm_step, 0.01f);
    EXPECT_FLOAT_EQ(axis(1, 1).ppm_max, 4.7f);
    // The range covers npts whole steps, 4.7 - 100 * 0.01, so the last point lies one step above
    // ppm_min.
    EXPECT_FLOAT_EQ(axis(1, 1).ppm_min, 3.7f);
    // Axis 2: 20 ppm over 70 points, 110 ppm at point 35.5.
    EXPECT_NEAR(axis(1, 2).ppm_max - 34.5f * axis(1, 2).ppm_step, 110.0f, 1e-4);
    EXPECT_EQ(public_spectra.basis(1).ntiles_total, 20);
  }
  // refpt 1, npts 1000, sw = sf: ppm_step 0.001, 4.7 at the first point.
  std::string one = par_;
  one.replace(one.find("npts 100\n"), 9, "npts 1000\n");
  std::ofstream(path("b.spc.par")) << one;
  bool ok = false;
  // No b.spc exists: the calibration comes from the parameter file alone. Appending makes this
  // spectrum 2.
  read_azara_param(path("b"), true, true, true, kNoWidths, "lorentz", "HSQC H N", true, "", ok);
  ASSERT_TRUE(ok);
  EXPECT_FLOAT_EQ(axis(2, 1).ppm_step, 0.001f);
  EXPECT_FLOAT_EQ(axis(2, 1).ppm_max, 4.7f);
  EXPECT_NEAR(axis(2, 1).ppm_min, 3.7f, 1e-5);
}

TEST_F(AzaraFiles, FailuresLeaveTheSpectraAlone) {
  std::ofstream(path("a.spc.par")) << par_;
  write_spc("a");
  ASSERT_TRUE(read(path("a")));
  struct Case {
    const char* what;
    std::string from, to;
  };
  // With npts 90 axis 2 needs 6 rows of blocks, 4 * 6 * 512 = 12288 words, but the file holds
  // 10240.
  const Case cases[] = {
      {"five dimensions", "ndim 2", "ndim 5"},
      {"dim 3 of two", "dim 2\n", "dim 3\n"},
      {"value before dim", "format native\n", "npts 12\n"},
      {"npts not a number", "npts 70", "npts seventy"},
      {"block 0", "block 16", "block 0"},
      {"no sf", "sf 60.8\n", "SF 60.8\n"},
      {"sizes beyond the file", "npts 70", "npts 90"},
      {"huge block", "block 16", "block 2000000000"},
  };
  for (const Case& c : cases) {
    std::string text = par_;
    text.replace(text.find(c.from), c.from.size(), c.to);
    std::ofstream(path("c.spc.par")) << text;
    fs::copy_file(path("a.spc"), path("c.spc"), fs::copy_options::overwrite_existing);
    // Starts as true, so the reader itself has to report the failure.
    bool ok = true;
    read_azara_param(path("c"), true, true, true, kNoWidths, "lorentz", "HSQC H N", false, "", ok);
    if (ok) {  // only the data can tell
      get_azara_intensities(path("c"), ok, true, false);
      EXPECT_EQ(public_spectra.intensity.size(), 1) << c.what;
      // The parameter call has already counted the spectrum, so it is removed here to give the
      // next case the same start.
      drop_spectrum(public_spectra.num_spectra);
    }
    EXPECT_FALSE(ok) << c.what;
    EXPECT_TRUE(haverr()) << c.what;
    // Cleared so that the next case has to raise its own error.
    tovrakdata::erflag = false;
    EXPECT_EQ(public_spectra.num_spectra, 1) << c.what;
  }
  EXPECT_TRUE(shown("Illegal entry in the parameter file: " + path("c.spc.par")));
  EXPECT_FALSE(read(path("none"), true));
  tovrakdata::erflag = false;
  EXPECT_EQ(public_spectra.num_spectra, 1);
  EXPECT_EQ(public_spectra.intensity(1).points(33, 1, 1, 1), 1033.0f);
}

}  // namespace
}  // namespace quarn::spectrum_util
