/*
 * Drives the assignment command through run(), which takes the action and its options as words,
 * then checks the printed lines and the globals the command leaves behind. The thread through the
 * tests is ac::callstatus: a successful init leaves 1, clean and a failed initdata leave 0, and
 * many actions refuse to run at the wrong stage. Because erflag, callstatus and lines_ persist
 * between runs, tests that run several commands reset them by hand where a stale value would blur
 * a check.
 */
#include "assignment/asncontrol.h"

#include <gtest/gtest.h>

#include "assignment_fixture.h"

namespace quarn {
namespace {

using testing_asn::AssignmentTest;
using testing_asn::kTwenty;
namespace ac = assigncs;

// Gives the tests a four-residue molecule. The numbers select residues from kTwenty in sequence
// order: 11, 10, 1, 8 appear as LEU ILE ALA GLY in the initdata test.
class AsscsTest : public AssignmentTest {
 protected:
  void SetUp() override {
    AssignmentTest::SetUp();
    molecule(kTwenty, {11, 10, 1, 8});
  }
};

TEST_F(AsscsTest, InitHeaderSeedAndDefaults) {
  tovrakdata::infos = 2;
  run({});  // no action: init with its defaults
  EXPECT_FALSE(tovrakdata::erflag);
  EXPECT_EQ(ac::callstatus, 1);
  EXPECT_EQ(ac::gengap, 50);
  EXPECT_EQ(ac::population, 100);
  EXPECT_EQ(ac::filenam.str(), "asn");
  EXPECT_EQ(ac::j, 1);
  EXPECT_EQ(ac::maxscore, -999.0);
  EXPECT_TRUE(ac::scoretable);
  EXPECT_TRUE(printed("CHEMICAL SHIFT ASSIGNMENT"));
  EXPECT_TRUE(printed("SEED: 1"));
  // Without group options no group list is made, yet there is still one group with weight 1.0.
  // Code that reads specgroup therefore has to allow for it being unallocated.
  EXPECT_FALSE(ac::data.specgroup.allocated());
  // Asserted rather than expected, because the next line reads element 1; these arrays count from
  // 1.
  ASSERT_EQ(ac::data.groupweight.size(), 1);
  EXPECT_EQ(ac::data.groupweight(1), 1.0);
  EXPECT_EQ(ac::data.ngroups, 1);
  EXPECT_EQ(ac::data.acc(1), 0.03);
  EXPECT_EQ(ac::data.acc(4), 0.4);
  EXPECT_NEAR(ac::data.cfreq, 0.8712, 5e-5);
  EXPECT_NEAR(ac::data.cpeak, 0.8712, 5e-5);
}

TEST_F(AsscsTest, InitClearsEveryShiftList) {
  shift_lists(6, 3, 7.5);
  run({"init", "population=1", "typeweight=3"});
  // The requested population of 1 is raised to 2.
  EXPECT_EQ(ac::population, 2);
  EXPECT_EQ(ac::data.typeweight, 3);
  for (long a = 1; a <= 6; ++a)
    for (long l = 1; l <= 3; ++l) EXPECT_EQ(quarndata::shift(a, l), 999.0);
}

TEST_F(AsscsTest, SpectrumGroups) {
  struct Case {
    std::vector<std::string> words;
    // Stage expected after the run: 1 when init set up a problem, 0 when it was refused. It also
    // decides which shift values the loop below expects.
    int stage;
    std::vector<int> groups;      // empty: none made
    std::vector<double> weights;  // empty: none (failed set-up)
    const char* message;          // expected error, nullptr: none
  };
  // Groups alone get weight 1.0 each, so 1,1,2 gives two weights. Weights alone number the groups
  // 1, 2 and so on, and 500,300 is scaled to 0.5,0.3. When both are given, the number of weights
  // must equal the largest group number: two weights fail for 1,2,3 (too few) and for 1,1 (too
  // many).
  const Case cases[] = {
      {{"init", "specgroup=1,1,2"}, 1, {1, 1, 2}, {1.0, 1.0}, nullptr},
      {{"init", "specgroupweight=0.5,0.3"}, 1, {1, 2}, {0.5, 0.3}, nullptr},
      {{"init", "specgroupweight=500,300"}, 1, {1, 2}, {0.5, 0.3}, nullptr},
      {{"init", "specgroup=1,2,3", "specgroupweight=0.5,0.5"}, 0, {}, {},
       "Illegal number of spectrum group weights: 2; the largest spectrum group is 3."},
      {{"init", "specgroup=1,1", "specgroupweight=0.5,0.5"}, 0, {}, {},
       "Illegal number of spectrum group weights: 2; the largest spectrum group is 1."},
      {{"init", "specgroup=1,0,2"}, 0, {}, {}, "Illegal spectrum group \"0\"."},
      {{"init", "specgroup=1,x"}, 0, {}, {}, "Illegal spectrum group \"x\"."},
      {{"init", "specgroupweight=0.5,abc"}, 0, {}, {}, "Illegal spectrum group weight \"abc\"."},
  };
  for (const Case& c : cases) {
    lines_.clear();
    tovrakdata::erflag = false;
    // Starts from a live problem at stage 1, so a refused init has to drop the stage to 0 and free
    // the old weights, not merely leave things untouched.
    run({"init"});  // an earlier problem
    // Must follow the plain init, which would otherwise reset these shifts to 999.0 and hide
    // whether the init under test cleared them.
    shift_lists(6, 3, 7.5);
    run(c.words);
    // The last word labels failures, since the first is "init" in every case.
    const std::string what = c.words.back();
    EXPECT_EQ(ac::callstatus, c.stage) << what;
    // Only an init that sets up a problem clears the shift lists.
    for (long a = 1; a <= 6; ++a)
      for (long l = 1; l <= 3; ++l) EXPECT_EQ(quarndata::shift(a, l), c.stage == 1 ? 999.0 : 7.5) << what;
    EXPECT_EQ(tovrakdata::erflag, c.message != nullptr) << what;
    if (c.message) {
      EXPECT_TRUE(printed(c.message)) << what;
    }
    EXPECT_EQ(ac::data.specgroup.allocated(), !c.groups.empty()) << what;
    for (std::size_t k = 0; k < c.groups.size(); ++k)
      EXPECT_EQ(ac::data.specgroup(static_cast<long>(k) + 1), c.groups[k]) << what;
    // Weights exist after every successful init, even when none were given, so their absence marks
    // a failed set-up.
    EXPECT_EQ(ac::data.groupweight.allocated(), !c.weights.empty()) << what;
    for (std::size_t k = 0; k < c.weights.size(); ++k)
      EXPECT_DOUBLE_EQ(ac::data.groupweight(static_cast<long>(k) + 1), c.weights[k]) << what;
    if (c.stage == 1) {
      EXPECT_EQ(ac::data.ngroups, static_cast<int>(c.weights.size())) << what;
    }
  }
}

// Unlike a bad spectrum group, a bad score width is refused before anything is altered: the stage
// stays 1 and the output name stays "first", although outname=second comes earlier in the command.
TEST_F(AsscsTest, NonPositiveScoreWidthsChangeNothing) {
  run({"init", "outname=first"});
  for (const char* w : {"swf=0", "swp=-1.0"}) {
    tovrakdata::erflag = false;
    run({"init", "outname=second", w});
    EXPECT_TRUE(tovrakdata::erflag) << w;
    EXPECT_TRUE(printed("The score widths swf and swp must be positive.")) << w;
    EXPECT_EQ(ac::callstatus, 1) << w;
    EXPECT_EQ(ac::filenam.str(), "first") << w;
  }
}

TEST_F(AsscsTest, StageMessages) {
  struct Case {
    int stage;
    std::vector<std::string> words;
    const char* message;
  };
  // The stage needed is not a simple minimum: initdata is refused at 0 and also at 2, localopt at
  // 1 and also at 3, with the same message on both sides. Texts are compared exactly, so the
  // capital in the freqassign message matters.
  const Case cases[] = {
      {0, {"initdata"}, "init has not been called"},
      {2, {"initdata"}, "init has not been called"},
      {1, {"localopt"}, "initdata has not been called"},
      {3, {"localopt"}, "initdata has not been called"},
      {2, {"evolopt", "temp=1.0"}, "localopt has to be performed for initialization"},
      {3, {"statistics"}, "init/initdata has to be called"},
      {1, {"fixed"}, "init/initdata has to be called"},
      {2, {"save"}, "no assignment saved"},
      {2, {"loadsaved"}, "no assignment saved"},
      {2, {"assignlist"}, "no assignment"},
      {0, {"read", "assign"}, "init has not been called"},
      {1, {"freqassign"}, "Init has not been called"},
      {1, {"projection"}, "init has not been called"},
      {1, {"checklists"}, "init has not been called"},
  };
  for (const Case& c : cases) {
    lines_.clear();
    tovrakdata::erflag = false;
    // Sets the stage directly instead of running the earlier actions, so stages 2 and 3 can be
    // tried without building their data.
    ac::callstatus = c.stage;
    run(c.words);
    // Exactly one line means the action stopped at the refusal. The assertion also guards the read
    // of lines_[0]; if it fails, the remaining cases are not run.
    ASSERT_EQ(lines_.size(), 1u) << c.words[0];
    EXPECT_EQ(lines_[0], std::string("*** ERROR: ") + c.message) << c.words[0];
    EXPECT_EQ(ac::callstatus, c.stage) << c.words[0];
  }
}

// A refused score step does not end analyze: the error comes first, the later sections are still
// printed and the stage is unchanged.
TEST_F(AsscsTest, AnalyzeGoesOnAfterARefusedScoreStep) {
  ac::callstatus = 1;
  run({"analyze", "score"});
  ASSERT_FALSE(lines_.empty());
  EXPECT_EQ(lines_[0], "*** ERROR: init has not been called");
  EXPECT_TRUE(printed("CONNECTION BETWEEN RESIDUES"));
  EXPECT_TRUE(printed("PEAKLISTS"));
  EXPECT_EQ(ac::callstatus, 1);
}

TEST_F(AsscsTest, SilentAndOptionOnlyActions) {
  // These actions are accepted even at stage 0 without output or error. A bare read is silent,
  // whereas "read assign" at the same stage is an error. Spelling out the type of the first
  // element lets the other braced lists be deduced.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"score", "anything=1"}, {"simulatelists"}, {"read"},
        {"newopt", "temp=2.0", "stage=1.5"}, {"clean"}}) {
    ac::callstatus = 0;
    lines_.clear();
    run(words);
    EXPECT_TRUE(lines_.empty()) << words[0];
    EXPECT_FALSE(tovrakdata::erflag) << words[0];
  }
}

TEST_F(AsscsTest, CleanFreesTheProblem) {
  run({"init", "specgroup=1,2"});
  // Confirms there is a problem to free; otherwise the checks after clean could pass without
  // proving anything.
  ASSERT_EQ(ac::callstatus, 1);
  run({"clean"});
  EXPECT_EQ(ac::callstatus, 0);
  EXPECT_FALSE(ac::data.acc.allocated());
  EXPECT_FALSE(ac::data.specgroup.allocated());
}

TEST_F(AsscsTest, SetSpinLibrary) {
  run({"init"});
  run({"setspinlib", "spinlist=LEU,ILE"});
  EXPECT_FALSE(tovrakdata::erflag);
  EXPECT_EQ(ac::data.lib.ngroups, 1);
  // ILE already belongs to the LEU,ILE group, so this group is refused and the count stays at 1.
  run({"setspinlib", "spinlist=ILE,VAL"});
  EXPECT_TRUE(printed("Overlapping spin groups"));
  EXPECT_EQ(ac::data.lib.ngroups, 1);
}

TEST_F(AsscsTest, InitdataBuildsLibraryAndSequenceThenNeedsExpectedPeaks) {
  run({"init"});
  run({"setspinlib", "spinlist=LEU,ILE"});
  tovrakdata::infos = 4;
  // Drops the output of the two set-up commands, so the checks below see only what initdata
  // prints.
  lines_.clear();
  run({"initdata"});
  EXPECT_TRUE(printed("Sequence: 4 residues"));
  EXPECT_TRUE(printed("1 LEU ILE ALA GLY"));
  EXPECT_TRUE(tovrakdata::erflag);
  EXPECT_TRUE(printed("No expected peaks"));
  // The sequence is printed before the missing peaks are noticed, so this failure comes midway. It
  // must undo the work already done: the stage falls to 0, not back to 1, and the sequence data is
  // freed.
  EXPECT_EQ(ac::callstatus, 0);
  EXPECT_FALSE(ac::data.seq.irlib.allocated());
}

TEST_F(AsscsTest, InitdataChecksTheGroupOfEveryPeakList) {
  shift_lists(3, 3, 999.0);  // three peak lists
  // init accepts two groups although there are three peak lists; the counts are compared only in
  // initdata, whose failure then drops the stage to 0.
  run({"init", "specgroup=1,2"});
  ASSERT_EQ(ac::callstatus, 1);
  run({"initdata"});
  EXPECT_TRUE(printed("Spectrum groups given for 2 of 3 peak lists."));
  EXPECT_EQ(ac::callstatus, 0);
}

}  // namespace
}  // namespace quarn
