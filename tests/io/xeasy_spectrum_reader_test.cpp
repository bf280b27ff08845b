// The XEASY reader: spectra written by the XEASY writer read back (values,
// axis order, calibration, nuclei), 8-bit files, parameter files with identifiers
// and lines in any order, and the failures, which leave the spectra in
// memory as they were.
#include "io/xeasy_spectrum_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/spectrum_files_fixture.h"
#include "common/spectrum_fixture.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "io/getxeasy.h"
#include "io/xeasy_spectrum_writer.h"
#include "spectra/spectrum_store.h"
#include "support/fortran_format.h"

namespace quarn::spectrum_util {
namespace {

namespace fs = std::filesystem;

class XeasyReader : public test::SpectrumFiles {
 protected:
  XeasyReader() : SpectrumFiles("xeasy-read") {}
  bool read(const std::string& name, bool append = false, bool swap = true, bool validate = false) {
    bool ok = false;
    read_xeasy_param(name, swap, append, true, kNoWidths, "lorentz", "NOESY H1 N H2", false, "", validate, ok);
    return ok;
  }
};

// Writer -> reader: each value is the decoding of the writer's code, within
// 0.1 % of the source for magnitudes above 2; w1 is the last axis.
TEST_F(XeasyReader, WrittenSpectraReadBack) {
  for (bool swap : {true, false}) {
    destroy_public_spectra();
    const int k = test::add_spectrum(3, {12, 7, 5, 1});
    const std::array<float, 3> mhz{600.13f, 60.8f, 600.13f}, top{11.0f, 135.0f, 9.5f}, step{0.05f, 0.5f, 0.02f};
    const std::array<const char*, 3> nucleus{"1H", "15N", ""};
    for (int d = 1; d <= 3; ++d) {
      Axis& a = axis(k, d);
      a.name = nucleus[static_cast<std::size_t>(d - 1)];
      a.freq_mhz = mhz[static_cast<std::size_t>(d - 1)];
      a.ppm_max = top[static_cast<std::size_t>(d - 1)];
      a.ppm_step = step[static_cast<std::size_t>(d - 1)];
    }
    Array4<float>& s = public_spectra.intensity(k).points;
    for (long i = 0; i < s.size(); ++i) s.data()[i] = static_cast<float>((i % 2 == 0 ? 1 : -1) * std::pow(1.37, i % 50));
    const Array4<float> source = s;
    std::string name = path("w");
    putspc(k, name, "xeasy", 1.0, swap);
    ASSERT_FALSE(haverr());
    ASSERT_TRUE(read(path("w.3D.param"), true, swap));
    ASSERT_EQ(public_spectra.num_spectra, 2);
    const Array4<float>& r = public_spectra.intensity(2).points;
    ASSERT_EQ(r.extent(1), 12);  // no odd extra plane
    for (long i = 0; i < r.size(); ++i) {
      std::int32_t c[2];
      const float pair[2] = {source.data()[i], 0.0f};
      toeasy(pair, c, 2, 16);
      ASSERT_EQ(r.data()[i], getxeasy::decode16(static_cast<int>(static_cast<std::uint32_t>(c[0]) >> 16))) << i;
      if (std::fabs(source.data()[i]) > 2.0f) {
        ASSERT_NEAR(r.data()[i], source.data()[i], 1e-3 * std::fabs(source.data()[i]));
      }
    }
    for (int d = 1; d <= 3; ++d) {
      EXPECT_EQ(axis(2, d).npoints, axis(1, d).npoints) << d;
      EXPECT_NEAR(axis(2, d).freq_mhz, axis(1, d).freq_mhz, 1e-4) << d;
      EXPECT_NEAR(axis(2, d).ppm_max, axis(1, d).ppm_max, 1e-4) << d;
      EXPECT_NEAR(axis(2, d).ppm_step, axis(1, d).ppm_step, 1e-5) << d;
      // The nuclei (the diagonal of the pickers is told by them).
      EXPECT_EQ(axis(2, d).name.str(), axis(1, d).name.str()) << d;
    }
    EXPECT_EQ(trimr(public_spectra.basis(2).name.str()), path("w.3D.param"));
    EXPECT_EQ(trimr(public_spectra.basis(2).file_type.str()), "xeasy");
  }
}

// A hand-made 2-D parameter file: identifiers, an 8-bit file, the
// dimension line after the axis lines, even N1 kept with and without
// validate.
TEST_F(XeasyReader, EightBitFileAndParameterLines) {
  {
    std::ofstream p(path("e.3D.param"));
    p << "Version ....................... 1\n"
         "16 or 8 bit file type ......... 8\n"
         "Spectrometer frequency in w1 .. 60.8\n"
         "Spectrometer frequency in w2 .. 600\n"
         "Spectral sweep width in w1 .... 30.0\n"
         "Spectral sweep width in w2 .... 1.0\n"
         "Maximum chemical shift in w1 .. 130.0\n"
         "Maximum chemical shift in w2 .. 9.0\n"
         "Size of spectrum in w1 ........ 3\n"
         "Size of spectrum in w2 ........ 4\n"
         "Submatrix size in w1 .......... 2\n"
         "Submatrix size in w2 .......... 2\n"
         "Identifier for dimension w1 ...    15N\n"
         "Identifier for dimension w2 ... H_amide\n"
         "Number of dimensions .......... 2\n";
  }
  // Axis 1 (w2) 4 points, axis 2 (w1) 3 points; records of 2 x 2 codes.
  std::ofstream d(path("e.3D.8"), std::ios::binary);
  for (int rec = 0; rec < 4; ++rec) {
    const unsigned char b[4] = {static_cast<unsigned char>(2 + rec), 47, 48, 1};
    d.write(reinterpret_cast<const char*>(b), 4);  // file order = swapped machine words
  }
  d.close();
  for (bool validate : {false, true}) {
    ASSERT_TRUE(read(path("e"), false, true, validate)) << validate;
    EXPECT_EQ(axis(1, 1).npoints, 4);
    EXPECT_EQ(axis(1, 2).npoints, 3);
    EXPECT_EQ(axis(1, 1).name.str(), "H_am");
    EXPECT_EQ(axis(1, 2).name.str(), "15N");
    EXPECT_EQ(nuc(1).str(), "H_amid");
    EXPECT_FLOAT_EQ(axis(1, 1).freq_mhz, 600.0f);
    EXPECT_FLOAT_EQ(axis(1, 2).sw_hz, 60.8f * 30.0f);
    EXPECT_FLOAT_EQ(axis(1, 2).ppm_min, 100.0f);
    EXPECT_FLOAT_EQ(axis(1, 1).ppm_step, 0.25f);
    const Array4<float>& g = public_spectra.intensity(1).points;
    EXPECT_EQ(g.extent(1), 4);
    EXPECT_EQ(g(1, 1, 1, 1), getxeasy::decode8(2));
    EXPECT_EQ(g(2, 1, 1, 1), getxeasy::decode8(47));
    EXPECT_EQ(g(1, 2, 1, 1), getxeasy::decode8(48));
    EXPECT_EQ(g(2, 2, 1, 1), 0.0f);
    EXPECT_EQ(g(3, 1, 1, 1), getxeasy::decode8(3));  // second record
    EXPECT_EQ(g(1, 3, 1, 1), getxeasy::decode8(4));  // third record, first row only
  }
}

TEST_F(XeasyReader, FailuresLeaveTheSpectraAlone) {
  const int k = test::add_spectrum(2, {10, 6, 1, 1});
  public_spectra.intensity(k).points(2, 3, 1, 1) = 500.0f;
  axis(k, 1).freq_mhz = axis(k, 2).freq_mhz = 600.0f;
  std::string name = path("f");
  putspc(k, name, "xeasy", 1.0, true);
  ASSERT_FALSE(haverr());
  std::ifstream in(path("f.3D.param"));
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct Case {
    const char* what;
    std::string from, to;
  };
  const Case cases[] = {
      {"version 2", "Version ......................." + fmt_i(1, 11), "Version ......................." + fmt_i(2, 11)},
      {"bit type 12", "16 or 8 bit file type ........." + fmt_i(16, 11), "16 or 8 bit file type ........." + fmt_i(12, 11)},
      {"five dimensions", "Number of dimensions .........." + fmt_i(2, 11), "Number of dimensions .........." + fmt_i(5, 11)},
      {"digit 3 of two axes", "Size of spectrum in w1", "Size of spectrum in w3"},
      {"size 0", "Size of spectrum in w1 ........" + fmt_i(6, 11), "Size of spectrum in w1 ........" + fmt_i(0, 11)},
      {"sizes beyond the file", "Size of spectrum in w1 ........" + fmt_i(6, 11), "Size of spectrum in w1 ........" + fmt_i(60, 11)},
      {"odd submatrix", "Submatrix size in w2 .........." + fmt_i(2, 11), "Submatrix size in w2 .........." + fmt_i(1, 11)},
      {"no dimensions", "Number of dimensions", "Number of axes ......"},
      {"huge submatrix", "Submatrix size in w2 .........." + fmt_i(2, 11), "Submatrix size in w2 .........." + fmt_i(2000000000, 11)},
  };
  for (const Case& c : cases) {
    std::string text = good;
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.what;
    text.replace(at, c.from.size(), c.to);
    std::ofstream(path("g.3D.param")) << text;
    fs::copy_file(path("f.3D.16"), path("g.3D.16"), fs::copy_options::overwrite_existing);
    EXPECT_FALSE(read(path("g"), true)) << c.what;
    EXPECT_TRUE(haverr()) << c.what;
    tovrakdata::erflag = false;
    EXPECT_EQ(public_spectra.num_spectra, 1) << c.what;
  }
  EXPECT_TRUE(shown("Illegal entry in the parameter file: " + path("g.3D.param")));
  // Missing files.
  EXPECT_FALSE(read(path("none"), true));
  fs::remove(path("f.3D.16"));
  EXPECT_FALSE(read(path("f"), true));
  tovrakdata::erflag = false;
  EXPECT_EQ(public_spectra.num_spectra, 1);
  EXPECT_EQ(public_spectra.intensity(1).points(2, 3, 1, 1), 500.0f);
}

}  // namespace
}  // namespace quarn::spectrum_util
