// The one unit that talks to MPI. In the one-process build every call is a
// cheap stand-in (rank 0 of 1 process); in the parallel build (QUARN_MPI)
// it wraps Open MPI. Nothing else in the code includes <mpi.h>.
#pragma once

#include <string>

namespace quarn::parallel {

// True in the parallel build.
bool built_with_mpi();

// Starts MPI (no-op in the one-process build). False when MPI cannot start.
// MPI is asked for full thread support, so that a helper thread of process
// 0 can serve the passes of a parallel loop while the main thread runs one.
bool init(int* argc, char*** argv);
// True when MPI runs with full thread support (see init).
bool threads();
// Ends MPI after a barrier; safe to call when init was never called.
void finalize();
// Ends all processes at once with the given exit code.
[[noreturn]] void abort(int code);

int rank();  // 0 in the one-process build
int size();  // 1 in the one-process build

// True while this process runs a pass of a parallel loop by itself, the
// others running passes of their own (set_alone is called by the passes of
// the command language as a pass starts and ends). No other process can
// meet a collective operation then: the process acts as a one-process run.
// It is its own process 0 (leader), and barrier and bcast return at once
// with the value as it stands, as they do in the one-process build.
bool alone();
void set_alone(bool on);
// True on the process that writes the files and makes the decisions the
// others receive by bcast: process 0, or a process that runs alone.
bool leader();

// Collective operations; false on failure.
bool barrier();
// Broadcasts a text from root to all processes (its length travels too).
bool bcast(std::string& text, int root = 0);
// Broadcasts one 32-bit integer.
bool bcast(int& value, int root = 0);

// A meeting point of all processes between commands (after a command, at
// synchronize, before the next input line). Each process tells whether it
// has an error that the others must take (failed) and whether it has an
// error message that process 0 has not printed (untold); all learn the
// lowest process of each kind (-1: none). A process that meets the others
// while they still run a command (it left that command, or its macro,
// early on an error) takes part in their collective operations until they
// arrive here too. `word` carries the value of process 0 to all.
struct Meeting {
  int failed = -1;
  int untold = -1;
};
Meeting meet(bool failed, bool untold, int& word);
// Blocking point-to-point transfer of one 32-bit integer.
bool send(int value, int dest, int tag);
// Receives from `source` (or from any process when source < 0); the sender's
// rank is returned in `from`. The wait sleeps between tests, so that a
// waiting process leaves its processor to the others.
bool recv(int& value, int source, int tag, int& from);
// Point-to-point transfer of a text of any length.
bool send(const std::string& text, int dest, int tag);
bool recv(std::string& text, int source, int tag, int& from);
// Looks, without waiting, for a message with the tag from any process:
// the sender's rank, or -1 when none has arrived.
int probe(int tag);

// A fatal stop that every process may meet at the same command (they all
// run the same ones outside the passes of a parallel loop): a process
// other than 0 sends its text to process 0 and waits there to be ended,
// so that the message is printed once. Process 0 prints its own message
// when it meets the stop as well; otherwise, at its next collective
// operation, it hands the text it received (and the sender's rank) to the
// routine set here, which prints it and ends all processes. The text is
// sent as it is printed: values already in it.
[[noreturn]] void stop_by_leader(const std::string& text);
void on_stop_by_leader(void (*stop)(int from, const std::string& text));

}  // namespace quarn::parallel
