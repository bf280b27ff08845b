// Interrupts from the keyboard (SIGINT, Ctrl-C). At a terminal, an
// interrupt while a command runs asks that command to stop at its next
// safe point (between steps, conformers, cycles, files); long commands
// test pending() there and stop with their data in a consistent state, and
// the command loop then returns to the prompt. An interrupt at the prompt,
// a second one before the first was taken, and any interrupt of a run that
// is not at a terminal end the program as the signal does by default.
#pragma once

namespace quarn::interrupt {

// Installs the handler (only for a run whose standard input is a
// terminal; otherwise SIGINT keeps its default action).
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

}  // namespace quarn::interrupt
