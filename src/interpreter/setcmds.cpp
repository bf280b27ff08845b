// The commands set, eval, show, unset, external and global (see setcmds.h).
#include "interpreter/setcmds.h"

#include <algorithm>
#include <complex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "interpreter/expressions.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "interpreter/variables.h"
#include "support/conversion.h"
#include "support/fortran_format.h"

namespace quarn {

namespace {

using namespace vardata;

// Per entry 1..nvar: true when a later variable (anywhere in the store) has
// the same name. One pass from the newest entry down, so that a store of
// tens of thousands of variables is not compared pair by pair.
std::vector<bool> hidden_entries() {
  std::vector<bool> hidden(static_cast<std::size_t>(nvar) + 1, false);
  std::unordered_set<std::string_view> later;
  later.reserve(static_cast<std::size_t>(std::max(nvar, 0)));
  for (int i = nvar; i >= 1; --i)
    if (!later.insert(std::string_view(var(i))).second) hidden[static_cast<std::size_t>(i)] = true;
  return hidden;
}

bool selected(int i, const std::vector<std::string>& patterns) {
  if (patterns.empty()) return !txteq(vardef(i), "NULL");
  for (const std::string& p : patterns)
    if (match(var(i).str(), p)) return true;
  return false;
}

// Variables of the enclosing macro levels that the listing leaves out:
// each enclosing level's parameter count "nparam" and its parameters.
std::vector<bool> enclosing_parameters() {
  std::vector<bool> skip(static_cast<std::size_t>(nvar) + 1, false);
  for (int k = 11; k < iunit; ++k) {
    int first = nlvar(k);
    if (first < 1 || first > nvar || !txteq(var(first), "nparam")) continue;
    int c = 0;
    if (auto v = list_read_i(trim(vardef(first).str()))) c = static_cast<int>(*v);
    for (int j = first; j <= std::min(nvar, first + std::max(c, 0)); ++j) skip[static_cast<std::size_t>(j)] = true;
  }
  return skip;
}

void unset(const std::vector<std::string>& patterns) {
  if (patterns.empty()) return;
  std::vector<bool> gone(static_cast<std::size_t>(nvar) + 1, false);
  const std::vector<bool> hidden = hidden_entries();
  for (int i = 1; i <= nvar; ++i)
    if (!hidden[static_cast<std::size_t>(i)] && selected(i, patterns)) gone[static_cast<std::size_t>(i)] = true;
  std::vector<std::string> names;
  for (int i = 1; i <= nvar; ++i)
    if (gone[static_cast<std::size_t>(i)]) names.emplace_back(trimr(var(i).str()));
  int to = 0;
  for (int i = 1; i <= nvar; ++i) {
    if (gone[static_cast<std::size_t>(i)]) continue;
    ++to;
    if (to != i) {
      var(to) = var(i);
      vardef(to) = vardef(i);
    }
  }
  // Level starts above a removed variable move down with it.
  for (int k = 11; k <= iunit; ++k) {
    int below = 0;
    for (int i = 1; i < nlvar(k) && i <= nvar; ++i)
      if (gone[static_cast<std::size_t>(i)]) ++below;
    nlvar(k) -= below;
  }
  nvar = to;
  for (const char* name : {"echo", "timing", "digits", "prompt", "protocol", "info"}) update(name, true);
  // A program setting follows the variable of its name that is seen now
  // (none for a name that no variable keeps).
  std::unordered_set<std::string> kept;
  for (int i = 1; i <= nvar; ++i) kept.insert(var(i).str());
  for (const std::string& name : names)
    if (kept.count(name) > 0) rebridge(name);
}

void listing(std::string_view word, const std::vector<std::string>& patterns) {
  const bool is_set = word == "set";
  const bool is_show = word == "show";
  int last = nvar;
  if (!is_set && iunit > 10) last = std::min(nvar, nlvar(11) - 1);
  std::vector<bool> skip = enclosing_parameters();
  const std::vector<bool> hidden = hidden_entries();
  std::size_t width = 0;
  for (int i = 1; i <= last; ++i) {
    if (skip[static_cast<std::size_t>(i)]) continue;
    if (is_set && hidden[static_cast<std::size_t>(i)]) continue;
    if (selected(i, patterns)) width = std::max(width, var(i).len());
  }
  if (width == 0) {
    putlin(2, is_set ? "No variables defined." : "No global variables defined.");
    return;
  }
  for (int i = 1; i <= last; ++i) {
    if (skip[static_cast<std::size_t>(i)]) continue;
    const bool h = hidden[static_cast<std::size_t>(i)];
    if ((h && !is_show) || !selected(i, patterns)) continue;
    std::string line = strn(var(i).str(), -static_cast<int>(width)) + " = " + strp(vardef(i).str());
    putlin(2, h ? line + " (hidden)" : line);
  }
}

}  // namespace

void cmdset(std::string_view word, const Array<Str<1000>>& values, int n, const Array<int>& lengths) {
  // The parameters joined into one text.
  std::string text;
  for (int i = 1; i <= n; ++i) text += sub(values(i), 1, lengths(i)) + " ";
  text = fit(trim(text), 1000);
  std::size_t c = index(text, "=");

  if (c > 0) {
    bool colon = c > 1 && text[c - 2] == ':';
    if (colon) text[c - 2] = ' ';
    if (word == "show" || word == "unset") {
      errmsg("Illegal parameter \"=\".");
      return;
    }
    std::string name(trim(text.substr(0, c - 1)));
    if (c == 1 || name.empty()) {
      errmsg("Missing variable name.");
      return;
    }
    std::string value(trim(text.substr(c)));
    bool evaluate = word == "eval" || (!colon && (word == "external" || word == "global"));
    if (evaluate) {
      int iv = 0;
      double rv = 0;
      std::complex<double> cv;
      std::string sv;
      int type = 0;
      eva(value, iv, rv, cv, sv, type);
      switch (type) {
        case 1: value = intstr(iv); break;
        case 2: value = realval(rv, tovrakdata::ndigit); break;
        case 3:
          value = "(" + realval(cv.real(), tovrakdata::ndigit) + "," + realval(cv.imag(), tovrakdata::ndigit) + ")";
          break;
        case 4:
          // The quoted string must fit the 1000 characters of a value whole:
          // a cut one would lose its closing quote and no longer read back.
          if (iv > 998 && index(name, "(") == 0) {
            errmsg("Value too long for the variable " + strq(name) + ".");
            return;
          }
          value = "'" + sv.substr(0, static_cast<std::size_t>(std::max(iv, 0))) + "'";
          break;
        default: errmsg(illegal_expression(value)); return;
      }
    }
    int mode = word == "external" ? kSetExternal : word == "global" ? kSetGlobal : kSetNormal;
    setvar(name, value, mode);
    return;
  }

  if (word == "eval") {
    errmsg("Missing \"=\".");
    return;
  }
  std::vector<std::string> patterns;
  for (int i = 1; i <= n; ++i) {
    std::string p(trim(sub(values(i), 1, lengths(i))));
    if (!p.empty()) patterns.push_back(p);
  }
  if (word == "unset") unset(patterns);
  else listing(word, patterns);
}

}  // namespace quarn
