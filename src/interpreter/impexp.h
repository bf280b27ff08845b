// Import and export of program values. A program setting lives twice: as a
// typed value in the program's data and as a language variable whose value
// is text. Import writes a program value into a variable (impi, impr, ...),
// the list writers write the same text into a caller's field (listi, ...),
// and export reads a variable's value text back into program values (expi,
// expr, ...), rewriting the text in the form that import writes.
//
// Text forms: an integer as intstr writes it, a real as realval writes it
// with tovrakdata::ndigit significant digits (numstr's form), a string
// without its trailing blanks; list items are separated by single commas.
//
// Export failures (more items than accepted, an unreadable item) set the
// error flag through seterr, print nothing and change neither the program
// values nor the text; the caller reports the error in its own words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// ---- Import: program value -> language variable (through setvar, mode 0) --

void impi(std::string_view name, int n);
void impr(std::string_view name, double x);
void imps(std::string_view name, std::string_view s);
void impim(std::string_view name, const Array<int>& values, int n);
void imprm(std::string_view name, const Array<double>& values, int n);
void impsm(std::string_view name, const std::vector<std::string>& strings, int n);
template <std::size_t L>
void impsm(std::string_view name, const Array<Str<L>>& strings, int n);

// ---- List writers: the list text into a field of the caller ----------------

std::string listi(const Array<int>& values, int n);
std::string listr(const Array<double>& values, int n);
std::string lists(const std::vector<std::string>& strings, int n);
template <std::size_t N>
void listi(const Array<int>& values, int n, Str<N>& text) { text = listi(values, n); }
template <std::size_t N>
void listr(const Array<double>& values, int n, Str<N>& text) { text = listr(values, n); }
template <std::size_t L, std::size_t N>
void lists(const Array<Str<L>>& strings, int n, Str<N>& text);

// ---- Export: value text -> program values ---------------------------------
//
// The text is read and, on success, rewritten in place (cut at the field's
// length). For expim and exprm, n > 0 accepts at most n items; n = 0
// accepts any number, grows values when it is too short and returns the
// number read in n. expsm accepts at most n items.

template <std::size_t N> void expi(Str<N>& text, int& n);
template <std::size_t N> void expr(Str<N>& text, double& x);
template <std::size_t N, std::size_t L> void exps(Str<N>& text, Str<L>& s);
template <std::size_t N> void expim(Str<N>& text, Array<int>& values, int& n);
template <std::size_t N> void exprm(Str<N>& text, Array<double>& values, int& n);
template <std::size_t N, std::size_t L> void expsm(Str<N>& text, Array<Str<L>>& strings, int n);

// ---- Implementation ---------------------------------------------------------
//
// The export routines work on a text and the length of its field; the
// templates above only bind the field's length.

namespace impexp_detail {
// Items of a value text: split at commas outside single quotes; a final
// comma belongs to the last item; a blank text has no items.
std::vector<std::string> items(std::string_view text);
// Text of one integer or real as the import routines write it.
std::string inttext(int n);
std::string realtext(double x);
void expi(std::string& text, std::size_t len, int& n);
void expr(std::string& text, std::size_t len, double& x);
// exps/expsm read the items; false (error flag set) when there are too
// many. exps leaves item alone for a blank text. The templates rewrite.
bool exps(std::string_view text, std::string& item);
bool expsm(std::string_view text, std::vector<std::string>& got, int n);
void expim(std::string& text, std::size_t len, Array<int>& values, int& n);
void exprm(std::string& text, std::size_t len, Array<double>& values, int& n);
}  // namespace impexp_detail

template <std::size_t L>
void impsm(std::string_view name, const Array<Str<L>>& strings, int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(strings(i).str());
  impsm(name, v, n);
}

template <std::size_t L, std::size_t N>
void lists(const Array<Str<L>>& strings, int n, Str<N>& text) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(strings(i).str());
  text = lists(v, n);
}

template <std::size_t N>
void expi(Str<N>& text, int& n) {
  std::string t = text.str();
  impexp_detail::expi(t, N, n);
  text = t;
}

template <std::size_t N>
void expr(Str<N>& text, double& x) {
  std::string t = text.str();
  impexp_detail::expr(t, N, x);
  text = t;
}

template <std::size_t N, std::size_t L>
void exps(Str<N>& text, Str<L>& s) {
  std::string item = s.str();
  if (!impexp_detail::exps(text.str(), item)) return;
  s = item;
  text = fit(s.str(), N);
}

template <std::size_t N>
void expim(Str<N>& text, Array<int>& values, int& n) {
  std::string t = text.str();
  impexp_detail::expim(t, N, values, n);
  text = t;
}

template <std::size_t N>
void exprm(Str<N>& text, Array<double>& values, int& n) {
  std::string t = text.str();
  impexp_detail::exprm(t, N, values, n);
  text = t;
}

template <std::size_t N, std::size_t L>
void expsm(Str<N>& text, Array<Str<L>>& strings, int n) {
  std::vector<std::string> got;
  if (!impexp_detail::expsm(text.str(), got, n)) return;
  for (std::size_t i = 0; i < got.size(); ++i) strings(static_cast<long>(i) + 1) = got[i];
  std::vector<std::string> all;
  for (int i = 1; i <= n; ++i) all.push_back(strings(i).str());
  text = fit(lists(all, n), N);
}

}  // namespace quarn
