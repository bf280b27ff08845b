// The spectrum branch of the read command: its options up to the spectrum
// readers.
#include "io/peak_list_commands.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "../common/interpreter_fixture.h"
#include "interpreter/options.h"
#include "peaks/pikpeak_data.h"

namespace quarn {
namespace {

class ReadSpectrum : public testing_interp::InterpreterTest {
 protected:
  void run(const std::string& format) {
    tovrakdata::erflag = false;
    pikpeak::spec_format = "";
    for (int k = 1; k <= 4; ++k) pikpeak::sp_dims(k) = "";
    setcmd("read spectrum");
    Array<Str<1000>> args(1, 4);
    args(1) = "format=" + format;
    int nargs = 1;
    read_spectrum(args, nargs, "x");
  }
};

TEST_F(ReadSpectrum, FormatGivesTheDimensionLabels) {
  run("'NOESY H1 H2'");
  EXPECT_EQ(pikpeak::spec_format, "NOESY H1 H2");
  EXPECT_EQ(pikpeak::sp_dims(1), "H1");
  EXPECT_EQ(pikpeak::sp_dims(2), "H2");
  EXPECT_EQ(pikpeak::sp_dims(3), "");
  ASSERT_FALSE(lines_.empty());
  EXPECT_EQ(lines_.back(), "*** ERROR: Opening of x.3D.param failed.");

  // Labels are cut to 2 characters; a fifth label has no place.
  run("HNCACB HN15 N C1 C2 C3");
  EXPECT_EQ(pikpeak::sp_dims(1), "HN");
  EXPECT_EQ(pikpeak::sp_dims(4), "C2");
}

TEST_F(ReadSpectrum, MissingFormat) {
  run("none");
  EXPECT_EQ(pikpeak::spec_format, "");
  ASSERT_EQ(lines_.size(), 2u);
  EXPECT_EQ(lines_[0], "*** ERROR: Format parameter is missing. Please specify the peak list type of the spectrum.");
}

}  // namespace
}  // namespace quarn
