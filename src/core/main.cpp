// Entry of the quarn program.
#include <cstdio>
#include <string>

#include "core/version.h"
#include "support/parallel.h"

int main(int argc, char** argv) {
  if (!quarn::parallel::init(&argc, &argv)) {
    std::fputs("*** FATAL ERROR: Cannot initialize MPI.\n", stdout);
    return 1;
  }
  if (quarn::parallel::rank() == 0) {
    const std::string bar(67, '_');
    std::printf("%s\n\nQUARN %s (%s)\n%s\n\n", bar.c_str(), quarn::kVersion, quarn::kPlatform, bar.c_str());
    std::fflush(stdout);
  }
  quarn::parallel::finalize();
  return 0;
}
