#include "molecule/resnum.h"

#include <cstdint>

#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "support/conversion.h"

namespace quarn {

namespace qd = quarndata;

namespace {

bool number_char(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-'; }

// Integer value of a run of digits and signs; 0 when it is no number.
int read_number(std::string_view s) {
  std::string t;
  for (char c : s)
    if (c != ' ') t += c;
  std::size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  if (i == t.size()) return 0;
  std::int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return 0;
    v = v * 10 + (t[i] - '0');
    if (v > 2147483647) return 0;
  }
  return static_cast<int>(neg ? -v : v);
}

// Sort key of a residue-number text: chain part, number, insertion code.
struct Key {
  std::string chain;
  int number;
  std::string insertion;
};

Key key_of(std::string_view id) {
  Str<5> chain, ins;
  int num = 0;
  rsplit(id, chain, num, ins, 0);
  return {chain.padded(), num, ins.padded()};
}

// a < b; the texts compare by unsigned byte value.
bool below(const Key& a, const Key& b) {
  if (int c = txtcmp(a.chain, b.chain); c != 0) return c < 0;
  if (a.number != b.number) return a.number < b.number;
  return txtcmp(a.insertion, b.insertion) < 0;
}

// Positions (from 1) of the number of a residue-number text: it starts at
// b and ends before e; b > t when there is none. The chain part is the
// characters 1 to cut (none when cut is 0). In the form chain_nnn, which
// the readers compose for chains that end in a digit (1_12, B2_7, x_1_3),
// the number follows the last "_" that a number character (or the end of
// the text) follows, and everything before that "_" is the chain, however
// many characters it has.
void number_run(std::string_view id, std::size_t t, std::size_t& b, std::size_t& e, std::size_t& cut) {
  std::size_t underscore = 0;
  for (std::size_t i = t; i >= 1 && underscore == 0; --i)
    if (id[i - 1] == '_' && (i == t || number_char(id[i]))) underscore = i;
  if (underscore != 0) {
    b = underscore + 1;
    cut = underscore - 1;
  } else {
    b = t + 1;
    for (std::size_t i = 1; i <= t; ++i)
      if (number_char(id[i - 1])) {
        b = i;
        break;
      }
    cut = b - 1;
  }
  e = b + 1;
  while (e <= t && number_char(id[e - 1])) ++e;
}

}  // namespace

void rsplit(std::string_view id, Str<5>& chain, int& number, Str<5>& insertion, int mode) {
  const std::size_t t = lenstr(id);
  std::size_t b = 0, e = 0, cut = 0;  // the number from position b to before e
  number_run(id, t, b, e, cut);
  if (cut == 0) {
    chain = mode == 1 ? "A" : mode == 2 ? "." : "";
  } else {
    chain = sub(id, 1, static_cast<long>(cut));
  }
  number = b > t ? 0 : read_number(sub(id, static_cast<long>(b), static_cast<long>(e) - 1));
  // Everything after the number, a single character included.
  insertion = e <= t ? sub(id, static_cast<long>(e), static_cast<long>(t)) : std::string();
}

bool resnum_ok(std::string_view id) {
  const std::size_t t = lenstr(id);
  std::size_t b = 0, e = 0, cut = 0;
  number_run(id, t, b, e, cut);
  if (b > t) return true;
  // A longer chain part would be cut to the five characters that the
  // writers and the chain numbering take of it.
  if (cut > 5) return false;
  int digits = 0;
  for (std::size_t i = b; i < e && i <= t; ++i) {
    const char c = id[i - 1];
    if (c >= '1' && c <= '9') ++digits;
    else if (c == '0' && digits > 0) ++digits;
  }
  return digits <= kMaxResidueDigits;
}

void msplit(Array<Str<5>>& chains, Array<int>& numbers, Array<Str<5>>& insertions,
            bool& anychain) {
  anychain = false;
  for (int i = 1; i <= qd::nr; ++i) {
    rsplit(qd::rnum(i).str(), chains(i), numbers(i), insertions(i), 0);
    if (!chains(i).blank()) anychain = true;
  }
}

void selres(std::string& text, Array<bool>& flags) {
  const int nr = qd::nr;
  auto all = [&](bool v) {
    for (int i = 1; i <= nr; ++i) flags(i) = v;
  };
  if (lenstr(text) == 0) {
    all(true);
    return;
  }
  std::string packed;
  for (char c : text)
    if (c != ':' && c != ' ') packed += c;
  text = pad(packed, text.size());
  if (packed == "*") {
    all(true);
    return;
  }
  all(false);
  std::size_t from = 0;
  while (true) {
    std::size_t comma = packed.find(',', from);
    std::string item =
        fit(trim(packed.substr(from, comma == std::string::npos ? std::string::npos : comma - from)), 20);
    if (item == "*") {
      all(true);
      return;
    }
    if (!item.empty()) {
      std::size_t sep = item.find("..");
      std::size_t seplen = 2;
      if (sep == std::string::npos) {
        sep = item.find('-', 1);
        seplen = 1;
      }
      if (sep == std::string::npos) {
        for (int i = 1; i <= nr; ++i)
          if (match(qd::rnum(i).str(), item)) flags(i) = true;
      } else {
        const std::string lo = item.substr(0, sep);
        const std::string hi = item.substr(sep + seplen);
        int w = 0;
        if (lo.empty()) {
          w = 1;
        } else {
          for (int i = 1; i <= nr && w == 0; ++i)
            if (match(qd::rnum(i).str(), lo)) w = i;
          if (w == 0) {
            const Key k = key_of(lo);
            for (int i = 1; i <= nr && w == 0; ++i)
              if (!below(key_of(qd::rnum(i).str()), k)) w = i;
          }
        }
        int l = 0;
        if (hi.empty()) {
          l = nr;
        } else {
          for (int i = nr; i >= 1 && l == 0; --i)
            if (match(qd::rnum(i).str(), hi)) l = i;
          if (l == 0) {
            const Key k = key_of(hi);
            for (int i = nr; i >= 1 && l == 0; --i)
              if (!below(k, key_of(qd::rnum(i).str()))) l = i;
          }
        }
        if (w >= 1 && w <= l && l <= nr)
          for (int i = w; i <= l; ++i) flags(i) = true;
      }
    }
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
}

}  // namespace quarn
