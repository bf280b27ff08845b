// An allocation failure inside a command ends in the program's own
// allocation report and exit status 1, never in an uncaught exception: at
// the command boundary for any command, and with its own stage for assign
// (here run out of address space while its network grows).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/quarn_main.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "io/library_reader.h"
#include "io/read_command.h"
#include "peaks/peaks_command.h"
#include "restraints/noe_assign.h"

namespace quarn {
namespace {

void screen_on_stderr() {
  set_screen_sink([](std::string_view line) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  });
}

void throw_bad_alloc(Array<Str<1000>>&, int&) { throw std::bad_alloc(); }
void throw_length_error(Array<Str<1000>>&, int&) {
  std::vector<double> v;
  v.reserve(v.max_size() + 1);
}

TEST(AllocationFailureDeathTest, CommandBoundaryReportsIt) {
  for (auto handler : {throw_bad_alloc, throw_length_error}) {
    EXPECT_EXIT(
        {
          screen_on_stderr();
          command_entry(10).handler = handler;  // "read", which needs no molecule
          Str<1000> word("read");
          Array<Str<1000>> params(1, kMaxParam);
          int nparam = 0;
          dispatch(word, params, nparam);
        },
        ::testing::ExitedWithCode(1),
        "\\*\\*\\* FATAL ERROR: Memory allocation error in line [0-9]+ of \"quarn_main\"\\.");
  }
}

void run(void (*handler)(Array<Str<1000>>&, int&), const std::vector<std::string>& words) {
  Array<Str<1000>> params(1, 20);
  int n = 0;
  for (const std::string& w : words) params(++n) = w;
  handler(params, n);
}

// Reads the 13C list of the assign-network case, leaves a few megabytes of
// address space beyond what is in use (not enough for the first block of
// network paths) and assigns.
void assign_short_of_memory() {
  tovrakdata::infos = tovrakdata::infof = 1;
  std::ifstream lib(std::string(QUARN_SOURCE_DIR) + "/lib/standard.lib");
  getlib(lib, 0);
  const std::string dir = std::string(QUARN_SOURCE_DIR) + "/tests/e2e/cases/assign-network/";
  run(readf, {"seq", dir + "l9r.seq"});
  run(readf, {"prot", dir + "l9r.prot"});
  run(readf, {"peaks", dir + "cnoe.peaks"});
  quarndata::tolppm(1) = quarndata::tolppm(2) = 0.03;
  quarndata::tolppm(3) = 0.4;
  run(peaks, {"simplecal", "dref=3.8"});
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const auto limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (8u << 20);
  rlimit rl{};
  rl.rlim_cur = rl.rlim_max = limit;
  ::setrlimit(RLIMIT_AS, &rl);
  screen_on_stderr();
  run(assnoe, {});
}

TEST(AllocationFailureDeathTest, AssignNamesItsStage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  EXPECT_EXIT(assign_short_of_memory(), ::testing::ExitedWithCode(1),
              "\\*\\*\\* FATAL ERROR: Memory allocation error in line [0-9]+ of \"noe_assign\"\\.");
}

}  // namespace
}  // namespace quarn
