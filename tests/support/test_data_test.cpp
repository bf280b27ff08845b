// The data-file lookup of the tests (tests/common/test_data.h): the data
// directory and its override, and optional files that are found or named
// as missing.
#include "common/test_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

namespace quarn {
namespace {

namespace fs = std::filesystem;

// Gives each test a scratch data directory with one small file and puts QUARN_DATA_DIR back
// afterwards, since the environment belongs to the whole process and would affect later tests.
class TestData : public ::testing::Test {
 protected:
  void SetUp() override {
    // The text is copied because setenv may invalidate the pointer; saved_ without a value means
    // the variable was not set.
    if (const char* env = std::getenv("QUARN_DATA_DIR")) saved_ = env;
    dir_ = fs::temp_directory_path() / ("quarn-test-data-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "synthetic");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // test body runs.
    std::ofstream(dir_ / "synthetic" / "here.ucsf") << "x";
  }
  void TearDown() override {
    if (saved_) {
      setenv("QUARN_DATA_DIR", saved_->c_str(), 1);
    } else {
      unsetenv("QUARN_DATA_DIR");
    }
    fs::remove_all(dir_);
  }
  std::optional<std::string> saved_;
  fs::path dir_;
};

TEST_F(TestData, DataDirectoryAndOverride) {
  unsetenv("QUARN_DATA_DIR");
  EXPECT_EQ(test_data::data_dir(), std::string(QUARN_SOURCE_DIR) + "/data");
  EXPECT_EQ(test_data::data_file("real/2kpu/2kpu.nef"), std::string(QUARN_SOURCE_DIR) + "/data/real/2kpu/2kpu.nef");
  // The new value must count even after earlier calls, so the lookup cannot keep the first
  // directory it found.
  setenv("QUARN_DATA_DIR", dir_.c_str(), 1);
  EXPECT_EQ(test_data::data_file("real/x.nef"), dir_.string() + "/real/x.nef");
}

TEST_F(TestData, OptionalFiles) {
  setenv("QUARN_DATA_DIR", dir_.c_str(), 1);
  EXPECT_EQ(test_data::optional_data_file("synthetic/here.ucsf"), dir_.string() + "/synthetic/here.ucsf");
  // A directory of that name is not the file.
  EXPECT_EQ(test_data::optional_data_file("synthetic"), "");
  // This name must exist neither in the override nor in the shared directory.
  EXPECT_EQ(test_data::optional_data_file("synthetic/absent.ucsf"), "");
  EXPECT_EQ(test_data::missing_optional("synthetic/absent.ucsf"),
            "optional data file synthetic/absent.ucsf not found in " + dir_.string() + " or " +
                std::string(QUARN_SOURCE_DIR) + "/../shared/data");
}

}  // namespace
}  // namespace quarn
