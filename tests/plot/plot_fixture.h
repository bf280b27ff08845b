// Fixture for the plot routines: a clear plot state, the screen captured,
// and a PostScript file in the test's temporary directory whose lines can
// be read back.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/interpreter_fixture.h"
#include "plot/grafdata.h"
#include "plot/plot.h"
#include "support/text_utils.h"

namespace quarn::testing_plot {

class PlotTest : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    ginit();
    grafdata::list = false;
    grafdata::ndat = 0;
    const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
    file_ = ::testing::TempDir() + "plot_" + t->test_suite_name() + "_" + t->name() + ".ps";
  }
  void TearDown() override {
    if (!grafdata::closed) gclose();
    std::remove(file_.c_str());
    InterpreterTest::TearDown();
  }
  // Runs "plot <words>"; returns the messages it printed.
  std::vector<std::string> plot(const std::string& words) {
    lines_.clear();
    Array<Str<1000>> p(1, 40);
    int n = 0;
    ssplit(words, p, n, 40);
    cmdplo(p, n);
    return lines_;
  }
  void open(const std::string& options = "") { plot("ps " + file_ + " " + options); }
  // All lines of the file (closing it first when it is open).
  std::vector<std::string> file() {
    if (!grafdata::closed) gclose();
    std::ifstream in(file_);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  // The lines written after the echo comment of the last plot command,
  // up to the end of its page.
  std::vector<std::string> drawn() {
    std::vector<std::string> all = file(), v;
    std::size_t b = all.size();
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i].rfind("% ", 0) == 0 && all[i].find("------") == std::string::npos) b = i + 1;
    for (std::size_t i = b; i < all.size() && all[i] != "end"; ++i) v.push_back(all[i]);
    return v;
  }
  std::string file_;
};

}  // namespace quarn::testing_plot
