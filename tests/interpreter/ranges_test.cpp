// Range parsing and the file-name check of restricted mode.
#include "interpreter/ranges.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "interpreter/variables.h"

namespace quarn {
namespace {

TEST(RangeiTest, FormsAndBounds) {
  struct Case {
    const char* text;
    int lo0, hi0;
    int lo, hi;
    bool err;
  };
  // lo0 and hi0 serve twice: they fill an open end, as in "3.." giving 3 to 10, and they are the
  // bounds. A value outside them sets err but is still stored, so "5..11" leaves 5 and 11. Each
  // end may be an expression: "2*2..3+3" gives 4 to 6.
  const Case cases[] = {
      {"*", 1, 10, 1, 10, false},     {"3..5", 1, 10, 3, 5, false},
      {"3..", 1, 10, 3, 10, false},   {"..4", 1, 10, 1, 4, false},
      {"3-5", 1, 10, 3, 5, false},    {"7", 1, 10, 7, 7, false},
      {"-3", 1, 10, -3, -3, true},    {"0..5", 1, 10, 0, 5, true},
      {"5..3", 1, 10, 5, 3, true},    {"5..11", 1, 10, 5, 11, true},
      {"5-", 1, 10, 1, 10, true},     {"..", 1, 10, 1, 10, true},
      {"12-", 1, 20, 12, 20, false},  {"2*2..3+3", 1, 10, 4, 6, false},
      {"4..4", -10, 10, 4, 4, false}, {"-5..-2", -10, 10, -5, -2, false},
      {"x..3", 1, 10, 1, 10, true},   {"1.5", 1, 10, 1, 10, true},
      // A leading minus sign belongs to the first value.
      {"-5-3", -10, 10, -5, 3, false}, {"-5--3", -10, 10, -5, -3, false},
      {"-3-", -10, 10, -3, 10, false}, {"-3--5", -10, 10, -3, -5, true},
  };
  for (const Case& c : cases) {
    int lo = c.lo0, hi = c.hi0;
    bool err = false;
    rangei(c.text, lo, hi, err);
    EXPECT_EQ(err, c.err) << c.text;
    // For these two texts only the error counts; lo and hi are not checked. The std::string makes
    // this a comparison of contents and not of pointers.
    if (c.text != std::string("x..3") && c.text != std::string("1.5")) {
      EXPECT_EQ(lo, c.lo) << c.text;
      EXPECT_EQ(hi, c.hi) << c.text;
    }
  }
}

TEST(RangerTest, OnlyDotsMakeARange) {
  struct Case {
    const char* text;
    double lo, hi;
    bool err;
  };
  // For reals a minus sign subtracts, so "0.1-0.3" is the single value -0.2 at both ends. In
  // "0.5..2" the 2 exceeds the bound 1.0, which sets err although both values are stored.
  const Case cases[] = {
      {"0.2..0.4", 0.2, 0.4, false}, {"0.1-0.3", 0.1 - 0.3, 0.1 - 0.3, false},
      {"-1..", -1.0, 1.0, false},    {"..0.5", -1.0, 0.5, false},
      {"*", -1.0, 1.0, false},       {"-1e-1", -0.1, -0.1, false},
      {"0.5..2", 0.5, 2.0, true},
  };
  for (const Case& c : cases) {
    double lo = -1.0, hi = 1.0;
    bool err = false;
    ranger(c.text, lo, hi, err);
    EXPECT_EQ(err, c.err) << c.text;
    EXPECT_DOUBLE_EQ(lo, c.lo) << c.text;
    EXPECT_DOUBLE_EQ(hi, c.hi) << c.text;
  }
}

class ChknamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tovrakdata::safe = true;
    tovrakdata::safdir = "/opt/lib";
  }
  void TearDown() override {
    // Restricted mode is global and would otherwise stay on for the tests that follow.
    tovrakdata::safe = false;
    tovrakdata::safdir = "";
  }
};

// Runs chknam in a child process; the fatal message goes to stderr there so
// that the death test can match it.
void chknam_to_stderr(const std::string& name) {
  set_screen_sink([](std::string_view l) { std::fprintf(stderr, "%.*s\n", int(l.size()), l.data()); });
  chknam(name);
}

TEST_F(ChknamTest, AllowedNamesPass) {
  // The last name has 31 characters, the longest allowed. A leading "./" does no harm, and a "/"
  // is accepted in names below safdir.
  for (const char* name : {"data.txt", "./data.txt", "A-b_c.9", "/opt/lib/macro/init", "/opt/lib/x",
                           "1234567890123456789012345678901"})
    chknam(name);  // returns
  // safdir works with or without its final "/".
  tovrakdata::safdir = "/opt/lib/";
  chknam("/opt/lib/help/quarn/topics");
  tovrakdata::safe = false;
  chknam("../../etc/passwd");  // no check outside restricted mode
}

TEST_F(ChknamTest, RefusedNamesAreFatal) {
  struct Case {
    std::string name;
    const char* message;
  };
  // The messages are regular expressions, hence the escaped dots. "/opt/library/x" only shares its
  // first letters with safdir and is not below it. The length is checked below safdir too, where
  // 32 letters are one too many, and ".." is refused even inside a name.
  const Case cases[] = {
      {"", "FATAL ERROR: Empty restricted filename\\."},
      {"./", "FATAL ERROR: Empty restricted filename\\."},
      {"a/b", "FATAL ERROR: Illegal restricted filename \"a/b\"\\."},
      {"x..y", "FATAL ERROR: Restricted filename with \"\\.\\.\" is illegal\\."},
      {"/opt/lib/../etc/passwd", "with \"\\.\\.\" is illegal"},
      {std::string(32, 'a'), "FATAL ERROR: Restricted filename too long\\."},
      {"/opt/library/x", "FATAL ERROR: Illegal restricted filename \"/opt/library/x\"\\."},
      {"/opt/lib/" + std::string(32, 'm'), "too long"},
      {"a b", "Illegal restricted filename \"a b\""},
      {"$HOME", "Illegal restricted filename"},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(chknam_to_stderr(c.name), ::testing::ExitedWithCode(1), c.message) << c.name;
}

}  // namespace
}  // namespace quarn
