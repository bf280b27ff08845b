#include "interpreter/input.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "interpreter/loopdata.h"
#include "interpreter/messages.h"
#include "interpreter/passes.h"
#include "interpreter/sysserv.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "interpreter/variables.h"
#include "support/conversion.h"
#include "support/text_utils.h"
#include "support/interrupt.h"
#include "support/parallel.h"
#include "interpreter/ranges.h"

#include "support/allocation.h"

namespace quarn {

namespace {

// Makes room for entry n of a growable array, keeping its contents: at
// least extra entries more, or half the array once it is longer, so that a
// macro of a million lines is not copied over again every thousand.
template <std::size_t N>
void room(Array<Str<N>>& a, int n, int extra) { salo(a, n, growth_room(n, extra)); }
void room(Array<int>& a, int n, int extra) { ialo(a, n, growth_room(n, extra)); }

// One line of standard input as getline reads it (its newline kept when it
// has one), of which at most the first 64 KiB are kept: a line longer than
// the 1000 characters of a command line is refused anyway, and the rest of
// it is read and dropped. An input without line ends (a device that gives
// zero bytes, a binary file) thus cannot use up the memory; past 64 MiB
// without a line end it is taken as unreadable. The count of characters
// read, or -1 at the end of the input, on a read error and for such input.
ssize_t stdin_line(std::string& text) {
  constexpr std::size_t kKeep = std::size_t{1} << 16;
  constexpr std::size_t kGiveUp = std::size_t{1} << 26;
  text.clear();
  std::size_t count = 0;
  int ch = 0;
  while ((ch = getc_unlocked(stdin)) != EOF) {
    if (++count > kGiveUp) return -1;
    if (text.size() < kKeep) text.push_back(static_cast<char>(ch));
    if (ch == '\n') break;
  }
  if (ch == EOF && (count == 0 || std::ferror(stdin))) return -1;
  return static_cast<ssize_t>(count);
}

// Names of the parameter variables: "p1", "p2", ...
std::string parnam(int i) { return "p" + intstr(i); }

}  // namespace

void addvar(std::string_view name, std::string_view value) {
  using namespace vardata;
  alovar(nvar + 1, 20);
  ++nvar;
  var(nvar) = name;
  vardef(nvar) = value;
}

void getlin(std::string& line) {
  using tovrakdata::cmdln;
  using tovrakdata::ncmdln;
  std::string text;
  int ended = 0;  // standard input has no more lines
  if (parallel::rank() == 0) {
    if (ncmdln > 0) {
      text = cmdln(1).str();
      for (int i = 1; i < ncmdln; ++i) cmdln(i) = cmdln(i + 1);
      --ncmdln;
    } else {
      std::string p = tovrakdata::prompt.str() + " ";
      std::fwrite(p.data(), 1, p.size(), stdout);
      std::fflush(stdout);
      std::string got;
      ssize_t n = 0;
      bool interrupted = false;
      if (loopdata::askpend) {
        // The answer to "ask" is part of the running command or macro: an
        // interrupt ends the read (no answer) and stops them at the next
        // line, as it stops any other command.
        interrupt::InterruptibleWait wait;
        interrupted = interrupt::pending();
        if (!interrupted) {
          n = stdin_line(got);
          interrupted = n < 0 && errno == EINTR && interrupt::pending();
        }
        if (interrupted) {
          std::clearerr(stdin);
          got.clear();
          n = 0;
          // The question stays on its own line before the warning.
          std::fputc('\n', stdout);
        }
      } else {
        // At the prompt an interrupt ends the program; while the line's
        // command runs it stops that command.
        interrupt::busy(false);
        n = stdin_line(got);
        interrupt::busy(true);
      }
      if (n < 0) {
        // The prompt stays on its own line before the message.
        std::fputc('\n', stdout);
        if (parallel::size() <= 1 || parallel::alone()) fatmsg("Cannot read line from standard input.");
        ended = 1;
      } else {
        text = std::move(got);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        // A line of a file with DOS line ends reads as in a macro file.
        if (!text.empty() && text.back() == '\r') text.pop_back();
      }
    }
  }
  if (parallel::size() > 1 && !parallel::alone()) {
    // A meeting point: process 0 prints what errors of the others it has
    // not printed yet (a statement at the terminal that only they ran).
    const bool had = tovrakdata::erflag;
    meet_errors(false, ended);
    tovrakdata::erflag = had;
    if (ended) {
      // Every process waits here for the line: they stop together and in
      // order, with the status of a fatal stop, rather than by an abort
      // (whose notice the MPI runtime adds to the end of a script). All
      // of them know why, so the message comes once, from process 0, as
      // in a one-process run.
      if (parallel::rank() == 0) putlin(-3, "Cannot read line from standard input.");
      parflush();
      std::fflush(nullptr);
      parallel::finalize();
      std::exit(1);
    }
  }
  parallel::bcast(text);
  line = text;
}

void cmdlin(std::string_view line) {
  using tovrakdata::cmdln;
  using tovrakdata::ncmdln;
  room(cmdln, ncmdln + 1, 10);
  cmdln(++ncmdln) = line;
}

std::string macfnd(std::string_view word) {
  std::string w(trim(word));
  const std::string ext(trimr(vardata::extnsn.str()));
  if (w.find('/') != std::string::npos || w.find(']') != std::string::npos) {
    std::string f = w + ext;
    return regular_file(f) ? f : std::string();
  }
  int k = ivar("path", vardata::var, vardata::nvar);
  if (k <= 0) return {};
  std::string list = vardata::vardef(k).str();
  // A quoted list (an evaluated string) counts as its text.
  if (list.size() >= 2 && list.front() == '\'' && list.back() == '\'') list = list.substr(1, list.size() - 2);
  std::size_t p = 0;
  while (p <= list.size()) {
    std::size_t c = list.find(',', p);
    std::string dir(trim(list.substr(p, c == std::string::npos ? std::string::npos : c - p)));
    if (!dir.empty()) {
      std::string f = dir + "/" + w + ext;
      if (regular_file(f)) return f;
    }
    if (c == std::string::npos) break;
    p = c + 1;
  }
  return {};
}

bool macbeg(const Array<Str<1000>>& params, int nparam) {
  using namespace loopdata;
  using vardata::iunit;
  if (iunit >= maxlev) {
    errmsg("Too many open macro files.");
    return false;
  }
  macstart = true;
  const int lev = iunit + 1;
  levnif(lev) = nif;
  levlop(lev) = nlop;
  lineptr(lev) = 0;
  pending(lev) = "";
  levred(lev) = redclose ? -tovrakdata::iured : tovrakdata::iured;
  linbeg(lev) = iunit <= 10 ? 0 : linend(iunit);
  linend(lev) = linbeg(lev);
  iunit = lev;
  vardata::nlvar(lev) = vardata::nvar + 1;
  addvar("nparam", intstr(nparam));
  for (int i = 1; i <= nparam; ++i) addvar(parnam(i), params(i));
  return true;
}

void macopn(std::string_view file, const Array<Str<1000>>& params, int nparam) {
  using namespace loopdata;
  std::string name(trim(file));
  chknam(name);
  if (vardata::iunit >= maxlev) {
    errmsg("Too many open macro files.");
    return;
  }
  // A device such as /dev/zero or /dev/urandom has no end: its lines would
  // fill the memory. A pipe (a macro given as <(...)) ends with its writer.
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) {
    errmsg("Macro file " + strq(name) + " cannot be opened: it is a device.");
    return;
  }
  std::ifstream in(name);
  if (!in) {
    errmsg("Macro file " + strq(name) + " cannot be opened.");
    return;
  }
  if (!macbeg(params, nparam)) return;
  const int lev = vardata::iunit;
  const std::string ext(trimr(vardata::extnsn.str()));
  std::string base = name;
  if (!ext.empty() && base.size() >= ext.size() && base.compare(base.size() - ext.size(), ext.size(), ext) == 0)
    base.resize(base.size() - ext.size());
  vardata::filnam(lev) = base;
  std::string text;
  int n = linbeg(lev);
  bool first = true;
  while (text_line(in, text)) {
    // A file saved by an editor that marks UTF-8 begins with the byte-order
    // mark, which is no part of the first command.
    if (first && byte_order_mark(text)) text.erase(0, 3);
    first = false;
    room(lines, n + 1, 1000);
    room(lincut, n + 1, 1000);
    lincut(n + 1) = text.size() > 1000 ? 1 : 0;
    lines(++n) = text;
  }
  if (in.bad()) errmsg("Macro file " + strq(name) + " cannot be opened.");
  linend(lev) = n;
}

void macpop(int lev) {
  using namespace loopdata;
  using tovrakdata::iploop;
  using tovrakdata::nsub;
  using vardata::iunit;
  if (lev >= iunit) return;
  const int old = iunit;
  int n = 0;
  while (n < nsub && tovrakdata::sublev(n + 1) <= lev) ++n;
  nsub = n;
  const int ended = lev + 1;
  nif = levnif(ended);
  nlop = levlop(ended);
  mif = 0;
  mlop = 0;
  // The names of the variables that end with the levels: a program setting
  // that one of them held follows the variable of that name seen again.
  std::vector<std::string> gone;
  for (int i = vardata::nlvar(ended); i <= vardata::nvar; ++i) {
    std::string name(trimr(vardata::var(i).str()));
    if (std::find(gone.begin(), gone.end(), name) == gone.end()) gone.push_back(std::move(name));
  }
  vardata::nvar = vardata::nlvar(ended) - 1;
  if (nlop < iploop) iploop = 0;
  labsea = false;
  redclose = levred(old) < 0;
  iunit = lev;
  for (const char* v : {"echo", "timing", "digits", "prompt", "protocol", "info"}) update(v, true);
  for (const std::string& name : gone) rebridge(name);
}

void macend() {
  using vardata::iunit;
  const bool all = iunit < 0;
  iunit = std::abs(iunit);
  if (iunit <= 10) stopit(0);
  int lev = all ? 10 : iunit - 1;
  // Ending the level of a running parallel pass ends the pass instead: the
  // levels above the loop's end, and the loop goes on without this pass.
  const int looplev = passlevel();
  if (looplev > 0 && lev < looplev) {
    macpop(looplev);
    parescape(tovrakdata::inerract ? PassEnd::Error : all ? PassEnd::Exit : PassEnd::Return);
    return;
  }
  macpop(lev);
}

void subrun(int k, const Array<Str<1000>>& params, int nparam) {
  using namespace tovrakdata;
  using loopdata::linbeg;
  using loopdata::linend;
  using loopdata::lincut;
  using loopdata::lines;
  if (!macbeg(params, nparam)) return;
  const int lev = vardata::iunit;
  vardata::filnam(lev) = subfil(k).str() + ":" + sublin(isub(k)).str();
  int n = linbeg(lev);
  for (int i = isub(k) + 1; i < isub(k + 1); ++i) {
    room(lines, n + 1, 1000);
    room(lincut, n + 1, 1000);
    lincut(n + 1) = 0;
    lines(++n) = sublin(i);
  }
  linend(lev) = n;
}

void cmdsub(std::string_view word, const Array<Str<1000>>& params, int nparam) {
  using namespace tovrakdata;
  using namespace loopdata;
  const bool command = txteq(word, "command");
  if (command && nparam == 0) {
    if (nsub < 1) {
      putlin(2, "No user-defined commands.");
      return;
    }
    putlin(2, "User-defined commands:");
    auto shown = [&](int k) {
      for (int j = k + 1; j <= nsub; ++j)
        if (txteq(sublin(isub(j)), sublin(isub(k)))) return false;
      return true;
    };
    int w = 0;
    for (int k = 1; k <= nsub; ++k)
      if (shown(k)) w = std::max<int>(w, static_cast<int>(sublin(isub(k)).len()));
    for (int k = 1; k <= nsub; ++k)
      if (shown(k)) putlin(2, strn(sublin(isub(k)), w) + " from macro " + strq(subfil(k)));
    return;
  }
  if (vardata::iunit <= 10) {
    errmsg("Subroutines are only allowed in macros.");
    return;
  }
  if (nparam < 1) {
    errmsg("Illegal number of parameters.");
    return;
  }
  std::string gen;
  if (nparam > 1) {
    gen = "parameter";
    for (int i = 2; i <= nparam; ++i) gen += " " + params(i).str();
    gen = fit(gen, 1000);
  }
  colcmd = command;
  colfil = vardata::filnam(vardata::iunit);
  colcnt = 0;
  colnest = 0;
  auto store = [&](std::string_view text) {
    ++colcnt;
    if (colcmd) {
      room(colbuf, colcnt, 50);
      colbuf(colcnt) = text;
    } else {
      room(isub, nsub + 2, 20);
      if (nsub == 0) isub(1) = 1;
      int at = isub(nsub + 1) + colcnt - 1;
      room(sublin, at, 200);
      sublin(at) = text;
    }
  };
  store(params(1));
  if (nparam > 1) store(gen);
  collect = true;
}

void loadln(std::string_view line) {
  using namespace tovrakdata;
  using namespace loopdata;
  std::string test(line);
  std::size_t h = test.find('#');
  if (h != std::string::npos) test.resize(h);
  test = std::string(trim(test));
  if (colnest == 0 && test == "end") {
    room(isub, nsub + 2, 20);
    room(sublev, nsub + 1, 20);
    room(subfil, nsub + 1, 20);
    if (nsub == 0) isub(1) = 1;
    if (!colcmd) {
      isub(nsub + 2) = isub(nsub + 1) + colcnt;
      sublev(nsub + 1) = vardata::iunit;
      subfil(nsub + 1) = colfil;
      ++nsub;
    } else {
      // A command block lives at level 10: it goes in front of the first
      // block of a macro level.
      int k = 1;
      while (k <= nsub && sublev(k) <= 10) ++k;
      const int at = isub(k);
      const int last = isub(nsub + 1) - 1;
      room(sublin, last + colcnt, 200);
      for (int i = last; i >= at; --i) sublin(i + colcnt) = sublin(i);
      for (int i = 1; i <= colcnt; ++i) sublin(at + i - 1) = colbuf(i);
      for (int j = nsub + 1; j >= k; --j) isub(j + 1) = isub(j) + colcnt;
      for (int j = nsub; j >= k; --j) {
        sublev(j + 1) = sublev(j);
        subfil(j + 1) = subfil(j);
      }
      isub(k) = at;
      sublev(k) = 10;
      subfil(k) = colfil;
      ++nsub;
    }
    collect = false;
    return;
  }
  ++colcnt;
  if (colcmd) {
    room(colbuf, colcnt, 50);
    colbuf(colcnt) = line;
  } else {
    int at = isub(nsub + 1) + colcnt - 1;
    room(sublin, at, 200);
    sublin(at) = line;
  }
  if (opens_block(test)) ++colnest;
  if (test == "end" && colnest > 0) --colnest;
}

bool opens_block(std::string_view line) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  std::size_t p = 0;
  while (p < line.size() && blank(line[p])) ++p;
  std::size_t e = p;
  while (e < line.size() && !blank(line[e])) ++e;
  const std::string_view word = line.substr(p, e - p);
  if (word != "subroutine" && word != "command") return false;
  while (e < line.size() && blank(line[e])) ++e;
  return e < line.size();
}

void cmdpar(const Array<Str<1000>>& params, int nparam) {
  if (nparam < 1) {
    errmsg("Missing variable name.");
    return;
  }
  const int first = vardata::nlvar(vardata::iunit);
  for (int i = 1; i <= nparam; ++i)
    if (first + i <= vardata::nvar) {
      vardata::var(first + i) = params(i);
      update(params(i).str());  // a parameter named digits sets the digits
    }
}

void cmdvar(const Array<Str<1000>>& params, int nparam) {
  for (int i = 1; i <= nparam; ++i) addvar(params(i), "NULL");
}

}  // namespace quarn
