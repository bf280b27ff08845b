#include "interpreter/sysserv.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "interpreter/loopdata.h"
#include "interpreter/messages.h"
#include "interpreter/passes.h"
#include "interpreter/program_hooks.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "support/clocks.h"
#include "support/fixed_text.h"
#include "support/interrupt.h"
#include "support/parallel.h"

namespace quarn {

bool file_exists(std::string_view name) {
  struct stat st {};
  return ::stat(std::string(trimr(name)).c_str(), &st) == 0;
}

bool regular_file(std::string_view name) {
  struct stat st {};
  return ::stat(std::string(trimr(name)).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int ichdir(std::string_view path) {
  std::string p(trimr(path));
  return ::chdir(p.c_str()) == 0 ? 0 : 1;
}

void ugtcwd(std::string& buf) {
  std::string b(4096, '\0');
  if (::getcwd(b.data(), b.size()) == nullptr) {
    buf.clear();
    return;
  }
  nonull(b);
  buf = std::string(trimr(b));
}

std::string absolute_path(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::string cwd;
  ugtcwd(cwd);
  return cwd.empty() ? path : cwd + "/" + path;
}

std::string file_key(std::string_view name) { return absolute_path(std::string(trimr(name))); }

void nonull(std::string& text) {
  std::size_t p = text.find('\0');
  if (p != std::string::npos) std::fill(text.begin() + static_cast<long>(p), text.end(), ' ');
}

int ifork() {
  std::fflush(nullptr);  // a buffer copied into the child would be written twice
  const double used = timnow();
  pid_t pid = ::fork();
  if (pid == 0) timnow_forked(used);
  return pid < 0 ? -1 : static_cast<int>(pid);
}

void follow_parent(int parent) {
  // The signal comes when the parent ends; a parent that ended before the
  // request was made is seen as a new parent process id.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) ::_exit(1);
}

bool output_lost() {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return false;
  std::fputs("*** ERROR: Standard output cannot be written.\n", stderr);
  return true;
}

void open_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free descriptor, which is fd.
    const int got = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (got >= 0 && got != fd) ::close(got);
  }
  // Each screen line goes out when it is printed, into a file or a pipe as
  // at a terminal: the log of a long run shows its progress lines as they
  // come, and a signal that ends the run loses none of them.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

int iwait(int& status) {
  int st = 0;
  pid_t pid = ::wait(&st);
  status = st;
  return pid < 0 ? -1 : static_cast<int>(pid);
}

int uxslip(int seconds) {
  if (seconds <= 0) return 0;
  return static_cast<int>(::sleep(static_cast<unsigned>(seconds)));
}

int isystm(std::string_view command, int out) {
  std::fflush(nullptr);  // keep our output ahead of the command's
  std::string c(trimr(command));
  // At a terminal, Ctrl-C and Ctrl-\ belong to the shell command while it
  // runs (an interactive shell takes them itself): this process ignores
  // them until the command has ended, and the command gets them with their
  // default actions. Elsewhere the signals keep their actions here, so that
  // a signal sent to this process ends it as it would without the command.
  const bool terminal = interrupt::installed();
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  posix_spawnattr_t attr;
  ::posix_spawnattr_init(&attr);
  if (terminal) {
    ::sigaction(SIGINT, &ignore, &old_int);
    ::sigaction(SIGQUIT, &ignore, &old_quit);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    ::posix_spawnattr_setsigdefault(&attr, &defaults);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  }
  char sh[] = "sh";
  char dash_c[] = "-c";
  char* argv[] = {sh, dash_c, c.data(), nullptr};
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (out >= 0 && out != STDOUT_FILENO) ::posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  pid_t pid = 0;
  int status = 0;
  if (::posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ) == 0) {
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) {
        status = -1;
        break;
      }
    }
  } else {
    // As when the shell could not be run: the status of its exit with 127.
    status = 127 << 8;
  }
  ::posix_spawnattr_destroy(&attr);
  ::posix_spawn_file_actions_destroy(&actions);
  if (terminal) {
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
  }
  // A command that Ctrl-C ended passes the interrupt on, so that it stops
  // the macro at a terminal and the program elsewhere, as it would have
  // without the shell command.
  if (status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) {
    if (interrupt::installed()) {
      interrupt::request();
    } else {
      std::fflush(nullptr);
      ::signal(SIGINT, SIG_DFL);
      ::raise(SIGINT);
    }
  }
  return status;
}

int igtpid() { return static_cast<int>(::getpid()); }

int igthid() { return static_cast<int>(::gethostid()); }

long long istamp(std::string_view filename) {
  std::string f(trimr(filename));
  struct stat st {};
  if (::stat(f.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_mtime);
}

void stopit(int code) {
  // What a parallel pass has printed so far comes out before the end.
  parflush();
  // A plot still open, the redirection and protocol files are put in
  // place; a normal end reports a plot that could not be written.
  if (code == 0 && loopdata::ipid != 0 && program_hooks.plot_end != nullptr) program_hooks.plot_end();
  outend();
  std::fflush(nullptr);
  // A subprocess that runs a pass ends as such (see uexit).
  if (loopdata::ipid == 0) uexit(code == 0 ? 0 : 1);
  if (code != 0) {
    // A failure ends every process and never reports success.
    if (parallel::built_with_mpi()) {
      interrupt::remove_temporaries();
      parallel::abort(1);
    }
    std::exit(1);
  }
  parallel::finalize();  // waits for all processes, then shuts MPI down
  // Screen output that did not arrive is a failure too.
  const bool lost = output_lost();
  // A normal end reports a failure when an error left the macros, and in a
  // run that reads its commands from a file or a pipe when any error was
  // reported (macro files named on the command line count as a file): a
  // script sees that something went wrong.
  const bool batch = tovrakdata::nrunfil > 0 || !::isatty(STDIN_FILENO);
  bool failed = lost || tovrakdata::macro_failed || (tovrakdata::error_seen && batch);
  std::exit(failed ? 1 : 0);
}

void uexit(int status) {
  // std::exit would also close the standard input, and the C library then
  // moves the shared file position back to what this process has consumed
  // of its buffer: the parent would read those commands again. The files
  // this process opened are put in place or removed first.
  outend();
  std::fflush(nullptr);
  interrupt::remove_temporaries();
  ::_exit(status);
}

void getval(std::string_view name, std::string& value) {
  int i = ivar(name, vardata::var, vardata::nvar);
  value = i > 0 ? vardata::vardef(i).str() : std::string();
}

std::string getval(std::string_view name) {
  std::string v;
  getval(name, v);
  return v;
}

}  // namespace quarn
