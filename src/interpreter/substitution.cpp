/*
 * Expands references in a command line by repeatedly replacing the rightmost live sign until none
 * is left. Each pass in repvar finds the extent of one reference, gets its text from the variable
 * store or the expression evaluator, passes it through selector if parentheses follow, and splices
 * it in. Inserted text is scanned again, so values may hold further references. The line, its mask
 * and a local record of origins must keep equal lengths, since one index serves all three.
 */
#include "interpreter/substitution.h"

#include <cctype>
#include <complex>
#include <optional>

#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

#include "interpreter/expressions.h"
#include "support/conversion.h"

namespace quarn {

namespace {

// A digit counts even in first place, so "$1" starts a name. The cast is needed because
// std::isalnum is undefined for negative char values.
bool isid(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_';
}

// Mark of position p (from 0); a blank past the end.
char mk(const std::string& mask, std::size_t p) { return p < mask.size() ? mask[p] : ' '; }

std::string itext(int i) { return std::string(trim(intstr(i))); }

std::string rtext(double x) { return realval(x, tovrakdata::ndigit); }

// Evaluates an expression; its text form for substitution, or nothing when
// the expression does not give a value.
std::optional<std::string> evaltext(std::string_view text) {
  int iv = 0, type = 0;
  double rv = 0.0;
  std::complex<double> cv;
  std::string sv;
  eva(text, iv, rv, cv, sv, type);
  switch (type) {
    case 1: return itext(iv);
    case 2: return rtext(rv);
    case 3: return "(" + rtext(cv.real()) + "," + rtext(cv.imag()) + ")";
    // For a string, iv carries its length; it is held within 0 and the size of sv.
    case 4: return sv.substr(0, std::min<std::size_t>(sv.size(), iv > 0 ? iv : 0));
    default: return std::nullopt;
  }
}

std::optional<int> ievatext(std::string_view text) {
  bool err = false;
  int k = ieva(text, err);
  if (err) return std::nullopt;
  return k;
}

// Position (from 0) of the ")" that closes the "(" at p; nested parentheses
// count, text between single quotes is skipped. npos when unclosed.
std::size_t closing(const std::string& line, std::size_t p) {
  // A doubled quote inside a string flips the state twice, so the text after it still counts as
  // quoted.
  int depth = 0;
  bool quote = false;
  for (std::size_t i = p; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\'') quote = !quote;
    if (quote) continue;
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) return i;
  }
  return std::string::npos;
}

// The size test keeps a lone quote, which is both first and last character, from passing as a
// quoted text.
bool quoted(std::string_view s) { return s.size() >= 2 && s.front() == '\'' && s.back() == '\''; }

// Applies the selector text (between the parentheses) to rep.
bool selector(const std::string& sel, char sign, std::string& rep) {
  // Substring i:j, the ":" at depth 1 outside quotes.
  int depth = 0;
  bool quote = false;
  std::size_t colon = std::string::npos;
  for (std::size_t i = 0; i < sel.size(); ++i) {
    char c = sel[i];
    if (c == '\'') quote = !quote;
    if (quote) continue;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    // The selector comes without its outer parentheses, so depth 0 is its own level and the ":" in
    // "f(1:2)" is passed over.
    if (c == ':' && depth == 0) {
      colon = i;
      break;
    }
  }
  if (colon != std::string::npos) {
    std::string si = sel.substr(0, colon), sj = sel.substr(colon + 1);
    // A blank bound keeps its default: "(:3)" starts at 1 and "(2:)" runs to the end of the text.
    int i = 1, j = static_cast<int>(rep.size());
    if (!trim(si).empty()) {
      auto v = ievatext(si);
      if (!v) {
        errmsg(illegal_expression(si));
        return false;
      }
      i = *v;
    }
    if (!trim(sj).empty()) {
      auto v = ievatext(sj);
      if (!v) {
        errmsg(illegal_expression(sj));
        return false;
      }
      j = *v;
    }
    if (j > 1000) j = 1000;
    rep = sub(rep, i, j);
    return true;
  }
  // Element k of a comma-separated list.
  if (auto k = ievatext(sel); k && *k >= 1) {
    // Commas inside quotes do not separate. In a,'b,c',d element 2 runs from position 2 to 6 and
    // is 'b,c'; "$" then strips the quotes, "%" keeps them. The loop goes one step past the text
    // so that the last element is closed too.
    std::string elem;
    int n = 1;
    bool q = false, found = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= rep.size(); ++i) {
      if (i < rep.size() && rep[i] == '\'') q = !q;
      if (i == rep.size() || (rep[i] == ',' && !q)) {
        if (n == *k) {
          elem = rep.substr(start, i - start);
          found = true;
          break;
        }
        ++n;
        start = i + 1;
      }
    }
    // An index beyond the last element gives empty text, not an error.
    if (!found) {
      rep.clear();
      return true;
    }
    elem = std::string(trim(elem));
    if (sign == '$' && quoted(elem)) elem = elem.substr(1, elem.size() - 2);
    rep = elem;
    return true;
  }
  // A format.
  std::string format = "(" + sel + ")";
  if (format.size() > 20) format.resize(20);
  std::string out;
  if (!fmtsel(format, rep, out)) {
    errmsg("Illegal selector/format " + strp(format) + " for expression " + strq(rep) + ".");
    return false;
  }
  rep = out;
  return true;
}

}  // namespace

bool fmtsel(std::string_view format, std::string_view text, std::string& out) {
  // One edit descriptor in parentheses: Iw[.m], Fw.d, Ew.d, ESw.d, Gw.d, Aw.
  std::string f(trim(format));
  if (f.size() < 3 || f.front() != '(' || f.back() != ')') return false;
  std::string d;
  // Blanks are dropped and letters raised, so "( f6.2 )" is read as F6.2.
  for (char c : f.substr(1, f.size() - 2))
    if (c != ' ') d += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string kind;
  std::size_t p = 0;
  // ES is tested before the single letters; otherwise "ES10.3" would be taken as E and fail at the
  // S.
  if (d.compare(0, 2, "ES") == 0) {
    kind = "ES";
    p = 2;
  } else if (!d.empty() && std::string_view("IFEGA").find(d[0]) != std::string_view::npos) {
    kind = d.substr(0, 1);
    p = 1;
  } else {
    return false;
  }
  auto number = [&](int& v) {
    std::size_t q = p;
    while (q < d.size() && std::isdigit(static_cast<unsigned char>(d[q]))) ++q;
    // At most four digits keeps std::stoi within the range of int; p moves on only after a
    // successful read.
    if (q == p || q - p > 4) return false;
    v = std::stoi(d.substr(p, q - p));
    p = q;
    return true;
  };
  int w = 0, m = -1;
  if (!number(w)) return false;
  if (p < d.size() && d[p] == '.') {
    ++p;
    if (!number(m)) return false;
  }
  if (p != d.size()) return false;
  std::string field = sub(text, 1, 40);
  if (kind == "I") {
    if (w < 1) return false;
    auto v = read_i(field);
    if (!v) return false;
    out = fmt_i(*v, w, m);
    return true;
  }
  if (kind == "A") {
    if (m >= 0 || w < 1) return false;
    out = fmt_a(trimr(text), w);
    return true;
  }
  if (m < 0 || w < 1) return false;
  auto v = read_f(field, 0);
  if (!v) return false;
  if (kind == "F") out = fmt_f(*v, w, m);
  else if (kind == "E") out = fmt_e(*v, w, m);
  else if (kind == "ES") out = fmt_es(*v, w, m);
  else out = fmt_g(*v, w, m);
  // The added zero can make the result one character wider than w: ".50" under F3.2 becomes
  // "0.50".
  if (!out.empty() && out[0] == '.') out = "0" + out;
  return true;
}

bool repvar(std::string& line, std::string& mask) {
  using vardata::nvar;
  using vardata::var;
  using vardata::vardef;
  mask.resize(line.size(), ' ');
  // Per character: 'i' inserted by a replacement, 't' an inserted sign
  // taken as text, ' ' typed. An inserted "$" or "%" that starts no
  // reference (a value such as "50%" or "cost $ 5" read from a file) is
  // text: only a sign typed on the line is an error there.
  std::string origin(line.size(), ' ');
  // Only replacements count. A sign set aside as text undoes its step below, and as each sign is
  // set aside once, the loop still ends.
  for (int count = 0;; ++count) {
    // The last sign that is not escaped.
    std::size_t o = std::string::npos;
    // Working from the right resolves inner references first. With i = 2, "$x$i" becomes "$x2" and
    // then names the variable x2, and "$a($i)" becomes "$a(2)".
    for (std::size_t i = line.size(); i-- > 0;) {
      if ((line[i] == '$' || line[i] == '%') && mask[i] != 'E' && origin[i] != 't') {
        o = i;
        break;
      }
    }
    if (o == std::string::npos) return true;
    if (origin[o] == 'i' && (o + 1 >= line.size() || (!isid(line[o + 1]) && line[o + 1] != '{'))) {
      origin[o] = 't';
      --count;
      continue;
    }
    // The test follows the search for a sign, so a line that needs exactly 1000 replacements still
    // succeeds.
    if (count >= kMaxSubstitutions) {
      errmsg("Too many substitutions in command line (self-referring value?).");
      return false;
    }
    const char sign = line[o];
    // The inserted text inherits the mark of its sign, so a value put into quoted text stays
    // marked as quoted.
    const char mark = mask[o];
    std::size_t first = o, last;  // the reference is line[first..last]
    std::string rep;
    if (o + 1 < line.size() && line[o + 1] == '{' && mk(mask, o + 1) != 'E') {
      // ${expression}: the "{" and the sign change places.
      std::swap(line[o], line[o + 1]);
      // The first unescaped "}" ends the expression, with no count of nesting; references inside
      // it were already replaced, as they lie further right.
      std::size_t c = std::string::npos;
      for (std::size_t i = o + 2; i < line.size(); ++i)
        if (line[i] == '}' && mask[i] != 'E') {
          c = i;
          break;
        }
      if (c == std::string::npos) {
        errmsg("Missing \"}\".");
        return false;
      }
      std::string expr = line.substr(o + 2, c - o - 2);
      if (trim(expr).empty()) {
        errmsg("Missing variable or function name.");
        return false;
      }
      auto v = evaltext(expr);
      if (!v) {
        errmsg(illegal_expression(expr));
        return false;
      }
      rep = *v;
      last = c;
    } else {
      if (o + 1 >= line.size() || !isid(line[o + 1])) {
        errmsg("Missing variable or function name.");
        return false;
      }
      std::size_t e = o + 1;
      while (e + 1 < line.size() && isid(line[e + 1])) ++e;
      std::string name = line.substr(o + 1, e - o);
      last = e;
      // A variable wins over a function of the same name, and a "(" after it is then a selector,
      // not an argument list. Names over 64 characters skip the lookup and go to the evaluator.
      int k = name.size() <= 64 ? ivar(name, var, nvar) : 0;
      if (k > 0) {
        if (txteq(vardef(k), "NULL")) {
          errmsg("Undefined variable \"" + strp(name) + "\".");
          return false;
        }
        rep = std::string(trimr(vardef(k)));
        if (sign == '$' && quoted(rep)) rep = rep.substr(1, rep.size() - 2);
      } else {
        std::string expr = name;
        if (e + 1 < line.size() && line[e + 1] == '(') {
          std::size_t c = closing(line, e + 1);
          // An unclosed "(" hands the rest of the line to the evaluator as the call.
          if (c == std::string::npos) c = line.size() - 1;
          expr = line.substr(o + 1, c - o);
          last = c;
        }
        auto v = evaltext(expr);
        if (!v) {
          errmsg("Illegal variable or function call \"" + strp(expr) + "\".");
          return false;
        }
        rep = *v;
      }
    }
    // A selector directly after the reference.
    if (last + 1 < line.size() && line[last + 1] == '(' && mk(mask, last + 1) != 'E') {
      // After a function call this is a second pair, as in "$f(1)(2:3)". If it is unclosed, the
      // "(" stays in the line as plain text.
      std::size_t c = closing(line, last + 1);
      if (c != std::string::npos) {
        if (!selector(line.substr(last + 2, c - last - 2), sign, rep)) return false;
        last = c;
      }
    }
    // "{$x}": the braces go with the reference.
    if (line[first] != '{' && first > 0 && line[first - 1] == '{' && mask[first - 1] != 'E' &&
        last + 1 < line.size() && line[last + 1] == '}' && mask[last + 1] != 'E') {
      // With x = 5, "{$x}y" gives "5y", whereas "$xy" would look up xy. The "${...}" form,
      // recognised by the "{" now at first, keeps any further braces around it.
      --first;
      ++last;
    }
    // A reference alone between single quotes keeps the string well formed.
    if (first > 0 && line[first - 1] == '\'' && last + 1 < line.size() && line[last + 1] == '\'') {
      // Quotes in the value are doubled, so it's between quotes becomes 'it''s'. An empty value
      // becomes one blank, as two adjacent quotes would read as an escaped quote within a string.
      std::string doubled;
      for (char c : rep) {
        doubled += c;
        if (c == '\'') doubled += '\'';
      }
      rep = doubled.empty() ? std::string(" ") : doubled;
    }
    // The new length is checked before anything is changed: a line of 990 with a 2-character
    // reference and a 12-character value reaches exactly 1000 and passes.
    if (line.size() - (last - first + 1) + rep.size() > 1000) {
      errmsg("Command line too long.");
      return false;
    }
    // All three replacements must use the same span and length, or later passes would read marks
    // of the wrong characters.
    line.replace(first, last - first + 1, rep);
    mask.replace(first, last - first + 1, std::string(rep.size(), mark));
    origin.replace(first, last - first + 1, std::string(rep.size(), 'i'));
  }
}

}  // namespace quarn
