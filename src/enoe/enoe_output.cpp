/*
 * Checks the file name, opens the target, fills it and commits it, in that order, and turns a
 * failed open or commit into one message and a false result.
 */
#include "enoe/enoe_output.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/whole_file.h"
#include "support/fixed_text.h"
#include "interpreter/ranges.h"

namespace quarn::enoe_output {

namespace q = quarndata;

bool write_text_file(const std::string& file, const std::string& text) {
  chknam(file);
  // Process 0 writes; every process reports a failure.
  std::optional<WholeFile> out;
  if (!open_on_leader(out, file)) {
    errmsg("Output file " + strq(file) + " cannot be opened.");
    return false;
  }
  // out is empty on the processes that do not write; they skip this line but still call the
  // commit.
  if (out) out->stream() << text;
  if (commit_on_leader(out)) return true;
  errmsg("Output file " + strq(file) + " cannot be written.");
  return false;
}

std::string atom_label(int a, const std::string& sep) {
  return std::string(trimr(q::rnum(q::iar(a)).str())) + sep + std::string(trimr(q::anam(a).str()));
}

}  // namespace quarn::enoe_output
