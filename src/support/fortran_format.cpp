#include "support/fortran_format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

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

std::string strip_blanks(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c != ' ' && c != '\t') r += c;
  return r;
}

// Parses [sign] mantissa [exponent] where the exponent is a letter E/D/Q
// (either case) with optional sign, or a bare sign; implied decimals apply
// when the mantissa has no point.
std::optional<double> parse_real(const std::string& s, int implied) {
  std::size_t i = 0, n = s.size();
  std::string norm;
  if (i < n && (s[i] == '+' || s[i] == '-')) norm += s[i++];
  std::string intpart, frac;
  bool point = false;
  while (i < n && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) {
    if (s[i] == '.') {
      if (point) return std::nullopt;
      point = true;
    } else {
      (point ? frac : intpart) += s[i];
    }
    ++i;
  }
  if (intpart.empty() && frac.empty()) return std::nullopt;
  if (!point && implied > 0) {
    std::string all = intpart;
    if (static_cast<int>(all.size()) < implied) all = std::string(implied - all.size(), '0') + all;
    intpart = all.substr(0, all.size() - implied);
    frac = all.substr(all.size() - implied);
  }
  norm += (intpart.empty() ? "0" : intpart) + "." + (frac.empty() ? "0" : frac);
  if (i < n) {
    char c = s[i];
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q') ++i;
    else if (c != '+' && c != '-') return std::nullopt;
    std::string ex;
    if (i < n && (s[i] == '+' || s[i] == '-')) ex += s[i++];
    std::size_t start = i;
    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ex += s[i++];
    if (i == start || i != n) return std::nullopt;
    norm += "e" + ex;
  }
  double v = 0;
  const char* b = norm.data();
  const char* e = norm.data() + norm.size();
  if (*b == '+') ++b;
  auto r = std::from_chars(b, e, v);
  if (r.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is an illegal value.
    bool neg = *b == '-';
    double huge = std::strtod(std::string(b, e).c_str(), nullptr);
    if (std::isinf(huge)) return std::nullopt;
    return neg ? -0.0 : 0.0;
  }
  if (r.ec != std::errc() || r.ptr != e) return std::nullopt;
  return v;
}

std::optional<long long> parse_int(const std::string& s) {
  if (s.empty()) return std::nullopt;
  const char* b = s.data();
  const char* e = s.data() + s.size();
  if (*b == '+') ++b;
  if (b == e) return std::nullopt;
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

std::string fmt_g(double v, int w, int d, int e) {
  if (!std::isfinite(v)) return nonfinite(v, w);
  int n = e > 0 ? e + 2 : 4;
  if (v == 0) return fmt_f(v, w - n, d > 0 ? d - 1 : 0) + std::string(n, ' ');
  std::string digits;
  int x = 0;
  sigdigits(v, d > 0 ? d : 1, digits, x);
  int k = x + 1;  // 10^(k-1) <= |v| (rounded) < 10^k
  if (k >= 0 && k <= d) return fmt_f(v, w - n, d - k) + std::string(n, ' ');
  return fmt_e(v, w, d, e);
}

std::string fmt_a(std::string_view s, int w) {
  if (w <= 0) return std::string(s);
  if (static_cast<int>(s.size()) >= w) return std::string(s.substr(0, w));
  return std::string(w - s.size(), ' ') + std::string(s);
}

std::optional<long long> read_i(std::string_view field) {
  std::string s = strip_blanks(field);
  if (s.empty()) return 0;
  return parse_int(s);
}

std::optional<double> read_f(std::string_view field, int d) {
  std::string s = strip_blanks(field);
  if (s.empty()) return 0.0;
  return parse_real(s, d);
}

namespace {
bool list_token(std::string_view t, std::string& out) {
  std::size_t a = t.find_first_not_of(" \t");
  if (a == std::string_view::npos) return false;
  std::size_t b = t.find_last_not_of(" \t");
  out = std::string(t.substr(a, b - a + 1));
  return out.find_first_of(" \t") == std::string::npos;
}
}  // namespace

std::optional<long long> list_read_i(std::string_view token) {
  std::string s;
  if (!list_token(token, s)) return std::nullopt;
  return parse_int(s);
}

std::optional<double> list_read_r(std::string_view token) {
  std::string s;
  if (!list_token(token, s)) return std::nullopt;
  return parse_real(s, 0);
}

std::string shortest(double v, int digits) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
  return std::string(buf, r.ptr);
}

}  // namespace quarn
