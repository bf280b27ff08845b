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
//
// Where the output goes (OutputPlace) depends on what the name is:
// - A symbolic link is followed: the file it leads to is written (made,
//   when the link leads to a name that does not exist yet), the link stays.
// - A named pipe or a device is written directly, never replaced; in a
//   parallel run, when every process writes the same file, only the leader
//   (parallel::leader) writes it, the others write to /dev/null.
// - An existing plain file must be writable ("cannot be opened"
//   otherwise). It is replaced by the temporary, which takes its mode and,
//   where the process may set them, its owner and group. A file with
//   several hard links, or whose owner or group cannot be kept, is written
//   over in place instead once the temporary is complete, so that every
//   link and the owner stay.
// - append: the temporary holds the new part only, which is added at the
//   end of the file once it is complete. When the file's folder takes no
//   new file, the temporary is made in the temporary folder (TMPDIR).
// A step in place reserves the file's space before it writes (a full disk
// leaves the file as it was; a failed append is taken back) and runs with
// the ending signals held (support/interrupt), so that a signal never cuts
// it; when every process writes the same file, only the leader takes it.
// Paths are made absolute when the file is opened, so that a change of the
// working folder does not move it. A temporary is held (support/interrupt)
// from its making until it is in place or removed. Its name is the
// target's with ".quarn-partial." and the process id; when that name is
// longer than a folder entry may be, the front of the target's name and a
// hash of all of it stand for the name.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "interpreter/messages.h"

namespace quarn {

// Temporary file beside the target: the name, ".quarn-partial." and the
// process id.
std::string temporary_name(const std::string& file);

// The place where one output file is written.
class OutputPlace {
 public:
  OutputPlace() = default;
  ~OutputPlace() { discard(); }
  OutputPlace(const OutputPlace&) = delete;
  OutputPlace& operator=(const OutputPlace&) = delete;

  // Looks at the target and makes the temporary (nothing for a file
  // written directly). shared: every process of a parallel run writes the
  // same file. False (errno tells why) when the file cannot be written.
  bool open(const std::string& file, bool append, bool shared);
  // The path the writer opens and writes from its start: the temporary, or
  // for a file written directly the file itself (or /dev/null).
  const std::string& path() const { return path_; }
  // The file as named when opened, made absolute then.
  const std::string& file() const { return file_; }
  // The writer writes the file itself (a pipe, a device).
  bool direct() const { return direct_; }
  // Puts the complete temporary in place and gives it up. False (errno
  // tells why) when that fails; the target is then as it was.
  bool commit();
  // append: adds what the temporary holds beyond what was added before at
  // the end of the file; the writer goes on writing the temporary (opened
  // for appending). False (errno) when that fails.
  bool settle();
  // Removes the temporary; the target stays as it was.
  void discard();

 private:
  bool in_place(bool append);
  // Makes and holds a new temporary of that name (or of it followed by -2,
  // -3 ... when taken).
  bool make_temporary(const std::string& base);

  std::string file_, target_, temp_, path_;
  bool append_ = false, shared_ = false, leader_ = true, direct_ = false, open_ = false;
  pid_t owner_ = 0;
  int slot_ = -1;
  off_t settled_ = 0;  // bytes of the temporary added to the file (settle)
};

// A writer that reports failures in words of its own passes report (called
// when the failure happens, so that its message registers its values then).
using WholeFileReport = std::function<void()>;
// append: the new part is added at the end of an existing target.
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
  // puts it in place; otherwise removes it. ok false means the writer
  // gave up and has reported why. True when the target is the new file.
  bool commit(bool ok = true);

 private:
  void fail(const char* what);

  std::string file_;
  OutputPlace place_;
  WholeFileReport report_;
  std::ofstream out_;
  bool open_ = false, done_ = false;
};

// A file that process 0 alone writes whole (the other processes hold
// none), with the outcome known on every process so that each reports it:
// open_on_leader opens it on process 0 and is true everywhere when it
// opened; commit_on_leader puts it in place and is true everywhere when it
// was written. The callers word the errors.
bool open_on_leader(std::optional<WholeFile>& out, const std::string& file);
bool commit_on_leader(std::optional<WholeFile>& out);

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
