// Fixed-length text rules shared by the whole system.
//
// Every name, value and line has a declared length. Trailing blanks (code
// 32) are insignificant: texts of different lengths compare as if the
// shorter one were filled up with blanks. Assigning a text to a field cuts it
// at the field's length; the blank filling is implied.
//
// Representation: a text is held in its canonical form, a std::string of at
// most the declared length without trailing blanks. Str<N> enforces that
// form on every assignment; the free functions below work on any
// std::string_view and treat trailing blanks as insignificant, so they can be
// used on canonical and padded texts alike. padded() gives the blank-filled
// field where a routine works on positions past the trimmed end.
#pragma once

#include <cstddef>
#include <algorithm>
#include <compare>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quarn {

// Trimmed length: position of the last character that is not a blank
// (code 32), 0 for an all-blank text.
inline std::size_t lenstr(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

// The text without its trailing blanks.
inline std::string_view trimr(std::string_view s) { return s.substr(0, lenstr(s)); }

// Control characters (codes below 32 and 127) of s become blanks, as the
// readers take them. Eight characters at a time: a word without any is
// passed over at once.
inline void blank_controls(std::string& s) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  auto fix = [](char& c) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  };
  const std::size_t n = s.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    // A byte below 32, or one equal to 127, sets its high bit here.
    const std::uint64_t low = (w - 32 * ones) & ~w & highs;
    const std::uint64_t del = w ^ (127 * ones);
    if ((low | ((del - ones) & ~del & highs)) == 0) continue;
    for (std::size_t k = i; k < i + 8; ++k) fix(s[k]);
  }
  for (; i < n; ++i) fix(s[i]);
}

// The text without its leading blanks.
inline std::string_view triml(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// The text without leading and trailing blanks.
inline std::string_view trim(std::string_view s) { return triml(trimr(s)); }

// Comparison as if both texts were filled with blanks to a common length;
// by byte value, case-sensitive.
inline int txtcmp(std::string_view a, std::string_view b) {
  std::string_view ta = trimr(a), tb = trimr(b);
  std::size_t n = std::min(ta.size(), tb.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(ta[i]);
    unsigned char cb = static_cast<unsigned char>(tb[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // The longer text goes on; compare its rest against blanks.
  std::string_view rest = ta.size() > n ? ta.substr(n) : tb.substr(n);
  int sign = ta.size() > n ? 1 : -1;
  for (char c : rest) {
    unsigned char cc = static_cast<unsigned char>(c);
    if (cc != ' ') return cc > ' ' ? sign : -sign;
  }
  return 0;
}
inline bool txteq(std::string_view a, std::string_view b) { return trimr(a) == trimr(b); }

// Bytes of the UTF-8 character that begins at s[i]: 2 to 4 for a whole
// one, else 1 (an ASCII character or a byte that is not UTF-8).
inline std::size_t utf8_size(std::string_view s, std::size_t i) {
  const unsigned char lead = static_cast<unsigned char>(s[i]);
  const std::size_t size = lead >= 0xC2 && lead <= 0xDF   ? 2
                           : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                          : 1;
  if (i + size > s.size()) return 1;
  for (std::size_t k = i + 1; k < i + size; ++k)
    if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return 1;
  return size;
}

// Where a text is cut to at most len bytes. Names and remarks may be
// written in UTF-8: when the cut would split one of its characters, it
// moves back to the first byte of that character, so that the field holds
// whole characters only (the freed bytes are blanks in a padded field).
// Bytes that do not form a UTF-8 character are cut where they stand.
inline std::size_t cut_length(std::string_view s, std::size_t len) {
  if (len >= s.size()) return s.size();
  auto continues = [&](std::size_t i) { return (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; };
  if (!continues(len)) return len;
  std::size_t first = len;
  while (first > 0 && len - first < 3 && continues(first - 1)) --first;
  if (first == 0) return len;
  --first;  // the byte that may begin the character
  const std::size_t size = utf8_size(s, first);
  return size > 1 && first + size > len ? first : len;
}

// The column of len letters of a report table: the text cut to at most
// len letters, then filled up with blanks to len letters, a UTF-8
// character counting as one letter, so that the columns after a name with
// such letters stay in line.
inline std::string pad_letters(std::string_view s, std::size_t len) {
  std::size_t i = 0, letters = 0;
  while (i < s.size() && letters < len) {
    i += utf8_size(s, i);
    ++letters;
  }
  return std::string(s.substr(0, i)) + std::string(len - letters, ' ');
}

// Assignment to a field of length len: cut, then drop trailing blanks
// (canonical form).
inline std::string fit(std::string_view s, std::size_t len) {
  return std::string(trimr(s.substr(0, cut_length(s, len))));
}

// The field of exactly len characters: cut or filled up with blanks.
inline std::string pad(std::string_view s, std::size_t len) {
  std::string r(s.substr(0, cut_length(s, len)));
  r.resize(len, ' ');
  return r;
}

// The text left-aligned in a field of len characters, filled up with
// blanks; in full when it is longer.
inline std::string left_field(std::string_view s, std::size_t len) {
  std::string r(s);
  if (r.size() < len) r.resize(len, ' ');
  return r;
}

// The trimmed text right-aligned in a field of len characters; in full
// when it is longer.
inline std::string right_field(std::string_view s, std::size_t len) {
  s = trim(s);
  return s.size() >= len ? std::string(s) : std::string(len - s.size(), ' ') + std::string(s);
}

// Fields of a line that readers split into words. spaced: the field with a
// blank in front when it begins with another character (a number that
// fills its width), so that it never runs into the field before it.
// append_field: appends the field, with a blank between when the line ends
// and the field begins with another character (a name that fills its
// width).
inline std::string spaced(std::string_view field) {
  if (!field.empty() && field.front() != ' ') return " " + std::string(field);
  return std::string(field);
}
inline void append_field(std::string& line, std::string_view field) {
  if (!line.empty() && line.back() != ' ' && !field.empty() && field.front() != ' ') line += ' ';
  line += field;
}

// Character i (from 1) of a text; a blank beyond its end.
inline char chr(std::string_view s, std::size_t i) { return i >= 1 && i <= s.size() ? s[i - 1] : ' '; }

// Substring s(i:j) with positions from 1, both included. Positions past the
// end read as blanks; j < i gives the empty text.
inline std::string sub(std::string_view s, long i, long j) {
  if (i < 1) i = 1;
  if (j < i) return std::string();
  std::string r(static_cast<std::size_t>(j - i + 1), ' ');
  const auto from = static_cast<std::size_t>(i - 1);
  if (from < s.size()) s.copy(r.data(), std::min(s.size(), static_cast<std::size_t>(j)) - from, from);
  return r;
}

// The same substring as sub() as a view into s, without the positions past
// the end of s: equal to sub() as a text (its trailing blanks are the
// missing ones), and free of any copy.
inline std::string_view subview(std::string_view s, long i, long j) {
  if (i < 1) i = 1;
  const auto from = static_cast<std::size_t>(i - 1);
  if (j < i || from >= s.size()) return std::string_view();
  return s.substr(from, std::min(s.size(), static_cast<std::size_t>(j)) - from);
}

// Position (from 1) of the first occurrence of pat in s, 0 when absent;
// with back set, of the last occurrence. An empty pattern is found at 1
// (at len+1 from the back), as the intrinsic does.
inline std::size_t index(std::string_view s, std::string_view pat, bool back = false) {
  std::size_t p = back ? s.rfind(pat) : s.find(pat);
  return p == std::string_view::npos ? 0 : p + 1;
}

// A text field of declared length N, held in canonical form.
template <std::size_t N>
class Str {
 public:
  static constexpr std::size_t capacity = N;
  Str() = default;
  Str(std::string_view v) : s_(fit(v, N)) {}  // NOLINT: assignment semantics on purpose
  Str(const char* v) : s_(fit(v, N)) {}       // NOLINT
  Str(const std::string& v) : s_(fit(v, N)) {}  // NOLINT
  Str& operator=(std::string_view v) {
    s_ = fit(v, N);
    return *this;
  }
  Str& operator=(const char* v) { return *this = std::string_view(v); }
  Str& operator=(const std::string& v) { return *this = std::string_view(v); }

  const std::string& str() const { return s_; }       // without trailing blanks
  std::string padded() const { return pad(s_, N); }  // exactly N characters
  std::size_t len() const { return s_.size(); }      // trimmed length
  bool blank() const { return s_.empty(); }
  const char* c_str() const { return s_.c_str(); }
  char operator()(std::size_t i) const { return chr(s_, i); }
  operator std::string_view() const { return s_; }  // NOLINT

  friend bool operator==(const Str& a, const Str& b) { return a.s_ == b.s_; }
  friend bool operator==(const Str& a, std::string_view b) { return txteq(a.s_, b); }
  friend bool operator==(const Str& a, const char* b) { return txteq(a.s_, b); }
  friend bool operator==(const Str& a, const std::string& b) { return txteq(a.s_, b); }
  friend std::strong_ordering operator<=>(const Str& a, const Str& b) {
    return txtcmp(a.s_, b.s_) <=> 0;
  }

 private:
  std::string s_;
};

}  // namespace quarn
