#include "support/fortran_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "support/fixed_text.h"

namespace quarn {

namespace {

std::string stars(int w) { return std::string(w > 0 ? w : 1, '*'); }

std::string right(const std::string& body, int w) {
  if (w <= 0) return body;
  if (static_cast<int>(body.size()) > w) return stars(w);
  return std::string(w - body.size(), ' ') + body;
}

// Infinity and NaN as the compilers write them, right-justified.
std::string nonfinite(double v, int w) {
  if (std::isnan(v)) return w > 0 && w < 3 ? stars(w) : right("NaN", w);
  std::string sign = v < 0 ? "-" : "";
  if (w <= 0 || w >= 8 + static_cast<int>(sign.size())) return right(sign + "Infinity", w);
  if (w >= 3 + static_cast<int>(sign.size())) return right(sign + "Inf", w);
  return stars(w);
}

// Digits of |v| rounded to n significant digits and the decimal exponent x
// of the first digit (|v| ~ d.ddd * 10^x). v must be finite and nonzero.
void sigdigits(double v, int n, std::string& digits, int& x) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific,
                         n > 0 ? n - 1 : 0);
  std::string s(buf, r.ptr);
  std::size_t epos = s.find('e');
  std::string mant = s.substr(0, epos);
  x = std::atoi(s.c_str() + epos + 1);
  digits.clear();
  for (char c : mant)
    if (c != '.') digits += c;
}

// Exponent field: E+dd, +ddd, or E+ with e digits; empty when it cannot be written.
std::string expfield(int x, int e) {
  std::string sgn = x < 0 ? "-" : "+";
  std::string mag = std::to_string(std::abs(x));
  if (e > 0) {
    if (static_cast<int>(mag.size()) > e) return "";
    return "E" + sgn + std::string(e - mag.size(), '0') + mag;
  }
  if (std::abs(x) <= 99) return "E" + sgn + (mag.size() < 2 ? "0" : "") + mag;
  if (std::abs(x) <= 999) return sgn + mag;
  return "";
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Working text of a field read: held on the stack for the usual short
// fields, on the heap only for long ones, so that reading a number
// allocates nothing.
class Scratch {
 public:
  explicit Scratch(std::size_t capacity) {
    if (capacity > sizeof local_) {
      heap_.resize(capacity);
      data_ = heap_.data();
    }
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  void put(char c) { data_[size_++] = c; }
  void put(std::string_view s) {
    for (char c : s) data_[size_++] = c;
  }
  char* data() { return data_; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {data_, size_}; }

 private:
  char local_[96];
  std::string heap_;
  char* data_ = local_;
  std::size_t size_ = 0;
};

// The field without its blanks and tabs.
void strip_blanks(std::string_view s, Scratch& out) {
  for (char c : s)
    if (c != ' ' && c != '\t') out.put(c);
}

// The usual field, [sign] digits with at most one point and no exponent,
// of at most 15 digits and 22 decimals, blanks and tabs anywhere ignored:
// the digits as an integer m (below 2^53) and the decimals k give m / 10^k,
// a division of two exact doubles and so the correctly rounded value of
// the text, which is what the general road below gives. Nothing for any
// other field (an empty one included).
std::optional<double> plain_decimal(std::string_view s, int implied) {
  static constexpr double pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // The form of nearly every field first: blanks, [-]digits[.digits].
  {
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n && s[i] == ' ') ++i;
    const bool minus = i < n && s[i] == '-';
    if (minus) ++i;
    // Unsigned so that an over-long run of digits wraps instead of
    // overflowing; such a field fails the count test below and takes the
    // general road.
    unsigned long long v = 0;
    std::size_t first = i;
    unsigned d = 0;
    while (i < n && (d = static_cast<unsigned>(s[i]) - '0') < 10) {
      v = 10 * v + d;
      ++i;
    }
    std::size_t count = i - first;
    int places = -1;
    if (i < n && s[i] == '.') {
      const std::size_t f = ++i;
      while (i < n && (d = static_cast<unsigned>(s[i]) - '0') < 10 && i - f < 16) {
        v = 10 * v + d;
        ++i;
      }
      places = static_cast<int>(i - f);
      count += i - f;
    }
    if (i == n && count > 0 && count <= 15) {
      if (places < 0) places = implied > 0 ? implied : 0;
      if (places <= 22) {
        const double x = static_cast<double>(v) / pow10[places];
        return minus ? -x : x;
      }
    }
  }
  long long m = 0;
  int digits = 0, decimals = 0;
  bool point = false, negative = false, started = false;
  for (const char c : s) {
    const unsigned d = static_cast<unsigned>(c) - '0';
    if (d < 10) {  // the usual character first
      if (++digits > 15) return std::nullopt;
      m = 10 * m + d;
      decimals += point;
      started = true;
    } else if (c == ' ' || c == '\t') {
      continue;
    } else if (c == '.' && !point) {
      point = true;
      started = true;
    } else if ((c == '+' || c == '-') && !started) {
      negative = c == '-';
      started = true;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  if (!point && implied > 0) decimals = implied;
  if (decimals > 22) return std::nullopt;
  const double v = static_cast<double>(m) / pow10[decimals];
  return negative ? -v : v;
}

// Parses [sign] mantissa [exponent] where the exponent is a letter E/D/Q
// (either case) with optional sign, or a bare sign; implied decimals apply
// when the mantissa has no point.
std::optional<double> parse_real(std::string_view s, int implied) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  // The normalised text: [-]int.frac[e[sign]digits]; at most the field, the
  // implied zeros, a "0" on each side of the point, the point, the
  // exponent letter and a terminating zero byte.
  Scratch norm(n + static_cast<std::size_t>(std::max(implied, 0)) + 6);
  if (i < n && (s[i] == '+' || s[i] == '-')) norm.put(s[i++]);
  const std::size_t first = i;
  std::size_t point = std::string_view::npos;
  while (i < n && (is_digit(s[i]) || s[i] == '.')) {
    if (s[i] == '.') {
      if (point != std::string_view::npos) return std::nullopt;
      point = i;
    }
    ++i;
  }
  std::string_view intpart = s.substr(first, (point == std::string_view::npos ? i : point) - first);
  std::string_view frac = point == std::string_view::npos ? std::string_view() : s.substr(point + 1, i - point - 1);
  if (intpart.empty() && frac.empty()) return std::nullopt;
  std::size_t zeros = 0;  // implied zeros before the digits of frac
  if (point == std::string_view::npos && implied > 0) {
    const std::size_t d = static_cast<std::size_t>(implied);
    if (intpart.size() < d) {
      zeros = d - intpart.size();
      frac = intpart;
      intpart = std::string_view();
    } else {
      frac = intpart.substr(intpart.size() - d);
      intpart = intpart.substr(0, intpart.size() - d);
    }
  }
  norm.put(intpart.empty() ? std::string_view("0") : intpart);
  norm.put('.');
  for (std::size_t z = 0; z < zeros; ++z) norm.put('0');
  if (zeros == 0 && frac.empty()) norm.put('0');
  norm.put(frac);
  if (i < n) {
    char c = s[i];
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q') ++i;
    else if (c != '+' && c != '-') return std::nullopt;
    norm.put('e');
    if (i < n && (s[i] == '+' || s[i] == '-')) norm.put(s[i++]);
    std::size_t start = i;
    while (i < n && is_digit(s[i])) norm.put(s[i++]);
    if (i == start || i != n) return std::nullopt;
  }
  double v = 0;
  const char* b = norm.data();
  const char* e = norm.data() + norm.size();
  if (*b == '+') ++b;
  auto r = std::from_chars(b, e, v);
  if (r.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is an illegal value.
    bool neg = *b == '-';
    norm.put('\0');
    double huge = std::strtod(b, nullptr);
    if (std::isinf(huge)) return std::nullopt;
    return neg ? -0.0 : 0.0;
  }
  if (r.ec != std::errc() || r.ptr != e) return std::nullopt;
  return v;
}

std::optional<long long> parse_int(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const char* b = s.data();
  const char* e = s.data() + s.size();
  if (*b == '+') ++b;
  // One sign only: from_chars would take the "-" of "+-5".
  if (b == e || *b == '+' || (*b == '-' && b != s.data())) return std::nullopt;
  long long v = 0;
  auto r = std::from_chars(b, e, v);
  if (r.ec != std::errc() || r.ptr != e) return std::nullopt;
  return v;
}

}  // namespace

std::string fmt_i(long long v, int w, int m) {
  unsigned long long mag = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  std::string digits = std::to_string(mag);
  if (m >= 0) {
    if (m == 0 && v == 0) digits.clear();
    else if (static_cast<int>(digits.size()) < m) digits = std::string(m - digits.size(), '0') + digits;
  }
  std::string body = (v < 0 ? "-" : "") + digits;
  if (w > 0 && m == 0 && v == 0) return std::string(w, ' ');
  return right(body, w);
}

std::string fmt_f(double v, int w, int d) {
  if (!std::isfinite(v)) return nonfinite(v, w);
  if (d < 0) d = 0;
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, d);
  std::string s(buf, r.ptr);
  if (d == 0) s += '.';
  std::string sign = std::signbit(v) ? "-" : "";
  std::string body = sign + s;
  if (w > 0 && static_cast<int>(body.size()) > w && s.size() > 1 && s[0] == '0' && s[1] == '.')
    body = sign + s.substr(1);
  return right(body, w);
}

std::string fmt_fw(double v, int w, int d) {
  const std::string f = fmt_f(v, w, d);
  if (f.find('*') == std::string::npos) return f;
  const std::string e = fmt_es(v, 17, 8, 3);
  return " " + std::string(triml(e));
}

std::string fmt_fit(double v, int w, int d) {
  for (int k = d; k > 0; --k) {
    const std::string f = fmt_f(v, w, k);
    if (f.find('*') == std::string::npos) return f;
  }
  return fmt_f(v, w, 0);
}

std::string fmt_col(double v, int w, int d) {
  for (int k = d; k >= 0; --k) {
    const std::string f = fmt_f(v, w, k);
    if (f.front() == ' ') return f;
  }
  // From 1e15 on, where a double holds no more integer digits, and for
  // infinities the value is shown in exponent form.
  if (!std::isfinite(v) || std::fabs(v) >= 1e15) {
    const std::string e = std::isfinite(v) ? fmt_es(v, 0, 3, std::fabs(v) >= 1e100 ? 3 : 0) : nonfinite(v, 0);
    return " " + e.substr(e.find_first_not_of(' '));
  }
  const std::string f = fmt_f(v, 40, d);
  return " " + f.substr(f.find_first_not_of(' '));
}

std::string fmt_col(long long v, int w) {
  const std::string f = fmt_i(v, w);
  if (f.front() == ' ') return f;
  return " " + std::to_string(v);
}

namespace {
std::string fmt_exp(double v, int w, int d, int e, bool scientific) {
  if (!std::isfinite(v)) return nonfinite(v, w);
  if (d < 0) d = 0;
  int ndig = scientific ? d + 1 : d;
  std::string digits;
  int x = 0;
  if (v == 0) {
    digits = std::string(ndig > 0 ? ndig : 0, '0');
    x = 0;
  } else if (ndig > 0) {
    sigdigits(v, ndig, digits, x);
    if (!scientific) x += 1;  // 0.dddd form
  } else {
    // Ew.0: no significant digit is written; the exponent still counts.
    sigdigits(v, 1, digits, x);
    if (digits[0] >= '5') x += 1;
    x += 1;
    digits.clear();
  }
  std::string ef = expfield(x, e);
  if (ef.empty()) return stars(w);
  std::string sign = std::signbit(v) ? "-" : "";
  std::string body;
  if (scientific) {
    body = sign + digits.substr(0, 1) + "." + digits.substr(1) + ef;
  } else {
    body = sign + "0." + digits + ef;
    if (w > 0 && static_cast<int>(body.size()) > w) body = sign + "." + digits + ef;
  }
  return right(body, w);
}
}  // namespace

std::string fmt_e(double v, int w, int d, int e) { return fmt_exp(v, w, d, e, false); }
std::string fmt_es(double v, int w, int d, int e) { return fmt_exp(v, w, d, e, true); }

std::string fmt_es_lettered(double v, int w, int d) {
  std::string s = fmt_es(v, w, d);
  if (!std::isfinite(v) || s.find('E') != std::string::npos) return s;
  for (int k = std::max(w, 1); k <= w + d + 8; ++k) {
    s = fmt_es(v, k, d, 3);
    if (s.find('*') == std::string::npos) break;
  }
  return s;
}

std::string fmt_g(double v, int w, int d, int e) {
  if (!std::isfinite(v)) return nonfinite(v, w);
  int n = e > 0 ? e + 2 : 4;
  // The fixed form followed by n blanks; a value too wide for it fills the
  // whole field with asterisks, as every other edit descriptor does.
  auto fixed = [&](int decimals) {
    const std::string f = fmt_f(v, w - n, decimals);
    return f.find('*') != std::string::npos ? stars(w) : f + std::string(n, ' ');
  };
  if (v == 0) return fixed(d > 0 ? d - 1 : 0);
  std::string digits;
  int x = 0;
  sigdigits(v, d > 0 ? d : 1, digits, x);
  int k = x + 1;  // 10^(k-1) <= |v| (rounded) < 10^k
  if (k >= 0 && k <= d) return fixed(d - k);
  return fmt_e(v, w, d, e);
}

std::string fmt_a(std::string_view s, int w) {
  if (w <= 0) return std::string(s);
  if (static_cast<int>(s.size()) >= w) return std::string(s.substr(0, w));
  return std::string(w - s.size(), ' ') + std::string(s);
}

std::optional<long long> read_i(std::string_view field) {
  Scratch s(field.size());
  strip_blanks(field, s);
  if (s.size() == 0) return 0;
  return parse_int(s.view());
}

std::optional<double> read_f(std::string_view field, int d) {
  if (const auto v = plain_decimal(field, d)) return v;
  Scratch s(field.size());
  strip_blanks(field, s);
  if (s.size() == 0) return 0.0;
  return parse_real(s.view(), d);
}

namespace {
bool list_token(std::string_view t, std::string_view& out) {
  std::size_t a = t.find_first_not_of(" \t");
  if (a == std::string_view::npos) return false;
  std::size_t b = t.find_last_not_of(" \t");
  out = t.substr(a, b - a + 1);
  return out.find_first_of(" \t") == std::string_view::npos;
}
}  // namespace

std::optional<long long> list_read_i(std::string_view token) {
  std::string_view s;
  if (!list_token(token, s)) return std::nullopt;
  return parse_int(s);
}

std::optional<double> list_read_r(std::string_view token) {
  std::string_view s;
  if (!list_token(token, s)) return std::nullopt;
  if (const auto v = plain_decimal(s, 0)) return v;
  return parse_real(s, 0);
}

bool number_word_cut(std::string_view word, std::size_t width) {
  if (word.size() <= width) return false;
  const auto whole = list_read_r(word), cut = list_read_r(word.substr(0, width));
  return !whole || !cut || *whole != *cut;
}

std::string shortest(double v, int digits) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
  return std::string(buf, r.ptr);
}

}  // namespace quarn
