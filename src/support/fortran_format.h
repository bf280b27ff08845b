// Number formatting and reading with the edit descriptors of the system's
// file formats and messages: Iw, Iw.m, Fw.d, Ew.d, ESw.d, Gw.d, Aw, and
// list-directed reading. Locale-independent (std::to_chars/from_chars).
//
// Output: a value that does not fit its field gives w asterisks; a width of
// 0 (I0, F0.d) gives the shortest field. The optional leading zero before
// the decimal point is dropped only when the field is too narrow for it.
// Exponents print as E+dd, or as +ddd without the letter for three digits.
//
// Input: formatted fields ignore blanks (blank-null); an empty field reads
// as zero; a real field without a decimal point takes the last d digits as
// decimals; exponents may be written with E, D, e, d, or as a bare sign.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

// Iw and Iw.m (at least m digits, zero-filled; m = 0 and value 0 give blanks).
std::string fmt_i(long long v, int w, int m = -1);
// Fw.d.
std::string fmt_f(double v, int w, int d);
// Fw.d for a writer whose files are read list-directed: a value that does
// not fit w is written as ES17.8E3 (blanks dropped) after a blank instead
// of asterisks.
std::string fmt_fw(double v, int w, int d);
// Fw.d for a column of a table: the number always has a blank before it. A
// value too wide for w gives up decimals first (down to none), then takes
// the room it needs (in exponent form from 1e15 on), so that columns
// never run together.
std::string fmt_col(double v, int w, int d);
// Iw for a column of a table, with a blank before the number at any width.
std::string fmt_col(long long v, int w);
// Fw.d for a fixed column that must hold the value: a value too wide for
// d decimals gives up decimals (down to none) before the field turns to
// asterisks.
std::string fmt_fit(double v, int w, int d);
// Ew.d (0.ddddE+ee) and Ew.dEe with e exponent digits.
std::string fmt_e(double v, int w, int d, int e = 0);
// ESw.d (d.dddE+ee).
std::string fmt_es(double v, int w, int d, int e = 0);
// ESw.d for files that other programs read: an exponent of three digits
// keeps its letter (1.000E+100, as ESw.dE3, in as many columns as it
// needs), where ESw.d drops it (1.000+100, which such readers take for
// 1.000); other values as ESw.d.
std::string fmt_es_lettered(double v, int w, int d);
// Gw.d: Fw.d-style with four trailing blanks inside the F range, else Ew.d.
std::string fmt_g(double v, int w, int d, int e = 0);
// Aw for output: the first w characters, or right-justified in w when shorter.
std::string fmt_a(std::string_view s, int w);

// Formatted input of one field (blanks ignored). nullopt for an illegal field.
std::optional<long long> read_i(std::string_view field);
std::optional<double> read_f(std::string_view field, int d = 0);

// List-directed input of one value (surrounding blanks allowed, no inner
// blanks). An integer value rejects a decimal point or exponent; a real value
// accepts integers, D exponents and forms like "5." and ".5".
std::optional<long long> list_read_i(std::string_view token);
std::optional<double> list_read_r(std::string_view token);
// True when a number word is longer than the width characters a reader
// keeps of it and its first width characters do not read (list-directed)
// as the same number: the cut word would stand for another value
// (1.00000000000000000000e1 would read as 1.0).
bool number_word_cut(std::string_view word, std::size_t width = 20);

// Writes v with at most `digits` significant digits in the shortest
// round-trip-safe form ("%.{digits}g" without locale); helper for callers
// that build their own layouts.
std::string shortest(double v, int digits = 17);

}  // namespace quarn
