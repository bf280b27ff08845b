// Interrupts and the signals that end the program.
//
// Interrupts from the keyboard (SIGINT, Ctrl-C). At a terminal, an
// interrupt while a command runs asks that command to stop at its next
// safe point (between steps, conformers, cycles, files); long commands
// test pending() there and stop with their data in a consistent state, and
// the command loop then returns to the prompt. An interrupt at the prompt,
// a second one before the first was taken, and any interrupt of a run that
// is not at a terminal end the program as the signal does by default.
//
// Temporaries. A file being written that is not yet in place (the
// temporary of a whole-file write, a plot, a redirection) is held here by
// its process while it exists. A signal that ends the program (SIGTERM,
// SIGHUP, SIGPIPE, SIGINT) first removes the held files of the process
// that it ends, then ends it as the signal does by default (the status of
// the signal), so that no temporary outlives the program; the program's
// own ends remove them too (remove_temporaries). A signal ignored when the
// program starts (nohup, a background job) stays ignored. A subprocess
// (fork) inherits the list but removes only the files it holds itself.
#pragma once

#include <signal.h>

#include <string>

namespace quarn::interrupt {

// Installs the handler (only for a run whose standard input is a
// terminal; otherwise SIGINT keeps the action of install_ending).
void install();
// True when the handler is installed.
bool installed();
// A command runs (true) or the program waits at the prompt (false).
void busy(bool running);
// An interrupt waits to be taken.
bool pending();
// Takes it: pending() is false afterwards.
void clear();
// Makes an interrupt pending, as the handler does.
void request();

// While it lives, an interrupt also ends a blocking read or wait (which
// otherwise goes on after the handler has run): the caller sees EINTR with
// pending() true. For a read that the running command waits for (the
// answer to "ask"), so that Ctrl-C stops it as it stops other commands.
// Nothing changes when the handler is not installed.
class InterruptibleWait {
 public:
  InterruptibleWait();
  ~InterruptibleWait();
  InterruptibleWait(const InterruptibleWait&) = delete;
  InterruptibleWait& operator=(const InterruptibleWait&) = delete;

 private:
  bool changed_ = false;
};

// Installs the handlers of the ending signals (once; called at start-up),
// and the removal of the held files at the program's normal end. SIGXFSZ
// is ignored, so that a write beyond the file-size limit fails and is
// reported.
void install_ending();
// Holds the file (an absolute path) for this process: the slot, or -1 when
// all slots are taken (the file is then not removed by a signal).
int add_temporary(const std::string& path);
// Gives up the slot (the file has been put in place or removed).
void drop_temporary(int slot);
// Removes the held files of this process (async-signal-safe); the slots
// stay until dropped.
void remove_temporaries();

// While it lives, the ending signals (and SIGINT) wait: a step that must
// not be cut (a file written in place) runs whole, and the signal takes
// effect after it.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t old_;
};

}  // namespace quarn::interrupt
