// Built-in commands help, cd/chdir, sleep and system.
#include "interpreter/syscmds.h"


#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "interpreter/builtins.h"
#include "interpreter/expressions.h"
#include "interpreter/messages.h"
#include "interpreter/passes.h"
#include "interpreter/sysserv.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "support/parallel.h"
#include "support/text_utils.h"

namespace quarn {

namespace {


// ---- help -------------------------------------------------------------------

// The help command's context: the help directory and the checks of
// restricted mode.
struct Help {
  std::string hdir;     // help directory, without trailing blanks
  std::string dirchars;
  std::string ext;      // macro extension

  std::string topics() const { return hdir + "/topics"; }

  // In restricted mode help reads only files inside the help directory or
  // the safe directory; elsewhere every file may be read.
  bool allowed(const std::string& file) const {
    if (!tovrakdata::safe) return true;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path f = fs::weakly_canonical(fs::absolute(file, ec), ec);
    if (ec) return false;
    for (const std::string& base : {hdir, tovrakdata::safdir.str()}) {
      if (base.empty()) continue;
      const fs::path b = fs::weakly_canonical(fs::absolute(base, ec), ec);
      if (ec) continue;
      auto bi = b.begin(), fi = f.begin();
      for (; bi != b.end() && fi != f.end() && *bi == *fi; ++bi, ++fi) {
      }
      // The base's last component may be an empty name when it ends in "/".
      if (bi == b.end() || (std::next(bi) == b.end() && bi->empty())) return true;
    }
    return false;
  }

  bool openable(const std::string& file) const { return allowed(file) && regular_file(file); }
};

// The first line of a help text loses a leading part up to a ":" that comes
// before the first " - ", and the blanks after it.
std::string strip_label(const std::string& line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos) return line;
  const std::size_t dash = line.find(" - ");
  if (dash == std::string::npos || colon > dash) return line;
  std::size_t start = colon + 1;
  while (start < line.size() && line[start] == ' ') ++start;
  return line.substr(start);
}

std::string blanks_to_underscores(std::string s) {
  for (char& c : s)
    if (c == ' ') c = '_';
  return s;
}

// True when the file reference names a macro: the extension followed by a
// blank (or by the end of the field).
bool names_macro(const std::string& ref, const std::string& ext) {
  if (ext.empty()) return false;
  for (std::size_t p = ref.find(ext); p != std::string::npos; p = ref.find(ext, p + 1)) {
    const std::size_t after = p + ext.size();
    if (after >= ref.size() || ref[after] == ' ') return true;
  }
  return false;
}

// Macro help: the lines of the file that begin with "## ". True when at
// least one was shown.
bool macro_help(const Help& h, const std::string& file) {
  if (!h.openable(file)) return false;
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  int shown = 0;
  while (text_line(in, line)) {
    line = fit(line, 1000);
    if (line.compare(0, 2, "##") != 0 || (line.size() > 2 && line[2] != ' ')) continue;
    std::string text = line.size() > 3 ? line.substr(3) : std::string();
    if (shown == 0) {
      putlin(2, "");
      text = strip_label(text);
    }
    putlin(2, strp(text));
    ++shown;
  }
  if (shown == 0) return false;
  putlin(2, "");
  return true;
}

// The directories of the variable path; false when it is not defined.
bool path_dirs(std::vector<std::string>& dirs) {
  const int iv = ivar("path", vardata::var, vardata::nvar);
  if (iv == 0 || txteq(vardata::vardef(iv), "NULL")) return false;
  const std::string& path = vardata::vardef(iv).str();
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t comma = path.find(',', pos);
    if (comma == std::string::npos) comma = path.size();
    std::string dir(trim(std::string_view(path).substr(pos, comma - pos)));
    if (!dir.empty()) dirs.push_back(dir);
    pos = comma + 1;
  }
  return true;
}

enum class Found { shown, missing, failed };

// Direct lookup of a topic: an entry of the topics list, or a macro.
Found direct(const Help& h, const std::string& topic) {
  if (topic.find_first_of(h.dirchars) != std::string::npos) {
    const std::string file = topic + h.ext;
    return macro_help(h, file) ? Found::shown : Found::missing;
  }
  std::ifstream list(h.topics());
  if (!list || !regular_file(h.topics())) {
    errmsg("Help topics list cannot be opened.");
    return Found::failed;
  }
  std::string line, ref;
  bool found = false;
  while (!found && text_line(list, line)) {
    line = fit(line, 1000);
    const std::size_t bar = line.rfind('|');
    if (bar == std::string::npos) continue;
    ref = line.substr(bar + 1);
    if (names_macro(ref, h.ext)) continue;
    const std::size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    std::size_t start = line.find(':');
    start = start == std::string::npos || start > dash ? 0 : start + 1;
    const std::string keys(trim(std::string_view(line).substr(start, dash - start)));
    // The whole key text, or any one of its comma-separated keys.
    if (blanks_to_underscores(keys) == topic) found = true;
    std::size_t pos = 0;
    while (!found && pos <= keys.size()) {
      std::size_t comma = keys.find(',', pos);
      if (comma == std::string::npos) comma = keys.size();
      const std::string key(trim(std::string_view(keys).substr(pos, comma - pos)));
      if (!key.empty() && blanks_to_underscores(key) == topic) found = true;
      pos = comma + 1;
    }
  }
  list.close();
  if (found) {
    const std::string file = h.hdir + "/" + std::string(trim(ref));
    if (!h.openable(file)) return Found::missing;
    std::ifstream in(file);
    if (!in) return Found::missing;
    putlin(2, "");
    std::string text;
    bool first = true;
    while (text_line(in, text)) {
      text = fit(text, 1000);
      if (first || topic == "topics") text = strip_label(text);
      putlin(2, strp(text));
      first = false;
    }
    putlin(2, "");
    return Found::shown;
  }
  std::vector<std::string> dirs;
  if (!path_dirs(dirs)) return Found::missing;
  for (const std::string& dir : dirs) {
    const std::string file = dir + "/" + topic + h.ext;
    if (regular_file(file)) return macro_help(h, file) ? Found::shown : Found::missing;
  }
  return Found::missing;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Listing of the topics list: the lines that contain every word. Returns
// the number of matches (-1 after an error) and the first match's topic.
int listing(const Help& h, const std::vector<std::string>& words, std::string& first_topic) {
  std::ifstream list(h.topics());
  if (!list || !regular_file(h.topics())) {
    errmsg("Help topics list cannot be opened.");
    return -1;
  }
  int nmatch = 0;
  std::string first_line, first_head, prev_head;
  std::string line;
  while (text_line(list, line)) {
    line = fit(line, 1000);
    const std::size_t bar = line.rfind('|');
    line = bar == std::string::npos ? std::string() : fit(line.substr(0, bar), 1000);
    bool match = true;
    for (const std::string& w : words)
      if (line.find(w) == std::string::npos) match = false;
    if (!match) continue;

    std::string head;
    const std::size_t colon = line.find(':');
    const std::size_t dash0 = line.find(" - ");
    if (colon != std::string::npos && dash0 != std::string::npos && colon < dash0) {
      std::size_t a = 0, b = colon;
      while (a < colon && !is_letter(line[a])) ++a;
      while (b > a && !is_letter(line[b - 1])) --b;
      head = line.substr(a, b - a);
      std::size_t start = colon + 1;
      while (start < line.size() && line[start] == ' ') ++start;
      line = line.substr(start);
    }
    const std::size_t dash = line.find(" - ");
    if (dash != std::string::npos && dash < 11)
      line = pad(line.substr(0, dash), 11) + line.substr(dash);

    ++nmatch;
    if (nmatch == 1) {
      first_line = line;
      first_head = head;
      std::size_t end = dash == std::string::npos ? line.size() : std::min<std::size_t>(dash, line.size());
      const std::size_t comma = line.find(',');
      if (comma != std::string::npos && comma < end) end = comma;
      std::string t(trim(std::string_view(line).substr(0, end)));
      for (char& c : t)
        if (static_cast<unsigned char>(c) < '!') c = '_';
      first_topic = t;
      prev_head = head;
      continue;
    }
    if (nmatch == 2) {
      putlin(2, "Help topics:");
      if (!first_head.empty()) {
        putlin(2, "");
        putlin(2, strp(first_head));
      }
      putlin(2, strp(first_line));
    }
    if (head != prev_head) {
      putlin(2, "");
      if (!head.empty()) putlin(2, strp(head));
    }
    putlin(2, strp(line));
    prev_head = head;
  }
  return nmatch;
}

// True when a line of a help text defines the term: the first column of
// the line (up to two blanks in a row) begins with it, or names it after a
// ",", followed by the end of the column or one of " (,=[".
bool defines(const std::string& line, const std::string& term) {
  const std::size_t b = line.find_first_not_of(' ');
  if (b == std::string::npos || b == 0) return false;
  std::string column = line.substr(b);
  if (const std::size_t gap = column.find("  "); gap != std::string::npos) column.resize(gap);
  for (std::size_t at = 0; at < column.size();) {
    std::size_t p = at;
    while (p < column.size() && column[p] == ' ') ++p;
    if (column.compare(p, term.size(), term) == 0) {
      const std::size_t end = p + term.size();
      if (end == column.size() || std::string_view(" (,=[").find(column[end]) != std::string_view::npos) return true;
    }
    const std::size_t comma = column.find(',', p);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return false;
}

// An entry of the topics list: its line up to the "|" and its first key.
struct Entry {
  std::string line, key;
};

// The entries whose help file defines the term (a command with its action,
// a variable, a function), each file once, in the order of the topics
// list. False when the list cannot be opened.
bool defining_entries(const Help& h, const std::string& term, std::vector<Entry>& found) {
  std::ifstream list(h.topics());
  if (!list || !regular_file(h.topics())) {
    errmsg("Help topics list cannot be opened.");
    return false;
  }
  std::vector<std::string> files;
  std::string line;
  while (text_line(list, line)) {
    const std::size_t bar = line.rfind('|');
    const std::size_t dash = line.find(" - ");
    if (bar == std::string::npos || dash == std::string::npos || dash > bar ||
        names_macro(line.substr(bar + 1), h.ext))
      continue;
    const std::string ref(trim(std::string_view(line).substr(bar + 1)));
    if (std::find(files.begin(), files.end(), ref) != files.end()) continue;
    files.push_back(ref);
    const std::string file = h.hdir + "/" + ref;
    if (!h.openable(file)) continue;
    std::ifstream in(file);
    std::string text;
    bool defined = false;
    while (!defined && text_line(in, text)) defined = defines(text, term);
    if (!defined) continue;
    std::size_t start = line.find(':');
    start = start == std::string::npos || start > dash ? 0 : start + 1;
    std::string key(trim(std::string_view(line).substr(start, dash - start)));
    if (const std::size_t comma = key.find(','); comma != std::string::npos) key = trim(key.substr(0, comma));
    found.push_back({line.substr(0, bar), blanks_to_underscores(key)});
  }
  return true;
}

}  // namespace

void cmdhlp(const Array<Str<1000>>& params, int nparam, const Array<int>& plen,
            std::string_view dirchars, std::string_view helppath) {
  if (vardata::iunit > 29) {
    errmsg("Too many open files.");
    return;
  }
  Help h{std::string(trimr(helppath)), std::string(dirchars), vardata::extnsn.str()};
  std::vector<std::string> words;
  std::string topic;
  for (int i = 1; i <= nparam; ++i) {
    words.emplace_back(trimr(param_text(params, plen, i)));
    if (i > 1) topic += "_";
    topic += words.back();
  }
  bool from_list = false;
  bool lookup = nparam > 0;
  // Words that no entry names as a key, but that one help text explains
  // (a function, a variable, an action: help iatom, help structures
  // secondary), show that text.
  std::vector<Entry> defining;
  while (true) {
    if (lookup) {
      const Found f = direct(h, topic);
      if (f != Found::missing) return;
      if (from_list) {
        errmsg("Help topics list is not up to date.");
        return;
      }
      std::string term;
      for (const std::string& w : words) term += (term.empty() ? "" : " ") + w;
      if (!defining_entries(h, term, defining)) return;
      if (defining.size() == 1 && direct(h, defining[0].key) == Found::shown) return;
    }
    std::string first;
    const int n = listing(h, words, first);
    if (n < 0 || n > 1) return;
    if (n == 0 && defining.size() > 1) {
      putlin(2, "Help topics:");
      for (const Entry& e : defining) putlin(2, strp(strip_label(e.line)));
      return;
    }
    if (n == 0) {
      errmsg("No help about the topic " + strq(topic) + ".");
      return;
    }
    topic = first;
    from_list = true;
    lookup = true;
  }
}

// ---- cd, sleep, system ---------------------------------------------------------

void cmdcd(const Array<Str<1000>>& params, int nparam) {
  if (nparam != 1) {
    errmsg("Illegal number of parameters.");
    return;
  }
  if (ichdir(params(1).str()) != 0) errmsg("Cannot change to directory " + strq(params(1).str()) + ".");
}

void cmdslp(const Array<Str<1000>>& params, int nparam) {
  if (nparam != 1) {
    errmsg("Illegal number of parameters.");
    return;
  }
  bool err = false;
  const int seconds = ieva(params(1).str(), err);
  if (err) {
    errmsg(illegal_expression(params(1).str()));
    return;
  }
  if (seconds > 0) uxslip(seconds);
}

namespace {

// Text in single quotes for the shell ("'" itself written as '\'').
std::string shell_quoted(std::string_view w) {
  std::string q = "'";
  for (char c : w) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

// A word of the command line with its quote marks: the characters written
// in double quotes or escaped go to the shell in single quotes, the others
// as they stand (a "*" outside quotes still matches file names). Empty
// when the marks do not serve: none given or none set, a blank outside
// quotes, or a "'" outside quotes (a single-quoted text, which the shell
// reads as it stands).
std::string marked_word(const std::string& w, const std::string& m) {
  if (m.size() != w.size() || m.find_first_not_of(' ') == std::string::npos) return {};
  for (std::size_t k = 0; k < w.size(); ++k)
    if (m[k] == ' ' && (w[k] == ' ' || w[k] == '\t' || w[k] == '\'')) return {};
  std::string out;
  for (std::size_t k = 0; k < w.size();) {
    std::size_t e = k;
    const bool quoted = m[k] != ' ';
    while (e < w.size() && (m[e] != ' ') == quoted) ++e;
    out += quoted ? shell_quoted(std::string_view(w).substr(k, e - k)) : w.substr(k, e - k);
    k = e;
  }
  return out;
}

}  // namespace

std::string syscmd(const Array<Str<1000>>& params, int nparam, const Array<int>& plen,
                   const std::vector<std::string>& marks) {
  if (nparam <= 0) {
    const char* shell = std::getenv("SHELL");
    std::string sh = shell ? std::string(trim(shell)) : std::string();
    return "exec " + (sh.empty() ? std::string("sh") : sh);
  }
  std::string line;
  for (int i = 1; i <= nparam; ++i) {
    if (i > 1) line += ' ';
    const std::string w = param_text(params, plen, i);
    if (static_cast<std::size_t>(i) <= marks.size()) {
      const std::string q = marked_word(w, marks[static_cast<std::size_t>(i - 1)]);
      if (!q.empty()) {
        line += q;
        continue;
      }
    }
    if (!w.empty() && w.find_first_of(" \t") == std::string::npos) {
      line += w;
      continue;
    }
    // A word with blanks was one quoted word of the command line: keep it
    // one word for the shell.
    line += shell_quoted(w);
  }
  return line;
}

void cmdsys(const Array<Str<1000>>& params, int nparam, const Array<int>& plen,
            const std::vector<std::string>& marks) {
  const std::string line = syscmd(params, nparam, plen, marks);
  if (line.size() > 1000) {
    errmsg("Command line too long.");
    return;
  }
  // With several processes the command runs once, on process 0 (it would
  // print and change files once per process otherwise), when every
  // process has ended the commands before (a process still putting in
  // place its copy of a file just written would bring back a file that
  // the command removes or moves); the others wait until it has ended, so
  // that what it made is there for all of them. A process that has left
  // its macro on an error of its own is met here, and the command does
  // not run.
  if (meet_errors(false)) return;
  if (parallel::leader()) {
    // A redirection of the command ("system ls > list.txt") receives what
    // the shell command prints, as for any other command; in a pass of a
    // parallel loop the lines of the file are kept for the loop's end and
    // the shell command prints on the screen.
    const int out = tovrakdata::iured > 0 && !inpass() ? outfileno(tovrakdata::iured) : -1;
    isystm(line, out);
  }
  parallel::barrier();
}

}  // namespace quarn
