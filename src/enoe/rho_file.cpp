#include "enoe/rho_file.h"

#include <algorithm>
#include <string>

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
  while (std::getline(in, raw)) {
    ++lineno;
    std::string line = raw.substr(0, std::min(raw.size(), kLineLength));
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    for (char& ch : line)
      if (static_cast<unsigned char>(ch) < 32) ch = ' ';
    if (trim(line).empty()) continue;
    Array<Str<20>> w(1, 6);
    int nw = 0;
    ssplit(line, w, nw, 6);
    const auto rho = nw == 6 ? list_read_r(w(4).str()) : std::nullopt;
    const auto izero = nw == 6 ? list_read_r(w(5).str()) : std::nullopt;
    const auto cls = nw == 6 ? list_read_i(w(6).str()) : std::nullopt;
    if (!rho || !izero || !cls) {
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
        << fmt_f(q::arho(a), 10, 4) << "   " << fmt_f(q::aizero(a), 25, 4) << fmt_i(q::iaclass(a), 5) << '\n';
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
