/*
 * Checks how text, integers and reals are appended to the shared line buffer outstr, or to a
 * caller's fixed-length string, and how the finished line is printed. Each test builds up a line
 * piece by piece and compares it after the calls, so an expected string also contains what earlier
 * calls in that test left behind. Assigning outstr or calling clean_out starts a fresh line.
 */
#include "assignment/asntools/output_class.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/interpreter_fixture.h"

namespace quarn::output_class {
namespace {

class OutputClass : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    // The buffer is emptied before and after each test, so text left in it cannot become the start
    // of the next test's line.
    clean_out();
  }
  void TearDown() override {
    clean_out();
    InterpreterTest::TearDown();
  }
};

TEST_F(OutputClass, RealPieces) {
  const struct {
    double x;
    // With -1 the value gets three decimals, as 12.5 gives 12.500; 0 keeps the point but no
    // digits, so 2.6 becomes "3.".
    int d;
    const char* appended;  // after the buffer "X"
  } cases[] = {
      {3.14159, -1, "X 3.142"},
      {12.5, -1, "X 12.500"},
      {-7.25, -1, "X -7.250"},
      {12345.6789, -1, "X 12345.679"},
      {123456.7, -1, "X  123456.700"},
      {-0.5, -1, "X -.500"},
      {2.6, 0, "X 3."},
      {0.25, 12, "X  0.250000000"},
      {999.9996, 3, "X 1000.000"},  // widened to the rounded value
      {-1234567.25, 2, "X  -1234567.25"},
  };
  for (const auto& c : cases) {
    outstr = "X";
    add_real2out1(c.x, 1, c.d);
    EXPECT_EQ(outstr.str(), c.appended) << c.x;
  }
  outstr = "X";  // the trailing blank of a narrow piece does not count
  add_real2out1(1.0);
  add_real2out1(2.0);
  EXPECT_EQ(outstr.str(), "X 1.000 2.000");
}

TEST_F(OutputClass, BuildAndPrintALine) {
  add_str2out1("Peak");
  add_int2out1(12);
  EXPECT_EQ(outstr.str(), " Peak 12");
  print_outputint();
  // Printing sends the buffer as one line, indented by three more blanks, and leaves the buffer
  // blank for the next line.
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0], "    Peak 12");
  EXPECT_TRUE(outstr.blank());
  print_outputmes("   Read file x", 1);
  EXPECT_EQ(lines_.back(), "    Read file x");
}

TEST_F(OutputClass, SpacingAndDescriptors) {
  outstr = "Path";
  add_str2out1space("x", 5);
  EXPECT_EQ(outstr.str(), "Path     x");
  add_str2out1space(")", 0);
  EXPECT_EQ(outstr.str(), "Path     x)");
  add_str2out1("   ");  // a blank piece adds nothing
  add_str2out1space("y", 0);
  EXPECT_EQ(outstr.str(), "Path     x)y");

  outstr = "Path";
  // The gap comes on top of the descriptor's own padding: two blanks plus "  7" from I3 put four
  // blanks before the 7.
  add_int2outspaceformat(7, "I3", 2);
  EXPECT_EQ(outstr.str(), "Path    7");
  add_real2outspaceformat(3.14159, "F6.2");
  EXPECT_EQ(outstr.str(), "Path    7   3.14");
  add_real2outspaceformat(3.0, "I5");  // not a descriptor for a real value
  add_int2outspaceformat(3, "Q5");
  EXPECT_EQ(outstr.str(), "Path    7   3.14");
  add_int2out1space(-2147483647 - 1, 0);  // 11 characters: asterisks
  EXPECT_EQ(outstr.str(), "Path    7   3.14**********");

  clean_out();
  add_int2outn(std::vector<int>{1, 2, 3});
  EXPECT_EQ(outstr.str(), " 1 2 3");
  add_str2outn(std::vector<std::string>{"a ", "b"});
  EXPECT_EQ(outstr.str(), " 1 2 3 a b");
}

TEST_F(OutputClass, PiecesAreCutAtTheEnd) {
  outstr = std::string(298, 'a') + "b";  // ends at position 299
  add_str2out1space("xyz", 0);
  EXPECT_EQ(outstr.len(), 300u);
  EXPECT_EQ(outstr(300), 'x');
  add_str2out1("more");  // starts past the end: nothing
  EXPECT_EQ(outstr.len(), 300u);

  Str<12> t = "ab";
  add_str2str1(t, "cdef");
  add_int2str1(t, 42);
  EXPECT_EQ(t.str(), "ab cdef 42");
  // Ten of the 12 characters are used, so of " 1.500" only the blank and the "1" still fit.
  add_real2str1(t, 1.5);
  EXPECT_EQ(t.str(), "ab cdef 42 1");
  Str<20> u;
  add_int2strn(u, std::vector<int>{4, 5});
  add_str2strn(u, std::vector<std::string>{"x"});
  add_real2str1format(u, 2.5, "F4.1", 2);
  add_int2str1format(u, 9, "I2");
  add_str2str1space(u, "z", 0);
  add_int2str1space(u, 3, 1);
  EXPECT_EQ(u.str(), " 4 5 x   2.5  9z 3");
}

}  // namespace
}  // namespace quarn::output_class
