// Text utilities of the resonance assignment engine (module string_class),
// also used by the spectrum code: splitting at a separator, digit handling,
// searching in arrays, removal and replacement in place.
//
// Texts follow support/fixed_text.h: trailing blanks are insignificant and
// positions count from 1. A text changed in place comes as std::string&
// whose size is its declared length (blank-filled) or as Str<N>&.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/allocation.h"
#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::string_class {

// True for one of the characters "0123456789".
bool is_numeric(char c);

// Removes the character at position i: the rest up to the trimmed end moves
// one place left and a blank takes the last place.
void remove_chari(std::string& text, int i);
template <std::size_t N>
void remove_chari(Str<N>& text, int i) {
  std::string t = text.padded();
  remove_chari(t, i);
  text = t;
}

// Removes digits in one left-to-right scan; a character moved into the
// scanned position is not examined again, so of two adjacent digits only
// the first goes.
void remove_numeric(std::string& text);

// The items of the trimmed text between separators: 1 + the number of
// separators (one item for a blank text); adjacent separators give empty
// items and a trailing separator an empty last item.
std::vector<std::string_view> split_items(std::string_view text, char sep);
// split: items is made anew with one entry per item, each cut to the
// element length (len for a TextArray).
template <std::size_t N>
void split(std::string_view text, char sep, Array<Str<N>>& items) {
  const std::vector<std::string_view> parts = split_items(text, sep);
  detail::alo_guard("asntools", 0, [&] { items.allocate(1, static_cast<long>(parts.size())); });
  for (std::size_t i = 0; i < parts.size(); ++i) items(static_cast<long>(i) + 1) = parts[i];
}
void split(std::string_view text, char sep, TextArray& items, std::size_t len);

// Characters of n in decimal: the digits of |n|, plus 1 for a minus sign.
int get_digits(std::int32_t n);

// One blank followed by the decimal form of n (text of 200 characters).
Str<200> int2str(std::int32_t n);

// Replaces every occurrence of old_text (searched with its full length) by
// the trimmed new_text, the tail following the new text directly, cut at the
// text's length. The search restarts at position 1 after each replacement,
// except when the new text contains the old one: it then goes on after the
// text just written, so the replacement ends. An empty old text replaces
// nothing; a replacement that leaves the text as it was (a blank old text
// found in the blanks after the end) ends the search.
void replace(std::string& text, std::string_view old_text, std::string_view new_text);

// First index of a text array whose element equals the text (trailing
// blanks ignored); 0 when none.
template <class Texts>
int find_index(const Texts& texts, std::string_view text) {
  for (long i = texts.lbound(); i <= texts.ubound(); ++i)
    if (txteq(texts(i), text)) return static_cast<int>(i - texts.lbound() + 1);
  return 0;
}
// First index of an integer array holding the value; 0 when none.
int find_indexint(const Array<std::int32_t>& values, std::int32_t value);

// Position of the trimmed text within "1234567890", position 10 read as 0;
// -1 when it does not occur.
int to_digit(std::string_view text);

// The integer formed by the digit characters of the trimmed text, every
// other character skipped (a minus sign too); 0 for a blank text. Past 32
// bits the value wraps around.
std::int32_t toint(std::string_view text);

}  // namespace quarn::string_class
