// Process start-up and the synchronize command. In the parallel build both
// are collective: every process calls them in the same order.
#pragma once

namespace quarn {

// Learns this process's identity: its process number (also returned in
// irank), the process id of process 0 (npid, the same in every process)
// and the number of worker processes (nproc: processes other than 0, at
// least 1). In the parallel build the language variable "nproc" is set to
// that count. One-process build: npid = irank = iproc = 0, nproc = 1, and
// no variable is created.
void inimpi(int& iproc, int& npid, int& irank, int& nproc);

// The synchronize command: a barrier of all processes (nothing in the
// one-process build).
void cmdsyc();

}  // namespace quarn
