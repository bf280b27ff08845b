#include "interpreter/messages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "interpreter/sysserv.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/whole_file.h"
#include "support/conversion.h"
#include "support/fortran_format.h"
#include "support/parallel.h"
#include "support/report.h"

namespace quarn {

namespace {

constexpr std::size_t kMaxText = 1000;

bool flush_on = true;  // the flush switch of the output files
std::string last_error_text;  // the last error message, for lasterror
// Parallel runs: an error of this process since the processes last met,
// and the text of one that this process did not print (only process 0
// prints), for process 0 to print when they meet.
bool error_unmet = false;
std::string untold_text;
// Tag of the text of an untold error sent to process 0.
constexpr int kUntoldTag = 91;

ScreenSink& screen_sink() {
  static ScreenSink sink;
  return sink;
}

void write_screen(std::string_view line) {
  if (screen_sink()) {
    screen_sink()(line);
    return;
  }
  if (!line.empty()) std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

struct OutFile {
  std::FILE* fp = nullptr;
  std::string name;
  bool failed = false;  // a write failed and was reported
  std::unique_ptr<OutputPlace> place;  // where the file goes when closed
  bool append = false;                 // opened to add to the file
};

std::map<int, OutFile>& units() {
  static std::map<int, OutFile> u;
  return u;
}

// Slot selected by the character after a "%": "A".."Z" are slots 1..26 and
// the three characters after "Z" are slots 27..29 (the selectors that the
// registering routines hand out beyond 26 arguments); 0 for no selector.
int selector(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
  if (c == '[' || c == '\\' || c == ']') return c - 'A' + 1;
  return 0;
}

char slot_letter(int n) { return static_cast<char>(64 + n); }

// Integer of a width or precision part: at most its first 5 characters,
// blanks ignored, an optional sign and digits. Anything else (a part that
// is not an integer) reads as 0.
int read_part(std::string_view part) {
  part = part.substr(0, std::min<std::size_t>(5, part.size()));
  std::string s;
  for (char c : part)
    if (c != ' ') s += c;
  if (s.empty()) return 0;
  std::size_t i = 0;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    i = 1;
  }
  if (i >= s.size()) return 0;
  int v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    v = v * 10 + (s[i] - '0');
  }
  return neg ? -v : v;
}

// Number of the real in general notation: fixed with prec significant
// digits when 0.1 <= |x| < 10**prec (after rounding), else exponent form
// with one digit before the decimal point.
std::string general(double x, int prec) {
  if (x != 0.0) {
    std::string g = fmt_g(x, 20, prec);
    if (g.find('E') == std::string::npos && g.find('*') == std::string::npos) return g;
  }
  return fmt_es(x, 20, prec);
}

// Significant-digit form of a real, as values of the language show it;
// without a number of digits the "digits" setting applies.
std::string digits_form(double x, int nd) { return numstr(x, nd > 0 ? nd : tovrakdata::ndigit); }

void set_slot_text(int slot, const std::string& text) {
  if (slot >= 1 && slot <= printdata::maxarg) printdata::sarg(slot) = text;
}

// Mask-aware form of squeezing blanks: leading blanks removed, every run of
// blanks reduced to one; the literal marks travel with their characters.
void squeeze_marked(std::string& s, std::string& lit) {
  std::string o, m;
  bool prev_blank = true;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == ' ') {
      if (prev_blank) continue;
      prev_blank = true;
    } else {
      prev_blank = false;
    }
    o += s[i];
    m += lit[i];
  }
  s = std::move(o);
  lit = std::move(m);
}

// The text of a message with its values filled in (exp), and per character
// whether it came from the message's own text (lit), as putlin prints it.
void expand_message(std::string_view text, std::string& exp, std::string& lit) {
  if (text.size() >= 2 && text.substr(0, 2) == "@_") {
    exp = fmtstr(text.substr(2), &lit);
    squeeze_marked(exp, lit);
  } else {
    exp = fmtstr(text, &lit);
  }
}

// An expanded message on one line: its own line breaks ("@/" of the
// message's text, not of a value) become blanks.
std::string joined_lines(const std::string& exp, const std::string& lit) {
  std::string out;
  for (std::size_t p = 0; p < exp.size(); ++p) {
    if (p + 1 < exp.size() && exp[p] == '@' && exp[p + 1] == '/' && lit[p] && lit[p + 1]) {
      out += ' ';
      ++p;
    } else {
      out += exp[p];
    }
  }
  return out;
}

struct Prefixes {
  const char* first;
  const char* rest;
};

Prefixes prefixes(int level) {
  if (level <= -3) return {"*** FATAL ERROR: ", "                 "};
  if (level == -2) return {"*** ERROR: ", "           "};
  if (level == -1) return {"*** WARNING: ", "             "};
  if (level < 10) return {"    ", "    "};
  return {"", ""};
}

struct LineCapture {
  LineSink sink;
  int unit = 0;  // the redirection when the sink was set
};
LineCapture& line_capture() {
  static LineCapture c;
  return c;
}

// One output line of effective level l to the destinations its level allows.
void write_line(int l, std::string_view line) {
  using namespace tovrakdata;
  line = trimr(line);
  const LineKind kind{l < 0, l <= infos, l <= infof};
  // A line of a pass is kept for later, unless the pass itself has
  // redirected it.
  if (line_capture().sink && iured == line_capture().unit) {
    line_capture().sink(kind, line);
    return;
  }
  if (on_screen(kind, iured)) write_screen(line);
  to_files(kind, line, iured);
}

void reg_fail_check(int need) {
  if (printdata::narg + need > printdata::maxarg) fatmsg("Too many print arguments.");
}

}  // namespace

// ---- Formatting -----------------------------------------------------------

// Whether a value text longer than its field may be cut to the field's
// aw characters: strings and fields of asterisks always, integers never,
// and a real only where the cut keeps every digit before its decimal point
// and has no exponent to lose, so that what stays is the value with fewer
// decimals, never another number (1.0E+12 in 8 columns, or 123456.78 in 4).
static bool fits_cut(std::string_view value, char conv, std::size_t aw) {
  if (conv == 's' || value.starts_with('*')) return true;
  if (conv == 'd' || value.find_first_of("Ee") != std::string_view::npos) return false;
  return aw >= std::min(value.find('.'), value.size());
}

std::string fmtstr(std::string_view text) { return fmtstr(text, nullptr); }

std::string fmtstr(std::string_view text, std::string* literal) {
  using namespace printdata;
  std::string_view t = trimr(text);
  std::string out, lit;
  int last = 0;
  std::size_t i = 0;
  // Appends s (cut at kMaxText), each character marked in lit.
  auto emit = [&](std::string_view s, char mark) {
    const std::size_t n = out.size() < kMaxText ? std::min(s.size(), kMaxText - out.size()) : 0;
    out.append(s.data(), n);
    lit.append(n, mark);
  };
  while (i < t.size() && out.size() < kMaxText) {
    if (t[i] != '%') {
      // The plain text up to the next conversion at once.
      const std::size_t j = std::min(t.find('%', i), t.size());
      emit(t.substr(i, j - i), 1);
      i = j;
      continue;
    }
    std::size_t j = t.find_first_of("%drefgs", i + 1);
    if (j == std::string_view::npos) break;  // the rest of the text is dropped
    if (t[j] == '%') {
      emit("%", 1);
      i = j + 1;
      continue;
    }
    char conv = t[j];
    std::size_t k = i + 1;
    int slot;
    if (k < j && selector(t[k]) > 0) {
      slot = selector(t[k]);
      ++k;
    } else {
      slot = last + 1;
    }
    last = slot;
    std::string_view spec = t.substr(k, std::min<std::size_t>(10, j - k));
    int width = 0, prec = 0;
    std::size_t dot = spec.find('.');
    if (dot != std::string_view::npos) {
      prec = read_part(spec.substr(dot + 1));
      if (dot > 0) width = read_part(spec.substr(0, dot));
    } else {
      width = read_part(spec);
    }
    i = j + 1;

    std::string value;
    bool valid = slot >= 1 && slot <= maxarg;
    if (valid) {
      switch (conv) {
        case 'd':
          value = intstr(iarg(slot));
          break;
        case 'r':
          value = triml(digits_form(rarg(slot), width));
          width = 0;
          break;
        case 'e':
          value = triml(fmt_es(rarg(slot), 20, prec));
          break;
        case 'f':
          value = triml(fmt_f(rarg(slot), 20, prec));
          break;
        case 'g':
          value = triml(general(rarg(slot), prec));
          break;
        default:  // 's'
          value = sarg(slot).str();
          break;
      }
      if (conv != 's') set_slot_text(slot, value);
    }
    value = std::string(trimr(value));
    std::size_t tl = value.size();
    std::size_t aw = static_cast<std::size_t>(width < 0 ? -width : width);
    std::string field;
    if (width == 0) {
      field = value;
    } else if (aw < tl) {
      field = fits_cut(value, conv, aw) ? value.substr(0, aw) : value;
    } else if (width > 0) {
      field = std::string(aw - tl, ' ') + value;
    } else {
      field = value + std::string(aw - tl, ' ');
    }
    emit(field, 0);
  }
  std::size_t n = lenstr(out);
  out.resize(n);
  lit.resize(n);
  if (literal) *literal = std::move(lit);
  return out;
}

// ---- Printing -------------------------------------------------------------

void putraw(std::string_view text) {
  // A pass that runs alone holds its screen lines back for printing in
  // order, on whichever process runs it.
  if (parallel::alone() && screen_sink()) {
    std::size_t p = 0;
    while (p < text.size()) {
      std::size_t e = text.find('\n', p);
      if (e == std::string_view::npos) e = text.size();
      screen_sink()(text.substr(p, e - p));
      p = e + 1;
    }
    return;
  }
  if (tovrakdata::icrank != 0) return;
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void putlin(int level, std::string_view text) {
  using namespace tovrakdata;
  printdata::narg = 0;
  if (level == 0) {
    flush_on = !txteq(text, "noflush");
    return;
  }
  if (level < -3) level = -3;
  // Every process sets the flag, printing or not: all processes run the
  // same commands and must take the same road after an error. An error
  // that the running macro's error action takes over is the macro's to
  // report: it is shown as a warning and leaves the exit status alone.
  const bool taken = level == -2 && error_taken_over();
  if (level == -2) {
    erflag = true;
    if (!taken) error_seen = true;
  }
  bool prints = infos > 4 || iploop != 0 || icrank == 0 || level == -3;
  if (!prints && level != -2) return;

  std::string lit, exp;
  expand_message(text, exp, lit);
  // Every process keeps the text of its last error for the function
  // lasterror, printed or not.
  if (level == -2) last_error_text = joined_lines(exp, lit);
  if (level == -2) {
    error_unmet = true;
    if (!prints) untold_text = last_error_text;
  }
  if (!prints) return;
  int l = level < 10 ? level : level - 10;
  Prefixes pre = prefixes(taken ? -1 : level);

  // Cut at each "@/" of the message's own text; an "@/" that came in with
  // a substituted value stays in the line.
  std::size_t pos = 0;
  bool first = true;
  while (true) {
    std::size_t brk = std::string::npos;
    for (std::size_t p = pos; p + 1 < exp.size(); ++p) {
      if (exp[p] == '@' && exp[p + 1] == '/' && lit[p] && lit[p + 1]) {
        brk = p;
        break;
      }
    }
    std::string_view cur = std::string_view(exp).substr(pos, brk == std::string::npos ? std::string::npos : brk - pos);
    std::string line = std::string(first ? pre.first : pre.rest);
    line += cur;
    write_line(l, line);
    first = false;
    if (brk == std::string::npos) break;
    pos = brk + 2;
  }
}

void putstr(int level, std::string_view text) { putlin(level > 0 ? level + 10 : level, text); }

void errmsg(std::string_view text) { putlin(-2, text); }

void wrnmsg(std::string_view text) { putlin(-1, text); }

void fatmsg(std::string_view text) {
  // Outside the passes of a parallel loop every process may meet the same
  // stop: process 0 prints it once and ends them all. The values of the
  // message are this process's, so they go into the text before it is sent
  // (process 0 would fill the placeholders with values of its own).
  if (parallel::size() > 1 && !parallel::alone() && parallel::rank() != 0) {
    std::fflush(nullptr);
    std::string lit, exp;
    expand_message(text, exp, lit);
    parallel::stop_by_leader(joined_lines(exp, lit));
  }
  putlin(-3, text);
  stopit(1);
}

bool haverr() { return tovrakdata::erflag; }

const std::string& lasterror() { return last_error_text; }

void seterr() {
  tovrakdata::erflag = true;
  error_unmet = true;
}

bool meet_errors(bool failed, int& word) {
  if (parallel::size() <= 1 || parallel::alone()) return failed;
  const parallel::Meeting m = parallel::meet(failed, !untold_text.empty(), word);
  // Process 0 prints the error of the first process that has one it did
  // not print, with that process's number (its own it printed itself).
  const int r = m.untold;
  if (r > 0 && parallel::rank() == r) {
    parallel::send(untold_text, 0, kUntoldTag);
  } else if (r > 0 && parallel::rank() == 0) {
    std::string text;
    int from = 0;
    parallel::recv(text, r, kUntoldTag, from);
    // The same error met on process 0 as well (a line that failed on
    // all of them) is not printed twice.
    if (!(error_unmet && text == last_error_text)) {
      const bool had = tovrakdata::erflag;
      putlin(-2, "Process " + intstr(r) + ": " + strp(text));
      tovrakdata::erflag = had;
    }
  }
  untold_text.clear();
  error_unmet = false;
  if (m.failed >= 0) tovrakdata::erflag = true;
  return m.failed >= 0;
}

bool meet_errors(bool failed) {
  int word = 0;
  return meet_errors(failed, word);
}

void take_leaders_error() { meet_errors(haverr()); }

void share_own_error() {
  if (!error_unmet) return;
  meet_errors(haverr());
}

int inflev() { return std::max(tovrakdata::infos, tovrakdata::infof); }

namespace {

// The support library's errors and fatal errors (support/report.h) are
// shown as messages of their level; its texts carry no placeholders.
void support_report(int level, std::string_view text) {
  if (level <= -3) fatmsg(strp(text));
  putlin(level, strp(text));
}

// Installed when the program starts, in every program that links the
// message layer.
[[maybe_unused]] const bool support_report_installed = (set_report_hook(&support_report), true);

// Process 0 ends the run with the fatal stop that another process met,
// named as the errors of another process are.
void stop_for_other(int from, const std::string& text) {
  putlin(-3, "Process " + intstr(from) + ": " + strp(text));
  stopit(1);
}
[[maybe_unused]] const bool stop_for_other_installed = (parallel::on_stop_by_leader(&stop_for_other), true);

}  // namespace

// ---- Registering values ----------------------------------------------------

namespace {

int next_slot(int need = 1) {
  reg_fail_check(need);
  int n = printdata::narg + 1;
  printdata::narg += need;
  return n;
}

int clampi(int v, int lo, int hi) { return std::clamp(v, lo, hi); }

std::string ph(int n, std::string_view spec, char conv) {
  std::string s = "%";
  s += slot_letter(n);
  s += spec;
  s += conv;
  return s;
}

}  // namespace

std::string intp(int i) {
  int n = next_slot();
  printdata::iarg(n) = i;
  return ph(n, "", 'd');
}

std::string intn(int i, int w) {
  int n = next_slot();
  printdata::iarg(n) = i;
  return ph(n, fmt_i(clampi(w, -99, 999), 3), 'd');
}

std::string realp(double x, int nd) {
  int n = next_slot();
  printdata::rarg(n) = x;
  return ph(n, fmt_i(clampi(nd, -99, 999), 3), 'r');
}

std::string realf(double x, int w, int d) {
  int n = next_slot();
  printdata::rarg(n) = x;
  return ph(n, fmt_i(clampi(w, -99, 999), 3) + "." + fmt_i(clampi(d, 0, 9), 2), 'f');
}

std::string reale(double x, int w, int d) {
  int n = next_slot();
  printdata::rarg(n) = x;
  return ph(n, fmt_i(clampi(w, -99, 999), 3) + "." + fmt_i(clampi(d, 0, 9), 2), 'e');
}

std::string strp(std::string_view s) {
  int n = next_slot();
  printdata::sarg(n) = s;
  return ph(n, "", 's');
}

std::string strn(std::string_view s, int w) {
  int n = next_slot();
  printdata::sarg(n) = s;
  return ph(n, fmt_i(clampi(w, -999, 9999), 4), 's');
}

std::string strq(std::string_view s) { return "\"" + strp(s) + "\""; }

std::string plural(int k, std::string_view noun) {
  int n = next_slot(2);
  printdata::iarg(n) = k;
  std::string form;
  if (k == 1) {
    form = std::string(noun);
  } else {
    form = std::string(trimr(noun)) + "s";
    std::size_t p = form.find("entrys");
    if (p != std::string::npos) form = form.substr(0, p) + "entries";
    p = form.find("childs");
    if (p != std::string::npos) form = form.substr(0, p) + "children";
  }
  printdata::sarg(n + 1) = form;
  std::string s = "%";
  s += slot_letter(n);
  s += "d %";
  s += slot_letter(n + 1);
  s += "s";
  return s;
}

// ---- Destinations ---------------------------------------------------------

bool on_screen(const LineKind& kind, int unit) { return unit > 0 ? kind.shown && kind.error : kind.shown; }

void to_files(const LineKind& kind, std::string_view line, int unit) {
  if (unit > 0) {
    if (kind.shown) {
      outwrite(unit, line);
      if (flush_on) outflush(unit);
    }
    if (!kind.error) return;
  }
  if (kind.logged && outisopen(40)) {
    outwrite(40, line);
    if (flush_on) outflush(40);
  }
}

LineSink set_line_sink(LineSink sink) {
  LineSink old = std::move(line_capture().sink);
  line_capture().sink = std::move(sink);
  line_capture().unit = tovrakdata::iured;
  return old;
}

ScreenSink set_screen_sink(ScreenSink sink) {
  ScreenSink old = std::move(screen_sink());
  screen_sink() = std::move(sink);
  return old;
}

// Output that does not reach its file (a full disk, a device that takes
// nothing) is an error, reported once per opened file: the lines that
// follow on the unit are lost as well. The error message itself goes to
// the unit again, where it fails unreported.
namespace {

void report_failure(OutFile& f) {
  if (f.failed) return;
  f.failed = true;
  errmsg("Output file " + strq(f.name) + " cannot be written.");
}

}  // namespace

bool outopen(int unit, std::string_view name, bool append) {
  outclose(unit);
  std::string fn(trimr(name));
  auto place = std::make_unique<OutputPlace>();
  if (!place->open(fn, append, false)) return false;
  // A temporary opened for appending goes on at its end when settle has
  // emptied it.
  std::FILE* fp = std::fopen(place->path().c_str(), append ? "a" : "w");
  if (!fp) return false;
  static const bool at_end = (std::atexit(outend), true);
  (void)at_end;
  units()[unit] = OutFile{fp, fn, false, std::move(place), append};
  return true;
}

void outclose(int unit) {
  auto it = units().find(unit);
  if (it == units().end()) return;
  OutFile f = std::move(it->second);
  units().erase(it);
  bool bad = std::ferror(f.fp) != 0;
  if (std::fclose(f.fp) != 0) bad = true;
  // A file that lost lines keeps the earlier one.
  if (bad || f.failed)
    f.place->discard();
  else if (!f.place->commit())
    bad = true;
  if (bad) report_failure(f);
}

void outsettle(int unit) {
  auto it = units().find(unit);
  if (it == units().end()) return;
  OutFile& f = it->second;
  if (std::fflush(f.fp) != 0 || std::ferror(f.fp) || !f.place->settle()) report_failure(f);
}

void outend() {
  while (!units().empty()) outclose(units().begin()->first);
}

bool outisopen(int unit) { return units().count(unit) != 0; }

std::string outfile(int unit) {
  auto it = units().find(unit);
  return it == units().end() ? std::string() : it->second.place->file();
}

bool outappending(int unit) {
  auto it = units().find(unit);
  return it != units().end() && it->second.append;
}

bool outrearm(int unit) {
  auto it = units().find(unit);
  if (it == units().end()) return false;
  OutFile& f = it->second;
  if (!f.failed && !std::ferror(f.fp)) return true;
  // A pipe or a device is tried again. A file whose lines were lost (a
  // full disk) goes on from what is in place now, in a new temporary: the
  // old one keeps its error for good, so every later line would be lost
  // too, even once there is room again.
  if (f.place->direct()) {
    std::clearerr(f.fp);
    f.failed = false;
    return true;
  }
  const std::string name = f.name;
  const std::string whole = f.place->file();
  const bool append = f.append;
  std::fclose(f.fp);
  f.place->discard();
  units().erase(it);
  if (!outopen(unit, whole, append)) return false;
  units()[unit].name = name;
  return true;
}

bool outrewind(int unit) {
  auto it = units().find(unit);
  if (it == units().end()) return false;
  // A pipe or a device goes on; a file starts afresh in a new temporary.
  if (it->second.place->direct()) {
    it->second.failed = false;
    return true;
  }
  // Opened again where it was, under the name its messages give (a
  // relative name may lead elsewhere from the working directory now).
  const std::string name = it->second.name;
  const std::string whole = it->second.place->file();
  std::fclose(it->second.fp);
  it->second.place->discard();
  units().erase(it);
  if (!outopen(unit, whole, false)) return false;
  units()[unit].name = name;
  return true;
}

void outwrite(int unit, std::string_view line) {
  auto it = units().find(unit);
  if (it == units().end()) return;
  line = trimr(line);
  std::FILE* fp = it->second.fp;
  if (!line.empty()) std::fwrite(line.data(), 1, line.size(), fp);
  std::fputc('\n', fp);
  if (std::ferror(fp)) report_failure(it->second);
}

void outflush(int unit) {
  auto it = units().find(unit);
  if (it == units().end()) return;
  if (std::fflush(it->second.fp) != 0 || std::ferror(it->second.fp)) report_failure(it->second);
}

int outfileno(int unit) {
  auto it = units().find(unit);
  if (it == units().end()) return -1;
  outflush(unit);
  return ::fileno(it->second.fp);
}

bool flushing() { return flush_on; }

}  // namespace quarn
