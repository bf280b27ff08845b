#include "interpreter/variables.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "interpreter/expressions.h"
#include "interpreter/messages.h"
#include "interpreter/program_hooks.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "support/allocation.h"
#include "support/fortran_format.h"
#include "interpreter/ranges.h"
#include "support/text_utils.h"

namespace quarn {

namespace {

constexpr std::size_t kValueLen = 1000;
constexpr std::size_t kNameLen = 64;

// Locks of the information levels: 0 free, 5 locked by an upper-case name.
int lock_screen = 0;
int lock_file = 0;

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_special(std::string_view name) {
  for (const char* s : {"echo", "timing", "digits", "prompt", "protocol", "info", "nproc"})
    if (txteq(name, s)) return true;
  return false;
}

// Positions (from 1) of the commas of text that stand outside single quotes.
std::vector<std::size_t> list_commas(std::string_view text) {
  std::vector<std::size_t> pos;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\'') quoted = !quoted;
    else if (text[i] == ',' && !quoted) pos.push_back(i + 1);
  }
  return pos;
}

// Element k of the list old replaced by value (see setvar).
std::string assign_element(std::string_view old, std::string_view value, long k) {
  std::string cur(txteq(old, "NULL") ? std::string_view() : trimr(old));
  const std::vector<std::size_t> c = list_commas(cur);
  const long m = static_cast<long>(c.size());
  const std::string v(trimr(value));
  // Text before comma i (i >= 1) and from comma i on.
  auto upto = [&](long i) { return cur.substr(0, c[i - 1] - 1); };
  auto from = [&](long i) { return cur.substr(c[i - 1] - 1); };
  if (!v.empty()) {
    if (k == 1) return m == 0 ? v : v + from(1);
    if (k <= m) return upto(k - 1) + "," + v + from(k);
    if (k == m + 1) return upto(m) + "," + v;
    // More commas than a value holds make a list that setvar refuses.
    const long commas = std::min(k - m - 1, static_cast<long>(kValueLen));
    return cur + std::string(static_cast<std::size_t>(commas), ',') + v;
  }
  std::string r;
  if (k <= m)
    r = k == 1 ? from(1) : upto(k - 1) + "," + from(k);
  else if (k == m + 1)
    r = m == 0 ? std::string() : upto(m);
  else
    r = cur;
  // Empty trailing elements disappear.
  std::size_t e = r.size();
  while (e > 0 && (r[e - 1] == ',' || r[e - 1] == ' ')) --e;
  r.resize(e);
  return r;
}

// Text of the error of a special variable.
void illegal_value(std::string_view value, std::string_view name) {
  errmsg("Illegal value " + strq(trimr(value)) + " for the variable " + strq(trimr(name)) + ".");
}

// Makes a new variable for setvar; returns its index.
int new_variable(std::string_view name) {
  using namespace vardata;
  alovar(nvar + 1, 20);
  ++nvar;
  int iv = nvar;
  if (iunit > 10) {
    iv = nlvar(11);
    for (int i = nvar; i > iv; --i) {
      var(i) = var(i - 1);
      vardef(i) = vardef(i - 1);
    }
    for (int l = 11; l <= iunit; ++l) ++nlvar(l);
  }
  var(iv) = name;
  vardef(iv) = "";
  return iv;
}

// Takes back the variable that new_variable has just made: a value refused
// for a variable that did not exist leaves none behind.
void drop_new_variable(int iv) {
  using namespace vardata;
  for (int i = iv; i < nvar; ++i) {
    var(i) = var(i + 1);
    vardef(i) = vardef(i + 1);
  }
  --nvar;
  if (iunit > 10)
    for (int l = 11; l <= iunit; ++l) --nlvar(l);
}

const Str<8> kInfoNames[10] = {"none", "minimal", "normal", "full", "debug",
                               "NONE", "MINIMAL", "NORMAL", "FULL", "DEBUG"};

}  // namespace

void setvar(std::string_view name, std::string_view value, int mode) {
  // The error flag is examined after the bridge and the special-variable
  // update; one set before this call must not undo the assignment.
  const bool had_error = tovrakdata::erflag;
  tovrakdata::erflag = false;
  struct Restore {
    bool had;
    ~Restore() { tovrakdata::erflag = tovrakdata::erflag || had; }
  } restore_flag{had_error};

  const std::string full(trimr(name.substr(0, std::min(name.size(), kValueLen))));
  const std::string val(value.substr(0, std::min(value.size(), kValueLen)));

  // Selector.
  long k = 0;          // element, 0 for a substring
  long i1 = 1, i2 = static_cast<long>(kValueLen);
  std::string vname = full;
  const std::size_t p = index(full, "(");
  if (p == 1) {
    errmsg("Missing variable name.");
    return;
  }
  if (p > 1) {
    vname = full.substr(0, p - 1);
    int depth = 1;
    bool quoted = false;
    std::size_t colon = 0, close = 0;
    for (std::size_t q = p + 1; q <= full.size(); ++q) {
      const char c = full[q - 1];
      if (c == '\'') quoted = !quoted;
      if (quoted || c == '\'') continue;
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (--depth == 0) {
          close = q;
          break;
        }
      } else if (c == ':' && depth == 1 && colon == 0) {
        colon = q;
      }
    }
    // A selector must be closed and end the name.
    if (close == 0 || close != full.size()) {
      errmsg("Illegal selection " + strq(full) + ".");
      return;
    }
    if (colon == 0) {
      bool err = false;
      k = ieva(sub(full, static_cast<long>(p) + 1, static_cast<long>(close) - 1), err);
      if (err || k < 1) {
        errmsg("Illegal selection " + strq(full) + ".");
        return;
      }
    } else {
      const std::string ti = sub(full, static_cast<long>(p) + 1, static_cast<long>(colon) - 1);
      const std::string tj = sub(full, static_cast<long>(colon) + 1, static_cast<long>(close) - 1);
      bool err = false;
      if (lenstr(ti) > 0) {
        i1 = ieva(ti, err);
        if (err) {
          errmsg(illegal_expression(trimr(ti)));
          return;
        }
      }
      if (lenstr(tj) > 0) {
        i2 = ieva(tj, err);
        if (err) {
          errmsg(illegal_expression(trimr(tj)));
          return;
        }
      }
      if (i1 < 1 || i2 < i1 || i2 > static_cast<long>(kValueLen)) {
        errmsg("Illegal substring selection " + strq(full) + ".");
        return;
      }
    }
  }

  // Name check.
  bool ok = !vname.empty() && vname.size() <= kNameLen;
  for (char c : vname) ok = ok && is_name_char(c);
  if (!ok) {
    if (vname.empty())
      errmsg("Missing variable name.");
    else
      errmsg("Illegal variable name " + strq(vname) + ".");
    return;
  }

  // Search.
  using namespace vardata;
  int n = nvar;
  if (iunit > 10) {
    switch (mode) {
      case kSetNormal: n = nvar; break;
      case kSetExternal: n = nlvar(iunit) - 1; break;
      case kSetGlobal: n = nlvar(11) - 1; break;
      default: fatmsg("Illegal variable setting mode.");
    }
  } else if (mode < kSetNormal || mode > kSetGlobal) {
    fatmsg("Illegal variable setting mode.");
  }
  // Only a search that stops short of the newest variables (external,
  // global) can find one that a newer variable of its name hides.
  const bool may_be_hidden = n != nvar;
  int iv = ivar(vname, var, n);
  const bool created = iv == 0;
  if (created) iv = new_variable(vname);
  const std::string saved = vardef(iv).str();
  auto refuse = [&] {
    if (created)
      drop_new_variable(iv);
    else
      vardef(iv) = saved;
  };

  // Assignment.
  if (k > 0) {
    const std::string list = assign_element(vardef(iv).str(), val, k);
    // A list that outgrows the value would silently lose the element.
    if (list.size() > kValueLen) {
      refuse();
      errmsg("Value too long for the variable " + strq(vname) + ".");
      return;
    }
    vardef(iv) = list;
  } else {
    std::string cur = vardef(iv).padded();
    const std::string part = pad(val, static_cast<std::size_t>(i2 - i1 + 1));
    cur.replace(static_cast<std::size_t>(i1 - 1), part.size(), part);
    vardef(iv) = cur;
  }

  // The program's variable bridge, then the special variables.
  if (program_hooks.variable != nullptr) program_hooks.variable(vname, vardef(iv));
  if (tovrakdata::erflag) {
    refuse();
    return;
  }
  // A variable hidden by a newer one of its name (global or external past
  // a macro's local copy of a setting): the value was checked, and the
  // setting goes back to the value of the variable that commands see.
  if (may_be_hidden && ivar(vname, var, nvar) != iv) rebridge(vname);
  if (is_special(vname)) {
    update(vname);
    if (tovrakdata::erflag) refuse();
  }
}

void rebridge(std::string_view name) {
  using namespace vardata;
  if (program_hooks.variable == nullptr || is_special(name)) return;
  const int iv = ivar(name, var, nvar);
  if (iv == 0 || txteq(vardef(iv), "NULL")) return;
  Str<1000> value = vardef(iv);
  const bool had_error = tovrakdata::erflag;
  tovrakdata::erflag = false;
  program_hooks.variable(trimr(name), value);
  tovrakdata::erflag = tovrakdata::erflag || had_error;
}

void update(std::string_view name, bool rescope) {
  using namespace vardata;
  using namespace tovrakdata;
  int iv = ivar(name, var, nvar);
  if (iv > 0 && txteq(vardef(iv), "NULL")) iv = 0;
  const std::string value = iv > 0 ? vardef(iv).str() : std::string();

  if (txteq(name, "echo")) {
    if (iv == 0) {
      iecho = 0;
      return;
    }
    static const char* const words[4] = {"off", "on", "full", "large"};
    static const char* const upper[4] = {"OFF", "ON", "FULL", "LARGE"};
    int code = 0;
    for (int i = 0; i < 4; ++i) {
      if (txteq(value, words[i])) code = i + 1;
      if (txteq(value, upper[i])) code = -(i + 1);
    }
    if (code == 0) {
      illegal_value(value, name);
      return;
    }
    // As for info below: after a scope change the variable seen decides.
    if (rescope) iecho = std::abs(iecho);
    if (iecho < 0 && code > 0)
      vardef(iv) = upper[-iecho - 1];
    else
      iecho = code;
  } else if (txteq(name, "timing")) {
    if (iv == 0) {
      timing = widen(1.0e20f);
      return;
    }
    const auto t = read_f(sub(value, 1, 40));
    if (!t) {
      illegal_value(value, name);
      return;
    }
    timing = *t;
  } else if (txteq(name, "digits")) {
    if (iv == 0) {
      ndigit = 6;
      return;
    }
    const auto d = read_i(sub(value, 1, 20));
    if (!d || *d < 1 || *d > 15) {
      illegal_value(value, name);
      return;
    }
    ndigit = static_cast<int>(*d);
  } else if (txteq(name, "nproc")) {
    // The subprocesses of a parallel loop: refused where it is set, not
    // at the next loop.
    if (iv == 0) return;
    const auto n = read_i(sub(value, 1, 20));
    if (!n || *n < 1)
      errmsg("Illegal value " + strq(trimr(value)) + " for the variable \"nproc\": it must be a number of processes of at least 1.");
  } else if (txteq(name, "prompt")) {
    prompt = iv > 0 ? value : std::string();
  } else if (txteq(name, "protocol")) {
    outclose(40);
    if (lenstr(value) == 0) return;
    chknam(value);
    if (!outopen(40, value, true)) illegal_value(value, name);
  } else if (txteq(name, "info")) {
    if (iv == 0) {
      std::string blank = " ";
      updinf(blank, -1);
    } else {
      const bool had_error = erflag;
      erflag = false;
      // Leaving a macro level or unset: the levels follow the variable now
      // seen, whose text tells whether they are fixed (upper case); a lock
      // of a variable that is gone goes with it.
      if (rescope) lock_screen = lock_file = 0;
      updinf(vardef(iv), 1);
      const bool failed = erflag;
      erflag = erflag || had_error;
      if (failed) return;
    }
    infos2 = infos;
    infof2 = infof;
  }
}

void updinf(std::string& text, int mode) {
  using namespace tovrakdata;
  if (mode < 0) {
    infos = infof = 3;
    lock_screen = lock_file = 0;
    return;
  }
  std::string_view t = trimr(text);
  std::string_view ws = t, wf = t;
  if (const std::size_t c = index(t, ","); c > 0) {
    ws = t.substr(0, c - 1);
    wf = t.substr(c);
    while (!wf.empty() && wf.front() == ' ') wf.remove_prefix(1);
  }
  const int s = icoman(ws, kInfoNames, 10);
  const int f = icoman(wf, kInfoNames, 10);
  if (s < 1 || f < 1) {
    errmsg("Illegal information level " + strq(t) + ".");
    return;
  }
  auto apply = [mode](int e, int& level, int& lock) {
    if (e <= 5) {
      if (lock == 0) level = e;
    } else {
      level = e - 5;
      if (mode == 1) lock = 5;
    }
  };
  apply(s, infos, lock_screen);
  apply(f, infof, lock_file);
  std::string r = kInfoNames[lock_screen + infos - 1].str();
  if (infof != infos || lock_file != lock_screen) r += "," + kInfoNames[lock_file + infof - 1].str();
  text = r;
}

void updinf(Str<1000>& text, int mode) {
  std::string t = text.str();
  updinf(t, mode);
  text = t;
}

}  // namespace quarn
