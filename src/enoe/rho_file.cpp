#include "enoe/rho_file.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "molecule/lookup.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;

namespace {

constexpr std::size_t kLineLength = 120;

// A5, or the whole text and a blank when it does not leave a blank in A5.
std::string name_field(std::string_view text) {
  const std::string t(trimr(text));
  if (t.size() < 5) return t + std::string(5 - t.size(), ' ');
  return t + " ";
}

// A value too wide for its field is written with an exponent, after a
// blank and in at most the 20 characters a word keeps when read, rather
// than as asterisks, so that the file still reads back.
std::string value_field(double v, int w, int d) {
  const std::string f = fmt_f(v, w, d);
  if (f.find('*') == std::string::npos) return f;
  const std::string e = fmt_es(v, 20, 13);
  return " " + e.substr(std::min(e.find_first_not_of(' '), e.size()));
}

std::string class_field(int v, int w) {
  const std::string f = fmt_i(v, w);
  return f.find('*') == std::string::npos ? f : fmt_col(static_cast<long long>(v), w);
}

// True when a number word of the line (rho, I0, class) would be read cut
// to another value (1.00000000000000000000e6 as 1.0).
bool number_cut(std::string_view line) {
  const std::vector<std::string_view> words = whole_words(line, 6);
  for (std::size_t k = 3; k < words.size(); ++k)
    if (number_word_cut(words[k])) return true;
  return false;
}

int positive_rho() {
  int n = 0;
  for (int a = 1; a <= q::na; ++a)
    if (q::arho(a) > 0.0) ++n;
  return n;
}

// The data lines into the per-atom values; stops at an error.
void read_lines(std::istream& in, int mode) {
  std::string raw;
  int lineno = 0;
  while (text_line(in, raw)) {
    ++lineno;
    std::string line = raw.substr(0, std::min(raw.size(), kLineLength));
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    for (char& ch : line)
      if (static_cast<unsigned char>(ch) < 32) ch = ' ';
    if (data_beyond(raw, kLineLength)) {
      errmsg("Illegal rho file line " + intp(lineno) + ": " + strq(trimr(line)) + ".");
      return;
    }
    if (trim(line).empty()) continue;
    Array<Str<20>> w(1, 6);
    int nw = 0;
    ssplit(line, w, nw, 6);
    const auto rho = nw == 6 ? list_read_r(w(4).str()) : std::nullopt;
    const auto izero = nw == 6 ? list_read_r(w(5).str()) : std::nullopt;
    const auto cls = nw == 6 ? list_read_i(w(6).str()) : std::nullopt;
    // The class is a 32-bit integer: a larger one would be stored changed.
    const bool cls_fits = cls && *cls >= std::numeric_limits<int>::min() && *cls <= std::numeric_limits<int>::max();
    if (!rho || !izero || !cls_fits || number_cut(line)) {
      errmsg("Illegal rho file line " + intp(lineno) + ": " + strq(trimr(line)) + ".");
      return;
    }
    const int r = iresid(w(1).str(), w(2).str(), mode);
    if (haverr()) return;
    if (r < 1) continue;
    const int a = iatom(w(3).str(), r, mode);
    if (haverr()) return;
    if (a < 1) continue;
    q::arho(a) = *rho;
    q::aizero(a) = *izero;
    q::iaclass(a) = static_cast<int>(*cls);
  }
}

}  // namespace

void getrho(std::istream& in, int mode, int& count) {
  for (int a = 1; a <= q::na; ++a) {
    q::arho(a) = -1.0;
    q::aizero(a) = -1.0;
    q::iaclass(a) = 0;
  }
  read_lines(in, mode);
  // Counted once the reading ends (after an error: the lines stored so far).
  count = positive_rho();
}

void putrho(std::ostream& out, int& count, std::string* report) {
  count = 0;
  for (int a = 1; a <= q::na; ++a) {
    const int el = q::iael(a);
    if (el == 6 || el == 7 || el == 8 || el == 16) continue;
    const int r = q::iar(a);
    out << name_field(q::rnum(r).str()) << name_field(q::rnam(r).str()) << name_field(q::anam(a).str())
        << value_field(q::arho(a), 10, 4) << "   " << value_field(q::aizero(a), 25, 4) << class_field(q::iaclass(a), 5)
        << '\n';
    ++count;
  }
  const std::string done = "Written " + plural(count, "rho value") + " and " + plural(count, "Izero value");
  if (report != nullptr) {
    *report = done;
  } else {
    putlin(2, done);
  }
}

}  // namespace quarn
