/*
 * Checks the process layer for a run without partners: inimpi reports process 0 of 1, and cmdsyc
 * neither prints nor raises an error.
 */
#include "interpreter/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "support/parallel.h"

namespace quarn {
namespace {

TEST(Process, OneProcessIdentity) {
  if (parallel::built_with_mpi()) GTEST_SKIP() << "one-process build only";
  int iproc = -1, npid = -1, irank = -1, nproc = -1;
  inimpi(iproc, npid, irank, nproc);
  EXPECT_EQ(iproc, 0);
  EXPECT_EQ(npid, 0);
  EXPECT_EQ(irank, 0);
  EXPECT_EQ(nproc, 1);
}

TEST(Process, SynchronizeIsSilent) {
  tovrakdata::erflag = false;
  std::vector<std::string> screen;
  auto old = set_screen_sink([&](std::string_view l) { screen.emplace_back(l); });
  cmdsyc();
  // The sink refers to the local screen, so it must be replaced before the test returns.
  set_screen_sink(old);
  EXPECT_TRUE(screen.empty());
  EXPECT_FALSE(haverr());
}

}  // namespace
}  // namespace quarn
