// The processes that share the network of the assign command: as many as
// the variable nproc asks for (one inside a parallel loop); every member
// receives the parts of all in rank order, and a member that fails makes
// the exchange fail for the others.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/interpreter_fixture.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/variables.h"
#include "restraints/noe_assign_team.h"
#include "support/parallel.h"

namespace quarn {
namespace {

using noe_team::Team;

class NetworkTeam : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    if (parallel::built_with_mpi()) GTEST_SKIP() << "the MPI processes form the team";
  }
};

TEST_F(NetworkTeam, MembersReceiveAllPartsInRankOrder) {
  setvar("nproc", "3");
  Team team;
  team.start();
  ASSERT_EQ(team.size(), 3);
  std::vector<std::string> all;
  const bool ok = team.exchange("part " + std::to_string(team.rank()) + std::string(100000, 'x'), all);
  bool right = ok && all.size() == 3;
  for (int r = 0; r < 3 && right; ++r)
    right = all[static_cast<std::size_t>(r)] == "part " + std::to_string(r) + std::string(100000, 'x');
  // Each member says whether it got them right; the first one checks.
  std::vector<std::string> verdicts;
  const bool told = team.exchange(right ? "right" : "wrong", verdicts);
  if (team.subprocess()) team.leave(told);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(told);
  EXPECT_EQ(verdicts, (std::vector<std::string>{"right", "right", "right"}));
  EXPECT_TRUE(team.speaks());
  team.finish();
  EXPECT_EQ(team.size(), 1);
}

TEST_F(NetworkTeam, AFailedMemberFailsTheExchange) {
  setvar("nproc", "2");
  Team team;
  team.start();
  ASSERT_EQ(team.size(), 2);
  if (team.subprocess()) team.leave(false);
  std::vector<std::string> all;
  EXPECT_FALSE(team.exchange("mine", all));
}

TEST_F(NetworkTeam, OneProcessForNprocOneOrInsideAParallelLoop) {
  setvar("nproc", "1");
  Team alone;
  alone.start();
  EXPECT_EQ(alone.size(), 1);
  std::vector<std::string> all;
  EXPECT_TRUE(alone.exchange("mine", all));
  EXPECT_EQ(all, std::vector<std::string>{"mine"});

  setvar("nproc", "4");
  tovrakdata::iploop = 1;
  Team inside;
  inside.start();
  tovrakdata::iploop = 0;
  EXPECT_EQ(inside.size(), 1);
  EXPECT_FALSE(inside.subprocess());
}

TEST(NetworkTeamParts, DoublesTravelExactly) {
  const std::vector<double> values = {0.1, -0.0, 1e-300, 2.0 / 3.0, 12345.678};
  std::string part = "head";
  noe_team::put_doubles(part, values);
  EXPECT_EQ(noe_team::get_doubles(part.substr(4)), values);
}

}  // namespace
}  // namespace quarn
