// Import and export of program values: the text forms, the splitting of
// value texts into items, the acceptance rules and the rewriting.
#include "interpreter/impexp.h"

#include <gtest/gtest.h>

#include "common/interpreter_fixture.h"

#include <string>
#include <vector>

#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"

namespace quarn {
namespace {

class ImpExpTest : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override { InterpreterTest::SetUp(); }
  void TearDown() override { InterpreterTest::TearDown(); }
};

TEST_F(ImpExpTest, ExpiAcceptsExactlyOneInteger) {
  struct Case {
    const char* text;
    bool error;
    int n;                 // value afterwards (start value 5)
    const char* rewritten;  // text afterwards
  };
  const Case cases[] = {
      {"", false, 5, "5"},         // blank: value kept, its text written
      {" 1 2 ", false, 12, "12"},  // blanks ignored wherever they stand
      {"-0042", false, -42, "-42"},
      {"7,", false, 7, "7"},       // a final comma belongs to the item and ends its field
      {"12,13", true, 5, "12,13"},
      {"1.5", true, 5, "1.5"},
      {"abc", true, 5, "abc"},
      {"'3'", true, 5, "'3'"},
      {"2147483648", true, 5, "2147483648"},
      {"-2147483648", false, -2147483647 - 1, "-2147483648"},  // written in full
  };
  for (const Case& c : cases) {
    Str<1000> text = c.text;
    int n = 5;
    tovrakdata::erflag = false;
    expi(text, n);
    EXPECT_EQ(tovrakdata::erflag, c.error) << c.text;
    EXPECT_EQ(n, c.n) << c.text;
    EXPECT_EQ(text.str(), c.rewritten) << c.text;
  }
  EXPECT_TRUE(lines_.empty());  // export routines never print
}

TEST_F(ImpExpTest, ItemsLongerThanTheirFieldAreReadWhole) {
  // Cut to 20 (15) characters these items lost their exponent, their last
  // digits or a trailing word, and read as other numbers or not at all.
  tovrakdata::ndigit = 15;
  struct RealCase {
    const char* text;
    bool error;
    double x;  // value afterwards (start value 5)
  };
  const RealCase reals[] = {
      {"1.2345678901234567e-05", false, 1.2345678901234567e-05},
      {"0.000000000000000000012", false, 1.2e-20},
      {"-0.000123456789012345", false, -0.000123456789012345},
      {"2.5                  junk", true, 5.0},
  };
  for (const RealCase& c : reals) {
    Str<1000> text = c.text;
    double x = 5.0;
    tovrakdata::erflag = false;
    expr(text, x);
    EXPECT_EQ(tovrakdata::erflag, c.error) << c.text;
    EXPECT_EQ(x, c.x) << c.text;
  }
  Str<1000> text = "0000000000000012345";
  int n = 5;
  tovrakdata::erflag = false;
  expi(text, n);
  EXPECT_FALSE(tovrakdata::erflag);
  EXPECT_EQ(n, 12345);
  EXPECT_EQ(text.str(), "12345");
  text = "1 2 3 4 5 6 7 8 9 0";  // blanks still count for nothing
  expi(text, n);
  EXPECT_FALSE(tovrakdata::erflag);
  EXPECT_EQ(n, 1234567890);
  Array<double> v(2);
  v(1) = 1.0, v(2) = 2.0;
  int k = 2;
  text = "3,4.0000000000000000000e+00";
  exprm(text, v, k);
  EXPECT_FALSE(tovrakdata::erflag);
  EXPECT_EQ(v(1), 3.0);
  EXPECT_EQ(v(2), 4.0);
}

TEST_F(ImpExpTest, ExprRewritesWithTheCurrentDigits) {
  Str<1000> text = "2";
  double x = 0;
  expr(text, x);
  EXPECT_FALSE(tovrakdata::erflag);
  EXPECT_EQ(x, 2.0);
  EXPECT_EQ(text.str(), "2.0");

  text = "1.5d3";
  expr(text, x);
  EXPECT_EQ(x, 1500.0);
  EXPECT_EQ(text.str(), "1500.0");

  // A real written by impr keeps only the significant digits of its text.
  impr("w", 3.14159265358979);
  EXPECT_EQ(val("w"), "3.14159");
  Str<1000> back = val("w");
  expr(back, x);
  EXPECT_EQ(x, 3.14159);
  tovrakdata::ndigit = 3;
  impr("w", 3.14159265358979);
  EXPECT_EQ(val("w"), "3.14");

  text = "1,2";
  x = 9;
  expr(text, x);
  EXPECT_TRUE(tovrakdata::erflag);
  EXPECT_EQ(x, 9.0);
  EXPECT_EQ(text.str(), "1,2");
}

TEST_F(ImpExpTest, ExpimKeepsValuesBeyondTheItemsRead) {
  Array<int> v(3);
  v(1) = 1, v(2) = 2, v(3) = 3;
  int n = 3;
  Str<1000> text = "7";
  expim(text, v, n);
  EXPECT_FALSE(tovrakdata::erflag);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(v(1), 7);
  EXPECT_EQ(v(2), 2);
  EXPECT_EQ(v(3), 3);
  EXPECT_EQ(text.str(), "7,2,3");

  text = "1,2,3,4";  // more items than accepted
  expim(text, v, n);
  EXPECT_TRUE(tovrakdata::erflag);
  EXPECT_EQ(v(1), 7);
  EXPECT_EQ(text.str(), "1,2,3,4");
}

TEST_F(ImpExpTest, ExprmCountsWhenNIsZero) {
  Array<double> v(4);
  int n = 0;
  Str<1000> text = "1.5,2,3e2";
  exprm(text, v, n);
  EXPECT_FALSE(tovrakdata::erflag);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(v(1), 1.5);
  EXPECT_EQ(v(2), 2.0);
  EXPECT_EQ(v(3), 300.0);
  EXPECT_EQ(text.str(), "1.5,2.0,300.0");

  n = 2;
  text = "1.5,2,3e2";
  exprm(text, v, n);
  EXPECT_TRUE(tovrakdata::erflag);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(text.str(), "1.5,2,3e2");

  tovrakdata::erflag = false;
  n = 0;
  text = "4,x";  // one bad item: nothing changes
  exprm(text, v, n);
  EXPECT_TRUE(tovrakdata::erflag);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(v(1), 1.5);
}

TEST_F(ImpExpTest, ListsLongerThanTwoHundredItemsAreRead) {
  std::string text;
  for (int i = 1; i <= 250; ++i) text += (i > 1 ? "," : "") + std::to_string(i);
  Str<1000> field = text;  // 941 characters
  Array<int> v(2);          // too short for the data: grows
  int n = 0;
  expim(field, v, n);
  EXPECT_FALSE(tovrakdata::erflag);
  ASSERT_EQ(n, 250);
  ASSERT_GE(v.size(), 250);
  EXPECT_EQ(v(1), 1);
  EXPECT_EQ(v(250), 250);
  EXPECT_EQ(field.str(), text);
}

TEST_F(ImpExpTest, StringItems) {
  struct Case {
    const char* text;
    bool error;
    const char* item;
  };
  const Case cases[] = {
      {"'a,b'", false, "'a,b'"},  // quotes stay, quoted commas do not split
      {"a,b", true, "old"},
      {"abc,", false, "abc,"},    // a final comma belongs to the item
      {"", false, "old"},
  };
  for (const Case& c : cases) {
    Str<1000> text = c.text;
    Str<20> s = "old";
    tovrakdata::erflag = false;
    exps(text, s);
    EXPECT_EQ(tovrakdata::erflag, c.error) << c.text;
    EXPECT_EQ(s.str(), c.item) << c.text;
    EXPECT_EQ(text.str(), c.error ? c.text : c.item) << c.text;
  }
  // The item is cut to the length of the receiving field.
  Str<1000> text = "abcdefgh";
  Str<4> s4;
  exps(text, s4);
  EXPECT_EQ(s4.str(), "abcd");
  EXPECT_EQ(text.str(), "abcd");
}

TEST_F(ImpExpTest, StringLists) {
  Array<Str<8>> s(3);
  s(1) = "x", s(2) = "y", s(3) = "z";
  Str<1000> text = "p,'q,r'";
  expsm(text, s, 3);
  EXPECT_FALSE(tovrakdata::erflag);
  EXPECT_EQ(s(1).str(), "p");
  EXPECT_EQ(s(2).str(), "'q,r'");
  EXPECT_EQ(s(3).str(), "z");
  EXPECT_EQ(text.str(), "p,'q,r',z");

  text = "a";  // n = 0 accepts no item
  expsm(text, s, 0);
  EXPECT_TRUE(tovrakdata::erflag);
  EXPECT_EQ(text.str(), "a");

  tovrakdata::erflag = false;
  text = "";
  expsm(text, s, 0);
  EXPECT_FALSE(tovrakdata::erflag);
  EXPECT_EQ(s(1).str(), "p");
  EXPECT_TRUE(text.blank());
}

TEST_F(ImpExpTest, ImportWritesTheTextForms) {
  impi("k", 42);
  EXPECT_EQ(val("k"), "42");
  impi("k", -7);
  EXPECT_EQ(val("k"), "-7");
  EXPECT_EQ(vardata::nvar, 1);

  Array<int> iv(3);
  iv(1) = 3, iv(2) = -1, iv(3) = 20000;
  impim("il", iv, 3);
  EXPECT_EQ(val("il"), "3,-1,20000");

  Array<double> rv(2);
  rv(1) = 2.4, rv(2) = 5.5;
  imprm("rl", rv, 2);
  EXPECT_EQ(val("rl"), "2.4,5.5");
  imprm("rl", rv, 0);
  EXPECT_EQ(val("rl"), "");

  Array<Str<3>> sv(2);
  sv(1) = "a  ", sv(2) = "b";
  impsm("sl", sv, 2);
  EXPECT_EQ(val("sl"), "a,b");
  imps("one", "text   ");
  EXPECT_EQ(val("one"), "text");
}

TEST_F(ImpExpTest, RoundTripsThroughVariables) {
  Array<double> rv(4);
  rv(1) = 0.5, rv(2) = 1.0e-7, rv(3) = -765.25, rv(4) = 2.5e12;
  imprm("tol", rv, 4);
  Str<1000> text = val("tol");
  Array<double> back(4);
  int n = 4;
  exprm(text, back, n);
  ASSERT_FALSE(tovrakdata::erflag);
  for (int i = 1; i <= 4; ++i) EXPECT_DOUBLE_EQ(back(i), rv(i)) << i;
  EXPECT_EQ(text.str(), val("tol"));  // canonical already

  Array<int> iv(3);
  iv(1) = 1, iv(2) = 0, iv(3) = -999999999;
  impim("ints", iv, 3);
  text = val("ints");
  Array<int> ib(3);
  n = 0;
  expim(text, ib, n);
  ASSERT_EQ(n, 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(ib(i), iv(i));
}

TEST_F(ImpExpTest, ListWritersCutAtTheField) {
  Array<int> iv(3);
  iv(1) = 123, iv(2) = 456, iv(3) = 789;
  Str<6> small;
  listi(iv, 3, small);
  EXPECT_EQ(small.str(), "123,45");
  Array<double> rv(1);
  rv(1) = 0.0001;
  Str<20> f;
  listr(rv, 1, f);
  EXPECT_EQ(f.str(), "0.0001");
  Array<Str<4>> sv(2);
  sv(1) = "ab", sv(2) = "cd";
  Str<20> g;
  lists(sv, 2, g);
  EXPECT_EQ(g.str(), "ab,cd");
}

}  // namespace
}  // namespace quarn
