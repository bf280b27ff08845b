// Echo of commands, output redirection and the command history.
#include "interpreter/redirect.h"

#include <bitset>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

#include "interpreter/loopdata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "support/conversion.h"
#include "interpreter/ranges.h"
#include "interpreter/sysserv.h"

namespace quarn {

namespace {

constexpr int kFirstUnit = 41;
constexpr int kLastUnit = 59;

// True when the file exists, is not empty and its last byte is not a
// line end: output appended to it must first end that line. A pipe or a
// device is not looked at (opening a pipe to read would wait for a writer).
bool lacks_final_newline(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::FILE* fp = std::fopen(name.c_str(), "rb");
  if (!fp) return false;
  bool lacks = false;
  if (std::fseek(fp, -1, SEEK_END) == 0) {
    int c = std::fgetc(fp);
    lacks = c != EOF && c != '\n';
  }
  std::fclose(fp);
  return lacks;
}

}  // namespace

// ---- Echo -------------------------------------------------------------------

void doecho(std::string_view word, const Array<Str<1000>>& params, int nparam,
            const Array<int>& lineno, int iunit, const Array<Str<1000>>& filnam) {
  using namespace tovrakdata;
  const int mode = iecho < 0 ? -iecho : iecho;
  std::string text;
  if (iunit <= 10) {
    text = std::string(trimr(word));
  } else if (mode == 3) {
    text = filnam(iunit).str() + "(" + intstr(lineno(iunit));
    if (vardata::irank != 0) text += "#" + intstr(vardata::irank);
    text += "): ";
    text += trimr(word);
  } else {
    const std::string& f = filnam(iunit).str();
    std::size_t cut = f.find_last_of("/]");
    text = (cut == std::string::npos ? f : f.substr(cut + 1)) + ": ";
    text += trimr(word);
  }
  for (int i = 1; i <= nparam; ++i) {
    const std::string& p = params(i).str();
    if (p.find(' ') != std::string::npos)
      text += " \"" + p + "\"";
    else
      text += " " + p;
  }
  text = fit(text, 1000);

  const int saved = iured;
  iured = iured0;
  if (mode == 4) putlin(11, "");
  putlin(11, "  - " + strp(sub(text, 1, 79)));
  for (long k = 80; k <= static_cast<long>(text.size()); k += 75)
    putlin(2, "    " + strp(sub(text, k, k + 74)));
  if (mode == 4) putlin(11, "");
  iured = saved;
  iured0 = saved;
}

// ---- Redirection ------------------------------------------------------------

namespace {
// Bit lev: input level lev has output that process 0 may put in place.
std::bitset<64> settling;
}  // namespace

void redmark(int lev) {
  if (lev >= 0 && static_cast<std::size_t>(lev) < settling.size()) settling.set(static_cast<std::size_t>(lev));
}

void redwait(int lev) {
  if (lev < 0 || settling.none()) return;
  bool due = false;
  for (std::size_t l = static_cast<std::size_t>(lev); l < settling.size(); ++l) {
    due = due || settling.test(l);
    settling.reset(l);
  }
  // Only process 0 closed or settled the file, and only it can have met a
  // write error there (a full disk or device): the others take its error
  // over, so that all leave a macro at the same line.
  if (due) take_leaders_error();
}

void redclo(int unit) {
  if (unit < kFirstUnit || unit > kLastUnit) return;
  outclose(unit);
  loopdata::rnames(unit) = "";
}

void redfin(int iunit, const Array<int>& levunit) {
  for (int u = kFirstUnit; u <= kLastUnit; ++u) {
    if (!outisopen(u)) continue;
    bool used = std::abs(tovrakdata::iured) == u;
    for (int lev = 10; lev <= iunit && !used; ++lev) used = std::abs(levunit(lev)) == u;
    if (used) continue;
    // A file added to receives the command's lines and stays open for the
    // next addition; a file written afresh is closed.
    if (outappending(u))
      outsettle(u);
    else
      redclo(u);
  }
  outsettle(40);
}

namespace {

// The file of the redirection in parameter n ("" after reporting that it
// has none): its own name, else the one last used at the input level.
std::string target(const Array<Str<1000>>& params, int n, const Array<int>& plen, int iunit,
                   bool& close, bool& append) {
  const long m0 = plen(n) > 0 ? plen(n) : static_cast<long>(params(n).len());
  const std::string p = sub(params(n), 1, m0);
  long m = m0;
  close = m >= 1 && p[static_cast<std::size_t>(m - 1)] == '.';
  if (close) --m;
  append = m0 >= 2 && p[1] == '>';

  std::string name(trim(sub(p, append ? 3 : 2, m)));
  if (name.empty()) {
    name = loopdata::levrnm(iunit).str();
    if (name.empty()) errmsg("Missing name of output redirection file.");
  } else {
    loopdata::levrnm(iunit) = name;
  }
  return name;
}

}  // namespace

void redchk(const Array<Str<1000>>& params, int n, const Array<int>& plen, int iunit, bool failed) {
  bool close = false, append = false;
  const std::string name = target(params, n, plen, iunit, close, append);
  if (name.empty()) return;
  chknam(name);
  if (failed) errmsg("Cannot redirect output to " + strq(name) + ".");
}

void redir(const Array<Str<1000>>& params, int n, const Array<int>& plen, int iunit,
           int& unit, bool& close, const Array<int>& levunit, Array<Str<1000>>& rnames) {
  unit = 0;
  bool append = false;
  const std::string name = target(params, n, plen, iunit, close, append);
  if (name.empty()) return;

  // A file that is open already: ">>" goes on writing, ">" starts it afresh.
  // Open files are known by the file their name led to when opened: after
  // a cd the same name is a file of the new working directory.
  const std::string key = file_key(name);
  for (int u = kFirstUnit; u <= kLastUnit; ++u) {
    if (!txteq(rnames(u), key) || !outisopen(u)) continue;
    if (!append && !outrewind(u)) {
      rnames(u) = "";
      errmsg("Cannot redirect output to " + strq(name) + ".");
      return;
    }
    if (!outrearm(u)) {
      rnames(u) = "";
      errmsg("Cannot redirect output to " + strq(name) + ".");
      return;
    }
    unit = u;
    return;
  }

  int u = 0;
  for (int k = kFirstUnit; k <= kLastUnit && u == 0; ++k)
    if (!outisopen(k)) u = k;
  if (u == 0) {
    // All open: take the first unit that no input level writes to.
    for (int k = kFirstUnit; k <= kLastUnit && u == 0; ++k) {
      bool used = false;
      for (int lev = 10; lev <= iunit && !used; ++lev) used = std::abs(levunit(lev)) == k;
      if (!used) u = k;
    }
    if (u == 0) {
      errmsg("Too many open files for output redirection.");
      return;
    }
    outclose(u);
    rnames(u) = "";
  }

  chknam(name);
  const bool endline = append && lacks_final_newline(name);
  if (!outopen(u, name, append)) {
    rnames(u) = "";
    errmsg("Cannot redirect output to " + strq(name) + ".");
    return;
  }
  if (endline) outwrite(u, "");
  rnames(u) = key;
  unit = u;
}

// ---- History ----------------------------------------------------------------

namespace {

const Str<1000>& stored(int c) { return histdata::histor(c % histdata::maxhis); }

void store_line(std::string_view line) {
  using namespace histdata;
  histor(nhist % maxhis) = line;
  ++nhist;
}

}  // namespace

void recall(std::string& line, int& length) {
  using namespace histdata;
  if (nhist < 0) {
    for (int i = 0; i < maxhis; ++i) histor(i) = "";
    nhist = 0;
  }
  std::string cur = fit(line, 1000);
  if (cur == "!!" && nhist >= 1) cur = "!" + stored(nhist - 1).str();

  if (!cur.empty() && cur[0] == '!') {
    const std::string t = cur.substr(1);
    if (t.empty()) {
      errmsg("Illegal statement recall.");
      return;
    }
    int found = -1;
    for (int c = nhist - 1; c >= 0 && c >= nhist - maxhis && found < 0; --c)
      if (stored(c).str().compare(0, t.size(), t) == 0) found = c;
    if (found < 0) {
      errmsg("No matching statement found.");
      return;
    }
    cur = stored(found).str();
    putlin(2, strp(cur));
    length = static_cast<int>(cur.size());
  } else if (!cur.empty() && cur[0] == '^') {
    const std::size_t second = cur.find('^', 1);
    if (second == std::string::npos || second == 1 || nhist < 1) {
      errmsg("Modifier failed.");
      return;
    }
    const std::string old = cur.substr(1, second - 1);
    std::size_t third = cur.find('^', second + 1);
    const std::string rep =
        cur.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
    std::string last = stored(nhist - 1).str();
    const std::size_t at = last.find(old);
    if (at == std::string::npos) {
      errmsg("Modifier failed.");
      return;
    }
    last.replace(at, old.size(), rep);
    // A line that the change makes too long would run cut short; typed, it
    // would have been refused.
    if (trimr(last).size() >= 1000) {
      errmsg("Command line too long.");
      return;
    }
    cur = fit(last, 1000);
    putlin(2, strp(cur));
    length = static_cast<int>(cur.size());
  }
  store_line(cur);
  line = cur;
}

void recall(Str<1000>& line, int& length) {
  std::string s = line.str();
  recall(s, length);
  line = s;
}

}  // namespace quarn
