// Built-in commands alias, print, error, remove, readline and type.
#include "interpreter/builtins.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "interpreter/loopdata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "interpreter/redirect.h"
#include "interpreter/sysserv.h"
#include "interpreter/vardata.h"
#include "interpreter/variables.h"
#include "support/allocation.h"
#include "support/interrupt.h"
#include "support/parallel.h"
#include "support/text_utils.h"
#include "interpreter/ranges.h"

namespace quarn {

std::string param_text(const Array<Str<1000>>& params, const Array<int>& plen, int i) {
  long n = plen.allocated() && i >= plen.lbound() && i <= plen.ubound() ? plen(i) : 0;
  if (n < static_cast<long>(params(i).len())) n = static_cast<long>(params(i).len());
  return sub(params(i), 1, n);
}

namespace {


// Files of readline, one per unit 32..39.
struct RlnFile {
  std::unique_ptr<std::ifstream> in;
  std::string name;
};
std::array<RlnFile, rlndata::lastu - rlndata::firstu + 1>& rlnfiles() {
  static std::array<RlnFile, rlndata::lastu - rlndata::firstu + 1> files;
  return files;
}
RlnFile& rln(int unit) { return rlnfiles()[static_cast<std::size_t>(unit - rlndata::firstu)]; }
bool rlnopen(int unit) { return static_cast<bool>(rln(unit).in); }
void rlnclose(int unit) {
  rln(unit).in.reset();
  rln(unit).name.clear();
}

}  // namespace

// ---- alias --------------------------------------------------------------------

void cmdali(const Array<Str<1000>>& params, int nparam) {
  using namespace vardata;
  if (nparam == 0) {
    if (nalias <= 0) {
      putlin(2, "No aliases.");
      return;
    }
    putlin(2, "Aliases:");
    std::size_t width = 0;
    for (int i = 1; i <= nalias; ++i) width = std::max(width, alias(i).len());
    for (int i = 1; i <= nalias; ++i)
      putlin(2, strp(pad(alias(i).str(), width) + "  " + alidef(i).str()));
    return;
  }
  if (nparam != 2) {
    errmsg("Illegal number of parameters.");
    return;
  }
  const Str<64> name(params(1).str());
  int k = 1;
  while (k <= nalias && txtcmp(alias(k), name) < 0) ++k;
  if (k <= nalias && txteq(alias(k), name)) {
    alidef(k) = params(2).str();
    return;
  }
  aloali(nalias + 1, 10);
  for (int i = nalias; i >= k; --i) {
    alias(i + 1) = alias(i);
    alidef(i + 1) = alidef(i);
  }
  alias(k) = name;
  alidef(k) = params(2).str();
  ++nalias;
}

// ---- print and error ------------------------------------------------------------

namespace {

// Hands put the lines that an open file holds when the call starts: output
// redirected into the same file is not read back (which would never end).
// Ctrl-C stops the listing between two lines (a long file would otherwise
// scroll by to its end before the interrupt is taken).
template <class Put>
void put_lines(std::ifstream& in, Put put) {
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0);
  std::string line;
  std::streamoff done = 0;
  while (done < size && !interrupt::pending() && text_line(in, line)) {
    if (static_cast<std::streamoff>(line.size()) > size - done) line.resize(static_cast<std::size_t>(size - done));
    done += static_cast<std::streamoff>(line.size()) + 1;
    put(line);
  }
}

}  // namespace

void cmdpri(std::string_view word, const Array<Str<1000>>& params, int nparam,
            const Array<int>& plen, int /*iunit*/) {
  const bool isprint = txteq(word, "print");
  int level = 2;
  int n = nparam;
  // Only a word with "=" can be an option: the bare words "level" and
  // "file" are text to print.
  auto has_eq = [&](int i) { return params(i).str().find('=') != std::string::npos; };
  if (isprint && n >= 1 && has_eq(n)) {
    std::vector<std::string> last{param_text(params, plen, n)};
    int m = 1;
    quarn::params(last, m, "** level*=minimal|normal|full|debug=minimal");
    if (haverr()) return;
    level = iparam("level") + 1;
    if (m == 0) --n;  // the last parameter was the level option
  }
  if (isprint && n == 1 && has_eq(1)) {
    std::vector<std::string> one{param_text(params, plen, 1)};
    int m = 1;
    quarn::params(one, m, "** file*=*=");
    if (haverr()) return;
    if (m == 0) {
      const std::string name(trim(getpar("file")));
      chknam(name);
      std::ifstream in(name);
      if (!in || !regular_file(name)) {
        errmsg("Cannot read file " + strq(name) + ".");
        return;
      }
      put_lines(in, [&](const std::string& line) { putstr(level, strp(fit(line, 1000))); });
      if (in.bad()) errmsg("Cannot read file " + strq(name) + ".");
      return;
    }
  }
  std::string text;
  for (int i = 1; i <= n; ++i) {
    if (i > 1) text += ' ';
    text += param_text(params, plen, i);
  }
  if (text.empty()) text = " ";
  text = text.substr(0, 1000);
  if (isprint)
    putstr(level, strp(text));
  else
    errmsg(strp(text));
}

// ---- remove ---------------------------------------------------------------------

void cmdrem(const Array<Str<1000>>& params, int nparam, int /*unit*/) {
  if (nparam < 1) {
    errmsg("Missing parameter.");
    return;
  }
  // With several processes (outside the passes of a parallel loop) the
  // files are removed once, by process 0, and only when every process has
  // ended the commands before: a process still reading a file, or still
  // putting in place its copy of a file just written, would otherwise
  // fail on its own or bring the file back after its removal. The others
  // learn for each name what process 0 did, so that all close the same
  // readline files and stop with its error at the same name. A process
  // that has left its macro on an error of its own is met first, and
  // nothing is removed.
  const bool together = parallel::size() > 1 && !parallel::alone();
  if (together && meet_errors(false)) return;
  for (int i = 1; i <= nparam; ++i) {
    const std::string name(trimr(params(i).str()));
    if (name.empty()) continue;
    // An open redirection file is put in place first (it may not be there
    // before).
    for (int u = 41; u <= 59; ++u)
      if (txteq(loopdata::rnames(u), file_key(name)) && outisopen(u)) {
        chknam(name);
        redclo(u);
      }
    // 0: no such file, 1: removed, 2: it cannot be removed.
    int done = 0;
    if (parallel::leader() && file_exists(name)) {
      chknam(name);
      rlnfil(name, true);
      // A file that vanished meanwhile (removed by another program, or by
      // a process of a parallel run that runs a pass) counts as removed.
      done = 1;
      struct stat st {};
      const bool gone = ::stat(name.c_str(), &st) != 0 && errno == ENOENT;
      if (!gone && (!S_ISREG(st.st_mode) || (::unlink(name.c_str()) != 0 && errno != ENOENT))) done = 2;
    }
    if (together) {
      parallel::bcast(done);
      if (done != 0 && !parallel::leader()) {
        chknam(name);
        rlnfil(name, true);
      }
    }
    if (done == 2) {
      errmsg("Cannot remove file " + strq(name) + ".");
      return;
    }
  }
}

// ---- readline -------------------------------------------------------------------

bool rlnfil(std::string_view name, bool close) {
  const std::string key = file_key(name);
  for (int u = rlndata::firstu; u <= rlndata::lastu; ++u) {
    if (!rlnopen(u) || !txteq(rln(u).name, key)) continue;
    if (close) {
      rlnclose(u);
      if (u == rlndata::lastrl) --rlndata::lastrl;
    }
    return true;
  }
  return false;
}

void rlnclr() {
  for (int u = rlndata::firstu; u <= rlndata::lastu; ++u) rlnclose(u);
  rlndata::lastrl = rlndata::firstu - 2;
}

void cmdrln(const Array<Str<1000>>& params, int nparam, const Array<int>& plen, int& lastunit) {
  if (nparam < 1 || nparam > 3) {
    errmsg("Illegal number of parameters.");
    return;
  }
  if (nparam == 3 && !txteq(params(3), "close")) {
    errmsg("Illegal parameter " + strq(param_text(params, plen, 3)) + ".");
    return;
  }
  const std::string name(trimr(params(1).str()));
  // The file the name leads to now: after a cd the same name is another
  // file, read from its first line.
  const std::string key = file_key(name);
  int unit = 0;
  for (int u = rlndata::firstu; u <= rlndata::lastu && unit == 0; ++u)
    if (rlnopen(u) && txteq(rln(u).name, key)) unit = u;
  const bool opened = unit == 0;
  const int lastunit0 = lastunit;
  if (unit == 0) {
    unit = rlndata::firstu;
    while (unit <= lastunit && unit <= rlndata::lastu && rlnopen(unit)) ++unit;
    if (unit > rlndata::lastu) {
      errmsg("Too many open files.");
      return;
    }
    chknam(name);
    // Only a regular file is opened: a named pipe would wait for a writer.
    auto in = regular_file(name) ? std::make_unique<std::ifstream>(name) : std::make_unique<std::ifstream>();
    if (!in->is_open() || !*in) {
      errmsg("File " + strq(name) + " cannot be opened.");
      return;
    }
    lastunit = std::max(lastunit, unit);
    rln(unit).in = std::move(in);
    rln(unit).name = key;
  }

  std::string line;
  bool eof = false;
  std::ifstream& in = *rln(unit).in;
  const std::streampos before = in.tellg();
  if (!text_line(in, line)) {
    if (in.bad()) {
      in.clear();
      errmsg("File " + strq(name) + " cannot be read.");
      return;
    }
    line = "EOF";
    eof = true;
  }
  if (nparam >= 2) {
    std::string value = fit(line, 1000);
    // The line and its two quotes must fit the 1000 characters of a value,
    // or the value would lose its closing quote and no longer read back.
    const bool cut = value.size() > 998;
    if (cut) value = fit(value, 998);
    if (value.empty()) value = " ";
    setvar(params(2).str(), "'" + value + "'");
    if (haverr()) {
      // A refused assignment (a bad variable name, a value the variable
      // does not take) reads nothing: the next call gets the same line.
      if (opened) {
        rlnclose(unit);
        lastunit = lastunit0;
      } else {
        in.clear();
        in.seekg(before);
      }
      return;
    }
    if (cut) wrnmsg("Line of file " + strq(name) + " cut to its first 998 characters.");
  }
  if (eof || nparam == 3) {
    rlnclose(unit);
    if (unit == lastunit) --lastunit;
  }
}

// ---- type -----------------------------------------------------------------------

void cmdtyp(const Array<Str<1000>>& params, int nparam, const Array<int>& /*plen*/,
            std::string_view dirchars, const Array<Str<1000>>& sublin, const Array<int>& isub,
            const Array<int>& kinds, int nsub) {
  if (nparam != 1) {
    errmsg("Illegal number of parameters.");
    return;
  }
  const std::string name(trimr(params(1).str()));
  for (int k = nsub; k >= 1; --k) {
    if (!txteq(sublin(isub(k)), name)) continue;
    putlin(2, strp((kinds(k) < 11 ? "command " : "subroutine ") + name));
    for (int i = isub(k) + 1; i < isub(k + 1); ++i) putlin(2, strp(sublin(i).str()));
    putlin(2, "end");
    return;
  }
  const std::string ext = vardata::extnsn.str();
  std::string file;
  if (name.find_first_of(dirchars) != std::string::npos) {
    file = name + ext;
    if (!file_exists(file)) {
      errmsg("Macro file " + strq(file) + " cannot be opened.");
      return;
    }
  } else {
    const int iv = ivar("path", vardata::var, vardata::nvar);
    if (iv == 0 || txteq(vardata::vardef(iv), "NULL")) {
      errmsg("No such macro or subroutine.");
      return;
    }
    const std::string& path = vardata::vardef(iv).str();
    std::size_t pos = 0;
    while (pos <= path.size() && file.empty()) {
      std::size_t comma = path.find(',', pos);
      if (comma == std::string::npos) comma = path.size();
      const std::string dir(trim(std::string_view(path).substr(pos, comma - pos)));
      if (!dir.empty() && regular_file(dir + "/" + name + ext)) file = dir + "/" + name + ext;
      pos = comma + 1;
    }
    if (file.empty()) {
      errmsg("No such macro or subroutine.");
      return;
    }
  }
  if (vardata::iunit >= 30) {
    errmsg("Too many open macro files.");
    return;
  }
  chknam(file);
  std::ifstream in(file);
  if (!in || !regular_file(file)) {
    errmsg("Macro file " + strq(file) + " cannot be opened.");
    return;
  }
  put_lines(in, [](const std::string& line) { putlin(2, strp(fit(line, 1000))); });
}

}  // namespace quarn
