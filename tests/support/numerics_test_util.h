// Helpers of the numerical routines' tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

#include "interpreter/messages.h"
#include "support/offset_array.h"

namespace quarn::testutil {

// Sends the screen lines to standard error, where a death test sees them.
inline void screen_to_stderr() {
  set_screen_sink([](std::string_view line) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  });
}

// Deterministic matrix entries in [-1, 1) (a small linear congruential
// sequence, independent of the generator under test elsewhere).
class Filler {
 public:
  explicit Filler(unsigned seed) : s_(seed) {}
  double next() {
    s_ = s_ * 1103515245u + 12345u;
    return static_cast<double>((s_ >> 8) & 0xffffff) / 8388608.0 - 1.0;
  }

 private:
  unsigned s_;
};

}  // namespace quarn::testutil

// A fatal numerical failure: the message at the fatal level, exit status 1.
#define EXPECT_FATAL(statement, message)                                         \
  EXPECT_EXIT(                                                                   \
      {                                                                          \
        ::quarn::testutil::screen_to_stderr();                                   \
        statement;                                                               \
      },                                                                         \
      ::testing::ExitedWithCode(1), "\\*\\*\\* FATAL ERROR: " message)
