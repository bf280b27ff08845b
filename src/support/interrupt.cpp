#include "support/interrupt.h"

#include <signal.h>
#include <unistd.h>

namespace quarn::interrupt {

namespace {

volatile sig_atomic_t flag = 0;
volatile sig_atomic_t running = 0;
bool on = false;

extern "C" void handler(int sig) {
  if (!running || flag) {
    // At the prompt, or the second interrupt: the default action.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    return;
  }
  flag = 1;
}

}  // namespace

void install() {
  if (on || !::isatty(STDIN_FILENO)) return;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // reads and writes go on; poll and sleeps wake up
  if (::sigaction(SIGINT, &sa, nullptr) == 0) on = true;
}

bool installed() { return on; }

void busy(bool r) { running = r ? 1 : 0; }

bool pending() { return flag != 0; }

void clear() { flag = 0; }

void request() { flag = 1; }

}  // namespace quarn::interrupt
