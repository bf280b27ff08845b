// Lists of integer ranges.
#include "molecule/residue_ranges.h"

#include <algorithm>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "molecule/resnum.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace quarn {

// Runs follow item positions, not numbers: flagged neighbours numbered 5, 9, 10 come out as
// "5..10".
void ranges(const Array<bool>& flags, const Array<int>& numbers, int n, std::string& text) {
  const std::size_t length = text.size();
  std::string out;
  auto number = [&](int i) { return std::string(trim(fmt_i(numbers(i), 5))); };
  for (int i = 1; i <= n; ++i) {
    // Only an item that starts a run passes; later members of a run already written are skipped
    // here. The i > 1 test keeps flags(0) from being read.
    if (!flags(i) || (i > 1 && flags(i - 1))) continue;
    int k = i;
    while (k < n && flags(k + 1)) ++k;
    if (!out.empty()) out += ", ";
    out += number(i);
    if (k > i) out += ".." + number(k);
  }
  out.resize(length, ' ');
  text = out;
}

int intval(std::string_view text, bool& error) {
  std::size_t p = 0;
  while (p < text.size() && static_cast<unsigned char>(text[p]) <= 32) ++p;
  const auto v = read_i(pad(text.substr(p, 20), 20));
  // The value is checked while still wider than int, so the narrowing below cannot change it.
  error = !v.has_value() || *v < -2147483647LL - 1 || *v > 2147483647LL;
  return error ? 0 : static_cast<int>(*v);
}

void rangem(std::string_view text, int& lower, int& upper, bool& error) {
  error = false;
  const int lo = lower;
  const int hi = upper;
  const std::string t(trimr(text));
  if (t == "*") return;
  std::size_t sep = t.find("..");
  std::size_t width = 2;
  if (sep == std::string::npos) {
    // The search starts at the second character so that a leading minus stays a sign: "-5" is a
    // single number, "-5-3" runs from -5 to 3.
    sep = t.size() > 1 ? t.find('-', 1) : std::string::npos;
    width = 1;
  }
  if (sep == std::string::npos) {
    lower = upper = intval(t, error);
  } else {
    if (t.size() <= 2) {
      error = true;
      return;
    }
    // An empty side keeps the bound passed in: within 1..100, "..20" gives 1..20 and "5.." gives
    // 5..100.
    if (sep > 0) lower = intval(t.substr(0, sep), error);
    // intval overwrites error, so a failure on the lower side must stop the second call or it
    // could be lost.
    if (sep + width < t.size() && !error) upper = intval(t.substr(sep + width), error);
  }
  if (lower < lo || lower > hi || upper < lower || upper > hi) error = true;
}

void mrange(std::string_view text, int lower, int upper, const Array<int>& numbers,
            Array<bool>& flags, bool& error) {
  const int nr = quarndata::nr;
  for (int r = 1; r <= nr; ++r) flags(r) = false;
  error = false;
  const std::string t(trimr(text));
  std::size_t start = 0;
  while (start <= t.size()) {
    std::size_t end = t.find(',', start);
    if (end == std::string::npos) end = t.size();
    const std::string item = t.substr(start, end - start);
    // rangem narrows its arguments in place, so each item starts from fresh copies of the allowed
    // bounds.
    int lo = lower;
    int hi = upper;
    rangem(item, lo, hi, error);
    if (error) {
      errmsg("Illegal range " + strq(item) + ".");
      return;
    }
    for (int v = lo; v <= hi; ++v)
      for (int m = 1; m <= nr; ++m)
        if (numbers(m) == v) {
          flags(m) = true;
          break;
        }
    start = end + 1;
  }
}

namespace {

// Writes s into buf from position p (from 1), as far as buf reaches.
void put(std::string& buf, std::size_t p, std::string_view s) {
  for (std::size_t k = 0; k < s.size() && p + k <= buf.size(); ++k) buf[p + k - 1] = s[k];
}

}  // namespace

void rrstr(const Array<bool>& flags, std::string& text, int& gaps, int length) {
  std::string buf(static_cast<std::size_t>(std::max(length, 0)), ' ');
  gaps = 0;
  const int nr = quarndata::nr;
  Array<int> number(1, std::max(nr, 0));
  for (int i = 1; i <= nr; ++i) {
    Str<5> chain, insertion;
    // Just the number is used from this split; chains are compared through ichain below.
    rsplit(quarndata::rnum(i).str(), chain, number(i), insertion, 1);
  }
  // A residue with an insertion code (52A) follows the one of its number
  // (52) or of its earlier code.
  auto joined = [&](int i, int j) {
    const int step = number(j) - number(i);
    return quarndata::ichain(i) == quarndata::ichain(j) && (step == 0 || step == 1) && flags(i) && flags(j);
  };
  int first = 0;
  for (int i = 1; i <= nr; ++i) {
    if (!flags(i)) continue;
    if (i == 1 || !joined(i - 1, i)) first = i;
    // The range is written when its last residue is reached; first still holds its start.
    if (i < nr && joined(i, i + 1)) continue;
    std::size_t p = lenstr(buf);
    if (p > 0) {
      ++gaps;
      put(buf, p + 1, ",");
      // Leaves a blank after the comma: "3..7" fills 1 to 4, the comma goes to 5 and the next
      // range starts at 7.
      p += 3;
    } else {
      p = 1;
    }
    // A lone residue is written with both ends too, as "5..5", unlike in ranges.
    const std::string range =
        std::string(trim(quarndata::rnum(first).str())) + ".." + std::string(trim(quarndata::rnum(i).str()));
    put(buf, p, range);
  }
  text = std::string(trimr(buf));
}

}  // namespace quarn
