// Fixture of the spectrum-file tests: a scratch folder, the screen lines
// collected, no spectra in memory before and after, the error flag cleared.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/spectrum_fixture.h"

namespace quarn::test {

class SpectrumFiles : public SpectraInMemory {
 protected:
  // Line widths "not given" for the header readers.
  static constexpr double kNoWidths[8] = {-999, -999, -999, -999, -999, -999, -999, -999};

  explicit SpectrumFiles(const std::string& tag = "spectra") : tag_(tag) {}
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("quarn-" + tag_ + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    SpectraInMemory::SetUp();
  }
  void TearDown() override {
    SpectraInMemory::TearDown();
    std::filesystem::remove_all(dir_);
  }
  std::string path(const std::string& n) const { return (dir_ / n).string(); }

  std::string tag_;
  std::filesystem::path dir_;
};

}  // namespace quarn::test
