#include "enoe/enoe_output.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/whole_file.h"
#include "support/fixed_text.h"
#include "support/parallel.h"
#include "interpreter/ranges.h"

namespace quarn::enoe_output {

namespace q = quarndata;

bool write_text_file(const std::string& file, const std::string& text) {
  chknam(file);
  int ok = 1;
  if (parallel::leader()) {
    // Every process reports the failure below.
    if (!write_whole_file(file, [&](std::ofstream& out) { out << text; }, [] {})) ok = 0;
  }
  parallel::bcast(ok);
  if (ok == 0) {
    errmsg("Output file " + strq(file) + " cannot be written.");
    return false;
  }
  return true;
}

std::string atom_label(int a, const std::string& sep) {
  return std::string(trimr(q::rnum(q::iar(a)).str())) + sep + std::string(trimr(q::anam(a).str()));
}

}  // namespace quarn::enoe_output
