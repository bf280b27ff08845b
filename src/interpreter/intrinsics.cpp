#include "interpreter/intrinsics.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "interpreter/builtins.h"
#include "interpreter/loopdata.h"
#include "interpreter/messages.h"
#include "interpreter/passes.h"
#include "interpreter/program_hooks.h"
#include "interpreter/results.h"
#include "interpreter/sysserv.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "support/clocks.h"
#include "support/conversion.h"
#include "support/random.h"
#include "interpreter/ranges.h"

namespace quarn {

namespace {

using C = std::complex<double>;

// The operand slots of one call, seen through its argument list.
struct Call {
  const Array<int>& args;
  int nargs;
  Array<int>& itab;
  Array<double>& rtab;
  Array<C>& ctab;
  Array<Str<1000>>& stab;
  Array<int>& ttab;

  int slot(int i) const { return args(i); }
  int type(int i) const { return ttab(args(i)); }
  int ival(int i) const { return itab(args(i)); }
  double rval(int i) const { return rtab(args(i)); }
  // String argument i with its length (trailing blanks inside quotes kept).
  std::string sval(int i) const {
    return pad(stab(args(i)).str(), static_cast<std::size_t>(std::clamp(itab(args(i)), 0, 1000)));
  }
  // Argument types match the pattern ("i" integer, "r" real, "s" string,
  // "*" any).
  bool is(std::string_view pattern) const {
    if (static_cast<int>(pattern.size()) != nargs) return false;
    for (int i = 1; i <= nargs; ++i) {
      char p = pattern[static_cast<std::size_t>(i - 1)];
      int t = type(i);
      if (p == '*' ? (t < 1 || t > 4) : t != (p == 'i' ? 1 : p == 'r' ? 2 : p == 'c' ? 3 : 4)) return false;
    }
    return true;
  }

  void set_int(int v) {
    itab(args(1)) = v;
    ttab(args(1)) = 1;
  }
  void set_real(double v) {
    rtab(args(1)) = v;
    ttab(args(1)) = 2;
  }
  void set_complex(C v) {
    ctab(args(1)) = v;
    ttab(args(1)) = 3;
  }
  // A string result; its length is its length without trailing blanks.
  void set_string(std::string_view v) {
    stab(args(1)) = v;
    itab(args(1)) = static_cast<int>(stab(args(1)).len());
    ttab(args(1)) = 4;
  }
  void fail() { ttab(args(1)) = 0; }
};

int neg_abs(int n) { return n == INT_MIN ? INT_MIN : -std::abs(n); }

// Value text of the newest variable named name among entries 1..n, or
// nullptr when there is none.
const Str<1000>* find_variable(std::string_view name, int n) {
  int k = ivar(name, vardata::var, std::min(n, vardata::nvar));
  return k > 0 ? &vardata::vardef(k) : nullptr;
}

bool is_null(const Str<1000>& v) { return v == "NULL"; }

// Number of items of a list value: commas outside quoted parts plus one.
int list_length(std::string_view v) {
  if (lenstr(v) == 0) return 0;
  int n = 1;
  bool quoted = false;
  for (char c : v) {
    if (c == '\'') quoted = !quoted;
    if (c == ',' && !quoted) ++n;
  }
  return n;
}

// A macro file name is a candidate path; like the macro loader, a file found
// in restricted mode must pass the file-name check.
bool existmacro(std::string_view s) {
  std::string_view name = trimr(s);
  std::string ext(trimr(vardata::extnsn.str()));
  auto found = [](const std::string& candidate) {
    if (!file_exists(candidate)) return false;
    chknam(candidate);
    return true;
  };
  if (name.find_first_of("/]") != std::string_view::npos) return found(std::string(name) + ext);
  const Str<1000>* path = find_variable("path", vardata::nvar);
  if (!path) return false;
  std::string_view list = path->str();
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    std::string_view dir = trimr(list.substr(start, comma - start));
    while (!dir.empty() && dir.front() == ' ') dir.remove_prefix(1);
    if (!dir.empty() && found(std::string(dir) + "/" + std::string(name) + ext)) return true;
    start = comma + 1;
  }
  return false;
}

// True when a file of that name is open in the interpreter: a readline
// file, an output redirection or the protocol file.
bool file_open(std::string_view name) {
  if (lenstr(name) == 0) return false;
  if (rlnfil(name, false)) return true;
  for (int u = 41; u <= 59; ++u)
    if (outisopen(u) && txteq(loopdata::rnames(u), file_key(name))) return true;
  // The protocol file as opened, not as its name leads from the working
  // directory now.
  return outisopen(40) && outfile(40) == file_key(name);
}

// Functions without arguments.
bool library0(std::string_view n, Call& c) {
  if (n == "cputime") c.set_real(timnow());
  else if (n == "walltime") c.set_int(iwall());
  else if (n == "time") c.set_string(uxtime());
  else if (n == "date") c.set_string(uxdate());
  else if (n == "lasterror") c.set_string(std::string_view(lasterror()).substr(0, 1000));
  else if (n == "macro" || n == "fullmacro") {
    if (vardata::iunit < 11) return false;
    std::string_view f = vardata::filnam(vardata::iunit).str();
    if (n == "macro") {
      std::size_t p = f.find_last_of("/]");
      if (p != std::string_view::npos) f.remove_prefix(p + 1);
    }
    c.set_string(f);
  } else if (n == "rand") {
    std::int32_t seed = 1;
    c.set_real(ran1(seed));
  } else if (n == "gauss") {
    std::int32_t seed = 1;
    c.set_real(gasdev(seed));
  } else if (n == "getpid") c.set_int(vardata::npid >= 1 ? vardata::npid : igtpid());
  else if (n == "irank") c.set_int(vardata::irank);
  // A pass of a parallel loop runs on its process alone: that process is
  // the one that writes for it.
  else if (n == "master") c.set_int(vardata::irank == 0 || inpass() ? 1 : 0);
  else if (n == "maxint") c.set_int(INT_MAX);
  else if (n == "getcwd") {
    std::string buf;
    ugtcwd(buf);
    c.set_string(buf);
  } else if (n == "gethostid") c.set_int(igthid());
  else return false;
  return true;
}

// val, external, global: the value text of a variable.
bool variable_value(std::string_view n, Call& c) {
  if (!(c.is("s") || c.is("s*"))) return false;
  int last = vardata::nvar;
  if (vardata::iunit >= 11) {
    if (n == "external") last = vardata::nlvar(vardata::iunit) - 1;
    if (n == "global") last = vardata::nlvar(11) - 1;
  }
  const Str<1000>* v = find_variable(c.sval(1), last);
  if (v && !is_null(*v)) {
    c.set_string(v->str());
    return true;
  }
  if (c.nargs == 2) {
    if (c.type(2) != 4) return false;
    int a = c.slot(1), b = c.slot(2);
    c.stab(a) = c.stab(b);
    c.itab(a) = c.itab(b);
    c.ttab(a) = 4;
    return true;
  }
  c.set_string("");
  return true;
}

bool library_string(std::string_view n, Call& c) {
  const std::string s = c.sval(1);
  if (n == "lenstr" || n == "len_trim") c.set_int(static_cast<int>(lenstr(s)));
  else if (n == "length") {
    const Str<1000>* v = find_variable(s, vardata::nvar);
    c.set_int(v && !is_null(*v) ? list_length(v->str()) : 0);
  } else if (n == "exist") c.set_int(find_variable(s, vardata::nvar) ? 1 : 0);
  else if (n == "def") {
    const Str<1000>* v = find_variable(s, vardata::nvar);
    c.set_int(v && !is_null(*v) ? 1 : 0);
  } else if (n == "existfile") {
    chknam(s);
    c.set_int(file_exists(s) ? 1 : 0);
  } else if (n == "opened") c.set_int(file_open(s) ? 1 : 0);
  else if (n == "mtime") {
    chknam(s);
    long long t = istamp(s);
    if (t < 0 || t > INT_MAX) return false;
    c.set_int(static_cast<int>(t));
  } else if (n == "existmacro") c.set_int(existmacro(s) ? 1 : 0);
  else if (n == "existcommand") c.set_int(isubr(s) > 0 || existmacro(s) ? 1 : 0);
  else if (n == "getenv") {
    if (tovrakdata::safe) return false;  // the environment is closed in restricted mode
    const char* e = std::getenv(std::string(trimr(s)).c_str());
    c.set_string(e ? std::string_view(e).substr(0, std::min<std::size_t>(std::strlen(e), 1000)) : "");
  } else if (n == "result") {
    int iv = 0, t = 0;
    double rv = 0;
    C cv;
    std::string sv;
    result(s, iv, rv, cv, sv, t);
    switch (t) {
      case 1: c.set_int(iv); break;
      case 2: c.set_real(rv); break;
      case 3: c.set_complex(cv); break;
      case 4: c.set_string(sv); break;
      default: return false;
    }
  } else if (n == "existresult") {
    int iv = 0, t = 0;
    double rv = 0;
    C cv;
    std::string sv;
    result(s, iv, rv, cv, sv, t);
    c.set_int(t > 0 ? 1 : 0);
  } else return false;
  return true;
}

bool library(std::string_view n, Call& c) {
  if (c.nargs == 0) return library0(n, c);
  if (n == "val" || n == "external" || n == "global") return variable_value(n, c);
  if (n == "rand") {
    // A restart is one of gauss as well: a normal deviate saved from
    // before it would come first and make gauss depend on what was drawn
    // before the restart.
    if (c.is("i") || (c.is("ii") && c.ival(2) >= 1)) {
      RandomState state = random_state();
      state.iset = false;
      set_random_state(state);
    }
    if (c.is("i")) {
      std::int32_t seed = neg_abs(c.ival(1));
      c.set_real(ran1(seed));
      return true;
    }
    if (c.is("ii")) {
      int m = c.ival(2);
      if (m < 1) return false;
      std::int32_t seed = neg_abs(c.ival(1));
      double r = 0.0;
      for (int i = 0; i < m; ++i) r = ran1(seed);
      c.set_real(r);
      return true;
    }
    return false;
  }
  if (c.is("s")) return library_string(n, c);
  if (n == "match" && c.is("ss")) {
    c.set_int(match(c.sval(1), c.sval(2)) ? 1 : 0);
    return true;
  }
  if (n == "indexr" && c.is("ss")) {
    c.set_int(static_cast<int>(index(c.sval(1), c.sval(2), true)));
    return true;
  }
  if (n == "sofar" && (c.is("riss") || c.is("iiss"))) {
    c.set_string(sofar(c.type(1) == 1 ? c.ival(1) : c.rval(1), c.ival(2), trimr(c.sval(3)), trimr(c.sval(4))));
    return true;
  }
  if (n == "if" && c.is("i**")) {
    int from = c.slot(c.ival(1) != 0 ? 2 : 3), to = c.slot(1);
    c.itab(to) = c.itab(from);
    c.rtab(to) = c.rtab(from);
    c.ctab(to) = c.ctab(from);
    c.stab(to) = c.stab(from);
    c.ttab(to) = c.ttab(from);
    return true;
  }
  return false;
}

}  // namespace

void intrin(std::string_view name, const Array<int>& args, int nargs, Array<int>& itab,
            Array<double>& rtab, Array<std::complex<double>>& ctab, Array<Str<1000>>& stab,
            Array<int>& ttab) {
  const int r = args(1);
  if (program_hooks.function != nullptr) {
    const int t0 = ttab(r);
    program_hooks.function(name, args, nargs, itab, rtab, ctab, stab, ttab);
    if (ttab(r) >= 1 && ttab(r) <= 4) return;
    ttab(r) = t0;
  }
  Call c{args, nargs, itab, rtab, ctab, stab, ttab};
  if (!library(trimr(name), c)) c.fail();
}

}  // namespace quarn
