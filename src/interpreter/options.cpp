// Option definitions and parameter getters (see options.h).
#include "interpreter/options.h"

#include <algorithm>
#include <cctype>

#include "interpreter/expressions.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/variables.h"
#include "interpreter/vardata.h"
#include "support/allocation.h"
#include "support/conversion.h"
#include "support/fortran_format.h"
#include "interpreter/ranges.h"
#include "support/single_precision.h"
#include "support/text_utils.h"

namespace quarn {

namespace {

using namespace paramdata;

// Private state of params, per declared name.
Array<Str<1000>> ptyp(1, maxpar);   // type specification
Array<Str<1000>> pdef(1, maxpar);   // default text ("@_" already replaced)
Array<bool> preq(1, maxpar);        // required
Array<bool> pbare(1, maxpar);       // declared with "==": the bare name is a value
Array<int> pgrp(1, maxpar);         // exclusive group (index of its first name)
Array<int> pmin(1, maxpar);         // shortest accepted abbreviation (0: any)

// Save area of savpar.
struct Saved {
  int npar = 0, nopt = 0;
  Array2<int> ipar{};
  Array2<double> rpar{};
  Array<bool> havep{}, havex{};
  Array<Str<64>> pnam{};
  Array<Str<1000>> pval{};
  Str<64> prefix;
};
Saved saved;

constexpr int kIntLow = -10000000;
constexpr int kIntHigh = 10000000;

bool is_ident(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Replaces every "@_" by one blank, repeatedly.
std::string unblank(std::string s) {
  for (std::size_t p = s.find("@_"); p != std::string::npos; p = s.find("@_")) s.replace(p, 2, " ");
  return s;
}

// Index of name among pnam(first..last), searching from the last entry; 0 when absent.
int find_name(std::string_view name, int first, int last) {
  for (int i = last; i >= first; --i)
    if (txteq(pnam(i), name)) return i;
  return 0;
}

// Value of the newest language variable `name`; false when there is none
// or it has no value ("NULL": declared by var but not set), as everywhere
// else the store is read, so that no option takes the text NULL.
bool variable(const std::string& name, std::string& value) {
  int i = ivar(name, vardata::var, vardata::nvar);
  if (i <= 0 || txteq(vardata::vardef(i), "NULL")) return false;
  value = vardata::vardef(i).str();
  return true;
}

// Reads a bound of a numeric type: an integer (at most 20 characters) or a
// real (at most 40), blanks ignored.
bool read_bound(std::string_view text, bool integer, double& bound) {
  if (integer) {
    auto v = read_i(text.substr(0, std::min<std::size_t>(text.size(), 20)));
    if (!v) return false;
    bound = static_cast<double>(*v);
  } else {
    auto v = read_f(text.substr(0, std::min<std::size_t>(text.size(), 40)));
    if (!v) return false;
    bound = *v;
  }
  return true;
}

// Checks the bounds written around "@i"/"@r" at position at (from 1) of the
// type against the first and last value; false when a bound is violated.
bool check_bounds(const std::string& type, std::size_t at, bool integer, double first, double last) {
  std::size_t lt = index(type, "<");
  if (lt > 0 && lt < at) {
    double b = 0;
    if (read_bound(type.substr(0, lt - 1), integer, b)) {
      bool orequal = chr(type, lt + 1) == '=';
      if (orequal ? first < b : first <= b) return false;
    }
  }
  std::size_t gt = index(type, "<", true);
  if (gt > at) {
    bool orequal = chr(type, gt + 1) == '=';
    std::string rest = type.substr(orequal ? gt + 1 : gt);
    double b = 0;
    if (read_bound(rest, integer, b)) {
      if (orequal ? last > b : last >= b) return false;
    }
  }
  return true;
}

// Converts and checks parameter l by its type. Returns false on an illegal
// value; sets fatal_format when the definition's "$" reference is bad.
bool convert(int l, bool& bad_format) {
  const std::string type = ptyp(l).str();
  std::string value = pval(l).str();
  const std::string& def = pdef(l).str();
  if (type.empty()) return value.empty();
  if (type == "*") return true;
  if (type.compare(0, 2, "@f") == 0) {
    if (type.size() == 2) return true;
    std::string ext = type.substr(2);
    std::size_t dollar = ext.find('$');
    if (dollar != std::string::npos) {
      int k = find_name(ext.substr(dollar + 1), 1, l - 1);
      if (k == 0) {
        bad_format = true;
        return false;
      }
      ext = ext.substr(0, dollar) + pval(k).str();
    }
    // A name that its extension would make longer than a parameter is
    // refused, never cut.
    std::string name = value;
    appext(name, ext, 2 * Str<1000>::capacity);
    if (lenstr(name) > Str<1000>::capacity) return false;
    pval(l) = name;
    return true;
  }
  std::size_t at = index(type, "@i");
  if (at > 0) {
    bool err = false;
    if (index(type, "@ii") > 0) {
      int lo = kIntLow, hi = kIntHigh;
      rangei(value, lo, hi, err);
      if (!err && !def.empty()) {
        int dlo = kIntLow, dhi = kIntHigh;
        bool derr = false;
        rangei(def, dlo, dhi, derr);
        if (derr) return false;
        if (lo == kIntLow) lo = dlo;
        if (hi == kIntHigh) hi = dhi;
      }
      if (err) return false;
      ipar(1, l) = lo;
      ipar(2, l) = hi;
      if (!check_bounds(type, at, true, lo, hi)) return false;
      pval(l) = intstr(lo) + "," + intstr(hi);
    } else {
      int v = ieva(value, err);
      if (err) return false;
      ipar(1, l) = v;
      if (!check_bounds(type, at, true, v, v)) return false;
      pval(l) = intstr(v);
    }
    return true;
  }
  at = index(type, "@r");
  if (at > 0) {
    bool err = false;
    const int nd = tovrakdata::ndigit;
    if (index(type, "@rr") > 0) {
      const double low = -widen(1.0e20f), high = widen(1.0e20f);
      double lo = low, hi = high;
      ranger(value, lo, hi, err);
      if (err) return false;
      if (!def.empty()) {
        double dlo = low, dhi = high;
        bool derr = false;
        ranger(def, dlo, dhi, derr);
        if (!derr) {
          if (lo == low) lo = dlo;
          if (hi == high) hi = dhi;
        }
        if (hi < lo) return false;
      }
      rpar(1, l) = lo;
      rpar(2, l) = hi;
      if (!check_bounds(type, at, false, lo, hi)) return false;
      pval(l) = realval(lo, nd) + "," + realval(hi, nd);
    } else {
      double v = reva(value, err);
      if (err) return false;
      rpar(1, l) = v;
      if (!check_bounds(type, at, false, v, v)) return false;
      pval(l) = realval(v, nd);
    }
    return true;
  }
  // Choice list: an abbreviated value is completed to its alternative.
  Str<1000> word(value);
  int i = inlist(word, type + "*");
  ipar(1, l) = i;
  if (i < 1) return false;
  pval(l) = word;
  return true;
}

}  // namespace

// ---- params ---------------------------------------------------------------------

void params(std::vector<std::string>& values, int& n, std::string_view definition) {
  std::string def = fit(definition, 1000);

  // 1. Prefix part "text:".
  std::size_t colon = def.find(':');
  if (colon != std::string::npos && def.substr(0, colon).find('=') == std::string::npos) {
    setcmd(def.substr(0, colon));
    def = def.substr(colon + 1);
  }

  // 2. Declarations.
  npar = 0;
  int k = 0;
  int npos = -1;   // positional count; -1: not set by "*" / "**"
  int extras = 0;  // 0 none, 1 "*", 2 "**"
  std::size_t p = 0;
  while (p < def.size()) {
    while (p < def.size() && static_cast<unsigned char>(def[p]) <= 32) ++p;
    if (p >= def.size()) break;
    std::size_t e = p;
    while (e < def.size() && static_cast<unsigned char>(def[e]) > 32) ++e;
    std::string item = def.substr(p, e - p);
    p = e;
    if (item == "*" || item == "**") {
      npos = k;
      extras = item == "*" ? 1 : 2;
      continue;
    }
    std::size_t eq = item.find('=');
    if (eq == std::string::npos) {
      // Flag group.
      int group = k + 1;
      std::size_t b = 0;
      while (b <= item.size() && k < maxpar) {
        std::size_t bar = item.find('|', b);
        if (bar == std::string::npos) bar = item.size();
        if (bar > b) {
          ++k;
          pnam(k) = item.substr(b, bar - b);
          pval(k) = "";
          ptyp(k) = "*";
          pdef(k) = "";
          preq(k) = false;
          pbare(k) = false;
          pgrp(k) = group;
          havep(k) = false;
          havex(k) = false;
        }
        b = bar + 1;
      }
      continue;
    }
    if (k >= maxpar) break;
    ++k;
    npar = k;
    pnam(k) = item.substr(0, eq);
    havep(k) = false;
    havex(k) = false;
    pgrp(k) = k;
    std::string rest = item.substr(eq + 1);
    pbare(k) = !rest.empty() && rest[0] == '=';
    if (pbare(k)) rest.erase(0, 1);
    std::size_t last = rest.rfind('=');
    if (last == std::string::npos || (last > 0 && rest[last - 1] == '<')) {
      ptyp(k) = rest;
      pdef(k) = "";
      pval(k) = "";
      preq(k) = true;
    } else {
      ptyp(k) = rest.substr(0, last);
      std::string d = unblank(rest.substr(last + 1));
      pdef(k) = d;
      pval(k) = d;
      preq(k) = false;
    }
  }
  nopt = k;
  if (npos < 0) npos = npar;

  // 3. Too many values.
  if (extras == 0 && n > nopt) {
    errmsg("Illegal parameter " + strq(values[static_cast<std::size_t>(nopt)]) + ".");
    return;
  }

  // 4. Abbreviation marks.
  for (int i = 1; i <= nopt; ++i) {
    std::size_t star = index(pnam(i), "*");
    pmin(i) = 0;
    if (star > 0) {
      std::string s = pnam(i).str();
      s.erase(star - 1, 1);
      pnam(i) = s;
      pmin(i) = star == 1 ? 100000 : static_cast<int>(star) - 1;
    }
  }

  // 5. Matching.
  int nextra = 0;
  for (int m = 1; m <= n; ++m) {
    std::string v = std::string(trimr(values[static_cast<std::size_t>(m - 1)]));
    std::size_t run = 0;
    while (run < v.size() && is_ident(v[run])) ++run;
    const std::string typed = v.substr(0, run);
    enum { kPositional, kBare, kPair } form = kPositional;
    if (!v.empty() && v[0] == '=') {
      form = kPair;
    } else if (run > 0 && run == v.size()) {
      form = kBare;
    } else if (run > 0 && v[run] == '=') {
      form = kPair;
    }
    int o = 0;  // matched name; -1 ambiguous
    if (form != kPositional && run > 0) {
      o = nopt > 0 ? icoman(typed, pnam, nopt) : 0;
      if (o > 0 && pmin(o) > static_cast<int>(run)) {
        if (form == kBare) form = kPositional;
        o = 0;
      }
    }
    auto keep_extra = [&]() {
      ++nextra;
      if (nextra != m) values[static_cast<std::size_t>(nextra - 1)] = values[static_cast<std::size_t>(m - 1)];
    };
    if (form == kBare) {
      int need = std::min<int>(4, static_cast<int>(pnam(o > 0 ? o : 1).len()));
      if (o > 0 && static_cast<int>(run) >= need) {
        if (o > npar) {
          int g = pgrp(o);
          if (havex(g)) {
            errmsg("Duplicate or contradicting option " + strq(pnam(o)) + ".");
            return;
          }
          havep(o) = true;
          havex(g) = true;
          continue;
        }
        if (!pbare(o)) {
          errmsg("Missing value for parameter " + strq(pnam(o)) + ".");
          return;
        }
      }
      form = kPositional;
    }
    if (form == kPair) {
      if (o == 0) {
        if (extras == 2) {
          keep_extra();
          continue;
        }
        errmsg("Unknown parameter name \"" + typed + "\".");
        return;
      }
      if (o < 0) {
        errmsg("Ambiguous parameter name \"" + typed + "\".");
        return;
      }
      if (o > npar) {
        errmsg("Option " + strq(pnam(o)) + " must not have a value.");
        return;
      }
      if (havep(o)) {
        errmsg("Duplicate parameter " + strq(pnam(o)) + ".");
        return;
      }
      pval(o) = v.substr(run + 1);
      havep(o) = true;
      continue;
    }
    // Positional: the value's own position selects the name.
    if (m <= npos) {
      if (havep(m)) {
        errmsg("Duplicate parameter " + strq(pnam(m)) + ".");
        return;
      }
      pval(m) = v;
      havep(m) = true;
    } else if (extras > 0) {
      keep_extra();
    } else {
      errmsg("Illegal parameter " + strq(v) + ".");
      return;
    }
  }
  n = nextra;

  const std::string pre = prefix.str();

  // 6. Flag defaults from variables.
  if (!pre.empty()) {
    for (int f = npar + 1; f <= nopt; ++f) {
      if (havep(f) || havex(pgrp(f))) continue;
      std::string name = pre + pnam(f).str();
      std::string value;
      if (!variable(name, value)) continue;
      bool err = false;
      bool on = leva(value, err);
      if (err) {
        errmsg("Illegal value " + strq(value) + " for option " + strq(pnam(f)) + " from variable " +
               strq(name) + ".");
        return;
      }
      if (on) {
        havep(f) = true;
        havex(pgrp(f)) = true;
      }
    }
  }

  // 7. Parameters: variable defaults, required check, conversion.
  for (int l = 1; l <= npar; ++l) {
    std::string from;
    if (!pre.empty() && !havep(l)) {
      std::string name = pre + pnam(l).str();
      std::string value;
      if (variable(name, value)) {
        pval(l) = value;
        havep(l) = true;
        from = name;
      }
    }
    if (preq(l) && !havep(l)) {
      errmsg("Missing parameter " + strq(pnam(l)) + ".");
      return;
    }
    const std::string shown = pval(l).str();
    bool bad_format = false;
    if (convert(l, bad_format)) continue;
    if (bad_format) {
      errmsg("Illegal use of \"$\" in format.");
      return;
    }
    std::string msg = "Illegal value " + strq(shown) + " for parameter " + strq(pnam(l));
    if (!from.empty()) msg += " from variable " + strq(from);
    errmsg(msg + ".");
    return;
  }
}

// ---- setcmd ---------------------------------------------------------------------

void setcmd(std::string_view text) {
  if (text.find('=') != std::string_view::npos) {
    prefix = "";
    return;
  }
  std::size_t slash = text.rfind('/');
  std::string_view t = slash == std::string_view::npos ? text : text.substr(slash + 1);
  t = trim(t);
  if (t.empty()) {
    prefix = "";
    return;
  }
  // The final "_" needs room in the 64-character field.
  std::string s(t.substr(0, std::min<std::size_t>(t.size(), 63)));
  for (char& c : s)
    if (static_cast<unsigned char>(c) <= 32) c = '_';
  prefix = s + "_";
}

// ---- Getters --------------------------------------------------------------------

namespace {

int parameter_index(std::string_view name) {
  int i = find_name(name, 1, npar);
  if (i == 0) fatmsg("Illegal parameter " + strq(name) + ".");
  return i;
}

}  // namespace

void getpar(std::string_view name, std::string& value) { value = pval(parameter_index(name)).str(); }

std::string getpar(std::string_view name) { return pval(parameter_index(name)).str(); }

int iparam(std::string_view name) { return ipar(1, parameter_index(name)); }

void irange(std::string_view name, int& lo, int& hi) {
  int i = parameter_index(name);
  lo = ipar(1, i);
  hi = ipar(2, i);
}

double rparam(std::string_view name) { return rpar(1, parameter_index(name)); }

void rrange(std::string_view name, double& lo, double& hi) {
  int i = parameter_index(name);
  lo = rpar(1, i);
  hi = rpar(2, i);
}

bool havpar(std::string_view name) { return havep(parameter_index(name)); }

bool option(std::string_view name) {
  int i = find_name(name, npar + 1, nopt);
  if (i == 0) fatmsg("Illegal option " + strq(name) + ".");
  return havep(i);
}

// ---- savpar ---------------------------------------------------------------------

void savpar(int mode) {
  if (mode == 1) {
    saved.npar = npar;
    saved.nopt = nopt;
    saved.ipar = ipar;
    saved.rpar = rpar;
    saved.havep = havep;
    saved.havex = havex;
    saved.pnam = pnam;
    saved.pval = pval;
    saved.prefix = prefix;
  } else if (mode == 2) {
    if (!saved.pnam.allocated()) return;  // nothing saved yet
    npar = saved.npar;
    nopt = saved.nopt;
    ipar = saved.ipar;
    rpar = saved.rpar;
    havep = saved.havep;
    havex = saved.havex;
    pnam = saved.pnam;
    pval = saved.pval;
    prefix = saved.prefix;
  }
}

// ---- cmdsyn: the syntax statement -----------------------------------------------

void cmdsyn(Array<Str<1000>>& values, int& n, Array<int>& lengths) {
  using namespace vardata;
  if (iunit < 11) {
    errmsg("The \"syntax\" command is allowed only in macros.");
    return;
  }
  // One definition from the statement's words; blanks inside a word become
  // "@_" so that a quoted default stays one item.
  std::string def;
  for (int i = 1; i <= n; ++i) {
    std::string w = sub(values(i), 1, lengths(i));
    std::string r;
    for (char c : w) {
      if (c == ' ') r += "@_";
      else r += c;
    }
    values(i) = r;
    lengths(i) = static_cast<int>(r.size());
    if (i > 1) def += ' ';
    def += r;
  }
  def = fit(def, 1000);

  // The macro's parameters: the variables after its "nparam".
  int ip = ivar("nparam", var, nvar);
  if (ip <= 0) {
    errmsg("Missing macro parameter count \"nparam\".");
    return;
  }
  bool err = false;
  int c = 0;
  if (auto v = list_read_i(trim(vardef(ip).str()))) c = static_cast<int>(*v);
  else err = true;
  if (err || c < 0) c = 0;
  c = std::min(c, nvar - ip);
  std::vector<std::string> vals;
  vals.reserve(static_cast<std::size_t>(c));
  for (int i = 1; i <= c; ++i) vals.push_back(vardef(ip + i).str());
  int next = c;
  params(vals, next, def);
  if (haverr()) return;

  // Extras become the macro's positional parameters.
  for (int i = 1; i <= next; ++i) vardef(ip + i) = vals[static_cast<std::size_t>(i - 1)];
  vardef(ip) = intstr(next);

  // Every declared name becomes a variable of the macro.
  for (int i = 1; i <= nopt; ++i) {
    std::string value = i <= npar ? pval(i).str() : (havep(i) ? "1" : "0");
    int pos;
    if (next + i <= c) {
      pos = ip + next + i;
    } else {
      alovar(nvar + 1, 20);
      pos = ++nvar;
    }
    var(pos) = pnam(i);
    vardef(pos) = value;
  }
  // A declared name that is a setting of the interpreter (digits=@i=3) sets
  // it for the macro as an assignment would; the end of the macro puts it
  // back.
  for (int i = 1; i <= nopt; ++i) update(pnam(i).str());
}

}  // namespace quarn
