// A read as one step: saved copies put back after a failure, kept after a
// success; the checks of an input file before a reader sees it.
#include "io/read_transaction.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/quarndata.h"
#include "data/quarndata_restraints.h"
#include "data/restraint_store.h"
#include "app/reset.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "data/spectradata.h"
#include "io/read_command.h"
#include "writer_molecule.h"

namespace quarn {
namespace {

namespace q = quarndata;

// keep copies a variable and leaves it as it is; take moves the contents out, so t is empty until
// restore. The test changes all three variables in between, including freeing the array, to show
// that the saved copy owns its data.
TEST(SavedState, KeptAndTakenVariablesComeBack) {
  int a = 1;
  Array<double> v(1, 3);
  v.fill(2.5);
  std::string t = "text";
  SavedState s;
  s.keep(a, v);
  s.take(t);
  EXPECT_EQ(t, "");  // taken over
  a = 7;
  s.keep(a);  // a second copy: the first one wins
  a = 9;
  v.deallocate();
  t = "other";
  int calls = 0;
  // A function passed to later waits for restore, which runs it exactly once here.
  s.later([&calls] { ++calls; });
  s.restore();
  EXPECT_EQ(a, 1);
  ASSERT_TRUE(v.allocated());
  EXPECT_EQ(v.size(), 3);
  EXPECT_EQ(v(2), 2.5);
  EXPECT_EQ(t, "text");
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(s.empty());

  // The state can be used again after a restore. clear drops the saved copy without putting it
  // back, so the restore that follows finds nothing to do and a stays 4.
  s.keep(a);
  a = 4;
  s.clear();
  s.restore();
  EXPECT_EQ(a, 4);
}

class ReadTransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = set_screen_sink([this](std::string_view l) { lines_.emplace_back(l); });
    writertest::make_molecule("GLY 1\nALA\nLYS\nALA\n");
    // alodco must come before the values are set, because it provides the storage that dco(1) and
    // dco(2) are written to.
    alodco(2, 0);
    q::ndco = 2;
    q::dco(1) = 3.5;
    q::dco(2) = 4.0;
    // Drops what building the molecule printed, so that screen() holds only the messages of the
    // test itself.
    lines_.clear();
    // The process number in the directory name keeps test processes that run at the same time from
    // deleting each other's files.
    dir_ = std::filesystem::temp_directory_path() / ("quarn_read_transaction_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // The sink captures this, so it has to be replaced before the fixture is destroyed.
    set_screen_sink(previous_);
    tovrakdata::erflag = false;
    q::ndco = 0;
    std::filesystem::remove_all(dir_);
  }
  std::string file(const std::string& name, const std::string& text) {
    const std::string p = (dir_ / name).string();
    // Binary mode keeps "\r\n" and zero bytes as given. The unnamed stream is closed at the end of
    // the statement, so the file is complete when its path is returned.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::string screen() const {
    std::string t;
    for (const auto& l : lines_) t += l + "\n";
    return t;
  }
  std::vector<std::string> lines_;
  ScreenSink previous_;
  std::filesystem::path dir_;
};

TEST_F(ReadTransactionTest, FailedReadPutsTheStoreBack) {
  {
    ReadTransaction t("x.upl", read_store::distances);
    // Enlarges and overwrites the store as a reader would, so the checks below cover both the
    // count and the values.
    alodco(5, 0);
    q::ndco = 5;
    q::dco(1) = 9.0;
    errmsg("Cannot read line 3:");
    EXPECT_FALSE(t.finish());
  }
  EXPECT_EQ(q::ndco, 2);
  EXPECT_EQ(q::dco(1), 3.5);
  EXPECT_EQ(q::dco(2), 4.0);
  EXPECT_NE(screen().find("Input file \"x.upl\" not read; the data in memory are unchanged."), std::string::npos);
}

TEST_F(ReadTransactionTest, SuccessfulReadKeepsTheNewData) {
  {
    ReadTransaction t("x.upl", read_store::distances);
    q::ndco = 1;
    q::dco(1) = 6.0;
  }  // finished by the destructor
  EXPECT_FALSE(haverr());
  EXPECT_EQ(q::ndco, 1);
  EXPECT_EQ(q::dco(1), 6.0);
}

TEST_F(ReadTransactionTest, KeptDataSurviveLaterErrors) {
  ReadTransaction t("x.lib", read_store::distances);
  q::ndco = 1;
  // From here on an error no longer undoes the read: finish returns true although errmsg was
  // called, and ndco stays 1 instead of going back to 2.
  t.keep_data();
  errmsg("A check after the reading.");
  EXPECT_TRUE(t.finish());
  EXPECT_EQ(q::ndco, 1);
}

// reinitialize as one step: a build that fails (a residue renamed to a
// name the library lacks) released the molecule, its restraints and the
// rest; now they stay as they were.
TEST_F(ReadTransactionTest, FailedReinitializeLeavesTheData) {
  const int na = q::na;
  // The unknown name is set before reinit starts, so it belongs to the state that must survive:
  // the check below expects "XXX", not "ALA".
  q::rnam(2) = "XXX";
  Array<Str<1000>> p(1, 1);
  int n = 0;
  reinit(p, n);
  EXPECT_TRUE(haverr());
  EXPECT_EQ(q::nr, 4);
  EXPECT_EQ(q::na, na);
  EXPECT_EQ(q::ndco, 2);
  EXPECT_EQ(q::dco(2), 4.0);
  EXPECT_EQ(std::string(q::rnam(2)), "XXX");
  EXPECT_NE(screen().find("Sequence not re-initialized; the data in memory are unchanged."), std::string::npos);
  tovrakdata::erflag = false;
  q::rnam(2) = "ALA";
  reinit(p, n);
  EXPECT_FALSE(haverr());
  EXPECT_EQ(q::na, na);
  EXPECT_EQ(q::ndco, 0);  // a new molecule has no restraints
}

TEST_F(ReadTransactionTest, FullResetInsideAFailedReadGivesTheFeatureDataBack) {
  spectradata::nexp = 0;
  const int atoms = q::na;
  {
    ReadTransaction t("x.seq", read_store::molecule);
    EXPECT_EQ(ReadTransaction::running(), &t);
    // The reset happens while t is running, so the transaction has to save what dstroy releases.
    // Afterwards running() and before_reset must both be null again, or a later reset would still
    // refer to a finished transaction.
    dstroy();  // what a new molecule does first
    q::na = 0;
    q::ndco = 0;
    errmsg("Cannot read line 1:");
  }
  EXPECT_EQ(ReadTransaction::running(), nullptr);
  EXPECT_EQ(before_reset, nullptr);
  EXPECT_EQ(q::na, atoms);
  EXPECT_EQ(q::ndco, 2);
  ASSERT_TRUE(q::anam.allocated());
  EXPECT_EQ(q::anam.size() >= atoms, true);
}

TEST_F(ReadTransactionTest, InputFilesThatNoReaderMayTake) {
  // The path is followed by the end of the expected message. The binary text gives its length, 8,
  // because a plain literal would end at the zero byte after "ab".
  struct Case {
    std::string path, reason;
  } cases[] = {
      {file("empty.upl", ""), "is empty."},
      {file("binary.upl", std::string("ab\0cd\1\2\n", 8)), "is not a text file."},
      {dir_.string(), "is a directory."},
      {file("cut.upl", "  1 GLY HA2  2 ALA H  3.5\n  2 ALA"), "ends inside a line: it is cut off (a complete file ends with a line break)."},
      {(dir_ / "none.upl").string(), "cannot be opened."},
  };
  for (const Case& c : cases) {
    // Messages and flag are cleared for each case, otherwise one could pass on the error of the
    // case before it.
    lines_.clear();
    tovrakdata::erflag = false;
    std::ifstream in;
    EXPECT_FALSE(open_input_file(c.path, in)) << c.path;
    EXPECT_TRUE(haverr());
    EXPECT_NE(screen().find("Input file \"" + c.path + "\" " + c.reason), std::string::npos) << screen();
  }
  tovrakdata::erflag = false;
  std::ifstream in;
  ASSERT_TRUE(open_input_file(file("good.upl", "  1 GLY HA2  2 ALA H  3.5\r\n"), in));
  std::string line;
  ASSERT_TRUE(std::getline(in, line));  // positioned at the start
  EXPECT_EQ(line.substr(0, 7), "  1 GLY");
  // A binary file for a reader of binary data.
  std::ifstream bin;
  // With false as the last argument, zero bytes and a missing final line break are accepted.
  EXPECT_TRUE(open_input_file(file("data.bin", std::string("\0\0\1", 3)), bin, false));
}

}  // namespace
}  // namespace quarn
