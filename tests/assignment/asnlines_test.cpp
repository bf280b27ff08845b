// Line count of a text file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "assignment/asndata.h"
#include "assignment_fixture.h"
#include "interpreter/messages.h"

namespace quarn {
namespace {

// Checks that nrlines counts the lines of a text file up to the first one whose first 80 columns
// are blank, and that a file it cannot open gives 0 and an error.
class AsnLinesTest : public testing_asn::AssignmentTest {};

TEST_F(AsnLinesTest, CountsLinesUpToTheFirstEmptyOne) {
  namespace fs = std::filesystem;
  const fs::path file = fs::temp_directory_path() / ("asnlines_" + std::to_string(::getpid()));
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {"a\nb\nc\n\nd\ne\n", 3},
      {"", 0},
      {"    \nx\n", 0},
      {"one\ntwo", 2},  // no newline at the end
      {"x\n" "                                                                                "
       "beyond column 80\n\ny\n", 1},  // blanks up to column 80, text after it
  };
  for (const auto& c : cases) {
    std::ofstream(file) << c.text;
    // The file was created without the three trailing blanks, so nrlines has to ignore them to
    // find it.
    EXPECT_EQ(readfiles_class::nrlines(file.string() + "   "), c.expected) << c.text;
  }
  fs::remove(file);
  EXPECT_FALSE(haverr());
  // The file is gone now; the result 0 is the same as for an empty file, and only the error tells
  // them apart.
  EXPECT_EQ(readfiles_class::nrlines(file.string()), 0);
  EXPECT_TRUE(haverr());
  EXPECT_TRUE(printed("cannot be opened"));
}

}  // namespace
}  // namespace quarn
