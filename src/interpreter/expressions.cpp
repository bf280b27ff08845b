// Scalar expression evaluator: the text is read into a string of
// one-character tokens (operands go to lettered slots), then fixed patterns
// reduce the token string, deepest parentheses first, until a single operand
// is left.
#include "interpreter/expressions.h"

#include "interpreter/expression_tokens.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "interpreter/intrinsics.h"
#include "interpreter/messages.h"
#include "interpreter/vardata.h"
#include "support/conversion.h"
#include "support/fortran_format.h"

namespace quarn {

namespace {

using C = std::complex<double>;

// Built-in functions, sorted by name, with the token written for each.
struct Builtin {
  std::string_view name;
  // Stands for the function in the token string; reduce_pass and evabuiltin choose by this
  // character alone, so it has to differ from entry to entry.
  char code;
};
// The name order is a requirement, since builtin_code searches by halving: an entry out of place
// can be missed. "log" stands before "log10" because a prefix sorts first.
constexpr Builtin kBuiltins[] = {
    {"abs", 'f'},   {"acos", 't'}, {"aimag", 'z'}, {"aint", 'c'}, {"anint", 'd'}, {"asin", 's'},
    {"atan", 'u'},  {"atan2", 'v'}, {"char", '"'},  {"cmplx", '_'}, {"conjg", ';'}, {"cos", 'q'},
    {"cosh", 'x'},  {"dim", 'i'},  {"exp", 'm'},   {"ichar", '!'}, {"index", '%'}, {"int", 'a'},
    {"len", '$'},   {"log", 'n'},  {"log10", 'o'}, {"max", 'j'},   {"min", 'k'},   {"mod", 'g'},
    {"nint", 'e'},  {"real", 'b'}, {"sign", 'h'},  {"sin", 'p'},   {"sinh", 'w'},  {"sqrt", 'l'},
    {"tan", 'r'},   {"tanh", 'y'},
};

// Functions that take two arguments (max and min take 2 to 19); written
// with one argument they give it unchanged.
bool two_argument(char code) { return std::string_view("vi%jkgh_").find(code) != std::string_view::npos; }

// Set by an integer result outside the 32-bit range; cleared at the start
// of every evaluation.
bool overflowed = false;

// An integer result v to slot k; false (and the overflow noted) outside the
// 32-bit range.
bool set_checked(OperandSlots& s, int k, long long v);

using namespace exprtok;

// Tells token_classes which tokens count as functions; they appear as 'a' in the class string that
// reduce_pass searches, while operands appear as 'A'.
bool is_function_token(char c) { return is_name_token(c) || is_builtin_code(c); }

// The string between the outer quotes of a quoted text, doubled quotes made
// single; a single quote inside ends it.
std::string unquote(std::string_view q) {
  std::string r;
  // Starts after the opening quote and stops before the closing one, so the text needs both for
  // its whole content to come through.
  for (std::size_t i = 1; i + 1 < q.size(); ++i) {
    if (q[i] == '\'') {
      // The pair must lie wholly before the closing quote. In 'it''s' the quote at index 3 has its
      // partner at 4, and the result is it's; in 'a'b' the lone quote ends the string at a.
      if (i + 2 < q.size() && q[i + 1] == '\'') {
        r += '\'';
        ++i;
      } else {
        break;
      }
    } else {
      r += q[i];
    }
  }
  return r;
}

// Compares two strings as if the shorter were filled with blanks.
int compare_padded(std::string_view a, std::string_view b) {
  std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so that characters above 127 sort after the ASCII ones whatever the
    // sign of char. "ab" equals "ab  ", because the missing places count as blanks.
    unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
    unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

// A finite real result goes to slot k.
bool set_real(OperandSlots& s, int k, double v) {
  // Infinity and NaN are refused here, which lets callers compute first and have overflow or an
  // undefined result reported as a failure. The slot is left unchanged in that case.
  if (!std::isfinite(v)) return false;
  s.rtab(k) = v;
  s.ttab(k) = 2;
  return true;
}
bool set_complex(OperandSlots& s, int k, C v) {
  if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) return false;
  s.ctab(k) = v;
  s.ttab(k) = 3;
  return true;
}
// Changes the integer entry and the type; the real and complex entries of the slot keep their old
// values, so a reader must look at the type first. Logical results are stored this way too, as 1
// or 0.
void set_int(OperandSlots& s, int k, int v) {
  s.itab(k) = v;
  s.ttab(k) = 1;
}
bool set_checked(OperandSlots& s, int k, long long v) {
  if (v < INT_MIN || v > INT_MAX) {
    overflowed = true;
    return false;
  }
  set_int(s, k, static_cast<int>(v));
  return true;
}
// A real rounded or truncated to an integer; false outside the 32-bit range.
bool set_int_from(OperandSlots& s, int k, double v) {
  // Written as a negated test so that NaN fails as well. The bounds are open and lie one outside
  // the int range, so -2147483648.0 passes and 2147483648.0 does not. The overflow flag is not set
  // here.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return false;
  set_int(s, k, static_cast<int>(v));
  return true;
}

// Meant for types 1 and 2; callers handle complex and string operands before they come here.
double as_real(const OperandSlots& s, int k) { return s.ttab(k) == 1 ? s.itab(k) : s.rtab(k); }
C as_complex(const OperandSlots& s, int k) {
  switch (s.ttab(k)) {
    case 1: return C(s.itab(k), 0.0);
    case 2: return C(s.rtab(k), 0.0);
    default: return s.ctab(k);
  }
}

// Integer power with ok reporting failure. The bases 0, 1 and -1 are settled first because their
// powers never grow, and the loop below would otherwise run for the full exponent.
int int_power(int base, int n, bool& ok) {
  ok = true;
  if (n == 0 || base == 1) return 1;
  if (base == 0 && n > 0) return 0;
  // Works for negative exponents too: -3 % 2 is -1, not 0, so (-1)^-3 gives -1.
  if (base == -1) return (n % 2 == 0) ? 1 : -1;
  // A reciprocal of a larger integer truncates to 0, so 2^-3 is 0; a zero base would be a division
  // by zero and fails.
  if (n < 0) {
    if (base == 0) ok = false;
    return 0;
  }
  // |base| >= 2 here: the result leaves the 32-bit range within 32 factors.
  long long r = 1;
  for (int m = 0; m < n; ++m) {
    // r is inside the 32-bit range before each step, so the product fits in 64 bits and the test
    // after it is reliable. 2^31 fails at the 31st factor, while (-2)^31 is exactly the lowest int
    // and passes.
    r *= base;
    if (r < INT_MIN || r > INT_MAX) {
      overflowed = true;
      ok = false;
      return 0;
    }
  }
  return static_cast<int>(r);
}

template <class T>
bool repeated_power(T x, int n, T& r) {
  // Widened before the sign change, because the negative of the lowest int does not fit in an int.
  long long m = n;
  if (m < 0) {
    if (x == T(0)) return false;
    x = T(1) / x;
    m = -m;
  }
  r = T(1);
  // Goes through the bits of m while x runs through the repeated squares: for m = 13, binary 1101,
  // the factors taken are x, x^4 and x^8. m = 0 leaves 1, even for a zero base. An overflow shows
  // as a non-finite r, which the caller's setter refuses.
  for (; m; m >>= 1) {
    if (m & 1) r *= x;
    x *= x;
  }
  return true;
}

// The result replaces operand a, with its type changed if needed; operand b is only read. Strings
// and unset slots are turned away at the start.
bool arithmetic(char op, int a, int b, OperandSlots& s) {
  int ta = s.ttab(a), tb = s.ttab(b);
  if (ta < 1 || ta > 3 || tb < 1 || tb > 3) return false;
  if (op == '^') {
    // Integer exponents go by multiplication, so a negative real base is allowed: (-2.0)^3 gives
    // -8.0.
    if (tb == 1) {
      int n = s.itab(b);
      if (ta == 1) {
        bool ok;
        int r = int_power(s.itab(a), n, ok);
        if (ok) set_int(s, a, r);
        return ok;
      }
      if (ta == 2) {
        double r;
        return repeated_power(s.rtab(a), n, r) && set_real(s, a, r);
      }
      C r;
      return repeated_power(s.ctab(a), n, r) && set_complex(s, a, r);
    }
    if (ta == 3 || tb == 3) {
      C x = as_complex(s, a), y = as_complex(s, b);
      if (x == C(0.0, 0.0)) return false;
      return set_complex(s, a, std::pow(x, y));
    }
    // The exponent is real here, since integer and complex ones were handled above; the base may
    // still be an integer.
    double x = as_real(s, a), y = s.rtab(b);
    if (x == 0.0 && y < 0.0) return false;
    return set_real(s, a, std::pow(x, y));  // a negative base with a fraction fails (NaN)
  }
  // The type numbers rise from integer to real to complex, so the larger one is the common type: 3
  // + 2.5 is computed as real and gives 5.5.
  int t = std::max(ta, tb);
  if (t == 1) {
    // 64-bit operands hold any sum, difference or product of two ints, and also the lowest int
    // divided by -1; set_checked then decides whether the result fits.
    long long x = s.itab(a), y = s.itab(b);
    long long r = 0;
    switch (op) {
      case '+': r = x + y; break;
      case '-': r = x - y; break;
      case '*': r = x * y; break;
      default:
        if (y == 0) return false;
        // Division truncates toward zero, so -7/2 gives -3.
        r = x / y;
        break;
    }
    return set_checked(s, a, r);
  }
  if (t == 2) {
    double x = as_real(s, a), y = as_real(s, b);
    switch (op) {
      case '+': return set_real(s, a, x + y);
      case '-': return set_real(s, a, x - y);
      case '*': return set_real(s, a, x * y);
      default:
        if (y == 0.0) return false;
        return set_real(s, a, x / y);
    }
  }
  C x = as_complex(s, a), y = as_complex(s, b);
  switch (op) {
    case '+': return set_complex(s, a, x + y);
    case '-': return set_complex(s, a, x - y);
    case '*':
      // (1,2)*(3,4) gives (3-8, 4+6) = (-5,10).
      return set_complex(s, a, C(x.real() * y.real() - x.imag() * y.imag(),
                                 x.real() * y.imag() + x.imag() * y.real()));
    default: {
      // d is the squared modulus of the divisor: for (1,2)/(3,4) it is 25, and the quotient is
      // (11/25, 2/25) = (0.44,0.08).
      double d = y.real() * y.real() + y.imag() * y.imag();
      if (d == 0.0) return false;
      return set_complex(s, a, C((x.real() * y.real() + x.imag() * y.imag()) / d,
                                 (x.imag() * y.real() - x.real() * y.imag()) / d));
    }
  }
}

// Brings the operands to one number c, then reads the operator from it; '0' to '5' stand for
// equal, not equal, less, less or equal, greater, greater or equal. The answer goes to slot a as
// integer 1 or 0.
bool comparison(char op, int a, int b, OperandSlots& s) {
  int ta = s.ttab(a), tb = s.ttab(b);
  int c;  // -1, 0, 1
  if (ta == 4 || tb == 4) {
    // A string compares with another string, never with a number.
    if (ta != tb) return false;
    c = compare_padded(slot_string(s, a), slot_string(s, b));
  } else if (ta == 3 || tb == 3) {
    // Complex numbers have no order, so just the two equality tests are accepted; c = 1 then means
    // "different", not "greater".
    if (op != '0' && op != '1') return false;
    c = as_complex(s, a) == as_complex(s, b) ? 0 : 1;
  } else if (ta == 1 && tb == 1) {
    c = s.itab(a) < s.itab(b) ? -1 : (s.itab(a) > s.itab(b) ? 1 : 0);
  } else {
    double x = as_real(s, a), y = as_real(s, b);
    // With c = 2 the not-equal test alone comes out true.
    c = x < y ? -1 : (x > y ? 1 : (x == y ? 0 : 2));  // 2: unordered
  }
  bool r = false;
  switch (op) {
    case '0': r = c == 0; break;
    case '1': r = c != 0; break;
    case '2': r = c == -1; break;
    case '3': r = c == -1 || c == 0; break;
    case '4': r = c == 1; break;
    default: r = c == 1 || c == 0; break;
  }
  set_int(s, a, r ? 1 : 0);
  return true;
}

// Splits a list value at the commas outside quoted parts and turns item k
// into a value; false when there is no such item or it is not a value.
bool list_element(std::string_view list, int k, int slot, OperandSlots& s) {
  if (k < 1) return false;
  int item = 1;
  std::size_t start = 0;
  bool quoted = false;
  std::size_t i = 0;
  for (; i < list.size(); ++i) {
    // A doubled quote flips the state twice and so leaves it unchanged. In 10,'a,b',30 the comma
    // inside the quotes does not split, and item 2 is 'a,b'.
    if (list[i] == '\'') quoted = !quoted;
    if (list[i] == ',' && !quoted) {
      if (item == k) break;
      ++item;
      start = i + 1;
    }
  }
  // The list ended before item k was reached; the last item has no comma after it and is cut at
  // the end of the list.
  if (item < k) return false;
  std::string_view it = list.substr(start, i - start);
  while (!it.empty() && static_cast<unsigned char>(it.front()) < 33) it.remove_prefix(1);
  // An empty item, as the second one in 1,,3, is no value.
  if (it.empty()) return false;
  int iv = 0, t = 0;
  double rv = 0;
  C cv;
  std::string sv;
  varval(it, iv, rv, cv, sv, t);
  switch (t) {
    case 1: set_int(s, slot, iv); return true;
    case 2: return set_real(s, slot, rv);
    case 3: return set_complex(s, slot, cv);
    case 4: set_slot_string(s, slot, sv); s.itab(slot) = iv; return true;
    default: return false;
  }
}

// Working storage of one evaluation.
struct Work {
  // Slots are numbered from 1, which is why the arrays below have one element more than kMaxSlots.
  OperandSlots s{kMaxSlots};
  std::string tok;             // token string
  int nslot = 0;
  int defvar[kMaxSlots + 1] = {};  // deferred: >0 variable entry, <0 function name, 0 none
  bool paren[kMaxSlots + 1] = {};  // variable followed directly by "("
  // Referred to by position counted from 1, so that the negated number in defvar can never be 0.
  std::vector<std::string> names;  // function names of this expression
};

// Takes the next slot, clears it to type 0 and appends its token, so tokens and slots come in the
// same order. False when the slots are used up, with nothing changed.
bool new_slot(Work& w, int& k) {
  if (w.nslot >= kMaxSlots) return false;
  k = ++w.nslot;
  w.s.ttab(k) = 0;
  w.s.itab(k) = 0;
  w.s.rtab(k) = 0.0;
  w.s.ctab(k) = C();
  w.s.stab(k) = "";
  w.tok += slot_token(k);
  return true;
}

// The scalar evaluator's slot filler: variables and argument-less
// functions are deferred to the resolution step; string literals allowed.
struct ScalarFiller {
  Work& w;
  bool new_slot(int& k) { return quarn::new_slot(w, k); }
  void integer(int k, int v) { set_int(w.s, k, v); }
  void real(int k, double v) { set_real(w.s, k, v); }
  bool name(std::string_view name, bool open) {
    // The order of lookup settles name clashes: a variable is found before a built-in function of
    // the same name, and a built-in before a library function.
    if (const int v = ivar(name, vardata::var, vardata::nvar); v > 0) {
      int k = 0;
      if (!new_slot(k)) return false;
      w.defvar[k] = v;
      w.paren[k] = open;
      return true;
    }
    // A built-in adds its token but no slot, because its result will go into the slot of its first
    // argument.
    if (const char code = builtin_code(name)) {
      w.tok += code;
      return true;
    }
    // The second function marks the slot with the negated function number, which resolve reads as
    // a call without arguments.
    return function_name(w.names, w.tok, name, open, [&](int& k) { return new_slot(k); },
                         [&](int k, int f) { w.defvar[k] = -f; });
  }
  bool string(const std::string& text) {
    int k = 0;
    if (!new_slot(k)) return false;
    set_slot_string(w.s, k, text);
    return true;
  }
};

// Reads the tokens of text; see exprtok::read_tokens.
int read_tokens(std::string_view text, Work& w, int& lastpos) {
  ScalarFiller f{w};
  return exprtok::read_tokens(text, w.tok, f, lastpos);
}

// Calls the function library for function name f with the argument slots.
bool call_intrin(Work& w, int f, const int* argv, int nargs) {
  // Holds at least one slot number even when nargs is 0, because argv[0] also names the slot for
  // the result.
  Array<int> args(1, std::max(nargs, 1));
  for (int i = 0; i < std::max(nargs, 1); ++i) args(i + 1) = argv[i];
  intrin(w.names[f - 1], args, nargs, w.s.itab, w.s.rtab, w.s.ctab, w.s.stab, w.s.ttab);
  // Success is judged by the type left in the result slot; anything outside 1 to 4 is a failure.
  int t = w.s.ttab(argv[0]);
  return t >= 1 && t <= 4;
}

bool resolve(Work& w) {
  for (int k = 1; k <= w.nslot; ++k) {
    int d = w.defvar[k];
    if (d > 0) {
      const Str<1000>& value = vardata::vardef(d);
      // A variable before "(" keeps its raw text, quotes included, as a string: whether it is a
      // list element or a substring is known only once the tokens in the parentheses are reduced.
      if (w.paren[k]) {
        w.s.stab(k) = value;
        w.s.itab(k) = static_cast<int>(value.len());
        w.s.ttab(k) = 4;
      } else {
        int iv = 0, t = 0;
        double rv = 0;
        C cv;
        std::string sv;
        // Otherwise the text must be one complete value; a text varval cannot read makes the whole
        // expression fail.
        varval(value.str(), iv, rv, cv, sv, t);
        switch (t) {
          case 1: set_int(w.s, k, iv); break;
          case 2: if (!set_real(w.s, k, rv)) return false; break;
          case 3: if (!set_complex(w.s, k, cv)) return false; break;
          case 4: set_slot_string(w.s, k, sv); w.s.itab(k) = iv; break;
          default: return false;
        }
      }
    } else if (d < 0) {
      int argv[1] = {k};
      // Type 0 before the call, so that a function which sets no result is seen as failed.
      w.s.ttab(k) = 0;
      if (!call_intrin(w, -d, argv, 0)) return false;
    }
  }
  return true;
}

// One reduction pass; false when no rule applies or a rule fails.
bool reduce_pass(Work& w) {
  // Applies the first rule that matches and returns; eva calls again until one operand is left.
  // The order of the rules matters, because a shorter pattern also occurs inside a longer one.
  std::string& tok = w.tok;
  std::string cls = token_classes(tok, is_function_token);
  OperandSlots& s = w.s;
  // Collapses a matched stretch into one token, the slot that holds the result. Positions in cls
  // are out of date afterwards, so each rule returns at once.
  auto replace = [&](std::size_t p, std::size_t len, char keep) { tok.replace(p, len, 1, keep); };
  const auto npos = std::string::npos;

  // 1. complex constant
  std::size_t p = cls.find("(A,A)");
  // A function token in front makes this an argument pair, as in atan2(A,A), and leaves it to the
  // later rules.
  if (p != npos && (p == 0 || cls[p - 1] != 'a')) {
    int a = slot_of(tok[p + 1]), b = slot_of(tok[p + 3]);
    // Both parts must have the same type: (1,2) and (1.0,2.0) are constants, (1,2.0) is an error.
    if (s.ttab(a) == 1 && s.ttab(b) == 1) {
      if (!set_complex(s, a, C(s.itab(a), s.itab(b)))) return false;
    } else if (s.ttab(a) == 2 && s.ttab(b) == 2) {
      if (!set_complex(s, a, C(s.rtab(a), s.rtab(b)))) return false;
    } else {
      return false;
    }
    replace(p, 5, tok[p + 1]);
    return true;
  }
  // 2. list element
  p = cls.find("A(A)");
  if (p != npos) {
    int a = slot_of(tok[p]), b = slot_of(tok[p + 2]);
    if (s.ttab(a) != 4 || s.ttab(b) != 1) return false;
    // slot_string hands over a copy, so the element can be written into the slot the list came
    // from. With the text 5,7,9 and index 2 the slot becomes integer 7.
    if (!list_element(slot_string(s, a), s.itab(b), a, s)) return false;
    replace(p, 4, tok[p]);
    return true;
  }
  // 3. substring
  {
    std::size_t len = 6;
    p = cls.find("A(A:A)");
    // The comma joins both assignments under the if, so len changes along with the pattern
    // searched for.
    if (p == npos) p = cls.find("A(A:)"), len = 5;
    if (p == npos) p = cls.find("A(:A)"), len = 5;
    if (p != npos) {
      int a = slot_of(tok[p]);
      std::string q = slot_string(s, a);
      // The slot must hold quoted text, as resolve stores it for a variable before "("; a list or
      // a number cannot be cut this way.
      if (s.ttab(a) != 4 || q.size() < 3 || q.front() != '\'' || q.back() != '\'') return false;
      std::string body = unquote(q);
      long from = 1, to = static_cast<long>(body.size());
      // A missing bound shows as ':' at the place tested, and the default from the line above
      // stays. In A(A:) the place p+3 is the colon, so the piece runs to the end of the text.
      if (cls[p + 2] == 'A') {
        int b = slot_of(tok[p + 2]);
        if (s.ttab(b) != 1) return false;
        from = s.itab(b);
      }
      if (cls[p + len - 2] == 'A') {
        int c = slot_of(tok[p + len - 2]);
        if (s.ttab(c) != 1) return false;
        to = s.itab(c);
      }
      std::string piece;
      // A reversed range gives an empty string whatever its bounds are; otherwise both must lie
      // within the text. Bounds 2:4 on 'abcdef' give bcd.
      if (to >= from) {
        if (from < 1 || to > static_cast<long>(body.size())) return false;
        piece = body.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
      }
      set_slot_string(s, a, trimr(piece));
      replace(p, len, tok[p]);
      return true;
    }
  }
  // 4. one-argument call
  p = cls.find("a(A)");
  if (p != npos) {
    int argv[1] = {slot_of(tok[p + 2])};
    // The result is left in the argument's slot, so the whole call shrinks to the argument's
    // token.
    bool ok = is_name_token(tok[p]) ? call_intrin(w, name_of(tok[p]), argv, 1)
                                    : evabuiltin(tok[p], argv, 1, s);
    if (!ok) return false;
    replace(p, 4, tok[p + 2]);
    return true;
  }
  // 5. two-argument call
  p = cls.find("a(A,A)");
  if (p != npos) {
    char f = tok[p];
    int argv[2] = {slot_of(tok[p + 2]), slot_of(tok[p + 4])};
    bool named = is_name_token(f);
    // Built-ins with exactly two arguments are done here; max and min are not in this set and go
    // on to rule 6.
    if (named || std::string_view("%_ghiv").find(f) != std::string_view::npos) {
      bool ok = named ? call_intrin(w, name_of(f), argv, 2) : evabuiltin(f, argv, 2, s);
      if (!ok) return false;
      replace(p, 6, tok[p + 2]);
      return true;
    }
  }
  // 6. call with a list of arguments
  {
    int argv[kMaxArgs];
    int nargs = 0;
    std::size_t close = 0;
    const ListCall call = find_list_call(tok, cls, p, argv, nargs, close);
    if (call == ListCall::too_many) return false;
    if (call == ListCall::call) {
      const char f = tok[p];
      bool ok = is_name_token(f) ? call_intrin(w, name_of(f), argv, nargs) : evabuiltin(f, argv, nargs, s);
      if (!ok) return false;
      // Removes everything from the function token through the closing parenthesis, and keeps the
      // first argument's slot.
      replace(p, close - p + 1, tok[p + 2]);
      return true;
    }
  }
  // 7. parentheses around one operand
  p = cls.find("(A)");
  if (p != npos) {
    replace(p, 3, tok[p + 1]);
    return true;
  }
  // 8. operators at the greatest depth
  return reduce_operators(
      tok, cls, [&](char op, int a, int b) { return evaop(op, a, b, s); },
      [&](int k) { return evaneg(k, s); }, [&](int k) { return evanot(k, s); }, replace);
}

}  // namespace

// ---------------------------------------------------------------------------

std::string slot_string(const OperandSlots& s, int k) {
  // The length comes from itab, not from the stored text, so trailing blanks that belong to the
  // value count.
  return pad(s.stab(k).str(), static_cast<std::size_t>(std::clamp(s.itab(k), 0, kMaxString)));
}

void set_slot_string(OperandSlots& s, int k, std::string_view v) {
  // Longer text is cut at kMaxString; the length stored is that of the cut text.
  std::string_view c = v.substr(0, std::min<std::size_t>(v.size(), kMaxString));
  s.stab(k) = c;
  s.itab(k) = static_cast<int>(c.size());
  s.ttab(k) = 4;
}

char builtin_code(std::string_view name) {
  auto it = std::lower_bound(std::begin(kBuiltins), std::end(kBuiltins), name,
                             [](const Builtin& b, std::string_view n) { return b.name < n; });
  // The search stops at the first name not less than the one sought, so "si" lands on "sign" and
  // the equality test has to reject it.
  return it != std::end(kBuiltins) && it->name == name ? it->code : '\0';
}

bool is_builtin_code(char code) {
  for (const Builtin& b : kBuiltins)
    if (b.code == code) return true;
  return false;
}

bool evaneg(int k, OperandSlots& s) {
  switch (s.ttab(k)) {
    // Negated in 64 bits: the lowest int has no positive counterpart and is reported as overflow.
    case 1: return set_checked(s, k, -static_cast<long long>(s.itab(k)));
    case 2: s.rtab(k) = -s.rtab(k); return true;
    case 3: s.ctab(k) = -s.ctab(k); return true;
    default: return false;
  }
}

bool evanot(int k, OperandSlots& s) {
  if (s.ttab(k) != 1) return false;
  s.itab(k) = s.itab(k) == 0 ? 1 : 0;
  return true;
}

bool evaop(char op, int a, int b, OperandSlots& s) {
  switch (op) {
    // These tokens stand for '*', '/' and '^' followed by a minus sign. Operand b is negated in
    // its slot and the plain operator applied, so 2.0#3 becomes 2.0^(-3) = 0.125.
    case '~': case '|': case '#':
      if (!evaneg(b, s)) return false;
      return evaop(op == '~' ? '*' : (op == '|' ? '/' : '^'), a, b, s);
    case '+': case '-': case '*': case '/': case '^':
      return arithmetic(op, a, b, s);
    case '&': {
      if (s.ttab(a) != 4 || s.ttab(b) != 4) return false;
      // A joined string that would be too long is an error here; set_slot_string alone would cut
      // it silently.
      if (s.itab(a) + s.itab(b) > kMaxString) return false;
      set_slot_string(s, a, slot_string(s, a) + slot_string(s, b));
      return true;
    }
    case '0': case '1': case '2': case '3': case '4': case '5':
      return comparison(op, a, b, s);
    case '7': case '8': case '9': case '?': {
      // Logical operators work on integers, where nonzero means true; '9' tests whether both sides
      // have the same truth value, '?' whether they differ.
      if (s.ttab(a) != 1 || s.ttab(b) != 1) return false;
      bool x = s.itab(a) != 0, y = s.itab(b) != 0;
      bool r = op == '7' ? (x && y) : op == '8' ? (x || y) : op == '9' ? (x == y) : (x != y);
      set_int(s, a, r ? 1 : 0);
      return true;
    }
    default:
      return false;
  }
}

// Computes a built-in with its result in the slot args[0], whose old value is lost; the other
// argument slots are only read. False means a wrong type, a wrong argument count or a value
// outside the function's domain.
bool evabuiltin(char code, const int* args, int nargs, OperandSlots& s) {
  if (nargs < 1) return false;
  const int k = args[0];
  const int t = s.ttab(k);
  if (nargs == 1) {
    if (two_argument(code)) return t >= 1 && t <= 4;
    // Read before the type is known, so either may be a leftover; the cases test t before they use
    // them.
    const double x = s.rtab(k);
    const C z = s.ctab(k);
    switch (code) {
      case 'f':  // abs
        if (t == 1) {
          // The absolute value of the lowest int is 2147483648, which set_checked reports as
          // overflow.
          return set_checked(s, k, std::llabs(s.itab(k)));
        }
        if (t == 2) return set_real(s, k, std::fabs(x));
        if (t == 3) return set_real(s, k, std::abs(z));
        return false;
      case 't': return t == 2 && x >= -1.0 && x <= 1.0 && set_real(s, k, std::acos(x));
      case 's': return t == 2 && x >= -1.0 && x <= 1.0 && set_real(s, k, std::asin(x));
      case 'z': return t == 3 && set_real(s, k, z.imag());
      case 'c': return t == 2 && set_real(s, k, std::trunc(x));
      // Halves go away from zero: 2.5 gives 3.0 and -2.5 gives -3.0.
      case 'd': return t == 2 && set_real(s, k, std::round(x));
      case 'u': return t == 2 && set_real(s, k, std::atan(x));
      case '"': {  // char
        if (t != 1) return false;
        // Brings any integer into 0 to 255; the second step is needed because % keeps the sign.
        // 300 gives 44 and -1 gives 255.
        int c = ((s.itab(k) % 256) + 256) % 256;
        set_slot_string(s, k, std::string(1, static_cast<char>(c)));
        return true;
      }
      case ';': return t == 3 && set_complex(s, k, std::conj(z));
      case 'q':
        if (t == 2) return set_real(s, k, std::cos(x));
        return t == 3 && set_complex(s, k, std::cos(z));
      case 'p':
        if (t == 2) return set_real(s, k, std::sin(x));
        return t == 3 && set_complex(s, k, std::sin(z));
      case 'm':
        if (t == 2) return set_real(s, k, std::exp(x));
        return t == 3 && set_complex(s, k, std::exp(z));
      case 'n':
        if (t == 2) return x > 0.0 && set_real(s, k, std::log(x));
        return t == 3 && z != C(0.0, 0.0) && set_complex(s, k, std::log(z));
      case 'l':
        if (t == 2) return x >= 0.0 && set_real(s, k, std::sqrt(x));
        return t == 3 && set_complex(s, k, std::sqrt(z));
      case 'o': return t == 2 && x > 0.0 && set_real(s, k, std::log10(x));
      case 'x': return t == 2 && set_real(s, k, std::cosh(x));
      case 'w': return t == 2 && set_real(s, k, std::sinh(x));
      case 'r': return t == 2 && set_real(s, k, std::tan(x));
      case 'y': return t == 2 && set_real(s, k, std::tanh(x));
      case '!':  // ichar
        if (t != 4 || s.itab(k) != 1) return false;
        set_int(s, k, jchar(slot_string(s, k)));
        return true;
      case '$':  // len
        if (t != 4) return false;
        // The length is already in itab; the call just turns the slot into an integer.
        set_int(s, k, s.itab(k));
        return true;
      case 'a':  // int
        // An integer argument is refused, as it is by nint; for a complex one the imaginary part
        // is dropped.
        if (t == 2) return set_int_from(s, k, std::trunc(x));
        return t == 3 && set_int_from(s, k, std::trunc(z.real()));
      case 'e': return t == 2 && set_int_from(s, k, std::round(x));  // nint
      case 'b':  // real
        // Passes through single precision, so large integers are rounded: 16777217 becomes
        // 16777216.0.
        if (t == 1) return set_real(s, k, static_cast<double>(static_cast<float>(s.itab(k))));
        return t == 3 && set_real(s, k, z.real());
      default: return false;
    }
  }
  if (code == 'j' || code == 'k') {  // max, min
    if (nargs > kMaxArgs || (t != 1 && t != 2)) return false;
    // All types are checked before anything is written; integers and reals may not be mixed.
    for (int i = 1; i < nargs; ++i)
      if (s.ttab(args[i]) != t) return false;
    for (int i = 1; i < nargs; ++i) {
      int m = args[i];
      // Slot k holds the best value so far. The comparison is strict, so an equal later argument
      // changes nothing.
      bool take = t == 1 ? (code == 'j' ? s.itab(m) > s.itab(k) : s.itab(m) < s.itab(k))
                         : (code == 'j' ? s.rtab(m) > s.rtab(k) : s.rtab(m) < s.rtab(k));
      if (take) {
        s.itab(k) = s.itab(m);
        s.rtab(k) = s.rtab(m);
      }
    }
    return true;
  }
  if (nargs != 2) return false;
  const int m = args[1];
  const int u = s.ttab(m);
  if (code == '%') {  // index
    if (t != 4 || u != 4) return false;
    set_int(s, k, static_cast<int>(index(slot_string(s, k), slot_string(s, m))));
    return true;
  }
  // The remaining functions need two integers or two reals; a mixed pair is not converted.
  if (t != u || (t != 1 && t != 2)) return false;
  const long long i1 = s.itab(k), i2 = s.itab(m);
  const double r1 = s.rtab(k), r2 = s.rtab(m);
  switch (code) {
    case '_':  // cmplx
      return set_complex(s, k, t == 1 ? C(static_cast<double>(i1), static_cast<double>(i2)) : C(r1, r2));
    case 'g':  // mod
      if (t == 1) {
        if (i2 == 0) return false;
        // The remainder has the sign of the first argument: mod(-7,3) gives -1.
        return set_checked(s, k, i1 % i2);
      }
      return r2 != 0.0 && set_real(s, k, std::fmod(r1, r2));
    case 'h':  // sign
      if (t == 1) {
        // The size of the first argument with the sign of the second: sign(5,-2) gives -5. A
        // second argument of zero counts as positive.
        long long a = i1 < 0 ? -i1 : i1;
        return set_checked(s, k, i2 < 0 ? -a : a);
      }
      return set_real(s, k, r2 < 0.0 ? -std::fabs(r1) : std::fabs(r1));
    case 'i':  // dim
      if (t == 1) {
        // The positive difference: dim(5,2) gives 3 and dim(2,5) gives 0.
        return set_checked(s, k, i1 > i2 ? i1 - i2 : 0);
      }
      return set_real(s, k, r1 > r2 ? r1 - r2 : 0.0);
    case 'v':  // atan2
      if (t != 2 || (r1 == 0.0 && r2 == 0.0)) return false;
      return set_real(s, k, std::atan2(r1, r2));
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------

int jchar(std::string_view text) { return text.empty() ? 0 : static_cast<unsigned char>(text[0]); }

std::string realval(double x, int ndig) {
  std::string s(trim(numstr(x, ndig)));
  // A three-digit exponent stands without its letter: "d.ddd+ddd".
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const std::size_t n = s.size();
  // Looks for a sign and three digits at the end, with a digit or point before the sign. "1.5+100"
  // becomes "1.5E+100"; a text that already has its letter fails the last test and stays.
  if (n >= 5 && (s[n - 4] == '+' || s[n - 4] == '-') && digit(s[n - 3]) && digit(s[n - 2]) &&
      digit(s[n - 1]) && (digit(s[n - 5]) || s[n - 5] == '.'))
    s.insert(n - 4, "E");
  return s;
}

// Recognizes a single constant, not an expression. type becomes 1 to 4 for integer, real, complex
// or string, or 0 for none; the outputs of the other types are left alone, except that a string
// also sets ivalue to its length.
void varval(std::string_view text, int& ivalue, double& rvalue, std::complex<double>& cvalue,
            std::string& svalue, int& type) {
  type = 0;
  std::string_view t = trimr(text);
  if (t.empty()) return;
  if (t.front() == '\'') {
    if (t.size() < 3 || t.back() != '\'') return;
    std::string s = unquote(t);
    if (s.size() > static_cast<std::size_t>(kMaxString)) s.resize(kMaxString);
    svalue = s;
    ivalue = static_cast<int>(s.size());
    type = 4;
    return;
  }
  // Tested before the real numbers, because these words contain a point and an 'e' and would be
  // taken for one below.
  if (t == ".true." || t == ".false.") {
    ivalue = t == ".true." ? 1 : 0;
    type = 1;
    return;
  }
  if (t.front() == '(') {
    std::size_t comma = t.find(',');
    if (t.size() < 5 || t.back() != ')' || comma == std::string_view::npos || comma < 2 ||
        comma >= t.size() - 1)
      return;
    // In (1.5,-2) the comma is at 4, so the parts are the three characters from 1 and the two from
    // 5.
    std::string_view re = t.substr(1, comma - 1), im = t.substr(comma + 1, t.size() - comma - 2);
    auto x = read_f(re.substr(0, std::min<std::size_t>(re.size(), 40)));
    auto y = read_f(im.substr(0, std::min<std::size_t>(im.size(), 40)));
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) return;
    cvalue = C(*x, *y);
    type = 3;
    return;
  }
  // One of these characters makes the number real, so 1e3 is real and 1000 is an integer.
  if (t.find_first_of(".DEde") != std::string_view::npos) {
    auto x = read_f(t.substr(0, std::min<std::size_t>(t.size(), 40)));
    if (!x || !std::isfinite(*x)) return;
    rvalue = *x;
    type = 2;
    return;
  }
  auto n = read_i(t.substr(0, std::min<std::size_t>(t.size(), 20)));
  if (!n || *n < INT_MIN || *n > INT_MAX) return;
  ivalue = static_cast<int>(*n);
  type = 1;
}

// type is both input and output: on entry the wanted type, or 0 for whatever results; on return
// the type delivered, 0 for failure, or a negative value from the reading or resolving stage. The
// value outputs are written only on success.
void eva(std::string_view text, int& ivalue, double& rvalue, std::complex<double>& cvalue,
         std::string& svalue, int& type) {
  const int want = type;
  type = 0;
  // The flag therefore describes the latest evaluation; a message about an overflow must be built
  // before the next one starts.
  overflowed = false;
  if (want > 4) return;
  const std::string_view t = trimr(text);
  if (t.empty()) return;

  Work w;
  int res = 1;
  // Plain digits need no tokens and go straight into slot 1.
  if (std::all_of(t.begin(), t.end(), is_digit)) {
    int v;
    if (!parse_digits(t, v)) return;
    w.nslot = 1;
    set_int(w.s, 1, v);
  } else {
    int lastpos = 0;
    int r = read_tokens(t, w, lastpos);
    if (r < 0) {
      type = r;
      return;
    }
    if (!resolve(w)) {
      type = -lastpos;
      return;
    }
    // A single operand token means done. If a pass fails, type is still 0 from the start, which
    // reports the error.
    while (!(w.tok.size() == 1 && is_slot_token(w.tok[0])))
      if (!reduce_pass(w)) return;
    res = slot_of(w.tok[0]);
  }

  // Deliver the value in the wanted type.
  const OperandSlots& s = w.s;
  const int h = s.ttab(res);
  if (h < 1 || h > 4) return;
  // Conversion goes upward only: an integer can be delivered as real or complex, a real as
  // complex. Strings convert to nothing, and nothing converts to a string.
  if (want > 0 && h != want && (h > want || want == 4)) return;
  switch (h) {
    case 1:
      if (want <= 1) ivalue = s.itab(res);
      else if (want == 2) rvalue = s.itab(res);
      else cvalue = C(s.itab(res), 0.0);
      break;
    case 2:
      if (want <= 2) rvalue = s.rtab(res);
      else cvalue = C(s.rtab(res), 0.0);
      break;
    case 3:
      cvalue = s.ctab(res);
      break;
    default:
      svalue = slot_string(s, res);
      // An empty result is delivered as one blank, while ivalue still gives its length as 0.
      if (svalue.empty()) svalue = " ";
      ivalue = s.itab(res);
      break;
  }
  // With want 0 this is the type found; after a conversion it is the wanted one, so integer 3
  // wanted as real returns 2.
  type = std::max(h, want);
}

bool integer_overflow() { return overflowed; }

std::string illegal_expression(std::string_view text) {
  // Relies on the flag of the latest evaluation, so call it right after the one that failed.
  return (overflowed ? "Integer overflow in expression " : "Illegal expression ") + strq(text) + ".";
}

int ieva(std::string_view text, bool& err) {
  int i = 0, type = 1;
  double r = 0;
  std::complex<double> c;
  std::string s;
  eva(text, i, r, c, s, type);
  // A result of another type counts as an error; the return value is then 0, because eva leaves i
  // untouched.
  err = type != 1;
  return i;
}

// Accepts integer expressions as well: "3" returns 3.0.
double reva(std::string_view text, bool& err) {
  int i = 0, type = 2;
  double r = 0;
  std::complex<double> c;
  std::string s;
  eva(text, i, r, c, s, type);
  err = type != 2;
  return r;
}

std::complex<double> ceva(std::string_view text, bool& err) {
  int i = 0, type = 3;
  double r = 0;
  std::complex<double> c;
  std::string s;
  eva(text, i, r, c, s, type);
  err = type != 3;
  return c;
}

void seva(std::string_view text, std::string& svalue, bool& err) {
  int i = 0, type = 4;
  double r = 0;
  std::complex<double> c;
  // On an error svalue keeps what the caller had in it.
  eva(text, i, r, c, svalue, type);
  err = type != 4;
}

bool leva(std::string_view text, bool& err) {
  // A logical expression is an integer one with nonzero as true; an error gives false, so err must
  // be looked at to tell the two apart.
  int i = ieva(text, err);
  return !err && i != 0;
}

}  // namespace quarn
