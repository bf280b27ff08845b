// The one unit that talks to MPI. In the one-process build every call is a
// cheap stand-in (rank 0 of 1 process); in the parallel build (QUARN_MPI)
// it wraps Open MPI. Nothing else in the code includes <mpi.h>.
#pragma once

#include <string>

namespace quarn::parallel {

// True in the parallel build.
bool built_with_mpi();

// Starts MPI (no-op in the one-process build). False when MPI cannot start.
bool init(int* argc, char*** argv);
// Ends MPI after a barrier; safe to call when init was never called.
void finalize();
// Ends all processes at once with the given exit code.
[[noreturn]] void abort(int code);

int rank();  // 0 in the one-process build
int size();  // 1 in the one-process build

// Collective operations; false on failure.
bool barrier();
// Broadcasts a text from root to all processes (its length travels too).
bool bcast(std::string& text, int root = 0);
// Broadcasts one 32-bit integer.
bool bcast(int& value, int root = 0);
// Blocking point-to-point transfer of one 32-bit integer.
bool send(int value, int dest, int tag);
// Receives from `source` (or from any process when source < 0); the sender's
// rank is returned in `from`.
bool recv(int& value, int source, int tag, int& from);

}  // namespace quarn::parallel
