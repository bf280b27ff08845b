// Report line buffer of the resonance assignment engine (module
// output_class). A report line is assembled piece by piece in outstr and
// handed to putlin by print_outputint; the routines with 2str in their
// names apply the same rules to a text of the caller.
//
// Append rule: with t the trimmed length of the buffer, a piece starts at
// t + k + 1 (k separating blanks: 1, or the caller's count) and is cut at
// the buffer's length L (300 for outstr); a blank piece adds nothing.
// Integers are the digits of an I10 field moved to the left (10 asterisks
// when they do not fit). Reals are written as Fw.d with d decimals (3 by
// default, at most 9) and w = digits of the truncated integer part (+1 when
// it is negative) + 1 + d; the piece is the field and one trailing blank,
// or, from w = 10 on, one blank and the field. Descriptor forms take an
// edit descriptor such as "F6.2" or "I3" (at most 5 characters) and write
// the value with it; a descriptor that does not suit the value appends
// nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/fixed_text.h"

namespace quarn::output_class {

inline constexpr std::size_t outlen = 300;
// The report line being built.
inline Str<outlen> outstr;

// ---- Printing and clearing ------------------------------------------------------

// Prints outstr without its leading blanks through putlin at the level and
// clears it.
void print_outputint(int level = 1);
// Prints the message without its leading blanks through putlin.
void print_outputmes(std::string_view message, int level = 1);
void clean_out();

// ---- The pieces -----------------------------------------------------------------

// The integer piece: the digits of n, left-adjusted.
std::string int_piece(std::int32_t n);
// The real piece with d decimals (d < 0: 3).
std::string real_piece(double x, int d = -1);
// A value written with an edit descriptor; empty when the descriptor does
// not suit the value.
std::string int_format_piece(std::int32_t n, std::string_view descriptor);
std::string real_format_piece(double x, std::string_view descriptor);
// Appends a piece to a text of declared length len after k blanks.
void append_piece(std::string& text, std::size_t len, std::string_view piece, int k);
template <std::size_t N>
void append_piece(Str<N>& text, std::string_view piece, int k) {
  std::string t = text.str();
  append_piece(t, N, piece, k);
  text = t;
}

// ---- Appending to outstr ----------------------------------------------------------

void add_str2out1(std::string_view text);
void add_str2out1space(std::string_view text, int k);
void add_int2out1(std::int32_t n);
void add_int2out1space(std::int32_t n, int k);
void add_real2out1(double x, int k = 1, int d = -1);
void add_int2outspaceformat(std::int32_t n, std::string_view descriptor, int k = 1);
void add_real2outspaceformat(double x, std::string_view descriptor, int k = 1);
// Each element in turn after one blank (integers; texts trimmed).
template <class Ints>
void add_int2outn(const Ints& values) {
  for (const auto& v : values) add_int2out1(v);
}
template <class Texts>
void add_str2outn(const Texts& texts) {
  for (const auto& t : texts) add_str2out1(t);
}

// ---- Appending to a caller's text ----------------------------------------------------

template <std::size_t N>
void add_str2str1space(Str<N>& target, std::string_view text, int k) {
  append_piece(target, trimr(text), k);
}
template <std::size_t N>
void add_str2str1(Str<N>& target, std::string_view text) {
  add_str2str1space(target, text, 1);
}
template <std::size_t N>
void add_int2str1space(Str<N>& target, std::int32_t n, int k) {
  append_piece(target, int_piece(n), k);
}
template <std::size_t N>
void add_int2str1(Str<N>& target, std::int32_t n) {
  add_int2str1space(target, n, 1);
}
template <std::size_t N>
void add_real2str1(Str<N>& target, double x, int k = 1, int d = -1) {
  append_piece(target, real_piece(x, d), k);
}
template <std::size_t N>
void add_int2str1format(Str<N>& target, std::int32_t n, std::string_view descriptor, int k = 1) {
  append_piece(target, int_format_piece(n, descriptor), k);
}
template <std::size_t N>
void add_real2str1format(Str<N>& target, double x, std::string_view descriptor, int k = 1) {
  append_piece(target, real_format_piece(x, descriptor), k);
}
template <std::size_t N, class Ints>
void add_int2strn(Str<N>& target, const Ints& values) {
  for (const auto& v : values) add_int2str1(target, v);
}
template <std::size_t N, class Texts>
void add_str2strn(Str<N>& target, const Texts& texts) {
  for (const auto& t : texts) add_str2str1(target, t);
}

}  // namespace quarn::output_class
