/*
 * Edits, splits and converts blank-padded text, with one search over integers. The functions share
 * no state and can be called in any order. In-place edits keep the string's size, so blanks take
 * up whatever an edit frees. Digit removal works through the single-character removal, and the
 * array form of splitting copies the views that the item splitter yields.
 */
#include "assignment/asntools/string_class.h"

#include <algorithm>
#include <cstdlib>

#include "support/fortran_format.h"

namespace quarn::string_class {

bool is_numeric(char c) { return c >= '0' && c <= '9'; }

void remove_chari(std::string& text, int i) {
  const auto t = static_cast<int>(lenstr(text));
  if (i < 1 || i > t) return;
  text.erase(static_cast<std::size_t>(i - 1), 1);
  // The blank goes in at the old trimmed end, so the padding behind it stays put: "abc  " without
  // position 2 becomes "ac   ".
  text.insert(static_cast<std::size_t>(t - 1), 1, ' ');
}

void remove_numeric(std::string& text) {
  for (std::size_t i = 1; i <= text.size(); ++i)
    if (is_numeric(text[i - 1])) remove_chari(text, static_cast<int>(i));
}

// The items are views into the caller's characters, which must outlive them.
std::vector<std::string_view> split_items(std::string_view text, char sep) {
  const std::string_view t = trimr(text);
  std::vector<std::string_view> items;
  std::size_t start = 0;
  for (std::size_t p = t.find(sep); p != std::string_view::npos; p = t.find(sep, start)) {
    items.push_back(t.substr(start, p - start));
    start = p + 1;
  }
  items.push_back(t.substr(std::min(start, t.size())));
  return items;
}

void split(std::string_view text, char sep, TextArray& items, std::size_t len) {
  const std::vector<std::string_view> parts = split_items(text, sep);
  detail::alo_guard("asntools", 0, [&] { items.allocate(static_cast<long>(parts.size()), len); });
  for (std::size_t i = 0; i < parts.size(); ++i) items(static_cast<long>(i) + 1) = parts[i];
}

int get_digits(std::int32_t n) {
  // Widened first, because the magnitude of -2147483648 does not fit in 32 bits.
  long long a = std::llabs(static_cast<long long>(n));
  int d = 1;
  while (a >= 10) {
    a /= 10;
    ++d;
  }
  return n < 0 ? d + 1 : d;
}

// The width counts the minus sign, so -42 gets width 3.
Str<200> int2str(std::int32_t n) { return " " + fmt_i(n, get_digits(n)); }

void replace(std::string& text, std::string_view old_text, std::string_view new_text) {
  if (old_text.empty()) return;
  const std::string_view fresh = trimr(new_text);
  const bool resume_after = fresh.find(old_text) != std::string_view::npos;
  const std::size_t len = text.size();
  std::size_t from = 0;
  for (;;) {
    const std::size_t p = text.find(old_text, from);
    if (p == std::string::npos) return;
    // The tail after the occurrence, up to the trimmed end, follows the new
    // text directly; everything is cut at the text's length.
    const std::string tail =
        text.substr(p + old_text.size(),
                    lenstr(text) > p + old_text.size() ? lenstr(text) - p - old_text.size() : 0);
    std::string r = text.substr(0, p);
    r += fresh;
    r += tail;
    r.resize(len, ' ');
    // A blank old text found in the blanks after the end changes nothing:
    // the search would find it there again for ever.
    if (!resume_after && r == text) return;
    text = r;
    // Restarting at 0 also catches matches formed by a replacement: with "ab" to "b", "aab"
    // becomes "ab", then "b".
    from = resume_after ? std::min(p + fresh.size(), len) : 0;
  }
}

int find_indexint(const Array<std::int32_t>& values, std::int32_t value) {
  // The result counts from 1 whatever the array's lower bound.
  for (long i = values.lbound(); i < values.lbound() + values.size(); ++i)
    if (values(i) == value) return static_cast<int>(i - values.lbound() + 1);
  return 0;
}

int to_digit(std::string_view text) {
  const std::string_view t = trimr(text);
  if (t.empty()) return -1;
  const std::size_t p = index("1234567890", t);
  if (p == 0) return -1;
  return p == 10 ? 0 : static_cast<int>(p);
}

std::int32_t toint(std::string_view text) {
  // Unsigned arithmetic makes overflow wrap, where signed overflow would be undefined.
  std::uint32_t v = 0;
  for (char c : trimr(text))
    if (is_numeric(c)) v = 10u * v + static_cast<std::uint32_t>(c - '0');
  return static_cast<std::int32_t>(v);
}

}  // namespace quarn::string_class
