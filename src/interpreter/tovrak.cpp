#include "interpreter/tovrak.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>

#include "interpreter/builtins.h"
#include "interpreter/control.h"
#include "interpreter/input.h"
#include "interpreter/loopdata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "interpreter/passes.h"
#include "interpreter/process.h"
#include "interpreter/program_hooks.h"
#include "interpreter/redirect.h"
#include "interpreter/results.h"
#include "interpreter/setcmds.h"
#include "interpreter/substitution.h"
#include "interpreter/syscmds.h"
#include "interpreter/sysserv.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "interpreter/variables.h"
#include "support/clocks.h"
#include "support/interrupt.h"
#include "support/parallel.h"
#include "support/single_precision.h"
#include "support/sorting.h"

namespace quarn {

namespace {

// The loop's own data and that of the interpreter, used by every step.
using namespace loopdata;
using namespace tovrakdata;
using vardata::iunit;

// Alias expansions of one line before the expansion counts as endless.
constexpr int kMaxAlias = 100;

// The redirection unit of a process that does not write the redirected
// file (beyond the units 41..59 that files are opened on): lines written
// to it go nowhere.
constexpr int kNoFileUnit = 60;

// State of the loop kept from call to call.
struct LoopState {
  bool first = true;
  int maxparam = 0;
  Array<int> plen;        // lengths of the parameters
  // The parameters as the line was split, each with its quote marks
  // (non-blank: a quoted or escaped character), for system.
  std::vector<std::pair<std::string, std::string>> marked_words;
  double cpu0 = 0.0;      // CPU time of the first call
  double cpulast = 0.0;   // CPU time at the last return
};
LoopState st;

bool isid(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || c == '_';
}

bool fexists(const std::string& name) {
  struct stat s;
  return ::stat(name.c_str(), &s) == 0;
}

// The line read as a blank-filled field: "else" begins with "else ".
bool starts(std::string_view s, std::string_view p) { return sub(s, 1, static_cast<long>(p.size())) == p; }

std::string ladj(std::string_view s) {
  return std::string(trim(s));
}

// Where a line of the loop goes next: the states of the loop, and Command
// (a program command or a stored block) and Return (tovrak returns).
enum class Go { Next, Read, Process, Quotes, Dispatch, Empty, Command, Return };

// The arguments of one call of tovrak and the line it works on.
struct Call {
  int& status;
  Str<1000>& word;
  Array<Str<1000>>& par;
  int& nparam;
  int maxparam;
  std::string_view initmacro, helppath;
  std::string line{};
  std::size_t col = 1;
  int nalias = 0;             // alias expansions of the current line
  bool quoted = false;        // the command word holds quoted characters
  bool rest_of_line = false;  // the line is what followed a ";" of a line already read
};

// ---- Entry ----------------------------------------------------------------
// The first call: the settings of the interpreter, the start-up macro, the
// processes and the interrupts.
void start(Array<Str<1000>>& params, int maxparam, std::string_view ext, std::string_view libdir,
           std::string_view initmacro) {
  st.first = false;
  st.cpu0 = timnow();
  st.cpulast = st.cpu0;
  iwall();
  safe = false;
  safdir = ladj(libdir);
  erflag = false;
  st.maxparam = maxparam;
  st.plen.allocate(1, std::max(maxparam, 1));
  if (!params.allocated() || params.lbound() > 1 || params.ubound() < maxparam)
    params.allocate(1, std::max(maxparam, 1));
  iunit = 10;
  iploop = 0;
  nsub = 0;
  if (!isub.allocated()) isub.allocate(1, 20);
  isub(1) = 1;
  if (!sublev.allocated()) sublev.allocate(1, 20);
  if (!subfil.allocated()) subfil.allocate(1, 20);
  vardata::nvar = 0;
  vardata::nalias = 0;
  iecho = 0;
  timing = widen(1.0e20f);
  ndigit = 6;
  prompt = "";
  infos = infof = infos2 = infof2 = 3;
  iured = 0;
  levred(10) = 0;
  for (int u = 41; u <= 59; ++u) rnames(u) = "";
  putlin(0, " ");
  setcmd(" ");
  vardata::extnsn = ext;
  if (!trim(initmacro).empty()) {
    if (fexists(std::string(trim(initmacro)) + std::string(trimr(ext))))
      startpend = true;
    else
      wrnmsg("Initialization macro not found.");
  }
  lineptr(10) = 0;
  linbeg(10) = 0;
  linend(10) = 0;
  pending(10) = "";
  blkcom = false;
  if (program_hooks.plot_init != nullptr) program_hooks.plot_init();
  int iproc = 0, nproc = 1;
  inimpi(iproc, vardata::npid, vardata::irank, nproc);
  // At a terminal Ctrl-C stops the running command (a run of one
  // process; with several MPI processes the launcher ends them all).
  if (parallel::size() == 1) interrupt::install();
  // A signal that ends the program removes the files it was writing.
  interrupt::install_ending();
  icrank = iproc;
}

// A later call: the times of the command that ended (status 0), or the
// macro of the word that the caller did not know (status 1 or 2). False
// when tovrak returns at once (a silent miss).
bool resume(Call& c) {
  if (c.status < 1) {
    // Process 0 alone takes the steps of a command that can fail on their
    // own (writing to a device, a step in place): its error is every
    // process's, so that all leave a macro at the same point.
    if (iploop == 0) take_leaders_error();
    askpend = false;
    collect = false;
    if (c.maxparam != st.maxparam) fatmsg("Maximal number of parameters changed.");
    double now = timnow();
    if (now - st.cpulast > timing) {
      putlin(2, "(Times: CPU " + realf(now - st.cpulast, 0, 1) + " s, total CPU " +
                    realf(now - st.cpu0, 0, 1) + " s, wallclock " + intp(iwall()) + " s)");
    }
  } else {
    if (c.status != 2) c.status = 0;
    std::string file = macfnd(c.word);
    if (!file.empty()) {
      c.status = 0;
      macopn(file, c.par, c.nparam);
    } else if (c.status == 2) {
      erflag = false;
      putlin(0, " ");
      st.cpulast = timnow();
      return false;
    } else {
      errmsg("Illegal command " + strq(c.word) + ".");
    }
  }
  return true;
}

// A meeting point of a parallel run where a macro level ends (its last
// line, return, exit, quit): true when another process has failed, the
// error flag then set on this one too.
bool meet_in_macro() {
  if (iunit < 11 || iploop != 0 || parallel::size() <= 1 || parallel::alone()) return false;
  return meet_errors(false);
}

// ---- Next line --------------------------------------------------------
Go next_line(Call& c) {
  // The output of the command that ended goes back to where it went
  // before (an interrupt's warning does not go into its file).
  if (iured >= 1 && redclose && iured != std::abs(levred(iunit))) {
    redclo(iured);
    redclose = false;
  }
  iured = std::abs(levred(iunit));
  redfin(iunit, levred);
  if (iploop == 0) redwait(iunit);
  // A parallel loop that ended with quit ends the program.
  if (parquit()) {
    c.word = "quit";
    c.nparam = 0;
    return Go::Return;
  }
  if (interrupt::pending()) {
    if (inpass()) {
      // The pass stops; the loop's end carries the interrupt on.
      parescape(PassEnd::Interrupt);
    } else {
      interrupt::clear();
      erflag = false;
      askpend = false;
      collect = false;
      // Back at the prompt: what followed a ";" on the typed line does
      // not run either.
      pending(10) = "";
      if (iunit >= 11) {
        std::string name(trimr(vardata::filnam(11).str()));
        if (std::size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
        wrnmsg("Interrupted: macro " + strq(name) + " stopped; the data in memory are kept as it left them.");
        iunit = -iunit;
        macend();
      } else {
        wrnmsg("Interrupted: command " + strq(c.word) + " stopped; the data in memory are kept as it left them.");
      }
      return Go::Next;
    }
  }
  c.line.clear();
  c.nalias = 0;
  infos = infos2;
  infof = infof2;
  // An error of this process alone (a statement that only it ran) is met
  // by the others at their next meeting point, before the error action
  // takes this process elsewhere.
  if (erflag && iunit >= 11 && iploop == 0) share_own_error();
  if (erflag && iunit >= 11) {
    erflag = false;
    askpend = false;
    collect = false;
    pending(iunit) = "";
    // An error action that fails itself, or in a macro or subroutine
    // that it calls, leaves the macros (run again, it would fail again
    // until no macro level is left).
    const std::string action = tovrakdata::error_action();
    // A run whose macros an error has left does not end as a success.
    if (txteq(action, "exit")) macro_failed = true;
    if (!txteq(action, "NULL")) {
      c.line = action;
      tovrakdata::inerract = true;
      tovrakdata::erractlev = iunit;
      c.col = 1;
      return Go::Process;
    }
  }
  erflag = false;
  if (askpend && prompt.len() >= 2 && prompt(prompt.len()) == '\\') {
    putlin(2, strp(sub(prompt, 1, static_cast<long>(prompt.len()) - 1)));
    prompt = "";
  }
  c.col = 1;
  return Go::Read;
}

// The next line from the rest of a line, the terminal, the macro files of
// the command line or the running macro, appended at column col.
Go read_line(Call& c) {
  std::string text;
  c.rest_of_line = !pending(iunit).blank();
  if (c.rest_of_line) {
    text = pending(iunit).str();
    pending(iunit) = "";
  } else if (iunit < 11 || askpend) {
    if (startpend) {
      // Opened by its path, as the macro files of the command line are:
      // a library folder whose path holds blanks (or ";", "$", quotes)
      // would not survive the line's words and substitution.
      startpend = false;
      const Array<Str<1000>> none(1, 1);
      macopn(std::string(trim(c.initmacro)) + std::string(trimr(vardata::extnsn.str())), none, 0);
      return Go::Next;
    } else if (nrunfil > 0 && !askpend) {
      // The macro files of the command line, each opened as it is
      // named (a name that is not a macro word), then "quit".
      if (irunfil >= nrunfil) {
        text = "quit";
      } else {
        const Array<Str<1000>> none(1, 1);
        macopn(runfil(++irunfil).str(), none, 0);
        return Go::Next;
      }
    } else {
      getlin(text);
    }
    tovrakdata::inerract = false;
    tovrakdata::erractlev = 0;
    if (askpend) update("prompt");
    macstart = false;
    // Ctrl-C at the question: no answer; the interrupt stops the command
    // or macro that asked.
    if (askpend && interrupt::pending()) return Go::Next;
  } else {
    ++lineptr(iunit);
    const int at = linbeg(iunit) + lineptr(iunit);
    // A last line that ends in a backslash continues into nothing: its
    // command runs as it stands.
    if (at > linend(iunit) && c.col > 1) {
      c.line.resize(c.col - 1, ' ');
      return Go::Process;
    }
    if (at > linend(iunit)) {
      // The processes of a parallel run leave a level together: one that
      // left it early on an error of its own meets the others here, and
      // they take its error in the level (its error action runs there).
      if (meet_in_macro()) return Go::Next;
      if (collect) {
        errmsg("Missing \"end\".");
        collect = false;
      } else if (nif != levnif(iunit) || mif > 0) {
        errmsg("Missing \"end if\".");
      } else if (nlop != levlop(iunit) || mlop > 0) {
        errmsg("Missing \"end do\".");
      } else if (labsea) {
        errmsg("Missing label " + strq(label) + ".");
      }
      blkcom = false;
      macend();
      if (erflag) return Go::Next;
      c.line.clear();
      return Go::Process;
    }
    text = lines(at).str();
    tovrakdata::inerract = false;
    // The error action has ended once its own level (or a lower one)
    // reads its next line.
    if (iunit <= tovrakdata::erractlev) tovrakdata::erractlev = 0;
    // A line longer than the store's width would run cut short.
    if (lincut(at) != 0) {
      errmsg("Command line too long.");
      return Go::Next;
    }
  }
  if (text.size() + c.col >= 1001) {
    errmsg("Command line too long.");
    return Go::Next;
  }
  c.line.resize(c.col - 1, ' ');
  c.line += text;
  return Go::Process;
}

// ---- Process line -----------------------------------------------------
// Continuation, comments, labels, the lines that skipping drops, and the
// history of typed lines.
Go process_line(Call& c) {
  std::string& line = c.line;
  line.resize(lenstr(line));
  setcmd(" ");
  if (collect) {
    loadln(line);
    return Go::Next;
  }
  if (line.empty()) return askpend ? Go::Quotes : Go::Empty;
  if (std::size_t p = line.find("exec "); p != std::string::npos && p >= 1 &&
                                          line.find_first_not_of(' ') == p)
    line = line.substr(p);
  if (line.back() == '\\') {
    line.back() = ' ';
    c.col = line.size() + 1;
    return Go::Read;
  }
  if (line[0] == '#' || starts(line, "exec ")) {
    line.clear();
  } else {
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '#' && (i == 0 || line[i - 1] != '\\')) {
        line.resize(i);
        break;
      }
      if (static_cast<unsigned char>(line[i]) < 32) line[i] = ' ';
    }
    line = ladj(line);
  }
  if (line.size() >= 2 && starts(line, "/*")) {
    blkcom = true;
    line.clear();
  } else if (blkcom) {
    if (line.size() >= 2 && line.substr(line.size() - 2) == "*/") blkcom = false;
    line.clear();
  }
  if (askpend) return Go::Quotes;
  if (line.empty()) return Go::Empty;
  // Labels.
  {
    std::size_t p = 0;
    while (p < line.size() && isid(line[p])) ++p;
    if (p < line.size() && line[p] == ':' && (p + 1 >= line.size() || line[p + 1] != '=')) {
      if (p == 0) {
        errmsg("Missing label.");
        return Go::Next;
      }
      if (labsea && labsub == 0 && txteq(line.substr(0, p), label)) labsea = false;
      line = ladj(line.substr(p + 1));
      if (line.empty()) return Go::Next;
    }
  }
  // Skipping.
  if (mif > 0 && !ifskip(line)) return Go::Next;
  if (starts(line, "if ") || starts(line, "if(")) {
    if (iftaken.allocated() && nif + 1 <= iftaken.ubound()) iftaken(nif + 1) = false;
  }
  if (mlop > 0 && !lopskip(line)) return Go::Next;
  if (labsea) {
    labskip(line);
    return Go::Next;
  }
  // History: a typed line is recalled or modified once, as a whole;
  // what follows its ";" is part of it (recalling that again would
  // repeat a recalled line that holds "; !!" for ever).
  if (iunit < 11 && !c.rest_of_line) {
    int n = 0;
    recall(line, n);
    line.resize(lenstr(line));
    if (haverr()) return Go::Next;
  }
  return Go::Quotes;
}

// Quotes and escapes of line into out, with the character mask m ("e"
// quoted, "E" escaped); what follows an unquoted ";" waits in the pending
// line. False when a quote is not closed (reported).
bool unquote(const std::string& line, std::string& out, std::string& m) {
  char pre = ' ';
  bool q = false;
  for (char c : line) {
    if (c == '\\' && pre != 'E') {
      pre = 'E';
      continue;
    }
    if (c == '\'' && pre == ' ') {
      out += c;
      m += ' ';
      q = !q;
      pre = q ? 'e' : ' ';
      continue;
    }
    if (c == '"' && pre == ' ') {
      q = !q;
      pre = q ? 'e' : ' ';
      continue;
    }
    out += c;
    m += pre == 'E' ? 'E' : (q ? 'e' : ' ');
    pre = ' ';
  }
  if (q) {
    errmsg("Missing ' or \".");
    return false;
  }
  // ";" ends the command; the rest waits.
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == ';' && m[i] == ' ') {
      std::string rest = out.substr(i + 1);
      if (!pending(iunit).blank()) rest = rest + "; " + pending(iunit).str();
      pending(iunit) = rest;
      out.resize(i);
      m.resize(i);
      break;
    }
  }
  return true;
}

// Quotes, substitution and the words of the line: the command word and its
// parameters, or the answers of a pending "ask".
Go split_line(Call& c) {
  Array<Str<1000>>& par = c.par;
  int& nparam = c.nparam;
  std::string out, m;
  if (!unquote(c.line, out, m)) return Go::Next;
  if (out.empty() && !askpend) return Go::Next;
  // Substitution.
  if (!repvar(out, m) || (trim(out).empty() && !askpend)) return Go::Next;
  c.line = out;
  // Words.
  std::vector<std::pair<std::size_t, std::size_t>> words;
  for (std::size_t i = 0; i < out.size();) {
    auto sep = [&](std::size_t k) { return static_cast<unsigned char>(out[k]) < 33 && m[k] == ' '; };
    while (i < out.size() && sep(i)) ++i;
    if (i >= out.size()) break;
    std::size_t b = i;
    while (i < out.size() && !sep(i)) ++i;
    words.emplace_back(b, i);
  }
  int nw = static_cast<int>(words.size());
  if (nw - 1 > c.maxparam) {
    errmsg("Too many parameters.");
    return Go::Next;
  }
  auto marked = [&](std::size_t b, std::size_t e) {
    for (std::size_t k = b; k < e; ++k)
      if (m[k] != ' ') return true;
    return false;
  };
  c.word = nw > 0 ? out.substr(words[0].first, words[0].second - words[0].first) : std::string();
  c.quoted = nw > 0 && marked(words[0].first, words[0].second);
  nparam = std::max(nw - 1, 0);
  st.marked_words.clear();
  for (int i = 1; i <= nparam; ++i) {
    auto [b, e] = words[static_cast<std::size_t>(i)];
    par(i) = out.substr(b, e - b);
    st.plen(i) = static_cast<int>(e - b);
    st.marked_words.emplace_back(out.substr(b, e - b), m.substr(b, e - b));
  }
  // The command word ends here; what follows is the rest of the line.
  c.col = nw > 0 ? words[0].second : 0;
  if (askpend) {
    int have = (c.word.blank() ? 0 : 1) + nparam;
    if (have <= nasknam) {
      int j = 1;
      if (!c.word.blank()) setvar(asknam(j++), c.word);
      for (int i = 1; i <= nparam; ++i) setvar(asknam(j++), par(i));
      askpend = false;
      // Answered by the rest of the line rather than by a line read: the
      // question is not the prompt of the lines that follow either.
      update("prompt");
    } else {
      // Ask again; no error action.
      errmsg("Too many parameters. Try again.");
      erflag = false;
    }
    return Go::Next;
  }
  int a = std::abs(iecho);
  if (a == 2 || a == 4)
    echoret = true;
  else if (iecho == 0)
    echoret = iunit >= 11;
  else
    echoret = false;
  return Go::Dispatch;
}

// Alias: an alias word becomes its definition, "*" standing for the rest of
// the line. False when the expansion is endless or the line too long
// (reported); expanded tells whether the line changed.
bool expand_alias(Call& c, bool& expanded) {
  expanded = false;
  if (c.quoted || vardata::nalias <= 0) return true;
  int k = looks(c.word, vardata::alias, vardata::nalias, 0);
  if (k < 1 || k > vardata::nalias || !txteq(vardata::alias(k), c.word)) return true;
  if (++c.nalias > kMaxAlias) {
    errmsg("Alias " + strq(c.word) + " refers to itself.");
    return false;
  }
  std::string def = vardata::alidef(k).str();
  std::string rest = c.col <= c.line.size() ? c.line.substr(c.col) : std::string();
  std::size_t star = std::string::npos;
  for (std::size_t i = 0; i < def.size(); ++i)
    if (def[i] == '*' && (i == 0 || def[i - 1] != '\\')) {
      star = i;
      break;
    }
  if (star != std::string::npos)
    c.line = def.substr(0, star) + ladj(rest) + def.substr(star + 1);
  else
    c.line = def + rest;
  // A line that the definition makes longer than a line holds would run
  // cut short.
  if (trimr(c.line).size() > 1000) {
    errmsg("Command line too long.");
    return false;
  }
  c.line = fit(c.line, 1000);
  c.col = 1;
  expanded = true;
  return true;
}

// Redirection: "> file" or ">> file" at the end of the parameters sends
// the command's output there (immediate: the echo shows it).
void redirect_output(Call& c, bool immediate) {
  Array<Str<1000>>& par = c.par;
  int& nparam = c.nparam;
  Array<int>& plen = st.plen;
  if (nparam >= 2 && (txteq(par(nparam - 1), ">") || txteq(par(nparam - 1), ">>"))) {
    par(nparam - 1) = par(nparam - 1).str() + par(nparam).str();
    plen(nparam - 1) = static_cast<int>(par(nparam - 1).len());
    --nparam;
  }
  iured0 = iured;
  if (nparam >= 1 && par(nparam)(1) == '>') {
    // Outside parallel loops only process 0 writes the file, and the others
    // take its outcome: a look of their own may find the file otherwise
    // (process 0 removing it at that moment), and one process alone
    // leaving a macro on an error waits for the others forever.
    const bool together = iploop == 0;
    const bool writer = vardata::irank == 0 || !together;
    if (together) redmark(iunit);
    int unit = 0;
    bool close = false;
    if (writer) redir(par, nparam, plen, iunit, unit, close, levred, rnames);
    int failed = writer && unit == 0 ? 1 : 0;
    if (together) parallel::bcast(failed);
    if (!writer) {
      redchk(par, nparam, plen, iunit, failed != 0);
      // What this process would print goes into process 0's file, not to
      // the screen (at the debug level every process prints): a unit that
      // never has a file open takes it.
      if (failed == 0 && !haverr()) unit = kNoFileUnit;
    }
    if (unit > 0) {
      iured = unit;
      redclose = close;
    }
    --nparam;
    if (immediate) iured0 = iured;
  }
}

// The two assignment forms that assignment turns into eval and set: the
// first parameter begins with "=" or ":=" ("x = ...", "x := ..."), or the
// word holds "=" after its first character ("x=..."; the position of "=",
// npos otherwise).
bool parameter_assigns(const Call& c) {
  return c.nparam >= 1 && (c.par(1)(1) == '=' || starts(c.par(1).str(), ":="));
}
std::size_t word_assigns(const std::string& w) {
  const std::size_t eq = w.find('=');
  return eq != std::string::npos && eq >= 1 ? eq : std::string::npos;
}

// True for an assignment line (the forms above, and eval, set, external and
// global with "="): its ">" belongs to the expression ("ok = n > 3"), since
// an assignment has no output of its own to redirect.
bool assignment_line(const Call& c) {
  const std::string w = c.word.str();
  if (word_assigns(w) != std::string::npos || parameter_assigns(c)) return true;
  if (w == "eval" || w == "set" || w == "external" || w == "global")
    for (int i = 1; i <= c.nparam; ++i)
      if (c.par(i).str().find('=') != std::string::npos) return true;
  return false;
}

// Assignment: "x=...", "x = ..." and "x := ..." become "eval" and "set".
void assignment(Call& c) {
  Array<Str<1000>>& par = c.par;
  int& nparam = c.nparam;
  Array<int>& plen = st.plen;
  const std::string w = c.word.str();
  const std::size_t eq = word_assigns(w);
  const bool p1assign = parameter_assigns(c);
  if (!p1assign && eq != std::string::npos) {
    const bool text = w[eq - 1] == ':';
    if (nparam == 0) {
      par(1) = w;
      nparam = 1;
    } else {
      par(1) = w + " " + par(1).str();
    }
    plen(1) = static_cast<int>(par(1).len());
    c.word = text ? "set" : "eval";
  } else if (p1assign) {
    const bool text = par(1)(1) != '=';
    par(1) = w + par(1).str();
    plen(1) = static_cast<int>(par(1).len());
    c.word = text ? "set" : "eval";
  }
}

// The quote marks of the parameters: the words of the split line are
// matched in order (options, a one-line if and a redirection may have
// taken some away); a parameter not found has no marks.
std::vector<std::string> param_marks(const Array<Str<1000>>& par, int nparam) {
  std::vector<std::string> marks;
  std::size_t j = 0;
  for (int i = 1; i <= nparam; ++i) {
    const std::string& p = par(i).str();
    std::size_t k = j;
    while (k < st.marked_words.size() && st.marked_words[k].first != p) ++k;
    if (k < st.marked_words.size()) {
      marks.push_back(st.marked_words[k].second);
      j = k + 1;
    } else {
      marks.emplace_back();
    }
  }
  return marks;
}

// The built-in commands other than the statements of control flow: false
// when the word is none of them.
bool builtin(Call& c, const std::string& ww) {
  Array<Str<1000>>& par = c.par;
  int& nparam = c.nparam;
  Array<int>& plen = st.plen;
  if (ww == "ask") {
    // Only process 0 reads the terminal, and the passes of a
    // parallel loop run beside each other: none can ask there.
    if (inpass()) {
      errmsg("\"ask\" is not allowed in a parallel loop.");
    } else if (nparam < 2) {
      errmsg("Illegal number of parameters.");
    } else {
      prompt = par(1);
      if (!asknam.allocated() || asknam.ubound() < nparam) asknam.allocate(1, std::max(nparam, 10));
      nasknam = nparam - 1;
      for (int i = 2; i <= nparam; ++i) asknam(i - 1) = par(i);
      askpend = true;
    }
  } else if (ww == "command" || ww == "subroutine") {
    cmdsub(ww, par, nparam);
  } else if (ww == "eval" || ww == "set" || ww == "show" || ww == "unset" || ww == "external" ||
             ww == "global") {
    cmdset(ww, par, nparam, plen);
  } else if (ww == "syntax") {
    cmdsyn(par, nparam, plen);
  } else if (ww == "alias") {
    cmdali(par, nparam);
  } else if (ww == "print" || ww == "error") {
    cmdpri(ww, par, nparam, plen, iunit);
  } else if (ww == "readline") {
    cmdrln(par, nparam, plen);
  } else if (ww == "type") {
    cmdtyp(par, nparam, plen);
  } else if (ww == "remove") {
    cmdrem(par, nparam);
  } else if (ww == "help") {
    cmdhlp(par, nparam, plen, "/]", c.helppath);
  } else if (ww == "plot") {
    if (program_hooks.plot_command != nullptr) program_hooks.plot_command(par, nparam);
  } else if (ww == "system") {
    if (safe) fatmsg("Illegal system call in restriced mode.");
    cmdsys(par, nparam, plen, param_marks(par, nparam));
  } else if (ww == "sleep") {
    cmdslp(par, nparam);
  } else if (ww == "chdir" || ww == "cd") {
    if (safe) fatmsg("Illegal directory change in restriced mode.");
    cmdcd(par, nparam);
  } else if (ww == "synchronize") {
    // The processes of a parallel loop run different passes: no
    // barrier can bring them together there. A macro that a pass runs
    // (calc, for one) runs as in a one-process run, where it waits for
    // nothing.
    if (inpass() && iunit <= passlevel())
      errmsg("\"synchronize\" is not allowed in a parallel loop.");
    else if (!inpass())
      cmdsyc();
  } else {
    return false;
  }
  return true;
}

// Statements and built-in commands: Next when the word was one of them,
// Dispatch for the command of a taken "if", Return for "quit", Command for
// a word the loop does not handle.
Go statement(Call& c) {
  Str<1000>& word = c.word;
  Array<Str<1000>>& par = c.par;
  int& nparam = c.nparam;
  Array<int>& plen = st.plen;
  const std::string w = word.str();
  if (w == "parameter" || w == "var") {
    if (!macstart)
      errmsg(w == "var" ? "Misplaced local variable declaration." : "Misplaced parameter statement.");
    else if (w == "var")
      cmdvar(par, nparam);
    else
      cmdpar(par, nparam);
    return Go::Next;
  }
  macstart = false;
  if (w == "end" && nparam == 1 && txteq(par(1), "if")) {
    cmdeif();
  } else if (w == "end" && nparam == 1 && txteq(par(1), "do")) {
    cmdedo();
  } else if (w == "else") {
    cmdels(word, par, nparam, plen);
    if (!haverr() && txteq(word, "if")) {
      if (cmdif(word, par, nparam, plen)) return Go::Dispatch;
    }
  } else if (mif > 0 || mlop > 0) {
    // Dropped while lines are skipped.
  } else {
    std::string ww = w;
    if (ww == "go" && nparam >= 1 && txteq(par(1), "to")) {
      for (int i = 1; i < nparam; ++i) {
        par(i) = par(i + 1);
        plen(i) = plen(i + 1);
      }
      --nparam;
      ww = "goto";
      word = ww;
    }
    if (ww == "quit") {
      if (nparam > 0) {
        errmsg("Illegal number of parameters.");
      } else if (inpass()) {
        // The program ends once all passes of the loop are done.
        parescape(PassEnd::Quit);
      } else if (!meet_in_macro()) {
        word = "quit";
        nparam = 0;
        return Go::Return;
      }
    } else if (ww == "abort") {
      fatmsg("Program aborted.");
    } else if (ww == "safe") {
      safe = true;
      putlin(2, "Running in safe mode. File access restriced.");
    } else if (ww == "if") {
      if (cmdif(word, par, nparam, plen)) {
        c.quoted = false;
        return Go::Dispatch;
      }
    } else if (ww == "do") {
      cmddo(par, nparam);
    } else if (ww == "goto") {
      cmdgot(par, nparam);
    } else if (ww == "break") {
      cmdbrk(nparam);
    } else if (ww == "return" || ww == "exit") {
      if (nparam > 0) {
        errmsg(strq(ww) + " must not have parameters.");
      } else if (!meet_in_macro()) {
        if (ww == "exit") iunit = -iunit;
        macend();
      }
    } else if (!builtin(c, ww)) {
      return Go::Command;
    }
  }
  return Go::Next;
}

// ---- Dispatch ---------------------------------------------------------
// Echo, alias, the options of every command, redirection and assignment,
// then the statements and built-in commands.
Go dispatch(Call& c) {
  Str<1000>& word = c.word;
  Array<Str<1000>>& par = c.par;
  int& nparam = c.nparam;
  const bool immediate = std::abs(iecho) == 3;
  if (word(1) == '@') {
    word = sub(word, 2, 1000);
    echoret = false;
  }
  // The statement's echo goes where output stands before its own
  // redirection: not to the file of the statement before it.
  if (immediate) {
    iured0 = iured;
    doecho(word, par, nparam, lineptr, iunit, vardata::filnam);
  }
  bool expanded = false;
  if (!expand_alias(c, expanded)) return Go::Next;
  if (expanded) return Go::Process;
  setcmd(word);
  quarn::params(par, nparam, "** info*==*=");
  if (haverr()) return Go::Next;
  if (havpar("info")) {
    Str<1000> v = getpar("info");
    updinf(v, 0);
    if (haverr()) return Go::Next;
  }
  for (int i = 1; i <= nparam; ++i) st.plen(i) = static_cast<int>(par(i).len());
  // A one-line if hands its command back here, which then takes its own
  // redirection: a false condition touches no file.
  if (assignment_line(c) || txteq(word, "if") || txteq(word, "else"))
    iured0 = iured;
  else
    redirect_output(c, immediate);
  if (haverr()) return Go::Next;
  assignment(c);
  return statement(c);
}

// A word the loop does not handle: a stored block runs instead of a
// program command; else the command goes back to the caller.
Go command(Call& c) {
  if (int k = isubr(c.word); k > 0) {
    c.status = 0;
    subrun(k, c.par, c.nparam);
    return Go::Next;
  }
  // Return the command to the caller.
  if (echoret) doecho(c.word, c.par, c.nparam, lineptr, iunit, vardata::filnam);
  echoret = false;
  inires();
  erflag = false;
  putlin(0, " ");
  st.cpulast = timnow();
  return Go::Return;
}

Go empty_line() {
  if (vardata::iunit < 11 && tovrakdata::prompt.blank()) {
    // "Ready." is said at the terminal: after a macro called with a
    // redirection has ended, it does not go into the macro's file.
    const int saved = iured;
    iured = std::abs(levred(vardata::iunit));
    putlin(2, "Ready.");
    iured = saved;
  }
  return Go::Next;
}

}  // namespace

void tovrak(int& status, Str<1000>& word, Array<Str<1000>>& params, int& nparam, int maxparam,
            std::string_view ext, std::string_view libdir, std::string_view initmacro,
            std::string_view helppath) {
  if (status < 1 && st.first) {
    start(params, maxparam, ext, libdir, initmacro);
    return;
  }
  Call c{status, word, params, nparam, maxparam, initmacro, helppath};
  if (!resume(c)) return;
  for (Go go = Go::Next; go != Go::Return;) {
    switch (go) {
      case Go::Next: go = next_line(c); break;
      case Go::Read: go = read_line(c); break;
      case Go::Process: go = process_line(c); break;
      case Go::Quotes: go = split_line(c); break;
      case Go::Dispatch: go = dispatch(c); break;
      case Go::Empty: go = empty_line(); break;
      case Go::Command: go = command(c); break;
      case Go::Return: break;
    }
  }
}

}  // namespace quarn
