// The processes that share the network of one assign command (see
// noe_assign_team.h).
#include "restraints/noe_assign_team.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "interpreter/expressions.h"
#include "interpreter/sysserv.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "support/parallel.h"

namespace quarn::noe_team {
namespace {

constexpr int kMostMembers = 64;

bool write_all(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t k = ::write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

bool read_all(int fd, void* data, std::size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    const ssize_t k = ::read(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

// A part on a pipe: its length (8 bytes), then its bytes; a length of
// UINT64_MAX says that the sender failed.
constexpr std::uint64_t kFailed = UINT64_MAX;

bool send_part(int fd, const std::string& part) {
  const std::uint64_t n = part.size();
  return write_all(fd, &n, sizeof n) && write_all(fd, part.data(), part.size());
}

bool receive_part(int fd, std::string& part) {
  std::uint64_t n = 0;
  if (!read_all(fd, &n, sizeof n) || n == kFailed) return false;
  part.resize(n);
  return read_all(fd, part.data(), part.size());
}

// The members the run asks for: the MPI processes, or the language
// variable nproc of the one-process build; one inside a parallel loop.
int wanted() {
  if (tovrakdata::iploop != 0) return 1;
  if (parallel::built_with_mpi()) return parallel::size();
  if (ivar("nproc", vardata::var, vardata::nvar) <= 0) return 1;
  bool err = false;
  const int n = ieva("nproc", err);
  return err ? 1 : std::clamp(n, 1, kMostMembers);
}

}  // namespace

Team::~Team() { finish(); }

void Team::start() {
  finish();
  const int n = wanted();
  if (n <= 1) return;
  if (parallel::built_with_mpi()) {
    size_ = n;
    rank_ = parallel::rank();
    return;
  }
  std::fflush(nullptr);  // a buffer copied into a subprocess would be written twice
  // A member that ends early must not take the others down with SIGPIPE.
  old_pipe_ = ::signal(SIGPIPE, SIG_IGN);
  ignoring_pipe_ = true;
  for (int r = 1; r < n; ++r) {
    int up[2], down[2];
    if (::pipe(up) != 0) break;
    if (::pipe(down) != 0) {
      ::close(up[0]);
      ::close(up[1]);
      break;
    }
    const int parent = igtpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
      for (int fd : {up[0], up[1], down[0], down[1]}) ::close(fd);
      break;
    }
    if (pid == 0) {
      // The member r: it keeps its own ends only, and prints nothing; it
      // ends with the process that started it.
      follow_parent(parent);
      for (int fd : up_) ::close(fd);
      for (int fd : down_) ::close(fd);
      ::close(up[0]);
      ::close(down[1]);
      up_ = {up[1]};
      down_ = {down[0]};
      pids_.clear();
      rank_ = r;
      forked_ = true;
      tovrakdata::icrank = r;
      tovrakdata::infos = 0;
      tovrakdata::infof = 0;
      // The team's size, once every member has been started.
      if (!read_all(down_[0], &size_, sizeof size_) || size_ <= r) leave(false);
      return;
    }
    ::close(up[1]);
    ::close(down[0]);
    up_.push_back(up[0]);
    down_.push_back(down[1]);
    pids_.push_back(pid);
  }
  if (!pids_.empty()) {
    forked_ = true;
    size_ = static_cast<int>(pids_.size()) + 1;
    // A member that cannot be told makes the first exchange fail.
    for (int fd : down_) write_all(fd, &size_, sizeof size_);
  }
}

bool Team::exchange(const std::string& mine, std::vector<std::string>& all) {
  all.assign(static_cast<std::size_t>(size_), std::string());
  if (size_ == 1) {
    all[0] = mine;
    return true;
  }
  if (!forked_) {
    bool ok = true;
    for (int r = 0; r < size_; ++r) {
      std::string part = r == rank_ ? mine : std::string();
      ok = parallel::bcast(part, r) && ok;
      all[static_cast<std::size_t>(r)] = std::move(part);
    }
    return ok;
  }
  if (rank_ > 0) {
    if (!send_part(up_[0], mine)) return false;
    for (std::string& part : all)
      if (!receive_part(down_[0], part)) return false;
    return true;
  }
  all[0] = mine;
  bool ok = true;
  for (int r = 1; r < size_ && ok; ++r) ok = receive_part(up_[static_cast<std::size_t>(r - 1)], all[static_cast<std::size_t>(r)]);
  for (int r = 1; r < size_; ++r) {
    const int fd = down_[static_cast<std::size_t>(r - 1)];
    if (!ok) {
      write_all(fd, &kFailed, sizeof kFailed);
      continue;
    }
    for (const std::string& part : all) ok = send_part(fd, part) && ok;
  }
  return ok;
}

void Team::leave(bool ok) {
  if (!ok && !up_.empty()) write_all(up_[0], &kFailed, sizeof kFailed);
  std::fflush(nullptr);
  ::_exit(ok ? 0 : 1);
}

void Team::finish() {
  if (forked_ && rank_ == 0) {
    for (int fd : down_) ::close(fd);
    for (int fd : up_) ::close(fd);
    for (const pid_t pid : pids_) {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  if (ignoring_pipe_ && rank_ == 0) ::signal(SIGPIPE, old_pipe_);
  ignoring_pipe_ = false;
  up_.clear();
  down_.clear();
  pids_.clear();
  forked_ = false;
  size_ = 1;
  rank_ = 0;
}

void put_doubles(std::string& part, const std::vector<double>& values) {
  const std::size_t at = part.size();
  part.resize(at + values.size() * sizeof(double));
  if (!values.empty()) std::memcpy(part.data() + at, values.data(), values.size() * sizeof(double));
}

std::vector<double> get_doubles(const std::string& part) {
  std::vector<double> values(part.size() / sizeof(double));
  if (!values.empty()) std::memcpy(values.data(), part.data(), values.size() * sizeof(double));
  return values;
}

}  // namespace quarn::noe_team
