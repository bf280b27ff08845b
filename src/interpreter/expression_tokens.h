// Token alphabet of the compiled expression form and the tokenizer, shared
// by the scalar and the list evaluator: operand slots are the letters A..Z,
// operators and comparison codes single characters, function names of an
// expression the characters 128.. (one per distinct name), built-in
// functions their code letters. Internal to the interpreter's evaluators.
#pragma once

#include <cfloat>
#include <charconv>
#include <climits>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>
#include <string>
#include <string_view>

#include "interpreter/expressions.h"
#include "support/fixed_text.h"

namespace quarn::exprtok {

inline bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
inline bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_ident(char c) { return is_letter(c) || is_digit(c) || c == '_'; }

inline bool is_operator(char c) { return std::string_view("^#/|*~-+&0123456789?").find(c) != std::string_view::npos; }

// Class of an operator token in the precedence step; 0 for other tokens.
inline char op_class(char c) {
  switch (c) {
    case '+': case '-': return '+';
    case '*': case '/': case '~': case '|': return '*';
    case '^': case '#': return '^';
    case '&': return '&';
    case '0': case '1': case '2': case '3': case '4': case '5': return '0';
    case '6': return '6';
    case '7': case '8': case '9': case '?': return '7';
    default: return 0;
  }
}

inline bool is_slot_token(char c) { return c >= 'A' && c <= 'Z'; }
inline int slot_of(char c) { return c - 'A' + 1; }
inline char slot_token(int k) { return static_cast<char>('A' + k - 1); }

// Function name k of the expression, written as the character 127 + k.
inline bool is_name_token(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 128 && u <= 127 + kMaxFuncNames;
}
inline int name_of(char c) { return static_cast<unsigned char>(c) - 127; }
inline char name_token(int k) { return static_cast<char>(static_cast<unsigned char>(127 + k)); }

// Token of a comparison or logical operator starting with c (one of
// "=!<>&|", d the next character) and its length; token 0 when c and d make
// no operator.
inline char comparison_token(char c, char d, std::size_t& len) {
  len = 1;
  switch (c) {
    case '=': if (d == '=') { len = 2; return '0'; } return 0;
    case '!': if (d == '=') { len = 2; return '1'; } return '6';
    case '<': if (d == '=') { len = 2; return '3'; } return '2';
    case '>': if (d == '=') { len = 2; return '5'; } return '4';
    case '&': if (d == '&') { len = 2; return '7'; } return 0;
    default: if (d == '|') { len = 2; return '8'; } return 0;
  }
}

// Token of a dotted operator word such as ".eq." or ".and."; 0 for any
// other word.
inline char dotted_token(std::string_view word) {
  static constexpr std::pair<std::string_view, char> kDotted[] = {
      {".eq.", '0'},  {".ne.", '1'},  {".lt.", '2'}, {".le.", '3'},  {".gt.", '4'},  {".ge.", '5'},
      {".not.", '6'}, {".and.", '7'}, {".or.", '8'}, {".eqv.", '9'}, {".neqv.", '?'}};
  for (const auto& [wd, tk] : kDotted)
    if (word == wd) return tk;
  return 0;
}

// Token of a two-character operator sequence ("**", "//", a sign after an
// operator such as "*-"); 0 for any other pair.
inline char operator_pair_token(std::string_view pair) {
  static constexpr std::pair<std::string_view, char> kPairs[] = {
      {"++", '+'}, {"+-", '-'}, {"-+", '-'}, {"--", '+'}, {"*+", '*'},
      {"*-", '~'}, {"/+", '/'}, {"/-", '|'}, {"**", '^'}, {"//", '&'}};
  for (const auto& [pr, tk] : kPairs)
    if (pair == pr) return tk;
  return 0;
}

// Reads a real in decimal notation: digits with an optional point and an
// optional exponent introduced by e, E, d or D. No sign, no blanks.
inline bool parse_real(std::string_view t, double& v) {
  std::string s(t);
  std::size_t i = 0, nd = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++nd;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++nd;
  }
  if (nd == 0) return false;
  if (i < s.size()) {
    char e = s[i];
    if (e != 'e' && e != 'E' && e != 'd' && e != 'D') return false;
    s[i] = 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t ne = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++ne;
    if (ne == 0 || i != s.size()) return false;
  }
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

// Reads a text of digits as a 32-bit integer; false outside the range.
inline bool parse_digits(std::string_view t, int& v) {
  long long x = 0;
  for (char c : t) {
    x = 10 * x + (c - '0');
    if (x > INT_MAX) return false;
  }
  v = static_cast<int>(x);
  return !t.empty();
}

// A name that is no operand and no built-in function: entry k of the
// expression's function names (every occurrence takes a new entry, at most
// kMaxFuncNames). Followed directly by "(" it is the call token of entry k;
// otherwise new_slot(slot) makes an operand that defer(slot, k) marks as a
// call without arguments. False when the names or slots are used up.
template <class NewSlot, class Defer>
bool function_name(std::vector<std::string>& names, std::string& tok, std::string_view name, bool open,
                   NewSlot&& new_slot, Defer&& defer) {
  if (static_cast<int>(names.size()) >= kMaxFuncNames) return false;
  names.push_back(fit(name, 64));
  const int f = static_cast<int>(names.size());
  if (open) {
    tok += name_token(f);
    return true;
  }
  int k = 0;
  if (!new_slot(k)) return false;
  defer(k, f);
  return true;
}

// Reads the tokens of text into tok: the tokenizer of both evaluators. The
// operands go into slots through the evaluator's slot filler f:
//   f.new_slot(k)    opens slot k and appends its token to tok; false when
//                    all slots are in use;
//   f.integer(k, v), f.real(k, v)  a number or a logical constant;
//   f.name(name, open)  a name, open when "(" follows directly; false on
//                    failure (the filler adds slots or tokens itself);
//   f.string(text)   a string literal; false where the evaluator has none.
// Returns 0, or -p for a failure at the token that starts at position p
// (from 1); lastpos is the start of the last token read.
template <class Filler>
int read_tokens(std::string_view text, std::string& tok, Filler& f, int& lastpos) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  auto at = [&](std::size_t j) -> char { return j < n ? text[j] : '\0'; };
  while (i < n) {
    if (static_cast<unsigned char>(text[i]) < 33) {
      ++i;
      continue;
    }
    const int p = static_cast<int>(i) + 1;
    lastpos = p;
    if (tok.size() >= static_cast<std::size_t>(kMaxTokens)) return -p;
    const char c = text[i];
    if (is_letter(c) || c == '_') {
      std::size_t j = i;
      while (j < n && is_ident(text[j])) ++j;
      const std::string_view name = text.substr(i, j - i);
      const bool open = at(j) == '(';
      i = j;
      if (!f.name(name, open)) return -p;
      continue;
    }
    if (is_digit(c) || (c == '.' && !is_lower(at(i + 1)))) {
      std::size_t j = i;
      while (j < n) {
        const char d = text[j];
        if (std::string_view(")*/,:=!<>|& ").find(d) != std::string_view::npos) break;
        if ((d == '+' || d == '-') && j > i && std::string_view("eEdD").find(text[j - 1]) == std::string_view::npos)
          break;
        if (d == '.' && is_lower(at(j + 1)) && is_lower(at(j + 2))) break;
        ++j;
      }
      // Only the first 40 characters count, of an integer the first 20.
      const std::string_view num = text.substr(i, std::min<std::size_t>(j - i, 40));
      i = j;
      int k = 0;
      if (!f.new_slot(k)) return -p;
      if (std::all_of(num.begin(), num.end(), is_digit)) {
        int v = 0;
        if (!parse_digits(num.substr(0, std::min<std::size_t>(num.size(), 20)), v)) return -p;
        f.integer(k, v);
      } else {
        double v = 0.0;
        if (!parse_real(num, v)) return -p;
        f.real(k, v);
      }
      continue;
    }
    if (c == '.') {  // dotted word
      std::size_t j = i + 1;
      while (j < n && is_lower(text[j])) ++j;
      if (j >= n || text[j] != '.') return -p;
      const std::string_view word = text.substr(i, j - i + 1);
      i = j + 1;
      if (const char t = dotted_token(word)) {
        tok += t;
        continue;
      }
      if (word == ".true." || word == ".false.") {
        int k = 0;
        if (!f.new_slot(k)) return -p;
        f.integer(k, word == ".true." ? 1 : 0);
        continue;
      }
      return -p;
    }
    if (std::string_view("=!<>&|").find(c) != std::string_view::npos) {
      if (i + 1 >= n) return -p;
      std::size_t len = 1;
      const char t = comparison_token(c, text[i + 1], len);
      if (!t) return -p;
      tok += t;
      i += len;
      continue;
    }
    if (std::string_view("+-*/").find(c) != std::string_view::npos) {
      if (i + 1 >= n) return -p;
      const char d = text[i + 1];
      if (std::string_view("+-*/").find(d) == std::string_view::npos) {
        tok += c;
        ++i;
        continue;
      }
      if (c == '*' && d == '*') {
        // A sign after the power operator belongs to the exponent, also
        // across blanks ("2 ** -1").
        std::size_t j = i + 2;
        while (j < n && text[j] == ' ') ++j;
        if (at(j) == '+' || at(j) == '-') {
          tok += at(j) == '+' ? '^' : '#';
          i = j + 1;
          continue;
        }
      }
      const char t = operator_pair_token(text.substr(i, 2));
      if (!t) return -p;
      tok += t;
      i += 2;
      continue;
    }
    if (c == '(' || c == ')' || c == ',' || c == ':') {
      tok += c;
      ++i;
      continue;
    }
    if (c == '\'') {
      std::string str;
      std::size_t j = i + 1;
      bool closed = false;
      while (j < n) {
        if (text[j] == '\'') {
          if (j + 1 < n && text[j + 1] == '\'') {
            str += '\'';
            j += 2;
            continue;
          }
          closed = true;
          break;
        }
        str += text[j++];
      }
      if (!closed) return -p;
      i = j + 1;
      if (!f.string(str)) return -p;
      continue;
    }
    return -p;
  }
  return 0;
}

// Class string of the token string tok for the steps of a reduction pass:
// 'A' for an operand slot, 'a' for a function token (is_function), every
// other token as it stands.
template <class IsFunction>
std::string token_classes(const std::string& tok, IsFunction&& is_function) {
  std::string cls(tok.size(), ' ');
  for (std::size_t i = 0; i < tok.size(); ++i) {
    const char c = tok[i];
    cls[i] = is_slot_token(c) ? 'A' : (is_function(c) ? 'a' : c);
  }
  return cls;
}

// The call step with a list of 2 to kMaxArgs arguments: at the first
// "a(A,A" of cls (tok its token string) the function token's position goes
// to at, the argument slots to argv (nargs of them) and the position of the
// closing ")" to close. call when the list is closed there and the function
// takes a list (a function name of the expression, max or min); too_many
// when the list has more than kMaxArgs arguments; none otherwise.
enum class ListCall { none, call, too_many };
inline ListCall find_list_call(const std::string& tok, const std::string& cls, std::size_t& at,
                               int (&argv)[kMaxArgs], int& nargs, std::size_t& close) {
  at = cls.find("a(A,A");
  if (at == std::string::npos) return ListCall::none;
  nargs = 0;
  argv[nargs++] = slot_of(tok[at + 2]);
  std::size_t q = at + 3;
  while (q + 1 < cls.size() && cls[q] == ',' && cls[q + 1] == 'A') {
    if (nargs >= kMaxArgs) return ListCall::too_many;
    argv[nargs++] = slot_of(tok[q + 1]);
    q += 2;
  }
  close = q;
  const char f = tok[at];
  return q < cls.size() && cls[q] == ')' && (is_name_token(f) || f == 'j' || f == 'k') ? ListCall::call
                                                                                         : ListCall::none;
}

// The operator step of one reduction pass: classifies the operators at the
// deepest parenthesis level and applies the one of highest precedence
// (** from the right, then *, /, then + and - with unary signs, //, unary
// signs after an operator, comparisons, .not., .and./.or.). tok is the
// token string and cls its class string (operands as 'A'); binary(op, a, b),
// negate(k) and lnot(k) carry out the operation on slots, replace(p, len,
// keep) rewrites tok. False when no operator applies or an operation fails.
template <class Binary, class Negate, class Not, class Replace>
bool reduce_operators(const std::string& tok, std::string& cls, Binary&& binary_op, Negate&& negate,
                      Not&& lnot, Replace&& replace) {
  const auto npos = std::string::npos;
  std::vector<int> depth(tok.size());
  int d = 0, maxd = 0;
  for (std::size_t i = 0; i < tok.size(); ++i) {
    if (tok[i] == '(') ++d;
    if (tok[i] == ')') --d;
    depth[i] = d;
    maxd = std::max(maxd, d);
  }
  for (std::size_t i = 0; i < tok.size(); ++i)
    if (is_operator(tok[i])) cls[i] = depth[i] == maxd ? op_class(tok[i]) : '@';

  auto binary = [&](std::size_t at) {
    const char op = tok[at + 1];
    if (!binary_op(op, slot_of(tok[at]), slot_of(tok[at + 2]))) return false;
    replace(at, 3, tok[at]);
    return true;
  };
  auto unary = [&](std::size_t at) {
    if (tok[at] == '-' && !negate(slot_of(tok[at + 1]))) return false;
    replace(at, 2, tok[at + 1]);
    return true;
  };
  auto find_unary = [&](std::initializer_list<std::string_view> contexts) -> std::size_t {
    if (cls.compare(0, 2, "+A") == 0) return 0;
    for (std::string_view ctx : contexts)
      if (std::size_t f = cls.find(ctx); f != npos) return f + 1;
    return npos;
  };

  std::size_t p;
  if ((p = cls.rfind("A^A")) != npos) return binary(p);
  if ((p = cls.find("A*A")) != npos) return binary(p);
  if ((p = cls.find("A+A")) != npos) {
    const std::size_t u = find_unary({"(+A", ",+A"});
    return u != npos ? unary(u) : binary(p);
  }
  if ((p = cls.find("A&A")) != npos) return binary(p);
  if ((p = find_unary({"(+A", ",+A", "0+A", "6+A", "7+A"})) != npos) return unary(p);
  if ((p = cls.find("A0A")) != npos) return binary(p);
  if ((p = cls.find("6A")) != npos) {
    if (!lnot(slot_of(tok[p + 1]))) return false;
    replace(p, 2, tok[p + 1]);
    return true;
  }
  if ((p = cls.find("A7A")) != npos) return binary(p);
  return false;
}

}  // namespace quarn::exprtok
