// Writer of XEASY assignment files.
//
// Header: the names of the peak list and of its shift list (from the last
// "/"), the number of dimensions and the shift tolerance of every
// dimension; then for every selected peak a "#" line with its number and
// one line per entry whose first two dimensions are assigned, with the
// shift-list entry numbers of the atoms of all dimensions (dimensions 3 and
// 4: the heavy atoms bound to the atoms of dimensions 2 and 1).
//
// Choices: without a selected peak the header names peak list 1 (blank
// names and 0 dimensions when there is no list); every dimension's
// tolerance is on the "Uncertainties:" line; lists of more than four
// dimensions are refused (their further dimensions have no atoms).
#include "io/assignment_writer.h"

#include <string>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace quarn {

namespace q = quarndata;

namespace {

std::string after_slash(std::string_view name) {
  const std::string_view t = trimr(name);
  const std::size_t p = t.rfind('/');
  return std::string(p == std::string_view::npos ? t : t.substr(p + 1));
}

// Atom of spectrum dimension d of entry e (0 when none).
int dimension_atom(int d, int e) {
  switch (d) {
    case 1:
    case 2: return q::ipa(d, e);
    case 3: return q::ipa(2, e) >= 1 ? q::iah(q::ipa(2, e)) : 0;
    case 4: return q::ipa(1, e) >= 1 ? q::iah(q::ipa(1, e)) : 0;
    default: return 0;
  }
}

}  // namespace

void putass(std::ostream& out, int& npeaks, int& nassign) {
  npeaks = 0;
  nassign = 0;
  int list = 0;
  for (int e = 1; e <= q::npeaks; ++e) {
    if (!q::psel(e)) continue;
    if (list != 0 && q::ipkl(e) != list) {
      errmsg("Peaks from more than one peak list selected.");
      return;
    }
    list = q::ipkl(e);
  }
  if (list == 0 && q::npkl >= 1) list = 1;
  const int n = list >= 1 ? q::ndim(list) : 0;
  if (n > 4) {
    errmsg("Cannot write assignment lists with > 4 dimensions.");
    return;
  }
  out << "Assignment file:\n";
  out << "   Corresponding peaklist: " << (list >= 1 ? after_slash(q::pklnam(list).str()) : "") << '\n';
  out << "   Corresponding coherencelist: " << (list >= 1 ? after_slash(q::cslnam(list).str()) : "") << '\n';
  out << "   Number of dimensions:" << fmt_i(n, 2) << '\n';
  out << "   Uncertainties: ";
  for (int k = 1; k <= n; ++k) out << spaced(fmt_fw(q::tolppm(q::iperm(k, list)), 8, 3));
  out << '\n';
  out << "# Number of dimensions" << fmt_i(n, 2) << '\n';
  out << "#FORMAT xeasy" << fmt_i(n, 1) << "D\n";
  for (int e = 1; e <= q::npeaks; ++e) {
    if (q::inpk(e) <= 0 || q::npk(e) < 0 || !q::psel(e)) continue;
    ++npeaks;
    out << '#' << fmt_col(q::npk(e), 7) << '\n';
    for (int r = e; r < e + q::inpk(e); ++r) {
      if (q::ipa(1, r) < 1 || q::ipa(2, r) < 1) continue;
      ++nassign;
      std::string line(7, ' ');
      for (int k = 1; k <= n; ++k) {
        const int a = dimension_atom(q::iperm(k, list), r);
        line += fmt_col(a >= 1 ? q::iprot(a, list) : 0, 8);
      }
      out << line << '\n';
    }
  }
}

}  // namespace quarn
