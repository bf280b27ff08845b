// The plot state's functions of the command language, evaluated through
// the interpreter with the program's hooks registered.
#include "app/plot_functions.h"

#include <gtest/gtest.h>

#include "../interpreter/evaluation_helpers.h"
#include "app/language_bridge.h"
#include "interpreter/program_hooks.h"
#include "plot/grafdata.h"

namespace quarn {
namespace {

using testing_eval::ev;

class PlotFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = program_hooks;
    install_language_hooks();
    testing_eval::set_variables({});
  }
  void TearDown() override {
    program_hooks = saved_;
    grafdata::mfit = 0;
    if (grafdata::afit.allocated()) grafdata::afit.deallocate();
    if (grafdata::dafit.allocated()) grafdata::dafit.deallocate();
    grafdata::xu0 = grafdata::xu1 = 0.0;
  }
  ProgramHooks saved_;
};

TEST_F(PlotFunctions, PlotFrameAndFit) {
  grafdata::xu0 = 10.0;
  grafdata::xu1 = 20.0;
  EXPECT_EQ(ev("plotx0").r, 10.0);
  EXPECT_EQ(ev("xframe(0.25)").r, 12.5);
  EXPECT_LE(ev("xframe(1)").type, 0);
  EXPECT_LE(ev("fitpar(1)").type, 0);  // no fit yet
  grafdata::mfit = 2;
  grafdata::afit.allocate(1, 2);
  grafdata::dafit.allocate(1, 2);
  grafdata::afit(2) = 3.5;
  grafdata::dafit(2) = 0.5;
  EXPECT_EQ(ev("fitpar(2)").r, 3.5);
  EXPECT_EQ(ev("fiterr(2)").r, 0.5);
  EXPECT_LE(ev("fitpar(3)").type, 0);
  EXPECT_LE(ev("plotx0(1)").type, 0);
}

// Without the program the interpreter knows none of them.
TEST_F(PlotFunctions, UnknownWithoutTheProgramHooks) {
  program_hooks = ProgramHooks{};
  grafdata::xu0 = 10.0;
  EXPECT_LE(ev("plotx0").type, 0);
  EXPECT_LE(ev("xframe(0.5)").type, 0);
}

}  // namespace
}  // namespace quarn
