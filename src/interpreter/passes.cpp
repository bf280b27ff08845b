#include "interpreter/passes.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "interpreter/control.h"
#include "interpreter/input.h"
#include "interpreter/loopdata.h"
#include "interpreter/messages.h"
#include "interpreter/sysserv.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "interpreter/variables.h"
#include "support/conversion.h"
#include "support/fortran_format.h"
#include "support/interrupt.h"
#include "support/parallel.h"
#include "support/random.h"

namespace quarn {

namespace {

// Tag of the messages between the processes: a text from a process to
// process 0 (its last pass's record, empty before its first pass), and
// the answer, the number of its next pass (-1: none left).
constexpr int kAskTag = 70;
constexpr int kPassTag = 80;

// How one pass ended and what it printed.
struct Record {
  bool have = false;
  PassEnd how = PassEnd::Done;
  std::string label;   // goto
  std::string output;  // screen lines, each ending in a newline
};

std::string encode(int index, const Record& r) {
  return std::to_string(index) + ' ' + std::to_string(static_cast<int>(r.how)) + ' ' + r.label + '\n' + r.output;
}

// The record of a text made by encode; its pass number in `index`.
Record decode(const std::string& text, int& index) {
  Record r;
  r.have = true;
  const std::size_t nl = text.find('\n');
  const std::string head = text.substr(0, nl);
  int how = 0;
  char label[1001] = {0};
  index = -1;
  if (std::sscanf(head.c_str(), "%d %d %1000s", &index, &how, label) < 2) {
    r.how = PassEnd::Died;
    return r;
  }
  r.how = static_cast<PassEnd>(how);
  r.label = label;
  if (nl != std::string::npos) r.output = text.substr(nl + 1);
  return r;
}

// State of the running parallel loop on this process.
struct Loop {
  bool active = false;
  bool running = false;  // a pass runs on this process
  int k = 0;             // loop depth
  int level = 0;         // macro level of the loop
  int start = 0, step = 1, n = 0;
  int index = -1;        // the pass that runs (0 is the first)
  bool quit = false;     // the loop ended with quit
  std::string out;       // what the running pass has printed
  std::string after;     // outcome still to be carried out at the "end do"
  int pipe = -1;         // one-process build: the pass's channel to its parent
  bool local = false;    // one process runs all passes in order
  ScreenSink outer;      // where the screen lines went before the loop
  RandomState rng;       // the random generator before the loop
};
Loop L;

// See keep_through_passes.
struct Kept {
  void (*save)();
  void (*restore)();
};
std::vector<Kept>& kept_state() {
  static std::vector<Kept> all;
  return all;
}

// A pass starts or ends on this process. A pass beside others runs alone:
// no collective operation can reach the other processes then.
void running(bool on) {
  L.running = on;
  parallel::set_alone(on && !L.local);
}

// ---- Ordered printing -------------------------------------------------------

// Calls f for every line of text, without its line feed.
template <class F>
void each_line(std::string_view text, F f) {
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t e = text.find('\n', p);
    if (e == std::string_view::npos) e = text.size();
    f(text.substr(p, e - p));
    p = e + 1;
  }
}

// Prints text (lines ending in a newline) where the screen went before
// the loop.
void show(const ScreenSink& outer, std::string_view text) {
  if (text.empty()) return;
  if (!outer) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return;
  }
  each_line(text, outer);
}

// A line of the message layer that a pass kept (see set_line_sink) stands
// in its text as kKept, the three marks of its kind ('1' or '0': error,
// shown, logged) and the line; raw text and other screen lines stand as
// they are.
constexpr char kKept = '\x1d';

std::string keep_line(const LineKind& kind, std::string_view line) {
  std::string t(1, kKept);
  t += kind.error ? '1' : '0';
  t += kind.shown ? '1' : '0';
  t += kind.logged ? '1' : '0';
  t += line;
  t += '\n';
  return t;
}

// The kind of a line that keep_line made.
LineKind kept_kind(std::string_view line) { return {line[1] == '1', line[2] == '1', line[3] == '1'}; }

// Splits a pass's text into the lines for the screen and the kept lines
// (for the files), with output going to the redirection unit (0: none).
void sort_lines(std::string_view text, int unit, std::string& screen, std::string& files) {
  each_line(text, [&](std::string_view line) {
    if (line.size() >= 4 && line[0] == kKept) {
      if (on_screen(kept_kind(line), unit)) {
        screen += line.substr(4);
        screen += '\n';
      }
      files += line;
      files += '\n';
    } else {
      screen += line;
      screen += '\n';
    }
  });
}

// Writes the kept lines of sort_lines to the redirection unit and the
// protocol file.
void write_kept(std::string_view files, int unit) {
  each_line(files, [&](std::string_view line) {
    if (line.size() >= 4) to_files(kept_kind(line), line.substr(4), unit);
  });
}

// A sofar result that a pass of several processes leaves in its text, for
// the printing to settle in pass order: {{sofar|value|m|text|text}}.
const std::string kMark = "{{sofar|";
const std::string kMarkEnd = "}}";

// The records of all passes of a loop, printed in pass order as soon as a
// pass and all before it are done. Process 0 of the parallel build fills
// it from two threads, hence the lock.
struct Book {
  std::mutex lock;
  std::vector<Record> rec;
  int next = 0;     // next pass to hand out
  int printed = 0;  // passes printed
  bool stop = false;  // an interrupt: no further pass is handed out
  bool unstarted_failed = false;  // the passes not handed out failed to start
  ScreenSink outer;
  int unit = 0;       // the redirection of the loop's output (0: none)
  std::string files;  // kept lines of the passes printed, for the files
  std::vector<double> series;  // the values given to sofar so far, in pass order

  void reset(int n, ScreenSink o, int u) {
    rec.assign(static_cast<std::size_t>(n), Record{});
    next = printed = 0;
    stop = false;
    unstarted_failed = false;
    outer = std::move(o);
    unit = u;
    files.clear();
    series.clear();
  }
  // Adds a value to the series: true when it is among the m lowest so far
  // (of equal values the earlier counts as lower).
  bool among(double v, int m) {
    int below = 0;
    for (double x : series)
      if (x <= v) ++below;
    series.push_back(v);
    return below < m;
  }
  // Prints a pass's text with its sofar marks settled, in pass order.
  void emit(std::string_view text) {
    std::string t(text);
    for (std::size_t p = t.find(kMark); p != std::string::npos; p = t.find(kMark, p)) {
      const std::size_t e = t.find(kMarkEnd, p);
      if (e == std::string::npos) break;
      std::vector<std::string> f;
      std::size_t a = p + kMark.size();
      for (std::size_t b; (b = t.find('|', a)) != std::string::npos && b < e; a = b + 1) f.push_back(t.substr(a, b - a));
      f.push_back(t.substr(a, e - a));
      std::string with;
      if (f.size() == 4) with = among(std::strtod(f[0].c_str(), nullptr), std::atoi(f[1].c_str())) ? f[2] : f[3];
      t.replace(p, e + kMarkEnd.size() - p, with);
      p += with.size();
    }
    // The screen lines go out now; the lines for the files are written at
    // the loop's end by the main thread (the files come into place only
    // when closed, after the command).
    std::string screen;
    sort_lines(t, unit, screen, files);
    show(outer, screen);
  }
  int take() {
    std::lock_guard<std::mutex> g(lock);
    if (interrupt::pending()) stop = true;
    if (stop || next >= static_cast<int>(rec.size())) return -1;
    return next++;
  }
  void put(int index, Record r) {
    std::lock_guard<std::mutex> g(lock);
    if (index < 0 || index >= static_cast<int>(rec.size())) return;
    rec[static_cast<std::size_t>(index)] = std::move(r);
    while (printed < static_cast<int>(rec.size()) && rec[static_cast<std::size_t>(printed)].have) {
      emit(rec[static_cast<std::size_t>(printed)].output);
      ++printed;
    }
  }
  // Passes that never ran count as interrupted (an interrupt stopped the
  // hand-out), or as failed when no subprocess could be started for them;
  // what the others printed follows in order.
  void close() {
    for (std::size_t i = 0; i < rec.size(); ++i) {
      if (!rec[i].have) {
        Record r;
        r.have = true;
        r.how = unstarted_failed ? PassEnd::Died : PassEnd::Interrupt;
        put(static_cast<int>(i), r);
      }
    }
  }
};
Book book;

int count(PassEnd how) {
  int c = 0;
  for (const Record& r : book.rec)
    if (r.how == how) ++c;
  return c;
}

// The loop's outcome, the same on every process: the earliest pass that
// ended early decides. Text form: "how index failed label", failed the
// number of passes that ended with an error.
std::string outcome() {
  for (std::size_t i = 0; i < book.rec.size(); ++i) {
    const Record& r = book.rec[i];
    if (r.how != PassEnd::Done)
      return std::to_string(static_cast<int>(r.how)) + ' ' + std::to_string(i) + ' ' +
             std::to_string(count(PassEnd::Error) + count(PassEnd::Died)) + ' ' + r.label;
  }
  return "0 -1 0";
}

// ---- Capture of a pass's screen lines ---------------------------------------

// Writes text whole into the channel of a pass's subprocess.
void to_parent(std::string_view text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t w = ::write(L.pipe, p, left);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    left -= static_cast<std::size_t>(w);
  }
}

void capture() {
  if (L.pipe >= 0) {
    set_screen_sink([](std::string_view line) {
      std::string s(line);
      s += '\n';
      to_parent(s);
    });
    set_line_sink([](const LineKind& kind, std::string_view line) { to_parent(keep_line(kind, line)); });
  } else {
    set_screen_sink([](std::string_view line) {
      L.out += line;
      L.out += '\n';
    });
    set_line_sink([](const LineKind& kind, std::string_view line) { L.out += keep_line(kind, line); });
  }
}

void release() {
  set_line_sink(nullptr);
  set_screen_sink(L.outer);
}

// ---- One pass ---------------------------------------------------------------

void setcount(int k) { setvar(loopdata::lopvar(k), intstr(loopdata::lopcnt(k))); }

// Sets up pass `index`: the loop variable, the body as the next lines.
void begin(int index) {
  using namespace loopdata;
  const int k = L.k;
  L.index = index;
  running(true);
  L.out.clear();
  lopcnt(k) = static_cast<int>(L.start + static_cast<long long>(index) * L.step);
  lopend(k) = L.n - index;
  nlop = k;
  mlop = 0;
  nif = lopnif(k);
  mif = 0;
  labsea = false;
  lineptr(L.level) = loopnr(k);
  pending(L.level) = "";
  if (!L.local) capture();
  setcount(k);
}

// Carries out how the loop ended (the outcome text of outcome()), at the
// loop's "end do".
void conclude(const std::string& result) {
  using namespace loopdata;
  const int k = L.k;
  int how = 0, index = -1, failed = 0;
  char label[1001] = {0};
  std::sscanf(result.c_str(), "%d %d %d %1000s", &how, &index, &failed, label);
  // The loop variable keeps the value of the pass that ended the loop, as
  // when the loop runs on one process.
  if (how != 0 && index >= 0) {
    lopcnt(k) = static_cast<int>(L.start + static_cast<long long>(index) * L.step);
    setcount(k);
  }
  switch (static_cast<PassEnd>(how)) {
    case PassEnd::Done:
      break;
    case PassEnd::Error:
    case PassEnd::Died: {
      const std::string which =
          "pass " + intstr(index + 1) + " (" + std::string(trimr(lopvar(k).str())) + " = " + intstr(lopcnt(k)) + ")";
      if (failed <= 1)
        errmsg("The parallel loop failed in " + which + ".");
      else
        errmsg("The parallel loop failed in " + intstr(failed) + " passes, the first is " + which + ".");
      break;
    }
    case PassEnd::Return:
      macend();
      break;
    case PassEnd::Exit:
      vardata::iunit = -vardata::iunit;
      macend();
      break;
    case PassEnd::Goto:
      cmdgot(label);
      break;
    case PassEnd::Quit:
      L.quit = true;
      break;
    case PassEnd::Interrupt:
      interrupt::request();
      break;
  }
}


// Ends the loop on this process with the outcome that process 0 found.
// `at_end` is true when the process stands at the loop's "end do";
// otherwise the body is skipped up to it.
void finish(bool at_end) {
  using namespace loopdata;
  std::string kept;
  kept.swap(book.files);
  write_kept(kept, book.unit);
  std::string result = outcome();
  if (parallel::built_with_mpi()) parallel::bcast(result);
  const int k = L.k;
  lopcnt(k) = static_cast<int>(L.start + static_cast<long long>(L.n) * L.step);
  lopend(k) = 0;
  nlop = k - 1;
  nif = lopnif(k);
  mif = 0;
  mlop = at_end ? 0 : 1;
  if (!at_end) {
    lineptr(L.level) = loopnr(k);
    pending(L.level) = "";
  }
  tovrakdata::iploop = 0;
  L.active = false;
  running(false);
  setcount(k);
  set_random_state(L.rng);
  for (const Kept& s : kept_state()) s.restore();

  // The loop's end: at once when this process stands at its "end do",
  // otherwise when the skipped body reaches it.
  if (at_end)
    conclude(result);
  else
    L.after = result;
}

// ---- Parallel build ---------------------------------------------------------

std::thread server;

// Process 0: answers the other processes until each has been told that no
// pass is left.
void serve() {
  int left = parallel::size() - 1;
  // Between looks for a message it sleeps, from 20 microseconds up to 10
  // milliseconds: each look runs the MPI library's progress engine, which
  // would otherwise take a few per cent of the processor from the pass
  // that the main thread runs, and a pass waits at most that long.
  long nap = 20000;
  while (left > 0) {
    const int from = parallel::probe(kAskTag);
    if (from < 0) {
      const timespec t{0, nap};
      nanosleep(&t, nullptr);
      if (nap < 10000000) nap = std::min(2 * nap, 10000000L);
      continue;
    }
    nap = 20000;
    std::string text;
    int src = 0;
    parallel::recv(text, from, kAskTag, src);
    if (!text.empty()) {
      int index = -1;
      Record r = decode(text, index);
      book.put(index, std::move(r));
    }
    const int next = book.take();
    parallel::send(next, src, kPassTag);
    if (next < 0) --left;
  }
}

// The next pass for this process after the record of its last one (none
// before the first): -1 when none is left.
int next_mpi(const std::string& record) {
  if (parallel::rank() == 0) return book.take();
  parallel::send(record, 0, kAskTag);
  int next = -1, from = 0;
  parallel::recv(next, 0, kPassTag, from);
  return next;
}

// The end of this process's part of the loop: process 0 waits for the
// others' last records.
void done_mpi(bool at_end) {
  if (parallel::rank() == 0) {
    if (server.joinable()) server.join();
    book.close();
  }
  finish(at_end);
}

// ---- One-process build: passes in subprocesses ------------------------------

// A pass's channel ends with a zero byte and the pass's record.
struct Child {
  int index = -1;
  int fd = -1;
  std::string data;
  bool eof = false;
};

// The process that hands out the passes. Returns true in a subprocess
// that is to run a pass (set up by begin), false in the process itself
// once all passes have ended.
bool coordinate() {
  using loopdata::maxrun;
  std::map<int, Child> run;  // by process id
  std::size_t shown = 0;     // part of the first unprinted pass already shown
  auto head_streams = [&]() {
    // The first pass not yet printed prints its complete lines as it goes.
    for (auto& [pid, c] : run) {
      if (c.index != book.printed) continue;
      const std::size_t zero = c.data.find('\0');
      std::size_t upto = zero;
      if (zero == std::string::npos) {
        const std::size_t nl = c.data.rfind('\n');
        upto = nl == std::string::npos ? 0 : nl + 1;
      }
      if (upto > shown) book.emit(std::string_view(c.data).substr(shown, upto - shown));
      shown = std::max(shown, upto);
      return;
    }
  };
  // A pass whose subprocess cannot be started (a limit on open files or
  // processes) goes back to the hand-out. While other passes run it starts
  // once one of them has ended and freed what it held; with none running
  // it and the passes after it fail.
  auto cannot_start = [&] {
    {
      std::lock_guard<std::mutex> g(book.lock);
      --book.next;
      if (!run.empty()) return;
      book.stop = true;
      book.unstarted_failed = true;
    }
    errmsg("Cannot start subprocess.");
  };
  for (;;) {
    while (static_cast<int>(run.size()) < maxrun) {
      const int index = book.take();
      if (index < 0) break;
      int fds[2];
      if (::pipe(fds) != 0) {
        cannot_start();
        break;
      }
      const int parent = igtpid();
      const int pid = ifork();
      if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        cannot_start();
        break;
      }
      if (pid == 0) {
        // A pass ends with the process that handed it out.
        follow_parent(parent);
        ::close(fds[0]);
        for (auto& [p, c] : run) ::close(c.fd);
        loopdata::ipid = 0;
        loopdata::nrun = 0;
        L.pipe = fds[1];
        begin(index);
        return true;
      }
      ::close(fds[1]);
      run[pid] = Child{index, fds[0], {}, false};
    }
    if (run.empty()) break;
    std::vector<pollfd> fds;
    std::vector<int> pids;
    for (auto& [pid, c] : run) {
      if (c.eof) continue;
      fds.push_back(pollfd{c.fd, POLLIN, 0});
      pids.push_back(pid);
    }
    if (!fds.empty()) {
      const int ready = ::poll(fds.data(), fds.size(), 200);
      if (ready < 0 && errno != EINTR) break;
      for (std::size_t i = 0; i < fds.size() && ready > 0; ++i) {
        if (fds[i].revents == 0) continue;
        Child& c = run[pids[i]];
        char buf[65536];
        const ssize_t got = ::read(c.fd, buf, sizeof buf);
        if (got > 0)
          c.data.append(buf, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
          c.eof = true;
      }
    } else {
      const timespec t{0, 20000000};
      nanosleep(&t, nullptr);
    }
    head_streams();
    // Subprocesses that have ended.
    for (auto it = run.begin(); it != run.end();) {
      int status = 0;
      if (!it->second.eof || ::waitpid(it->first, &status, WNOHANG) != it->first) {
        ++it;
        continue;
      }
      Child& c = it->second;
      ::close(c.fd);
      const std::size_t zero = c.data.find('\0');
      Record r;
      if (zero != std::string::npos && zero + 1 < c.data.size() && WIFEXITED(status) &&
          WEXITSTATUS(status) == 0) {
        if (c.data[zero + 1] == 'E') tovrakdata::error_seen = true;
        int index = -1;
        r = decode(c.data.substr(zero + 2), index);
        r.output = c.data.substr(0, zero);
      } else {
        r.have = true;
        r.how = PassEnd::Died;
        r.output = c.data.substr(0, zero);
        if (!r.output.empty() && r.output.back() != '\n') r.output += '\n';
      }
      if (c.index == book.printed) {
        r.output.erase(0, std::min(shown, r.output.size()));
        shown = 0;
      }
      const int index = c.index;
      it = run.erase(it);
      book.put(index, std::move(r));
      head_streams();
    }
  }
  book.close();
  return false;
}

// A pass that ran in a subprocess is over: the record goes to the parent.
[[noreturn]] void leave_child(const Record& r) {
  release();
  // After the separator, whether the pass reported an error: in a run from
  // a file or a pipe it makes the program's exit status 1 as in the parent.
  std::string text(1, '\0');
  text += tovrakdata::error_seen ? 'E' : '-';
  text += encode(L.index, r);
  to_parent(text);
  ::close(L.pipe);
  uexit(0);
}

// Sets up the loop on this process.
void setup(int k, int start, int step, int passes) {
  L.active = true;
  running(false);
  L.k = k;
  L.level = vardata::iunit;
  L.start = start;
  L.step = step;
  L.n = passes;
  L.index = -1;
  L.quit = false;
  L.after.clear();
  L.pipe = -1;
  L.local = false;
  L.outer = set_screen_sink(nullptr);
  set_screen_sink(L.outer);
  book.reset(passes, L.outer, tovrakdata::iured);
  L.rng = random_state();
  for (const Kept& s : kept_state()) s.save();
}

// Goes on after the pass that ended with `r` (or before the first pass):
// the next pass, or the end of the loop.
void proceed(const Record* r, bool at_end) {
  if (L.pipe >= 0) leave_child(*r);
  if (L.local) {
    if (r != nullptr) book.put(L.index, *r);
    const int next = book.take();
    if (next >= 0) {
      begin(next);
      return;
    }
    book.close();
    finish(at_end);
    return;
  }
  if (parallel::built_with_mpi()) {
    std::string text;
    if (r != nullptr) {
      if (parallel::rank() == 0)
        book.put(L.index, *r);
      else
        text = encode(L.index, *r);
    }
    const int next = next_mpi(text);
    if (next >= 0) {
      begin(next);
      return;
    }
    running(false);
    done_mpi(at_end);
    return;
  }
  finish(at_end);
}

// The record of the pass that runs, ended as said.
Record ended(PassEnd how, std::string_view label) {
  release();
  Record r;
  r.have = true;
  r.how = how;
  r.label = std::string(trimr(label));
  r.output = std::move(L.out);
  L.out.clear();
  running(false);
  return r;
}

}  // namespace

void parbeg(int k, int start, int step, int passes) {
  setup(k, start, step, passes);
  // A single process runs the passes itself, one after the other, as one
  // of several would.
  if (parallel::built_with_mpi() ? parallel::size() < 2 : loopdata::maxrun < 2) {
    L.local = true;
    proceed(nullptr, false);
    return;
  }
  if (parallel::built_with_mpi()) {
    if (parallel::rank() == 0) {
      // A thread that cannot be started (no room for its stack on a node
      // with little memory) leaves the passes to the others, as without
      // threads.
      bool started = false;
      if (parallel::threads()) {
        try {
          server = std::thread(serve);
          started = true;
        } catch (const std::system_error&) {
          started = false;
        }
      }
      if (!started) {
        // Without threads process 0 only hands out the passes.
        serve();
        done_mpi(false);
        return;
      }
    }
    proceed(nullptr, false);
    return;
  }
  if (coordinate()) return;
  finish(false);
}

void parcontinue(int k, int start, int step, int passes) {
  const int pid = ifork();
  if (pid < 0) {
    errmsg("Cannot start subprocess.");
    return;
  }
  if (pid > 0) return;
  loopdata::ipid = 1;
  setup(k, start, step, passes);
  if (coordinate()) return;
  std::fflush(nullptr);
  uexit(0);
}

void paredo() {
  if (!L.active) return;
  if (!L.running) {
    finish(true);
    return;
  }
  Record r = ended(PassEnd::Done, {});
  proceed(&r, true);
}

bool inpass() { return L.active && L.running; }

namespace {
// A loop marked parallel inside a pass runs in the pass's process, one
// pass after the other: its own values count for sofar while it runs.
struct Nested {
  int depth = 0;  // its loop depth (0: none)
  std::vector<double> series;
} nested;
}  // namespace

void sofar_nested(int depth, bool parallel) {
  if (parallel) {
    nested.depth = depth;
    nested.series.clear();
  } else if (depth <= nested.depth) {
    nested.depth = 0;
  }
}

std::string sofar(double value, int m, std::string_view yes, std::string_view no) {
  if (nested.depth > 0 && (!inpass() || loopdata::nlop < nested.depth)) nested.depth = 0;
  if (nested.depth > 0) {
    int below = 0;
    for (double x : nested.series)
      if (x <= value) ++below;
    nested.series.push_back(value);
    return std::string(below < m ? yes : no);
  }
  if (inpass() && !L.local) {
    return kMark + shortest(value, 17) + '|' + std::to_string(m) + '|' + std::string(yes) + '|' + std::string(no) + kMarkEnd;
  }
  std::lock_guard<std::mutex> g(book.lock);
  return std::string(book.among(value, m) ? yes : no);
}

void keep_through_passes(void (*save)(), void (*restore)()) { kept_state().push_back({save, restore}); }

void sofar_restart() {
  std::lock_guard<std::mutex> g(book.lock);
  book.series.clear();
}

int passlevel() { return inpass() ? L.level : 0; }

void parescape(PassEnd how, std::string_view label) {
  if (!inpass()) return;
  // Levels that the pass opened above its loop end with it.
  macpop(L.level);
  Record r = ended(how, label);
  proceed(&r, false);
}

void parafter() {
  if (L.after.empty()) return;
  std::string result;
  result.swap(L.after);
  if (vardata::iunit == L.level) conclude(result);
}

bool parquit() {
  const bool q = L.quit;
  L.quit = false;
  return q;
}

void parflush() {
  if (!inpass()) return;
  release();
  if (L.pipe < 0) {
    std::string screen, files;
    sort_lines(L.out, book.unit, screen, files);
    show(L.outer, screen);
    write_kept(files, book.unit);
  }
  L.out.clear();
}

}  // namespace quarn
