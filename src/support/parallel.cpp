#include "support/parallel.h"

#include <cstdlib>

#ifdef QUARN_MPI
#include <mpi.h>
#include <time.h>
#endif

namespace quarn::parallel {

#ifdef QUARN_MPI

namespace {
bool started = false;

// The shared counter: one integer in memory shared by the processes of one
// machine, held by process 0 (no window when the processes are spread over
// several machines).
MPI_Comm node = MPI_COMM_NULL;
MPI_Win counter_window = MPI_WIN_NULL;
bool counter_made = false;

// Completes a collective operation without keeping a processor busy: a
// process that waits for the others (at a barrier, for the next input line
// of process 0) would otherwise spin in the library at full load for as
// long as the slowest one still calculates. It tests the request and,
// while it is not complete, sleeps between tests, from 20 microseconds up
// to one millisecond.
bool complete(MPI_Request& request) {
  long nap = 20000;
  for (;;) {
    int done = 0;
    if (MPI_Test(&request, &done, MPI_STATUS_IGNORE) != MPI_SUCCESS) return false;
    if (done) return true;
    const timespec t{0, nap};
    nanosleep(&t, nullptr);
    if (nap < 1000000) nap *= 2;
  }
}
}  // namespace

bool built_with_mpi() { return true; }

bool init(int* argc, char*** argv) {
  int flag = 0;
  MPI_Initialized(&flag);
  if (!flag && MPI_Init(argc, argv) != MPI_SUCCESS) return false;
  started = true;
  return true;
}

void finalize() {
  if (!started) return;
  int fin = 0;
  MPI_Finalized(&fin);
  if (fin) return;
  barrier();
  if (counter_window != MPI_WIN_NULL) {
    MPI_Win_unlock_all(counter_window);
    MPI_Win_free(&counter_window);
  }
  if (node != MPI_COMM_NULL) MPI_Comm_free(&node);
  MPI_Finalize();
  started = false;
}

void abort(int code) {
  int flag = 0;
  MPI_Initialized(&flag);
  int fin = 0;
  MPI_Finalized(&fin);
  if (flag && !fin) {
    // A single process ends MPI in order; only several need the abort that
    // takes the others down (and that the runtime reports on its own).
    if (size() <= 1) {
      MPI_Finalize();
      started = false;
    } else {
      MPI_Abort(MPI_COMM_WORLD, code);
    }
  }
  std::exit(code);
}

int rank() {
  if (!started) return 0;
  int r = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &r);
  return r;
}

int size() {
  if (!started) return 1;
  int s = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &s);
  return s;
}

bool barrier() {
  if (!started) return true;
  MPI_Request request;
  return MPI_Ibarrier(MPI_COMM_WORLD, &request) == MPI_SUCCESS && complete(request);
}

bool bcast(std::string& text, int root) {
  if (!started) return true;
  int n = static_cast<int>(text.size());
  if (!bcast(n, root)) return false;
  text.resize(static_cast<std::size_t>(n));
  if (n == 0) return true;
  MPI_Request request;
  return MPI_Ibcast(text.data(), n, MPI_CHAR, root, MPI_COMM_WORLD, &request) == MPI_SUCCESS &&
         complete(request);
}

bool bcast(int& value, int root) {
  if (!started) return true;
  MPI_Request request;
  return MPI_Ibcast(&value, 1, MPI_INT, root, MPI_COMM_WORLD, &request) == MPI_SUCCESS && complete(request);
}

bool send(int value, int dest, int tag) {
  if (!started) return false;
  return MPI_Send(&value, 1, MPI_INT, dest, tag, MPI_COMM_WORLD) == MPI_SUCCESS;
}

bool recv(int& value, int source, int tag, int& from) {
  if (!started) return false;
  MPI_Status st;
  int rc = MPI_Recv(&value, 1, MPI_INT, source < 0 ? MPI_ANY_SOURCE : source, tag, MPI_COMM_WORLD, &st);
  from = st.MPI_SOURCE;
  return rc == MPI_SUCCESS;
}

bool counter_start() {
  if (!started) return false;
  if (!counter_made) {
    counter_made = true;
    int world = 0, local = 0;
    MPI_Comm_size(MPI_COMM_WORLD, &world);
    if (MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &node) != MPI_SUCCESS)
      node = MPI_COMM_NULL;
    if (node != MPI_COMM_NULL) MPI_Comm_size(node, &local);
    // Only when every process sees all of them on its machine.
    int one = local == world ? 1 : 0, all = 0;
    MPI_Allreduce(&one, &all, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    if (all == 1) {
      int* memory = nullptr;
      const MPI_Aint bytes = rank() == 0 ? static_cast<MPI_Aint>(sizeof(int)) : 0;
      if (MPI_Win_allocate_shared(bytes, sizeof(int), MPI_INFO_NULL, node, &memory, &counter_window) !=
          MPI_SUCCESS) {
        counter_window = MPI_WIN_NULL;
      } else {
        MPI_Win_lock_all(MPI_MODE_NOCHECK, counter_window);
      }
    }
  }
  if (counter_window == MPI_WIN_NULL) return false;
  if (rank() == 0) {
    const int zero = 0;
    int old = 0;
    MPI_Fetch_and_op(&zero, &old, MPI_INT, 0, 0, MPI_REPLACE, counter_window);
    MPI_Win_flush(0, counter_window);
  }
  return barrier();
}

bool counter_take(int& value) {
  if (counter_window == MPI_WIN_NULL) return false;
  const int one = 1;
  return MPI_Fetch_and_op(&one, &value, MPI_INT, 0, 0, MPI_SUM, counter_window) == MPI_SUCCESS &&
         MPI_Win_flush(0, counter_window) == MPI_SUCCESS;
}

#else

bool built_with_mpi() { return false; }
bool init(int*, char***) { return true; }
void finalize() {}
void abort(int code) { std::exit(code); }
int rank() { return 0; }
int size() { return 1; }
bool barrier() { return true; }
bool bcast(std::string&, int) { return true; }
bool bcast(int&, int) { return true; }
bool send(int, int, int) { return false; }
bool recv(int&, int, int, int& from) {
  from = -1;
  return false;
}
bool counter_start() { return false; }
bool counter_take(int&) { return false; }

#endif

}  // namespace quarn::parallel
