#include "support/parallel.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#ifdef QUARN_MPI
#include <mpi.h>
#include <sched.h>
#include <time.h>
#endif

namespace quarn::parallel {

namespace {
bool solo = false;  // see alone()
void (*leader_stop)(int, const std::string&) = nullptr;  // see on_stop_by_leader()
}  // namespace

void on_stop_by_leader(void (*stop)(int from, const std::string& text)) { leader_stop = stop; }

bool alone() { return solo; }
void set_alone(bool on) { solo = on; }
bool leader() { return solo || rank() == 0; }

#ifdef QUARN_MPI

namespace {
bool started = false;
bool full_threads = false;

// Tag of the text of a fatal stop sent to process 0 (stop_by_leader).
constexpr int kStopTag = 90;

// Process 0 while it waits for a collective operation: the fatal stop of
// another process ends the run here (the others wait for it in vain).
void stop_if_asked() {
  if (leader_stop == nullptr || solo) return;
  int found = 0;
  MPI_Status st;
  if (MPI_Iprobe(MPI_ANY_SOURCE, kStopTag, MPI_COMM_WORLD, &found, &st) != MPI_SUCCESS || !found) return;
  int n = 0;
  MPI_Get_count(&st, MPI_CHAR, &n);
  std::string text(static_cast<std::size_t>(n), ' ');
  MPI_Recv(text.data(), n, MPI_CHAR, st.MPI_SOURCE, kStopTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  leader_stop(st.MPI_SOURCE, text);
}

// Waits for a message with the tag from `source` (any process when
// negative) in the same manner as complete(); its status is returned.
bool arrive(int source, int tag, MPI_Status& st) {
  long nap = 20000;
  for (;;) {
    int found = 0;
    if (MPI_Iprobe(source < 0 ? MPI_ANY_SOURCE : source, tag, MPI_COMM_WORLD, &found, &st) != MPI_SUCCESS)
      return false;
    if (found) return true;
    const timespec t{0, nap};
    nanosleep(&t, nullptr);
    if (nap < 1000000) nap *= 2;
  }
}

// Completes a collective operation without keeping a processor busy: a
// process that waits for the others (at a barrier, for the next input line
// of process 0) would otherwise spin in the library at full load for as
// long as the slowest one still calculates. It tests the request and,
// while it is not complete, sleeps between tests, from 20 microseconds up
// to one millisecond.
bool complete(MPI_Request& request) {
  constexpr int kQuickTests = 50;
  int tests = 0;
  long nap = 20000;
  const bool first = rank() == 0;
  for (;;) {
    int done = 0;
    if (MPI_Test(&request, &done, MPI_STATUS_IGNORE) != MPI_SUCCESS) return false;
    if (done) return true;
    // The others are usually a moment away (all run the same lines), and
    // an operation of several rounds advances only while it is tested: a
    // few tests that only give the processor away first spare the
    // sleep's own delay in each round.
    if (++tests < kQuickTests) {
      sched_yield();
      continue;
    }
    if (first) stop_if_asked();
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
  int provided = MPI_THREAD_SINGLE;
  if (!flag) {
    if (MPI_Init_thread(argc, argv, MPI_THREAD_MULTIPLE, &provided) != MPI_SUCCESS) return false;
  } else {
    MPI_Query_thread(&provided);
  }
  full_threads = provided >= MPI_THREAD_MULTIPLE;
  started = true;
  return true;
}

void finalize() {
  if (!started) return;
  int fin = 0;
  MPI_Finalized(&fin);
  if (fin) return;
  barrier();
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
      // The runtime forwards what the processes wrote to their standard
      // streams on its own time, and the abort may overtake it on a busy
      // machine (the last lines of a transcript, the fatal message itself,
      // went missing): a moment's grace lets it arrive first.
      std::fflush(nullptr);
      const timespec grace{0, 200000000};
      nanosleep(&grace, nullptr);
      MPI_Abort(MPI_COMM_WORLD, code);
    }
  }
  std::exit(code);
}

void stop_by_leader(const std::string& text) {
  if (!started || solo || size() <= 1 || rank() == 0 || leader_stop == nullptr) abort(1);
  if (MPI_Send(text.data(), static_cast<int>(text.size()), MPI_CHAR, 0, kStopTag, MPI_COMM_WORLD) != MPI_SUCCESS)
    abort(1);
  // Process 0 ends every process once it has printed the message.
  for (;;) {
    const timespec t{0, 10000000};
    nanosleep(&t, nullptr);
  }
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

// Every collective operation between the commands is one reduction (the
// smallest value of each of kFields integers), so that a process that
// arrives at a meeting point (meet) while the others still run a command
// can take part in their operations without knowing which they are.
namespace {
constexpr int kNone = INT_MAX;
enum Field { kFailed, kUntold, kWord, kStage, kRoot, kFields };
// What the operation is: inside a command a plain one (barrier, an
// integer) or the length of a text whose characters follow; a meeting
// point of all processes.
enum Stage { kPlain = 0, kText = 1, kMeet = 2 };

bool reduce(int (&v)[kFields]) {
  MPI_Request request;
  return MPI_Iallreduce(MPI_IN_PLACE, v, kFields, MPI_INT, MPI_MIN, MPI_COMM_WORLD, &request) == MPI_SUCCESS &&
         complete(request);
}

// One operation inside a command: the value of root (kNone for a barrier)
// goes to all. A root that waits at a meeting point gives no value: the
// others receive 0.
bool inside(Stage stage, int& value, int root) {
  int v[kFields] = {kNone, kNone, rank() == root ? value : kNone, stage, root};
  if (!reduce(v)) return false;
  value = v[kWord] == kNone ? 0 : v[kWord];
  return true;
}
}  // namespace

bool barrier() {
  if (!started || solo) return true;
  int none = kNone;
  return inside(kPlain, none, -1);
}

bool bcast(std::string& text, int root) {
  if (!started || solo) return true;
  int n = static_cast<int>(text.size());
  if (!inside(kText, n, root)) return false;
  text.resize(static_cast<std::size_t>(n));
  if (n == 0) return true;
  MPI_Request request;
  return MPI_Ibcast(text.data(), n, MPI_CHAR, root, MPI_COMM_WORLD, &request) == MPI_SUCCESS &&
         complete(request);
}

bool bcast(int& value, int root) {
  if (!started || solo) return true;
  return inside(kPlain, value, root);
}

Meeting meet(bool failed, bool untold, int& word) {
  Meeting m;
  if (!started || solo) return m;
  for (;;) {
    const int me = rank();
    int v[kFields] = {failed ? me : kNone, untold ? me : kNone, me == 0 ? word : kNone, kMeet, kNone};
    if (!reduce(v)) return m;
    if (v[kStage] == kMeet) {
      word = v[kWord];
      m.failed = v[kFailed] == kNone ? -1 : v[kFailed];
      m.untold = v[kUntold] == kNone ? -1 : v[kUntold];
      return m;
    }
    // The others still run a command that this process has left early (on
    // its error): it takes part in their operations, with nothing to give,
    // until they meet it here.
    if (v[kStage] == kText && v[kWord] != kNone && v[kWord] > 0) {
      std::string scratch(static_cast<std::size_t>(v[kWord]), ' ');
      MPI_Request request;
      if (MPI_Ibcast(scratch.data(), v[kWord], MPI_CHAR, v[kRoot], MPI_COMM_WORLD, &request) != MPI_SUCCESS ||
          !complete(request))
        return m;
    }
  }
}

bool send(int value, int dest, int tag) {
  if (!started) return false;
  return MPI_Send(&value, 1, MPI_INT, dest, tag, MPI_COMM_WORLD) == MPI_SUCCESS;
}

bool recv(int& value, int source, int tag, int& from) {
  if (!started) return false;
  MPI_Status st;
  if (!arrive(source, tag, st)) return false;
  from = st.MPI_SOURCE;
  return MPI_Recv(&value, 1, MPI_INT, from, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE) == MPI_SUCCESS;
}

bool send(const std::string& text, int dest, int tag) {
  if (!started) return false;
  return MPI_Send(text.data(), static_cast<int>(text.size()), MPI_CHAR, dest, tag, MPI_COMM_WORLD) == MPI_SUCCESS;
}

bool recv(std::string& text, int source, int tag, int& from) {
  if (!started) return false;
  MPI_Status st;
  if (!arrive(source, tag, st)) return false;
  from = st.MPI_SOURCE;
  int n = 0;
  MPI_Get_count(&st, MPI_CHAR, &n);
  text.assign(static_cast<std::size_t>(n), ' ');
  return MPI_Recv(text.data(), n, MPI_CHAR, from, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE) == MPI_SUCCESS;
}

int probe(int tag) {
  if (!started) return -1;
  int found = 0;
  MPI_Status st;
  if (MPI_Iprobe(MPI_ANY_SOURCE, tag, MPI_COMM_WORLD, &found, &st) != MPI_SUCCESS || !found) return -1;
  return st.MPI_SOURCE;
}

bool threads() { return started && full_threads; }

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
Meeting meet(bool, bool, int&) { return {}; }
bool send(int, int, int) { return false; }
bool recv(int&, int, int, int& from) {
  from = -1;
  return false;
}
bool send(const std::string&, int, int) { return false; }
bool recv(std::string&, int, int, int& from) {
  from = -1;
  return false;
}
int probe(int) { return -1; }
bool threads() { return false; }
void stop_by_leader(const std::string&) { abort(1); }

#endif

}  // namespace quarn::parallel
