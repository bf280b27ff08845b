// Base fixture for tests that run interpreter routines: an empty variable
// store at the terminal level, a clear error flag, the default digits and
// information levels, and the screen captured into lines_ (restored
// afterwards). Derived fixtures call InterpreterTest::SetUp/TearDown first.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"

namespace quarn::testing_interp {

class InterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vardata::var.deallocate();
    vardata::vardef.deallocate();
    vardata::nvar = 0;
    vardata::iunit = 10;
    tovrakdata::erflag = false;
    tovrakdata::ndigit = 6;
    tovrakdata::infos = tovrakdata::infof = 3;
    old_ = set_screen_sink([this](std::string_view l) { lines_.emplace_back(l); });
  }
  void TearDown() override {
    set_screen_sink(old_);
    vardata::nvar = 0;
    vardata::iunit = 10;
    tovrakdata::erflag = false;
    tovrakdata::ndigit = 6;
  }
  // Value of the visible variable, "<none>" when there is none.
  static std::string val(std::string_view name) {
    const int i = ivar(name, vardata::var, vardata::nvar);
    return i > 0 ? vardata::vardef(i).str() : "<none>";
  }
  std::vector<std::string> lines_;

 private:
  ScreenSink old_;
};

}  // namespace quarn::testing_interp
