#include "plot/plot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "plot/grafdata.h"

namespace quarn {
namespace {

TEST(Plot, InitialState) {
  grafdata::closed = 5;
  ginit();
  EXPECT_EQ(grafdata::closed, -1);
  EXPECT_EQ(grafdata::mfit, 0);
  EXPECT_LT(grafdata::iugrf, 1);
}

TEST(Plot, CommandReportsThatItIsMissing) {
  std::vector<std::string> screen;
  auto old = set_screen_sink([&](std::string_view l) { screen.emplace_back(l); });
  tovrakdata::erflag = false;
  Array<Str<1000>> params(1, 2);
  params(1) = "file";
  params(2) = "x.grf";
  getgrf(params, 2);  // no plot file open: nothing happens
  EXPECT_FALSE(haverr());
  EXPECT_TRUE(screen.empty());
  cmdplo(params, 2);
  set_screen_sink(old);
  EXPECT_TRUE(haverr());
  EXPECT_EQ(screen, (std::vector<std::string>{"*** ERROR: The plot command is not available yet."}));
  tovrakdata::erflag = false;
}

}  // namespace
}  // namespace quarn
