// Conversions between numbers and text, letter case, joining words and
// wildcard matching.
//
// intstr and numstr write the integers and reals of messages, variable
// values and substituted expressions; their layouts are visible everywhere:
//   intstr: the decimal digits, "-" before a negative value, left-adjusted.
//   numstr: ndig significant digits in fixed notation (at least one
//     decimal, trailing zeros dropped down to one decimal), or exponent
//     notation for values of 1e10 and above or below 1e-4 in magnitude
//     (for ndig = 6): 1.5000000E-7, 2.5000000E+12, 1.0000000-100.
// ival and rval read numbers from fixed fields of input files.
// None of these routines prints; failures come back as a flag.
//
// Output texts come as a returned canonical string or through a Str<N>
// argument (cut at its length).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "support/fixed_text.h"

namespace quarn {

// The decimal form of n, left-adjusted.
std::string intstr(int n);
template <std::size_t N>
void intstr(int n, Str<N>& text) {
  text = intstr(n);
}

// x with ndig significant digits (the interpreter passes its "digits"
// setting), fixed or exponent notation as described above.
std::string numstr(double x, int ndig);
template <std::size_t N>
void numstr(double x, int ndig, Str<N>& text) {
  text = numstr(x, ndig);
}

// Integer read from a text of up to 12 non-blank-led characters (sign and
// digits, inner blanks ignored; all blank reads 0). On failure err is true
// and the result is 2147483647.
int ival(std::string_view text, bool& err);
// Real read from up to 20 characters (sign, digits, optional point,
// optional E/D exponent). On failure err is true and the result is the
// largest real.
double rval(std::string_view text, bool& err);
// True when text is an integer constant: an optional sign and at least one
// digit, after leading blanks or control characters.
bool isint(std::string_view text);

// words(1..n) without their trailing blanks, separated by single blanks.
template <class Words>
std::string join(const Words& words, int n) {
  std::string r;
  for (int i = 1; i <= n; ++i) {
    if (i > 1) r += ' ';
    r += trimr(std::string_view(words(i)));
  }
  return std::string(trimr(r));
}
template <class Words, std::size_t N>
void join(const Words& words, int n, Str<N>& text) {
  text = join(words, n);
}

// Letters A-Z to a-z (locase) or a-z to A-Z (upcase) in place; other
// bytes, also letters outside ASCII, stay as they are.
void locase(std::string& text);
void upcase(std::string& text);
template <std::size_t N>
void locase(Str<N>& text) {
  std::string s = text.str();
  locase(s);
  text = s;
}
template <std::size_t N>
void upcase(Str<N>& text) {
  std::string s = text.str();
  upcase(s);
  text = s;
}

// Wildcard match of the whole text against pattern: "*" any run of
// characters (also none), "?" exactly one character, everything else
// itself (case-sensitive). Trailing blanks of both are ignored, leading
// blanks count. A segment that follows a "*" and ends the pattern is
// compared with the end of the text only, and never with characters that
// an earlier segment took (a*a does not match a).
bool match(std::string_view text, std::string_view pattern);

}  // namespace quarn
