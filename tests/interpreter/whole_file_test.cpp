#include "interpreter/whole_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/interpreter_fixture.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// Each test writes into a directory of its own, so that a temporary left
// behind shows as a second entry.
class WholeFileTest : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    dir_ = fs::path(::testing::TempDir()) /
           ("whole_file_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    target_ = (dir_ / "out.txt").string();
  }
  void TearDown() override {
    fs::remove_all(dir_);
    InterpreterTest::TearDown();
  }
  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void write_old() { std::ofstream(target_, std::ios::binary) << "old contents\n"; }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> errors() const {
    std::vector<std::string> e;
    for (const auto& l : lines_)
      if (l.find("*** ERROR") != std::string::npos) e.push_back(l);
    return e;
  }

  fs::path dir_;
  std::string target_;
};

TEST_F(WholeFileTest, SuccessReplacesTheTargetAndLeavesNoTemporary) {
  write_old();
  const bool ok = write_whole_file(target_, [](std::ofstream& out) { out << "new\ncontents\n"; });
  EXPECT_TRUE(ok);
  EXPECT_FALSE(haverr());
  EXPECT_TRUE(lines_.empty());
  EXPECT_EQ(contents(target_), "new\ncontents\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
}

TEST_F(WholeFileTest, AppendStartsFromTheOldContents) {
  write_old();
  auto append = [](const std::string& file, const char* text) {
    WholeFile whole(file, {}, WholeFileMode::append);
    whole.stream() << text;
    return whole.commit();
  };
  EXPECT_TRUE(append(target_, "more\n"));
  EXPECT_EQ(contents(target_), "old contents\nmore\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
  // Appending to a file that does not exist yet creates it.
  const std::string fresh = (dir_ / "fresh.txt").string();
  EXPECT_TRUE(append(fresh, "first\n"));
  EXPECT_EQ(contents(fresh), "first\n");
}

// Every way a write can fail leaves the old file as it was, no temporary
// beside it and exactly one error.
TEST_F(WholeFileTest, FailureLeavesTheOldFileUntouched) {
  struct Case {
    const char* what;
    std::function<bool(std::ofstream&)> fill;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"stream fails", [](std::ofstream& out) { out << "half"; out.setstate(std::ios::badbit); return true; },
       "cannot be written."},
      {"writer gives up", [](std::ofstream& out) { out << "half"; return false; }, nullptr},
      {"writer reports an error",
       [](std::ofstream& out) {
         out << "half";
         errmsg("Something is wrong.");
         return true;
       },
       "Something is wrong."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lines_.clear();
    tovrakdata::erflag = false;
    write_old();
    EXPECT_FALSE(write_whole_file(target_, c.fill));
    EXPECT_EQ(contents(target_), "old contents\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
    const auto e = errors();
    if (c.error == nullptr) {
      EXPECT_TRUE(e.empty());
    } else {
      ASSERT_EQ(e.size(), 1u);
      EXPECT_NE(e[0].find(c.error), std::string::npos) << e[0];
    }
  }
}

TEST_F(WholeFileTest, TargetThatCannotBeOpenedOrReplaced) {
  // No directory to hold the temporary.
  const std::string nowhere = (dir_ / "missing" / "out.txt").string();
  bool filled = false;
  EXPECT_FALSE(write_whole_file(nowhere, [&](std::ofstream&) { filled = true; }));
  EXPECT_FALSE(filled);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("Output file \"" + nowhere + "\" cannot be opened."), std::string::npos) << errors()[0];

  // A directory with contents cannot be replaced by a file.
  lines_.clear();
  tovrakdata::erflag = false;
  const fs::path busy = dir_ / "busy";
  fs::create_directories(busy / "inside");
  EXPECT_FALSE(write_whole_file(busy.string(), [](std::ofstream& out) { out << "x\n"; }));
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("cannot be written."), std::string::npos) << errors()[0];
  EXPECT_TRUE(fs::is_directory(busy / "inside"));
  EXPECT_EQ(entries(), std::vector<std::string>{"busy"});
}

TEST_F(WholeFileTest, WritersOwnMessageStandsForEveryFailure) {
  const std::string nowhere = (dir_ / "missing" / "out.txt").string();
  int reported = 0;
  EXPECT_FALSE(write_whole_file(nowhere, [](std::ofstream&) {}, [&] { ++reported; }));
  write_old();
  EXPECT_FALSE(write_whole_file(
      target_, [](std::ofstream& out) { out.setstate(std::ios::failbit); }, [&] { ++reported; }));
  EXPECT_EQ(reported, 2);
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(contents(target_), "old contents\n");
}

TEST_F(WholeFileTest, UncommittedFileIsRemovedAtTheEndOfItsScope) {
  write_old();
  {
    WholeFile whole(target_);
    ASSERT_TRUE(whole.is_open());
    whole.stream() << "abandoned\n";
    EXPECT_EQ(entries().size(), 2u);  // the temporary beside the target
  }
  EXPECT_EQ(contents(target_), "old contents\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
  EXPECT_TRUE(lines_.empty());
}

TEST_F(WholeFileTest, TemporaryNameIsBesideTheTargetAndOfThisProcess) {
  EXPECT_EQ(temporary_name("dir/a.pdb"), "dir/a.pdb.quarn-partial." + std::to_string(::getpid()));
}

}  // namespace
}  // namespace quarn
