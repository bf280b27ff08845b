/*
 * Turns a table of peaks into peak lists in two stages. First gettab splits each line with
 * words_of and passes it to vars_line, which notes the column numbers, or to data_line, which uses
 * them to build a Row; the column line therefore has to come before the rows. This stage, with the
 * check for repeated peak numbers and the choice of spectrum type, collects its results in a local
 * Table, and a failure returns before the store is replaced. Then the store is emptied and each
 * row is written once per list, its height scaled by that list's factor.
 */
#include "enoe/tab_file.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "data/spectrum_type.h"
#include "molecule/lookup.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;

namespace {

constexpr std::size_t kLineLength = 500;
constexpr int kMaxWords = 60;
constexpr std::size_t kWordLength = 100;

// One row of the table, before it becomes a peak entry per list.
struct Row {
  int number = 0;
  int line = 0;      // line number in the file
  std::string text;  // the line
  std::array<double, 3> ppm{q::undefined_ppm, q::undefined_ppm, q::undefined_ppm};
  std::array<int, 3> atom{0, 0, 0};
  double height = 0.0;
  std::map<int, double> factor;  // list -> amplitude factor
};

// The table as read: the named columns (0 = absent) and the rows.
struct Table {
  // Columns count from 1 at the first word of a data line. On a VARS line the keyword itself takes
  // position 0, so the position of a name there is already its column.
  int index = 0, x = 0, y = 0, z = 0, height = 0, ass = 0;
  std::map<int, int> factor_column;  // list -> data column
  int lists = 1;
  int dims = 0;
  std::vector<Row> rows;
};

// Tabs and other control characters become blanks before splitting. Words after the 60th are
// dropped, and a word over 100 characters is cut without its tail becoming another word.
std::vector<std::string> words_of(std::string line) {
  line = line.substr(0, kLineLength);
  for (char& ch : line)
    if (static_cast<unsigned char>(ch) < 32 || ch == 127) ch = ' ';
  const std::size_t hash = line.find('#');
  if (hash != std::string::npos) line.resize(hash);
  std::vector<std::string> w;
  std::size_t i = 0;
  while (static_cast<int>(w.size()) < kMaxWords) {
    i = line.find_first_not_of(' ', i);
    if (i == std::string::npos) break;
    const std::size_t e = std::min(line.find(' ', i), line.size());
    w.push_back(line.substr(i, std::min(e - i, kWordLength)));
    i = e;
  }
  return w;
}

// A number is read from the first 20 (a real) or 10 (an integer)
// characters of its word. A longer word whose cut reads as another number
// than the whole word (1.00000000000000000000e3 would read as 1.0) cannot
// be read.
std::optional<double> real_field(const std::string& w) {
  const auto cut = read_f(w.substr(0, 20), 0);
  if (cut && w.size() > 20 && read_f(w, 0) != cut) return std::nullopt;
  return cut;
}

std::optional<long long> integer_field(const std::string& w) {
  const auto cut = read_i(w.substr(0, 10));
  if (cut && w.size() > 10 && read_i(w) != cut) return std::nullopt;
  return cut;
}

// Table t is not reset, so a second VARS line adds to or overrides the columns of an earlier one.
// INDEX, X_PPM, HEIGHT and ASS must all be known by the end of the first.
bool vars_line(const std::vector<std::string>& w, Table& t) {
  for (std::size_t k = 1; k < w.size(); ++k) {
    const int col = static_cast<int>(k);
    const std::string& name = w[k];
    if (name == "INDEX") t.index = col;
    else if (name == "X_PPM") t.x = col;
    else if (name == "Y_PPM") t.y = col;
    else if (name == "Z_PPM") t.z = col;
    else if (name == "HEIGHT") t.height = col;
    else if (name == "ASS") t.ass = col;
  }
  if (t.index == 0 || t.x == 0 || t.height == 0 || t.ass == 0) return false;
  t.dims = t.y == 0 ? 1 : t.z == 0 ? 2 : 3;
  for (std::size_t k = 1; k < w.size(); ++k) {
    if (w[k].rfind("A_A", 0) != 0) continue;
    const auto m = integer_field(w[k].substr(3));
    // The bound keeps the list number within int. A_A0 is list 1 and A_A2 is list 3; with no A_A1,
    // list 2 still exists and takes the factor 1.
    if (!m || *m < 0 || *m > 10000) return false;
    const int list = static_cast<int>(*m) + 1;
    t.lists = std::max(t.lists, list);
    t.factor_column[list] = static_cast<int>(k);
  }
  return true;
}

// Assignment of one dimension; false when the text has no usable ".".
bool assign(std::string_view text, int mode, int& atom) {
  atom = 0;
  const std::string s(trim(text));
  if (s.empty()) return true;
  // The search starts at position 1, so the residue part is never empty, and later dots belong to
  // the atom name: 12.HB.2 gives residue 12 and atom HB.2.
  const std::size_t dot = s.find('.', 1);
  if (dot == std::string::npos || dot + 1 >= s.size()) return false;
  const int r = iresid(s.substr(0, dot), "*", mode);
  if (r > 0) atom = iatom(s.substr(dot + 1), r, mode);
  return true;
}

// The row is added to t only after its fields have been read, so a refused line leaves no partial
// row.
bool data_line(const std::vector<std::string>& w, int mode, Table& t, int line, const std::string& text) {
  if (t.index == 0 || t.height == 0 || t.ass == 0) return false;
  const auto word = [&](int col) -> const std::string* {
    // A short row gives null for columns past its end: that refuses the row where a number is
    // needed, but for ASS it only means no assignment.
    return col >= 1 && col <= static_cast<int>(w.size()) ? &w[static_cast<std::size_t>(col - 1)] : nullptr;
  };
  Row row;
  const std::string* idx = word(t.index);
  const auto number = idx ? integer_field(*idx) : std::nullopt;
  if (!number || *number < 0 || *number > 2147483647LL) return false;
  row.number = static_cast<int>(*number);
  row.line = line;
  row.text = text;
  const int cols[3] = {t.x, t.y, t.z};
  for (int d = 0; d < 3; ++d) {
    if (cols[d] == 0) continue;
    const std::string* v = word(cols[d]);
    const auto x = v ? real_field(*v) : std::nullopt;
    if (!x) return false;
    // With Z_PPM but no Y_PPM, dims is 1: the Z word must still read as a number, but it is not
    // stored.
    if (d < t.dims) row.ppm[static_cast<std::size_t>(d)] = *x;
  }
  const std::string* h = word(t.height);
  const auto height = h ? real_field(*h) : std::nullopt;
  if (!height) return false;
  row.height = *height;
  const std::string* a = word(t.ass);
  const std::string ass = a ? *a : std::string();
  const std::size_t first = ass.find(';'), last = ass.rfind(';');
  // Text without a semicolon leaves the row unassigned, even in a one-dimensional table. In three
  // dimensions a;b;c fills all three, while a;c leaves the middle one unassigned.
  if (first != std::string::npos) {
    std::vector<std::string> parts;
    if (t.dims == 1) parts = {ass.substr(0, first)};
    else if (t.dims == 2) parts = {ass.substr(0, first), ass.substr(first + 1)};
    else parts = {ass.substr(0, first), first == last ? std::string() : ass.substr(first + 1, last - first - 1),
                  ass.substr(last + 1)};
    for (std::size_t d = 0; d < parts.size(); ++d)
      if (!assign(parts[d], mode, row.atom[d])) return false;
  }
  for (const auto& [list, col] : t.factor_column) {
    const std::string* f = word(col);
    const auto v = f ? real_field(*f) : std::nullopt;
    if (!v) return false;
    row.factor[list] = *v;
  }
  t.rows.push_back(std::move(row));
  return true;
}

const char* type_text(int dims) { return dims == 1 ? "1D H1" : dims == 2 ? "NOESY H1 H2" : "N15NOESY H1 H2 N2"; }

}  // namespace

void gettab(std::istream& in, int rev, int mode) {
  Table t;
  std::string line;
  std::string first_text;
  int number = 0, first_data = 0;
  bool bad = false;
  while (text_line(in, line)) {
    ++number;
    const std::vector<std::string> w = words_of(line);
    // A remark may be of any length: nothing of it is read.
    const bool remark = !w.empty() && (w[0] == "FORMAT" || w[0] == "DATA" || w[0] == "REMARK");
    if (!remark && data_beyond(line, kLineLength)) {
      bad = true;
      break;
    }
    if (remark || w.empty()) continue;
    // Kept for the spectrum-type check, which can fail only after the reading and then reports the
    // first row.
    if (first_data == 0 && w[0] != "VARS") {
      first_data = number;
      first_text = line;
    }
    if (!(w[0] == "VARS" ? vars_line(w, t) : data_line(w, mode, t, number, line))) {
      bad = true;
      break;
    }
  }
  if (!bad && in.bad()) bad = true;
  // A peak number names one peak: a second row with it is refused (the
  // peak lists join entries of one number into one peak).
  if (!bad) {
    std::map<int, int> seen;
    for (std::size_t k = 0; k < t.rows.size() && !bad; ++k) {
      if (seen.emplace(t.rows[k].number, t.rows[k].line).second) continue;
      errmsg("Peak number " + intp(t.rows[k].number) + " occurs twice.");
      bad = true;
      number = t.rows[k].line;
      line = t.rows[k].text;
    }
  }
  // The spectrum type of the lists (checked before anything is replaced).
  std::array<int, 8> iel{}, iperm{};
  int ispec = -1;
  if (!bad && !t.rows.empty()) {
    pikspc(type_text(t.dims), ispec, iel, iperm);
    if (ispec < 1) {
      bad = true;
      number = first_data;
      line = first_text;
    }
  }
  if (bad) {
    errmsg("Cannot read line " + intp(number) + ":@/" + strp(std::string(trimr(line.substr(0, kLineLength)))));
    return;
  }

  // Replace the peak store.
  const int nl = t.rows.empty() ? 0 : t.lists;
  const int np = nl * static_cast<int>(t.rows.size());
  q::npeaks = 0;
  q::npkl = 0;
  alopkl();
  q::npkl = nl;
  alopkl();
  for (int l = 1; l <= nl; ++l) {
    // With 3 lists and rev 1, l = 1 gives k = 3, so the first list is named 3 and takes its
    // factors from column A_A2. The loop that fills the volumes has to use the same k, or they
    // would land under the wrong name.
    const int k = rev == 1 ? nl + 1 - l : l;  // position of the list in the file
    q::pklnam(l) = std::to_string(k);
    q::ndim(l) = t.dims;
    q::ipspec(l) = ispec;
    q::specnam(l) = "";
    for (int d = 1; d <= 8; ++d) {
      q::tolpkl(d, l) = 0.0;
      q::ipel(d, l) = d <= t.dims ? iel[static_cast<std::size_t>(d - 1)] : 0;
      q::iperm(d, l) = d <= t.dims ? iperm[static_cast<std::size_t>(d - 1)] : d;
    }
    for (int s = 1; s <= 8; ++s)
      for (int a = 1; a <= q::na; ++a) q::aobs(a, l, s) = true;
  }
  alopik(np, 0);
  int e = 0;
  for (int l = 1; l <= nl; ++l) {
    const int k = rev == 1 ? nl + 1 - l : l;
    for (const Row& row : t.rows) {
      // Entries run list by list: with 200 rows, row 5 of list 2 is entry 205.
      ++e;
      inipik(e);
      q::npk(e) = row.number;
      q::ipkl(e) = l;
      for (int d = 1; d <= t.dims; ++d) {
        q::ppm(d, e) = row.ppm[static_cast<std::size_t>(d - 1)];
        q::ipa(d, e) = row.atom[static_cast<std::size_t>(d - 1)];
      }
      const auto f = row.factor.find(k);
      q::vol(e) = row.height * (f == row.factor.end() ? 1.0 : f->second);
    }
  }
  q::npeaks = np;
}

}  // namespace quarn
