#include "support/interrupt.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace quarn::interrupt {

namespace {

volatile sig_atomic_t flag = 0;
volatile sig_atomic_t running = 0;
bool on = false;
bool ending_on = false;

// A held file: its process and its path. The slots are read by the signal
// handlers, so a file is published by one atomic store of a complete
// record and withdrawn by one exchange before it is freed.
struct Held {
  pid_t pid;
  char path[1];
};
constexpr int kSlots = 128;
std::atomic<Held*> slots[kSlots];

constexpr int kEnding[] = {SIGTERM, SIGHUP, SIGPIPE, SIGINT};

// Ends the program as the signal does by default, after removing what the
// process holds.
void end_by(int sig) {
  remove_temporaries();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

extern "C" void handler(int sig) {
  if (!running || flag) {
    // At the prompt, or the second interrupt: the default action.
    end_by(sig);
    return;
  }
  flag = 1;
}

extern "C" void ending(int sig) { end_by(sig); }

void at_exit() { remove_temporaries(); }

// The terminal's interrupt handler; with restart, interrupted reads and
// writes go on (poll and sleeps wake up all the same).
int set_handler(bool restart) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = restart ? SA_RESTART : 0;
  return ::sigaction(SIGINT, &sa, nullptr);
}

}  // namespace

void install() {
  if (on || !::isatty(STDIN_FILENO)) return;
  struct sigaction old {};
  if (::sigaction(SIGINT, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  if (set_handler(true) == 0) on = true;
}

InterruptibleWait::InterruptibleWait() {
  if (on) changed_ = set_handler(false) == 0;
}

InterruptibleWait::~InterruptibleWait() {
  if (changed_) set_handler(true);
}

bool installed() { return on; }

void busy(bool r) { running = r ? 1 : 0; }

bool pending() { return flag != 0; }

void clear() { flag = 0; }

void request() { flag = 1; }

void install_ending() {
  if (ending_on) return;
  ending_on = true;
  std::atexit(at_exit);
  for (int sig : kEnding) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    // Ignored by whoever started the program, or taken by the terminal's
    // interrupt handler already.
    if (old.sa_handler != SIG_DFL) continue;
    struct sigaction sa {};
    sa.sa_handler = ending;
    sigemptyset(&sa.sa_mask);
    for (int other : kEnding) sigaddset(&sa.sa_mask, other);
    sa.sa_flags = SA_RESTART;
    ::sigaction(sig, &sa, nullptr);
  }
  // A file that grows beyond the file-size limit (ulimit -f) fails to be
  // written (EFBIG), which its writer reports, instead of ending the
  // program with the signal and leaving the temporary behind.
  struct sigaction old {};
  if (::sigaction(SIGXFSZ, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) ::signal(SIGXFSZ, SIG_IGN);
}

int add_temporary(const std::string& path) {
  auto* h = static_cast<Held*>(std::malloc(sizeof(Held) + path.size()));
  if (h == nullptr) return -1;
  h->pid = ::getpid();
  std::memcpy(h->path, path.c_str(), path.size() + 1);
  for (int i = 0; i < kSlots; ++i) {
    Held* empty = nullptr;
    if (slots[i].compare_exchange_strong(empty, h)) return i;
  }
  std::free(h);
  return -1;
}

void drop_temporary(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  Held* h = slots[slot].exchange(nullptr);
  // A subprocess's copy of its parent's record is its own to free.
  std::free(h);
}

void remove_temporaries() {
  // The records stay for their owners to drop (this may run in a signal
  // handler, where nothing may be freed).
  const pid_t me = ::getpid();
  for (auto& s : slots) {
    const Held* h = s.load();
    if (h != nullptr && h->pid == me) ::unlink(h->path);
  }
}

HeldSignals::HeldSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEnding) sigaddset(&set, sig);
  ::pthread_sigmask(SIG_BLOCK, &set, &old_);
}

HeldSignals::~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

}  // namespace quarn::interrupt
