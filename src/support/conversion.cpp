#include "support/conversion.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "support/fortran_format.h"

namespace quarn {

namespace {

// Cache of the left-adjusted forms of -999..9999, filled on first use.
constexpr int kCacheLow = -999, kCacheHigh = 9999;
struct IntCache {
  std::array<std::array<char, 4>, kCacheHigh - kCacheLow + 1> text{};
  std::array<bool, kCacheHigh - kCacheLow + 1> empty;
  IntCache() { empty.fill(true); }
};

}  // namespace

std::string intstr(int n) {
  if (n >= kCacheLow && n <= kCacheHigh) {
    static IntCache cache;
    const auto k = static_cast<std::size_t>(n - kCacheLow);
    if (cache.empty[k]) {
      const std::string s(trim(fmt_i(n, 4)));
      cache.text[k].fill(' ');
      std::copy(s.begin(), s.end(), cache.text[k].begin());
      cache.empty[k] = false;
    }
    return std::string(trimr(std::string_view(cache.text[k].data(), 4)));
  }
  return std::string(trim(fmt_i(n, 15)));
}

std::string numstr(double x, int ndig) {
  // Scientific form, 13 significant digits, in a 21-character field:
  // decimals in positions 5..16, exponent part in 17..20, position 21 blank.
  std::string s = fmt_es(x, 20, 12) + " ";
  // Exponent from positions 18..20 (for three exponent digits their
  // magnitude); infinities and NaN are written in words and pass as they are.
  const std::optional<long long> ex = read_i(s.substr(17, 3));
  if (!ex) return std::string(trim(s));
  const int e = static_cast<int>(*ex);

  const int k = std::max(ndig - e - 1, 1);  // decimals for ndig digits in fixed form
  if (e < 10 && k <= ndig + 3) {
    // Fixed notation with k decimals; trailing zeros of the decimals go,
    // but at least one decimal stays. A field wider than 20 is used when
    // many digits are asked for, also when 20 would only hold the number
    // without its "0" before the point (-0.00015 with 15 digits).
    std::string f = fmt_f(x, 20, k);
    if (f.front() == '*' || f.front() == '.' || f.compare(0, 2, "-.") == 0) f = fmt_f(x, k + 15, k);
    std::size_t p = f.size();
    for (int blanked = 0; blanked < k - 1 && p > 0 && f[p - 1] == '0'; ++blanked) --p;
    f.resize(p);
    return std::string(trim(f));
  }

  // Exponent notation on the scientific form.
  if (e >= -9 && e <= 9) {  // E-05 becomes E-5
    s[18] = s[19];
    s[19] = ' ';
  }
  if (ndig >= 2) {
    // Drop trailing zeros of the 12 decimals, at most ndig - 1 of them and
    // never the decimal point (positions from 1; S(i) is s[i - 1]).
    int i = 16;
    while (s[i - 1] == '0' && i >= 18 - ndig && i > 4) --i;
    if (i < 16) s = s.substr(0, i) + s.substr(16, 4);
  }
  return std::string(trim(s));
}

int ival(std::string_view text, bool& err) {
  constexpr int kFail = std::numeric_limits<int>::max();
  const std::size_t t = lenstr(text);
  std::size_t p = 0;
  while (p < t && static_cast<unsigned char>(text[p]) <= 32) ++p;
  err = true;
  if (t - p > 12) return kFail;
  const std::optional<long long> v = read_i(pad(text.substr(p, t - p), 12));
  if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return kFail;
  err = false;
  return static_cast<int>(*v);
}

double rval(std::string_view text, bool& err) {
  constexpr double kFail = std::numeric_limits<double>::max();
  const std::size_t t = lenstr(text);
  std::size_t p = 0;
  while (p < t && static_cast<unsigned char>(text[p]) <= 32) ++p;
  err = true;
  if (t - p > 20) return kFail;
  const std::optional<double> v = read_f(pad(text.substr(p, t - p), 20), 0);
  if (!v) return kFail;
  err = false;
  return *v;
}

bool isint(std::string_view text) {
  const std::size_t t = lenstr(text);
  std::size_t p = 0;
  while (p < t && static_cast<unsigned char>(text[p]) <= 32) ++p;
  if (p < t && (text[p] == '+' || text[p] == '-')) {
    if (p + 1 == t) return false;
    ++p;
  }
  if (p >= t) return false;
  for (; p < t; ++p)
    if (text[p] < '0' || text[p] > '9') return false;
  return true;
}

void locase(std::string& text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
}

void upcase(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
}

bool match(std::string_view text, std::string_view pattern) {
  const long lt = static_cast<long>(lenstr(text));
  const long lp = static_cast<long>(lenstr(pattern));
  long e = 1;  // next free position of the text
  bool anchored = true;
  long i = 1;  // position in the pattern
  while (i <= lp) {
    if (pattern[i - 1] == '*') {
      anchored = false;
      ++i;
      continue;
    }
    // The segment runs up to the next "*" or the end of the pattern.
    long f = 0;
    while (i + f <= lp && pattern[i + f - 1] != '*') ++f;
    const bool last = i + f > lp;
    long first = 0, final = -1;  // candidate start positions
    if (anchored) {
      first = final = e;
    } else if (last) {
      // The last segment ends the text, after what the earlier segments
      // took: "a*a" does not match "a".
      first = final = lt - f + 1;
      if (first < e) return false;
    } else {
      first = std::max(e, 1L);
      final = lt - f + 1;
    }
    if (first < 1 || final < first) return false;
    bool found = false;
    for (long j = first; j <= final && !found; ++j) {
      if (j + f - 1 > lt) return false;
      bool ok = true;
      for (long q = 0; q < f && ok; ++q) {
        const char pc = pattern[i + q - 1];
        ok = pc == '?' || pc == text[j + q - 1];
      }
      if (ok) {
        found = true;
        e = j + f;
      }
    }
    if (!found) return false;
    anchored = true;
    i += f;
  }
  return !(anchored && e <= lt);
}

}  // namespace quarn
