#include "support/text_utils.h"

#include <algorithm>
#include <istream>

namespace quarn {

namespace {

// Position (from 1) of the first occurrence of pat in s(from..to), 0 when
// absent.
std::size_t find_in(std::string_view s, std::string_view pat, std::size_t from, std::size_t to) {
  if (from < 1) from = 1;
  if (to > s.size()) to = s.size();
  if (from > to) return 0;
  const std::size_t p = s.substr(from - 1, to - from + 1).find(pat);
  return p == std::string_view::npos ? 0 : from + p;
}

// The work of inlist; when the list asks for completion and a match is
// found, *complete receives the whole alternative and *completed is set.
int inlist_scan(std::string_view word, std::string_view list, std::string* complete,
                bool* completed) {
  const std::string_view w = trimr(word);
  std::size_t l = lenstr(list);
  bool completion = false;
  if (l > 0 && list[l - 1] == '*') {
    completion = true;
    --l;
  }
  const std::string_view s = list.substr(0, l);  // positions past l read as blanks
  const std::string pat = "|" + std::string(w);

  std::size_t pos = 0;
  if (sub(s, 1, static_cast<long>(w.size())) == w) {
    pos = 1;
  } else {
    const std::size_t k = find_in(s, pat, 1, l);
    pos = k == 0 ? 0 : k + 1;
  }
  if (pos == 0) return 0;

  // An abbreviated first match with a later alternative that also begins
  // with the word is ambiguous; an exact earlier match wins.
  const char c = chr(s, pos + w.size());
  if (static_cast<unsigned char>(c) > 32 && c != '|' && find_in(s, pat, pos + 1, l) != 0) return -1;

  if (completion && complete != nullptr) {
    *completed = true;
    const std::size_t bar = find_in(s, "|", pos, l);
    *complete = bar != 0 ? std::string(s.substr(pos - 1, bar - pos)) : std::string(s.substr(pos - 1));
  }
  return 1 + static_cast<int>(std::count(s.begin(), s.begin() + static_cast<long>(std::min(pos, l)), '|'));
}

}  // namespace

int inlist(std::string_view word, std::string_view list) {
  return inlist_scan(word, list, nullptr, nullptr);
}

int inlist(std::string& word, std::string_view list, std::size_t wordlen) {
  std::string alt;
  bool completed = false;
  const int r = inlist_scan(word, list, &alt, &completed);
  if (completed) word = fit(alt, wordlen);
  return r;
}

void appext(std::string& name, std::string_view ext, std::size_t len) {
  if (lenstr(name) == 0) return;
  // Left-adjust (leading blanks move to the end).
  std::string s(trim(name));
  const std::size_t t = s.size();
  if (s[t - 1] == '|') {
    s.pop_back();
    name = fit(s, len);
    return;
  }
  if (s != "*" && !ext.empty()) {
    const std::size_t k = index(s, ext.substr(0, 1), true);
    const std::size_t d = index(s, "/", true);
    if (d >= k) s += ext;
  }
  name = fit(s, len);
}

int lennam(std::string_view name, std::string_view ext, std::string_view sep) {
  const std::string_view n = trimr(name);
  const std::size_t t = n.size();
  const std::size_t e = index(n, trimr(ext), true);
  const std::size_t d = index(n, trimr(sep), true);
  return static_cast<int>(d < e ? e - 1 : t);
}

void notabs(std::string& text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
}

void squeze(std::string& text, int mode) {
  const std::size_t n = text.size();
  std::size_t j = 0;
  char prev = ' ';  // the original character before position i
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    const bool keep = c != ' ' || (mode != 0 && i > 0 && prev != ' ');
    prev = c;
    if (keep) text[j++] = c;
  }
  std::fill(text.begin() + static_cast<long>(j), text.end(), ' ');
}

std::string elemnt(int k, std::string_view text, char sep) {
  const std::size_t t = lenstr(text);
  bool quoted = false;
  int count = 0;
  std::size_t begin = 1;  // first position of the current element
  for (std::size_t i = 1; i <= t; ++i) {
    const char c = text[i - 1];
    if (c == '\'') quoted = !quoted;
    const bool at_sep = c == sep && !quoted;
    if (!at_sep && i != t) continue;
    ++count;
    if (count == k) {
      // A separator never belongs to the element, also at the end.
      const std::size_t end = at_sep ? i - 1 : i;
      return fit(sub(text, static_cast<long>(begin), static_cast<long>(end)), text.size());
    }
    begin = i + 1;
  }
  return std::string();
}

std::string names_and_more(const std::vector<std::string>& names, std::size_t most) {
  std::string s;
  for (std::size_t i = 0; i < names.size() && i < most; ++i) s += (i == 0 ? "" : ", ") + names[i];
  if (names.size() > most) s += " and " + std::to_string(names.size() - most) + " more";
  return s;
}

bool text_line(std::istream& in, std::string& line) {
  line.clear();
  const std::istream::sentry ok(in, true);
  if (!ok) return false;
  std::streambuf* const buf = in.rdbuf();
  using traits = std::istream::traits_type;
  bool any = false;
  std::ios::iostate state = std::ios::goodbit;
  // A read error of the file (a folder, a failing disk) sets badbit, as
  // in std::getline.
  try {
    for (;;) {
      const auto c = buf->sbumpc();
      if (traits::eq_int_type(c, traits::eof())) {
        state = any ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit;
        break;
      }
      any = true;
      const char ch = traits::to_char_type(c);
      if (ch == '\n') break;
      if (ch == '\r') {
        // CR LF, or CR CR LF as a DOS file gets from a second conversion,
        // is one line end; a lone CR is one too, and a CR that follows it
        // (not before LF) ends the blank line after it.
        const auto next = buf->sgetc();
        if (traits::eq_int_type(next, traits::to_int_type('\n'))) {
          buf->sbumpc();
        } else if (traits::eq_int_type(next, traits::to_int_type('\r'))) {
          buf->sbumpc();
          if (traits::eq_int_type(buf->sgetc(), traits::to_int_type('\n'))) {
            buf->sbumpc();
          } else {
            buf->sungetc();
          }
        }
        break;
      }
      line.push_back(ch);
    }
    if (line == "\x1A" && traits::eq_int_type(buf->sgetc(), traits::eof())) {
      line.clear();
      state = std::ios::eofbit | std::ios::failbit;
      any = false;
    }
  } catch (...) {
    state |= std::ios::badbit;
    any = false;
  }
  if (state != std::ios::goodbit) in.setstate(state);
  return any;
}

}  // namespace quarn
