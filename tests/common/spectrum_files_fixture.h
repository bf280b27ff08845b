// Fixture of the spectrum-file tests: a scratch folder, the screen lines
// collected, no spectra in memory before and after, the error flag cleared.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "spectra/spectrum_store.h"

namespace quarn::test {

class SpectrumFiles : public ::testing::Test {
 protected:
  // Line widths "not given" for the header readers.
  static constexpr double kNoWidths[8] = {-999, -999, -999, -999, -999, -999, -999, -999};

  explicit SpectrumFiles(const std::string& tag = "spectra") : tag_(tag) {}
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("quarn-" + tag_ + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    previous_ = set_screen_sink([this](std::string_view l) { lines_.emplace_back(l); });
    spectrum_util::destroy_public_spectra();
  }
  void TearDown() override {
    set_screen_sink(previous_);
    tovrakdata::erflag = false;
    spectrum_util::destroy_public_spectra();
    std::filesystem::remove_all(dir_);
  }
  std::string path(const std::string& n) const { return (dir_ / n).string(); }
  // Whether a line shown so far holds text.
  bool shown(const std::string& text) const {
    for (const auto& l : lines_)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  std::string tag_;
  std::filesystem::path dir_;
  std::vector<std::string> lines_;
  ScreenSink previous_;
};

}  // namespace quarn::test
