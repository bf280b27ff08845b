#include "interpreter/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "interpreter/sysserv.h"
#include "support/interrupt.h"
#include "support/parallel.h"

namespace quarn {

namespace {

constexpr std::size_t kNameMax = NAME_MAX;  // bytes of one folder entry
constexpr int kMaxLinks = 40;               // links followed, as the system does

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that the path leads to: symbolic links followed (to a name that
// need not exist). False (errno) for a loop or a link that cannot be read.
bool follow_links(std::string& path) {
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISLNK(st.st_mode)) return true;
    if (hops >= kMaxLinks) {
      errno = ELOOP;
      return false;
    }
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) >= buf.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    std::string to(buf.data(), static_cast<std::size_t>(n));
    path = to[0] == '/' ? to : folder_of(path) + "/" + to;
  }
}

mode_t process_umask() {
  static const mode_t mask = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  return mask;
}

// Writes all of buf at the descriptor's position.
bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Copies the whole file in to the descriptor out at its position.
bool copy_into(int in, int out) {
  std::vector<char> buf(1 << 16);
  for (;;) {
    const ssize_t r = ::read(in, buf.data(), buf.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) return true;
    if (!write_all(out, buf.data(), static_cast<std::size_t>(r))) return false;
  }
}

// Reserves the bytes [at, at + n) of the file without changing its size.
// False (errno) when the file system has no room; a file system that
// cannot reserve counts as room.
bool reserve(int fd, off_t at, off_t n) {
  if (n <= 0) return true;
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, at, n) == 0) return true;
  return errno != ENOSPC && errno != EDQUOT && errno != EFBIG;
}

// Keeps errno across calls that may change it.
struct KeepErrno {
  int saved = errno;
  ~KeepErrno() { errno = saved; }
};

}  // namespace

std::string temporary_name(const std::string& file) {
  const std::string suffix = ".quarn-partial." + std::to_string(igtpid());
  const std::size_t slash = file.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t base = file.size() - start;
  if (base + suffix.size() <= kNameMax) return file + suffix;
  // Too long for one entry: the front of the name and a hash of it all.
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : file.substr(start)) h = (h ^ c) * 1099511628211ull;
  static const char* const digits = "0123456789abcdef";
  std::string hex(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) hex[static_cast<std::size_t>(i)] = digits[h & 15];
  const std::size_t keep = kNameMax - suffix.size() - hex.size() - 1;
  return file.substr(0, start + keep) + "." + hex + suffix;
}

// ---- OutputPlace ------------------------------------------------------------

bool OutputPlace::open(const std::string& file, bool append, bool shared) {
  discard();
  direct_ = false;
  settled_ = 0;
  append_ = append;
  shared_ = shared;
  // Taken now: the file may be put in place after MPI has ended (a plot
  // closed at the program's end).
  leader_ = !shared_ || parallel::leader();
  file_ = absolute_path(file);
  target_ = file_;
  struct stat st {};
  if (::stat(file_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    // A pipe or a device: written as it is, never replaced.
    if (S_ISSOCK(st.st_mode)) {
      errno = ENXIO;
      return false;
    }
    if (::access(file_.c_str(), W_OK) != 0) return false;
    direct_ = true;
    path_ = leader_ ? file_ : std::string("/dev/null");
    open_ = true;
    return true;
  }
  if (!follow_links(target_)) return false;
  if (::stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return false;
    }
    // Gone since the look before (another process of a parallel run
    // removed it): a new file.
    if (::access(target_.c_str(), W_OK) != 0 && errno != ENOENT) return false;
  } else if (errno != ENOENT) {
    return false;
  }
  // Made and held in one step: a signal between the two would leave it.
  interrupt::HeldSignals held;
  if (make_temporary(temporary_name(target_))) return true;
  // An append to a writable file in a folder that takes no new file: the
  // new part waits in the temporary folder, as it is only ever added to the
  // file, never renamed onto it.
  if (append && errno == EACCES && ::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    const std::string name = std::filesystem::path(target_).filename().string();
    if (!ec && make_temporary(temporary_name((folder / name).string()))) return true;
    errno = EACCES;
  }
  return false;
}

bool OutputPlace::make_temporary(const std::string& base) {
  for (int k = 1; k <= 100; ++k) {
    temp_ = k == 1 ? base : base + "-" + std::to_string(k);
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      owner_ = static_cast<pid_t>(igtpid());
      slot_ = interrupt::add_temporary(temp_);
      path_ = temp_;
      open_ = true;
      return true;
    }
    if (errno != EEXIST) break;
  }
  temp_.clear();
  return false;
}

void OutputPlace::discard() {
  if (!temp_.empty() && owner_ == static_cast<pid_t>(igtpid())) {
    KeepErrno keep;
    ::unlink(temp_.c_str());
    interrupt::drop_temporary(slot_);
  }
  temp_.clear();
  slot_ = -1;
  open_ = false;
}

bool OutputPlace::commit() {
  if (!open_) return false;
  if (direct_) {
    open_ = false;
    return true;
  }
  // A copy that a subprocess inherited is its parent's to put in place.
  if (owner_ != static_cast<pid_t>(igtpid())) {
    temp_.clear();
    open_ = false;
    return true;
  }
  // When every process writes the same file, a step in place is the
  // leader's: the others would add their part once more.
  const bool leader = leader_;
  struct stat st {};
  const bool exists = ::lstat(target_.c_str(), &st) == 0;
  if (exists && S_ISREG(st.st_mode)) {
    bool in_place = append_ || st.st_nlink > 1;
    if (!in_place) {
      // The replaced file's owner, group and mode (owner and group first:
      // a change of owner clears the set-id bits).
      struct stat ts {};
      if (::stat(temp_.c_str(), &ts) != 0) {
        discard();
        return false;
      }
      const uid_t uid = st.st_uid == ts.st_uid ? static_cast<uid_t>(-1) : st.st_uid;
      const gid_t gid = st.st_gid == ts.st_gid ? static_cast<gid_t>(-1) : st.st_gid;
      if ((uid != static_cast<uid_t>(-1) || gid != static_cast<gid_t>(-1)) && ::chown(temp_.c_str(), uid, gid) != 0)
        in_place = true;
      else if (::chmod(temp_.c_str(), st.st_mode & 07777) != 0)
        in_place = true;
    }
    if (in_place) {
      bool ok = !leader || this->in_place(append_);
      discard();
      return ok;
    }
  } else if (exists && !S_ISDIR(st.st_mode)) {
    // Made something else (a link, a pipe) since it was opened: not
    // replaced.
    discard();
    errno = EEXIST;
    return false;
  } else if (!exists) {
    if (append_ && !leader) {
      discard();
      return true;
    }
    // Part of the temporary was added to a file that is gone since: the
    // rest makes the file anew.
    if (append_ && settled_ > 0) {
      bool ok = in_place(true);
      discard();
      return ok;
    }
    if (::chmod(temp_.c_str(), 0666 & ~process_umask()) != 0) {
      discard();
      return false;
    }
  }
  // A new file or a plain replacement (a folder of the name fails here).
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    discard();
    return false;
  }
  interrupt::drop_temporary(slot_);
  slot_ = -1;
  temp_.clear();
  open_ = false;
  return true;
}

bool OutputPlace::settle() {
  if (!open_ || direct_ || !append_ || owner_ != static_cast<pid_t>(igtpid())) return open_;
  struct stat st {};
  if (::stat(temp_.c_str(), &st) != 0) return false;
  if (st.st_size == settled_) return true;
  if (leader_ && !in_place(true)) return false;
  // The part added is given back to the file system; the temporary is not
  // emptied (emptying a file makes some file systems write it out at once,
  // for every command).
  const int fd = ::open(temp_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    if (::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, settled_, st.st_size - settled_) != 0) {
      // Space that stays taken until the file is closed.
    }
    ::close(fd);
  }
  settled_ = st.st_size;
  return true;
}

// Writes the complete temporary into the target: over it from its start,
// or at its end (append). The space is reserved first; a failed append is
// taken back.
bool OutputPlace::in_place(bool append) {
  interrupt::HeldSignals held;
  const int in = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat ts {};
  if (::fstat(in, &ts) != 0) {
    KeepErrno keep;
    ::close(in);
    return false;
  }
  const int out = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | (append ? O_APPEND | O_CREAT : 0), 0666);
  if (out < 0) {
    KeepErrno keep;
    ::close(in);
    return false;
  }
  struct stat os {};
  bool ok = ::fstat(out, &os) == 0;
  const off_t start = append ? os.st_size : 0;
  // An append adds what the temporary holds beyond what was added before.
  const off_t from = append ? settled_ : 0;
  if (ok && !append && ts.st_size > os.st_size) ok = reserve(out, os.st_size, ts.st_size - os.st_size);
  if (ok && append) ok = reserve(out, start, ts.st_size - from);
  if (ok && ::lseek(in, from, SEEK_SET) != from) ok = false;
  if (ok && !append && ::lseek(out, 0, SEEK_SET) != 0) ok = false;
  if (ok) {
    ok = copy_into(in, out);
    if (!ok && append) {
      KeepErrno keep;
      if (::ftruncate(out, start) != 0) { /* the error of the copy stands */ }
    }
  }
  if (ok && !append && ::ftruncate(out, ts.st_size) != 0) ok = false;
  {
    KeepErrno keep;
    ::close(in);
  }
  if (::close(out) != 0) ok = false;
  return ok;
}

// ---- WholeFile --------------------------------------------------------------

WholeFile::WholeFile(std::string file, WholeFileReport report, WholeFileMode mode)
    : file_(std::move(file)), report_(std::move(report)) {
  const bool append = mode == WholeFileMode::append;
  if (place_.open(file_, append, true)) {
    const auto how = std::ios::out | std::ios::binary | (place_.direct() && append ? std::ios::app : std::ios::trunc);
    out_.open(place_.path(), how);
  }
  open_ = place_.path().size() > 0 && out_.is_open() && out_.good();
  if (!open_) fail("opened");
}

WholeFile::~WholeFile() {
  if (out_.is_open()) out_.close();
  place_.discard();
}

bool WholeFile::commit(bool ok) {
  if (!open_ || done_) return false;
  done_ = true;
  out_.close();
  const bool written = static_cast<bool>(out_);
  if (ok && written && place_.commit()) return true;
  place_.discard();
  if (ok) fail("written");
  return false;
}

void WholeFile::fail(const char* what) {
  const int why = errno;
  place_.discard();
  if (report_) {
    report_();
  } else if (why == ENAMETOOLONG) {
    errmsg("Output file " + strq(file_) + " cannot be " + what + ": its name is too long.");
  } else {
    errmsg("Output file " + strq(file_) + " cannot be " + what + ".");
  }
}

bool open_on_leader(std::optional<WholeFile>& out, const std::string& file) {
  int ok = 1;
  if (parallel::leader()) {
    out.emplace(file, [] {});
    ok = out->is_open() ? 1 : 0;
  }
  parallel::bcast(ok);
  return ok != 0;
}

bool commit_on_leader(std::optional<WholeFile>& out) {
  int ok = out ? (out->commit() ? 1 : 0) : 1;
  parallel::bcast(ok);
  return ok != 0;
}

}  // namespace quarn
