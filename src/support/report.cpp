#include "support/report.h"

#include <cstdio>
#include <cstdlib>

#include "support/parallel.h"

namespace quarn {

namespace {

void plain_report(int level, std::string_view text) {
  std::fprintf(stderr, "%s%.*s\n", level <= -3 ? "*** FATAL ERROR: " : "*** ERROR: ",
               static_cast<int>(text.size()), text.data());
}

ReportHook hook = &plain_report;

}  // namespace

void set_report_hook(ReportHook h) { hook = h != nullptr ? h : &plain_report; }

void report_error(std::string_view text) { hook(-2, text); }

void report_fatal(std::string_view text) {
  hook(-3, text);
  // The interpreter's hook stops the program itself; the plain one returns.
  std::fflush(nullptr);
  if (parallel::built_with_mpi()) parallel::abort(1);
  std::exit(1);
}

}  // namespace quarn
