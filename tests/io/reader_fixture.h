// Base fixture for the tests of the readers: a molecule of the standard
// library built from a sequence text, the screen captured into lines_
// (restored afterwards) and a clear error flag at the end. Derived
// fixtures name their sequence in their constructor and call
// ReaderTest::SetUp/TearDown around their own set-up.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "support/fixed_text.h"
#include "writer_molecule.h"

namespace quarn::readertest {

class ReaderTest : public ::testing::Test {
 protected:
  explicit ReaderTest(std::string sequence) : sequence_(std::move(sequence)) {}

  void SetUp() override {
    previous_ = set_screen_sink([this](std::string_view l) { lines_.emplace_back(l); });
    writertest::make_molecule(sequence_);
    lines_.clear();
  }
  void TearDown() override {
    set_screen_sink(previous_);
    tovrakdata::erflag = false;
  }

  // The captured lines, one a line.
  std::string screen() const {
    std::string t;
    for (const auto& l : lines_) t += l + "\n";
    return t;
  }
  // How many captured lines contain text.
  int count(const std::string& text) const {
    int n = 0;
    for (const auto& l : lines_) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  // Atom name of residue r; 0 when the residue has none.
  static int atom(int r, const std::string& name) {
    for (int a = quarndata::ifira(r); a < quarndata::ifira(r + 1); ++a)
      if (txteq(quarndata::anam(a), name)) return a;
    return 0;
  }

  std::vector<std::string> lines_;

 private:
  std::string sequence_;
  ScreenSink previous_;
};

}  // namespace quarn::readertest
