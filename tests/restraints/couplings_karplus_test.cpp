// Karplus curves written as expressions: coefficients of curves of the
// form A cos^2 + B cos + C in any variable name, and the curves refused.
#include "restraints/couplings_command.h"

#include <gtest/gtest.h>

#include "common/interpreter_fixture.h"
#include "interpreter/messages.h"

namespace quarn {
namespace {

class Karplus : public testing_interp::InterpreterTest {};

TEST_F(Karplus, CoefficientsOfLegalCurves) {
  struct Case {
    const char* curve;
    double c, b, a;
  } cases[] = {
      {"6.4*cos(phi)**2-1.4*cos(phi)+1.9", 1.9, -1.4, 6.4},
      {"cos(x)", 0.0, 1.0, 0.0},
      {"2+3*cos(t)**2", 2.0, 0.0, 3.0},
  };
  for (const Case& k : cases) {
    Array<double> c(1, 3);
    c.fill(0.0);
    karpar(k.curve, c);
    EXPECT_FALSE(haverr()) << k.curve;
    EXPECT_NEAR(c(1), k.c, 1e-12) << k.curve;
    EXPECT_NEAR(c(2), k.b, 1e-12) << k.curve;
    EXPECT_NEAR(c(3), k.a, 1e-12) << k.curve;
  }
}

TEST_F(Karplus, IllegalCurves) {
  for (const char* curve : {"1+cos(x)**3", "sin(x)", "cos()+1", "cos(x", "cos(y)+z*"}) {
    tovrakdata::erflag = false;
    lines_.clear();
    Array<double> c(1, 3);
    c.fill(7.0);
    karpar(curve, c);
    EXPECT_TRUE(haverr()) << curve;
    EXPECT_EQ(c(1), 7.0) << curve;
    ASSERT_FALSE(lines_.empty()) << curve;
    EXPECT_NE(lines_.back().find("Illegal Karplus curve"), std::string::npos) << curve;
  }
}

}  // namespace
}  // namespace quarn
