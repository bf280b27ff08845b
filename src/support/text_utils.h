// Text, name and list utilities on fixed-length texts: word splitting
// (ssplit), unique-abbreviation lookup (icoman, inlist), file-name
// extensions (appext, lennam), blank clean-up (notabs, squeze), indices
// and count of set flags (selidx, count_selected), elements of a separated
// text (elemnt) and the names of a message list, the first few and how
// many more (names_and_more).
//
// Text arrays: the routines that take an array of texts accept any
// 1-based array whose elements read as std::string_view and accept
// assignment from one (cutting at the element length), and whose element
// length text_length(array) tells: Array<Str<N>> (length N) and TextArray of
// allocation.h (length chosen at run time). A table may also be given as a
// plain C array of Str<N> (const Str<N>* names, entry k at names[k-1]).
//
// Texts that a routine changes in place come as Str<N>& (declared length N)
// or as std::string& whose size is the declared length; the Str<N> forms
// keep the canonical form (no trailing blanks).
#pragma once

#include <algorithm>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Element length of an array of Str<N> texts.
template <std::size_t N>
constexpr std::size_t text_length(const Array<Str<N>>&) {
  return N;
}

namespace detail {
inline bool is_separator(char c) { return static_cast<unsigned char>(c) <= 32; }
}  // namespace detail

// ---------------------------------------------------------------------------
// ssplit: words(1..n) receive the words of line (separated by codes 0 to
// 32; cut or filled up to the element length); at most maxn words are
// taken and the rest of the line is ignored. Elements beyond n are left as
// they were.
template <class Words>
void ssplit(std::string_view line, Words& words, int& n, int maxn) {
  n = 0;
  if (maxn < 1) return;
  const std::size_t t = lenstr(line);
  std::size_t start = 0;
  for (std::size_t i = 0; i < t; ++i) {
    if (detail::is_separator(line[i])) continue;
    if (i == 0 || detail::is_separator(line[i - 1])) start = i;
    if (i + 1 == t || detail::is_separator(line[i + 1])) {
      words(++n) = line.substr(start, i + 1 - start);
      if (n >= maxn) return;
    }
  }
}

// whole_words: the first maxn words of line as ssplit finds them, each
// kept whole (no element length cuts them).
inline std::vector<std::string_view> whole_words(std::string_view line, int maxn) {
  struct Words {
    std::vector<std::string_view> v;
    std::string_view& operator()(int k) {
      if (v.size() < static_cast<std::size_t>(k)) v.resize(static_cast<std::size_t>(k));
      return v[static_cast<std::size_t>(k - 1)];
    }
  } words;
  int n = 0;
  ssplit(line, words, n, maxn);
  words.v.resize(static_cast<std::size_t>(n));
  return words.v;
}

// True when the data part of raw (up to its first "#") holds more than
// blanks beyond its first len characters, which a reader that keeps len
// characters of a line would cut off.
inline bool data_beyond(std::string_view raw, std::size_t len) {
  const std::string_view data = raw.substr(0, std::min(raw.find('#'), raw.size()));
  for (std::size_t i = len; i < data.size(); ++i)
    if (static_cast<unsigned char>(data[i]) > 32 && data[i] != 127) return true;
  return false;
}

// True when the text holds nothing but blanks and control characters
// (tabs, the form feed of a page break): a line without data.
inline bool no_data(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return detail::is_separator(c); });
}

// True when the text begins with the UTF-8 byte-order mark (EF BB BF) with
// which some editors begin a file; it is no part of the file's first line.
inline bool byte_order_mark(std::string_view text) { return text.substr(0, 3) == "\xEF\xBB\xBF"; }

// Reads the next line of a text file into line, as std::getline does, for
// files written on any machine: a line ends with LF, CR LF (also CR CR
// LF) or a lone CR (older Mac editors), and the end-of-file mark Ctrl-Z (0x1A) that DOS
// editors put after the last line is no line. False (failbit and eofbit
// set) at the end of the file.
bool text_line(std::istream& in, std::string& line);

// ---------------------------------------------------------------------------
// icoman: index of the name of names(1..n) that the word abbreviates
// (case-sensitive prefix). The names are tried in order: an exact match
// returns at once, a second match that is not exact gives -1 (ambiguous)
// at once, a single abbreviation match is returned after the scan; 0 when
// nothing matches. A word longer than the element length matches nothing.
namespace detail {
template <class Get>
int icoman_scan(std::string_view word, std::size_t len, int n, Get get) {
  const std::string_view w = trimr(word);
  if (w.size() > len) return 0;
  int result = 0;
  for (int i = 1; i <= n; ++i) {
    const std::string_view name = get(i);
    if (name.size() < w.size() || name.substr(0, w.size()) != w) continue;
    const bool exact = txteq(w, name);
    if (result != 0 && !exact) return -1;
    result = i;
    if (exact) return i;
  }
  return result;
}
}  // namespace detail

template <class Names>
int icoman(std::string_view word, const Names& names, int n) {
  return detail::icoman_scan(word, text_length(names), n,
                             [&](int i) -> std::string_view { return names(i); });
}
template <std::size_t N>
int icoman(std::string_view word, const Str<N>* names, int n) {
  return detail::icoman_scan(word, N, n, [&](int i) -> std::string_view { return names[i - 1]; });
}

// ---------------------------------------------------------------------------
// inlist: ordinal number (from 1) of the "|"-separated alternative of list
// that the word abbreviates, 0 for none, -1 when ambiguous. A list ending in
// "*" asks for completion: the word then receives the whole alternative, cut
// at its declared length. The string_view form never completes.
int inlist(std::string_view word, std::string_view list);
int inlist(std::string& word, std::string_view list, std::size_t wordlen);
template <std::size_t N>
int inlist(Str<N>& word, std::string_view list) {
  std::string w = word.str();
  int r = inlist(w, list, N);
  word = w;
  return r;
}

// ---------------------------------------------------------------------------
// appext: appends the default extension ext (with its dot, e.g. ".qrn") to
// a file name that has none after its last "/"; a trailing "|" is removed
// and suppresses the extension; "*" and a blank name are left alone. The
// name is left-adjusted; the result is cut at the declared length len.
void appext(std::string& name, std::string_view ext, std::size_t len);
template <std::size_t N>
void appext(Str<N>& name, std::string_view ext) {
  std::string s = name.str();
  appext(s, ext, N);
  name = s;
}

// lennam: length of a file name without its extension (the part from the
// last ext after the last sep); trailing blanks of ext and sep do not count.
int lennam(std::string_view name, std::string_view ext = ".", std::string_view sep = "/");

// ---------------------------------------------------------------------------
// notabs: every byte of code 0 to 31 becomes one blank, in place.
void notabs(std::string& text);
template <std::size_t N>
void notabs(Str<N>& text) {
  std::string s = text.str();
  notabs(s);
  text = s;
}

// squeze: mode 0 removes all blanks; any other mode removes leading blanks
// and shortens each run of blanks to one. The freed tail becomes blanks (the
// string keeps its size).
void squeze(std::string& text, int mode);
template <std::size_t N>
void squeze(Str<N>& text, int mode) {
  std::string s = text.padded();
  squeze(s, mode);
  text = s;
}

// ---------------------------------------------------------------------------
// selidx: idx(1..m) receives, in ascending order, the indices i of 1..n
// whose flags(i) is true.
template <class Flags, class Idx>
void selidx(const Flags& flags, int n, Idx& idx, int& m) {
  m = 0;
  for (int i = 1; i <= n; ++i)
    if (flags(i)) idx(++m) = i;
}

// count_selected: how many of flags(1..n) are true.
template <class Flags>
int count_selected(const Flags& flags, int n) {
  int c = 0;
  for (int i = 1; i <= n; ++i)
    if (flags(i)) ++c;
  return c;
}

// ---------------------------------------------------------------------------
// elemnt: the k-th element of text, elements separated by the character sep
// outside single quotes; blank when there are fewer than k elements.
std::string elemnt(int k, std::string_view text, char sep);
template <std::size_t N>
void elemnt(int k, std::string_view text, char sep, Str<N>& elem) {
  elem = elemnt(k, text, sep);
}

// ---------------------------------------------------------------------------
// names_and_more: the first most of names, joined by ", ", then " and N
// more" for the rest ("QB SER 2, QA ALA 5 and 3 more"); empty for none.
std::string names_and_more(const std::vector<std::string>& names, std::size_t most);

}  // namespace quarn
