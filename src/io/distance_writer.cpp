// Writer of distance-restraint files.
//
// Own format, one line per atom pair: residue number, residue name and atom
// name of both atoms, the bound (F7.2; 0.00 on the further lines of an
// ambiguous restraint), then an optional weight field (ES10.2, present on
// every line once any restraint has a weight other than 1) and the tags
// "#peak", "#plist", "#SUP", "#QF", "#CAP", "#POP" and the row's comment
// ("#SUP" and "#POP" with the values of the line's own atom pair, the
// others with those of the restraint's first row).
// X-PLOR form: "assign (...) (...) d d- d+" with "or" lines for further
// pairs.
//
// Deviations: names and bounds that fill their columns are kept apart from
// the field before them by a blank; rows whose atoms are not set are left
// out; on lines of weight 1 in a file with a weight field the tags start in
// the same column as on the weighted lines; a tag value too wide
// for six columns is written in full rather than as asterisks; a list number
// ("#plist") that would stand alone, with no other tag and no comment, goes
// out after "#peak" even when the peak number is 0, because the reader keeps
// a tag text of "#plist" alone as a comment and the restraint would lose its
// list number on a write and read. With sorted, the rows of a restraint
// stay together (an ambiguous restraint is written whole).
#include "io/distance_writer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "data/quarndata.h"
#include "io/residue_ids.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_restraints.h"
#include "data/quarndata_structures.h"
#include "calc/descriptors.h"
#include "molecule/resnum.h"
#include "support/conversion.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/sorting.h"

namespace quarn {

namespace qd = quarndata;

namespace {

// Characters of a line that the distance-restraint reader takes.
constexpr std::size_t kLineLength = 200;

int first_row(int i) { return i + std::min(qd::indco(i), 0); }

// A tag's value in two decimals; one that would not fit, or that two
// decimals would turn into 0 (then left out on the next write, as a
// bound_field would be), in its own width.
std::string number(double v) {
  std::string s = fmt_f(v, 6, 2);
  if (s.find('*') != std::string::npos) s = fmt_f(v, 24, 2);
  if (s.find('*') != std::string::npos || (v != 0.0 && list_read_r(s).value_or(0.0) == 0.0)) s = fmt_fw(v, 1, 2);
  return std::string(triml(s));
}

}  // namespace

std::string bound_field(double b, int w) {
  const std::string s = fmt_f(b, w, 2);
  if (s.find('*') == std::string::npos && (b == 0.0 || list_read_r(s).value_or(0.0) != 0.0)) return s;
  return fmt_fw(b, 1, 2);
}

void putdco(std::ostream& out, bool upper, int order, bool sorted, bool swapped, bool xplor,
            bool nocomments, int& nrestraints, int& nlines) {
  nrestraints = 0;
  nlines = 0;
  const int ndco = qd::ndco;
  if (ndco < 1) return;
  // 1. Selection.
  Array<int> rows(1, ndco);
  int n = 0;
  for (int i = 1; i <= ndco; ++i) {
    if (!qd::dcosel(i)) continue;
    if ((qd::dco(first_row(i)) >= 0.0) != upper) continue;
    // A row whose atoms are not set yet cannot be written.
    const int a = qd::idcoa(1, i), b = qd::idcoa(2, i);
    if (a < 1 || a > qd::na || b < 1 || b > qd::na) continue;
    rows(++n) = i;
  }
  nlines = n;
  if (n == 0) return;
  // 2. Atom map.
  auto map = [&](int a) {
    if (swapped && a >= 1 && a <= qd::na && qd::ias.allocated()) return qd::ias(a);
    return a;
  };
  // 3. Sorting: the restraints by their smallest atom pair (smaller atom,
  // then its partner), each keeping its rows together in store order, so
  // that an ambiguous restraint is written whole (keys per row let the
  // further rows of one restraint fall among those of another, which
  // then read back as restraints of their own).
  if (sorted) {
    auto opening_key = [&](int f) {
      int lo = qd::na + 1, hi = qd::na + 1;
      for (int j = f; j <= f + std::max(qd::indco(f), 1) - 1 && j <= ndco; ++j) {
        int a = map(qd::idcoa(1, j)), b = map(qd::idcoa(2, j));
        if (a > b) std::swap(a, b);
        if (a < lo || (a == lo && b < hi)) {
          lo = a;
          hi = b;
        }
      }
      return std::pair<int, int>(lo, hi);
    };
    struct Key {
      std::pair<int, int> pair;
      int first, row;
    };
    std::vector<Key> keys;
    keys.reserve(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) {
      const int f = first_row(rows(k));
      keys.push_back({opening_key(f), f, rows(k)});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& x, const Key& y) {
      return x.pair != y.pair ? x.pair < y.pair : x.first < y.first;
    });
    for (int k = 1; k <= n; ++k) rows(k) = keys[static_cast<std::size_t>(k - 1)].row;
  }
  // 4. Residue-number width.
  std::size_t w = 3;
  for (int r = 1; r <= qd::nr; ++r) w = std::max(w, trimr(qd::rnum(r).str()).size());
  const int width = static_cast<int>(w);
  // Weight field present?
  bool weights = false;
  for (int k = 1; k <= n; ++k) {
    const int i = rows(k);
    if (qd::indco(i) >= 1 && qd::weidco(i) != 1.0) weights = true;
  }

  int previous = 0;  // first row of the previously written line
  for (int k = 1; k <= n; ++k) {
    const int i = rows(k);
    const int f = first_row(i);
    int a1 = map(qd::idcoa(1, i));
    int a2 = map(qd::idcoa(2, i));
    if (order != 0) sorta(a1, a2);
    const bool opening = !(qd::indco(i) < 1 && f == previous);
    if (opening) ++nrestraints;
    previous = f;
    const double bound = qd::dco(f);
    if (xplor) {
      std::string line = opening ? "assign" : "    or";
      line += " " + xplor_atom(a1);
      line = std::string(trimr(line)) + " " + xplor_atom(a2);
      line = std::string(trimr(line));
      if (opening) {
        const double b = std::fabs(bound);
        // d, d- and d+: an upper limit b as 0 to b, a lower limit b as b to 990.
        const std::string minus = bound > 0.0 ? bound_field(b, 8) : fmt_f(0.0, 8, 2);
        const std::string plus = bound > 0.0 ? fmt_f(0.0, 8, 2) : bound_field(990.0 - b, 8);
        for (const std::string& field : {bound_field(b, 8), minus, plus}) append_field(line, field);
      }
      out << line << '\n';
      continue;
    }
    const int r1 = qd::iar(a1), r2 = qd::iar(a2);
    // Names that fill their columns stay words of their own.
    std::string line = fmt_a(trimr(qd::rnum(r1).str()), width) + " " + qd::rnam(r1).padded();
    append_field(line, qd::anamo(a1).padded());
    line += fmt_a(trimr(qd::rnum(r2).str()), width + 1) + " " + qd::rnam(r2).padded();
    append_field(line, qd::anamo(a2).padded());
    append_field(line, bound_field(opening ? std::fabs(bound) : 0.0, 7));
    // Comment field.
    std::string buffer;
    if (weights) buffer = qd::weidco(f) != 1.0 ? fmt_es_lettered(qd::weidco(f), 10, 2) : std::string(10, ' ');
    // A weight that fills its field stays apart from the bound.
    if (!buffer.empty() && buffer[0] != ' ') buffer = " " + buffer;
    std::string tags;
    std::size_t comment_size = 0;
    if (!nocomments) {
      auto tag = [&](const std::string& t) { tags += (tags.empty() ? "" : " ") + t; };
      const int peak = qd::idcpk.allocated() ? qd::idcpk(f) : 0;
      const std::string plist =
          opening && qd::idcpkl.allocated() && qd::idcpkl(f) > 0 ? "#plist " + intstr(qd::idcpkl(f)) : "";
      if (opening && peak > 0) tag("#peak " + intstr(peak));
      if (!plist.empty()) tag(plist);
      // Support and population belong to each atom pair (the calibration
      // gives every assignment the support of its peak assignment, and the
      // r^-6 sum weighs each pair by its population): every line carries
      // its own, so that the file reads back with the values it came from.
      if (qd::supdco(i) != 0.0) tag("#SUP " + number(qd::supdco(i)));
      if (opening && qd::qfdco(f) != 1.0) tag("#QF " + number(qd::qfdco(f)));
      if (opening && qd::dcocap(f) < 1.0e10) tag("#CAP " + number(qd::dcocap(f)));
      if (qd::dcopop(i) != 1.0) tag("#POP " + number(qd::dcopop(i)));
      std::string comment;
      if (qd::dcocmt.allocated() && i <= qd::dcocmt.ubound()) comment = trimr(qd::dcocmt.get(i));
      // "#plist" alone, without a comment, would read back as a comment.
      if (!plist.empty() && tags == plist && comment.empty()) tags = "#peak " + intstr(peak) + " " + plist;
      if (!comment.empty()) tags += (tags.empty() ? "# " : " ## ") + comment;
      comment_size = comment.size();
    }
    if (!tags.empty()) {
      buffer = pad(buffer, 1 + (weights ? 10 : 0));  // the tags start one blank after the weight field
      buffer += std::string(opening ? 1 : 3, ' ') + tags;
    }
    line += trimr(buffer);
    std::string text(trimr(line));
    // The readers take 200 characters of a line: a long comment at its end
    // is shortened so that the line reads back as it is written.
    if (text.size() > kLineLength && comment_size > 0)
      text = fit(text, text.size() - std::min(text.size() - kLineLength, comment_size));
    out << text << '\n';
  }
}

}  // namespace quarn
