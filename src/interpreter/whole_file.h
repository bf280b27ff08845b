// Whole-file-or-nothing writing. A writer's output goes to a temporary file
// beside its target, one per process (the processes of a parallel run that
// all write the same file never share one), and replaces the target only
// when all of it has been written and closed. On any failure the temporary
// is removed and the target stays as it was, and one error tells why:
// "Output file <name> cannot be opened." when the temporary cannot be made,
// "Output file <name> cannot be written." when writing, closing or the
// rename fails. A writer that gives up has reported its own error and adds
// no second one. A writer with a message of its own gives it instead, for
// both.
#pragma once

#include <fstream>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "interpreter/messages.h"

namespace quarn {

// Temporary file beside the target: the name, ".quarn-partial." and the
// process id.
std::string temporary_name(const std::string& file);

// A writer that reports failures in words of its own passes report (called
// when the failure happens, so that its message registers its values then).
using WholeFileReport = std::function<void()>;
// append: the temporary starts as a copy of an existing target.
enum class WholeFileMode { replace, append };

// One file being written. The destructor removes a temporary that was not
// committed, so that an early return leaves nothing behind.
class WholeFile {
 public:
  explicit WholeFile(std::string file, WholeFileReport report = {}, WholeFileMode mode = WholeFileMode::replace);
  ~WholeFile();
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // False when the temporary could not be made (already reported).
  bool is_open() const { return open_; }
  std::ofstream& stream() { return out_; }
  // Closes the temporary and, when ok is true and everything was written,
  // renames it to the target; otherwise removes it. ok false means the
  // writer gave up and has reported why. True when the target is the new
  // file.
  bool commit(bool ok = true);

 private:
  void fail(const char* what);

  std::string file_, partial_;
  WholeFileReport report_;
  std::ofstream out_;
  bool open_ = false;
};

// Writes the file through fill(std::ofstream&), which may return false to
// give up. An error reported while fill runs also counts as giving up. True
// when the target is the new file.
template <class Fill>
bool write_whole_file(const std::string& file, Fill&& fill, WholeFileReport report = {}) {
  WholeFile whole(file, std::move(report));
  if (!whole.is_open()) return false;
  const bool clean = !haverr();
  bool ok = true;
  if constexpr (std::is_void_v<std::invoke_result_t<Fill&, std::ofstream&>>) {
    fill(whole.stream());
  } else {
    ok = static_cast<bool>(fill(whole.stream()));
  }
  if (clean && haverr()) ok = false;
  return whole.commit(ok);
}

}  // namespace quarn
