/*
 * Assembles report lines from texts, integers and reals and passes them to putlin. Each add
 * routine turns its value into a piece, and append_piece places that piece behind the text already
 * in outstr, so spacing and cutting are decided in one place. outstr is shared by the whole
 * program: a line must be printed or cleared before the next one is begun. The descriptor forms go
 * through a small parser whose failure ends as an empty piece.
 */
#include "assignment/asntools/output_class.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "assignment/asntools/string_class.h"
#include "interpreter/messages.h"
#include "support/fortran_format.h"

namespace quarn::output_class {
namespace {

// An edit descriptor: kind ("I", "F", "E", "ES", "G", "D"), width w and,
// after a point, d (-1 when absent). Invalid: kind empty.
struct Descriptor {
  std::string kind;
  int w = 0;
  int d = -1;
};

// The kind is stored only at the very end, so each early return hands back an invalid descriptor
// even if w or d has been read. "f6.2" gives F, 6 and 2; "I3" is accepted with d = -1, "F6" is
// not.
Descriptor parse_descriptor(std::string_view text) {
  std::string s(trim(text).substr(0, 5));
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Descriptor r;
  std::size_t i = 0;
  while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
  const std::string kind = s.substr(0, i);
  if (kind != "I" && kind != "F" && kind != "E" && kind != "ES" && kind != "G" && kind != "D")
    return r;
  // Reads digits at i and reports whether there was at least one. At most five characters are
  // kept, so v cannot overflow.
  auto number = [&](int& v) {
    const std::size_t start = i;
    v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
      v = 10 * v + (s[i++] - '0');
    return i > start;
  };
  if (!number(r.w) || r.w < 1) return r;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!number(r.d)) return r;
  }
  if (i != s.size()) return r;
  if (kind != "I" && r.d < 0) return r;  // real descriptors need their decimals
  r.kind = kind;
  return r;
}

// Characters of the integer part of x (truncated toward zero), with its
// minus sign.
int integer_width(double x) {
  const double t = std::trunc(x);
  if (!std::isfinite(t)) return 1;
  if (std::fabs(t) < 2147483648.0) return string_class::get_digits(static_cast<std::int32_t>(t));
  // Values beyond the 32-bit range are counted by repeated division: 5e9 is divided nine times and
  // gives 10 digits.
  int g = 1;
  for (double a = std::fabs(t); a >= 10.0; a /= 10.0) ++g;
  return t < 0 ? g + 1 : g;
}

}  // namespace

void print_outputint(int level) {
  putlin(level, trim(outstr.str()));
  clean_out();
}

void print_outputmes(std::string_view message, int level) { putlin(level, trim(message)); }

void clean_out() { outstr = ""; }

std::string int_piece(std::int32_t n) { return std::string(trim(fmt_i(n, 10))); }

std::string real_piece(double x, int d) {
  d = d < 0 ? 3 : std::min(d, 9);
  // The width comes from the value as it will be written, so a value that
  // rounds up to one more digit (999.9996 to 1000.000) still fits.
  const double scale = std::pow(10.0, d);
  const double rounded = std::round(x * scale) / scale;
  // For a huge x the product with scale can overflow to infinity, and the width is then taken from
  // x itself. The added 1 + d makes room for the point and the decimals.
  const int w = integer_width(std::isfinite(rounded) ? rounded : x) + 1 + d;
  const std::string field = fmt_f(x, w, d);
  // With d = 3, 2.5 has width 5 and gets its blank behind, while 123456.5 has width 10 and gets it
  // in front.
  return w < 10 ? field + " " : " " + field;
}

std::string int_format_piece(std::int32_t n, std::string_view descriptor) {
  const Descriptor f = parse_descriptor(descriptor);
  // An invalid descriptor has an empty kind and so fails this test too.
  if (f.kind != "I") return std::string();
  return fmt_i(n, f.w, f.d);
}

std::string real_format_piece(double x, std::string_view descriptor) {
  const Descriptor f = parse_descriptor(descriptor);
  if (f.kind == "F") return fmt_f(x, f.w, f.d);
  if (f.kind == "E" || f.kind == "D") return fmt_e(x, f.w, f.d);
  if (f.kind == "ES") return fmt_es(x, f.w, f.d);
  if (f.kind == "G") return fmt_g(x, f.w, f.d);
  return std::string();
}

void append_piece(std::string& text, std::size_t len, std::string_view piece, int k) {
  // Trailing blanks of the text do not count, so the blank real_piece may leave behind merges with
  // the separator of the next piece. A negative k counts as 0.
  const std::size_t s = lenstr(text) + static_cast<std::size_t>(std::max(k, 0)) + 1;
  if (s > len) return;
  std::string r = pad(text, s - 1);
  // Only the part that still fits is taken: "ab" with len 5, k = 1 and piece "xyz" has s = 4 and
  // becomes "ab xy".
  r += piece.substr(0, std::min(piece.size(), len - s + 1));
  text = fit(r, len);
}

void add_str2out1(std::string_view text) { append_piece(outstr, trimr(text), 1); }
void add_str2out1space(std::string_view text, int k) { append_piece(outstr, trimr(text), k); }
void add_int2out1(std::int32_t n) { append_piece(outstr, int_piece(n), 1); }
void add_int2out1space(std::int32_t n, int k) { append_piece(outstr, int_piece(n), k); }
void add_real2out1(double x, int k, int d) { append_piece(outstr, real_piece(x, d), k); }
void add_int2outspaceformat(std::int32_t n, std::string_view descriptor, int k) {
  append_piece(outstr, int_format_piece(n, descriptor), k);
}
void add_real2outspaceformat(double x, std::string_view descriptor, int k) {
  append_piece(outstr, real_format_piece(x, descriptor), k);
}

}  // namespace quarn::output_class
