// The distance-potential file (read and write action dpot) and the
// distance-list file (action dlst).
//
// Distance-potential file: "#DIST rnum rnam anam rnum rnam anam" declares
// a pair; an optional "#COLXY" line selects one x column per pair (x1 y1
// x2 y2 ...) instead of one shared x column (x y1 y2 ...); data lines hold
// blank-separated numbers, "-" or "NA" for a missing value, which ends the
// pair's curve. Deliberate deviations from the older layout: lines are read
// whole with all their columns; a shared x column out of order is sorted
// with every y column; a pair whose shared x values differ from those of
// the longest curve keeps its own x column. The writer writes residue
// numbers longer than three characters in full, a separating blank after a
// five-character residue name, values that the reader could not take back
// from the fixed 15-column cell (13 or more characters) as a mantissa of
// at most 12 characters with a lowercase "e" exponent, and uses one x
// column per pair when the pairs differ in point count.
//
// Distance-list file: one "#DIST" line per defined pair in pair order, then
// the distances of each set in pair order, 8 to a line.
#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_restraints.h"
#include "interpreter/messages.h"
#include "molecule/lookup.h"
#include "restraints/distpot.h"
#include "support/allocation.h"
#include "support/fortran_format.h"
#include "support/sorting.h"
#include "support/text_utils.h"

namespace quarn::distpotential_module {

namespace qd = quarndata;

namespace {

// Reads the next whole line and counts it.
bool next_line(std::istream& in, std::string& line, int& count) {
  if (!text_line(in, line)) return false;
  ++count;
  return true;
}

// All blank-separated words of text, each cut to 20 characters.
int words(std::string_view text, Array<Str<20>>& w) {
  const int most = static_cast<int>(text.size() / 2) + 1;
  if (!w.allocated() || w.size() < most) w.allocate(1, most);
  int n = 0;
  ssplit(text, w, n, most);
  return n;
}

bool starts(std::string_view line, std::string_view tag) { return line.substr(0, tag.size()) == tag; }

// The data part of a line (the comment from the first "#" on removed).
std::string_view data_part(std::string_view line) { return line.substr(0, line.find('#')); }

// Largest distance value (A) of a curve.
constexpr double kMaxDistance = 1.0e4;

bool missing(std::string_view cell) { return cell == "-" || cell == "NA"; }

// One number cell: a blank and the value right-justified in 15 columns
// with 9 decimals. The reader takes the first 12 characters of a number,
// so a longer fixed form goes into a mantissa with a lowercase "e"
// exponent.
std::string cell(double v) {
  std::string f = fmt_f(v, 15, 9);
  if (f[0] != '*' && trim(f).size() <= 12) return " " + f;
  int k = v == 0.0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(v))));
  std::string m = std::string(trim(fmt_f(v / std::pow(10.0, k), 15, 9)));
  if (m.find("10.") == 0 || m.find("-10.") == 0) {
    ++k;
    m = std::string(trim(fmt_f(v / std::pow(10.0, k), 15, 9)));
  }
  const std::string t = m + "e" + std::string(trim(fmt_i(k, 6)));
  return " " + right_field(t, 15);
}

std::string missing_cell() { return " -"; }

// Residue number, residue name and atom name of atom a in the fixed
// columns of a "#DIST" line: the number right-justified in 3 (a longer one
// in full), a blank, name in 5, a blank when the name fills its field, atom
// name in 5.
std::string atom_fields(int a) {
  if (a < 1 || a > qd::na) return "  ? ?     ?    ";  // the molecule was rebuilt since
  const int r = qd::iar(a);
  const std::string_view num = trimr(qd::rnum(r).str());
  std::string s = num.size() <= 3 ? fmt_a(num, 3) : std::string(num);
  const std::string_view name = trimr(qd::rnam(r).str());
  s += " " + pad(name, 5);
  if (name.size() >= 5) s += ' ';
  return s + pad(trimr(qd::anam(a).str()), 5);
}

std::string dist_line(int i) {
  return "#DIST " + atom_fields(pairlist(1, i)) + " " + atom_fields(pairlist(2, i));
}

// A pair of one distance-potential file while it is read.
struct FilePair {
  int a1 = 0, a2 = 0;
  bool active = false;
  int xcol = 0, ycol = 0;  // file columns
  int line = 0;            // line of the "#DIST" declaration
  int ended = 0;           // line of the missing value that ended the curve
  bool warned = false;     // values after the end reported
  std::vector<double> x, y;
};

}  // namespace

double atof(std::string_view token, int& status) {
  const std::string t = pad(token.substr(0, std::min<std::size_t>(token.size(), 20)), 20);
  status = 0;
  if (t.find('.') == std::string::npos) {
    const auto v = read_i(std::string_view(t).substr(0, 10));
    if (!v) {
      status = 1;
      return 0.0;
    }
    return static_cast<double>(*v);
  }
  std::string buf = t;
  double scale = 1.0;
  const std::size_t e = buf.find('e');
  if (e != std::string::npos) {
    const auto k = read_i(std::string_view(buf).substr(e + 1));
    if (!k) {
      status = 1;
      return 0.0;
    }
    std::fill(buf.begin() + static_cast<long>(e), buf.end(), ' ');
    scale = std::pow(10.0, static_cast<double>(*k));
  }
  const auto v = read_f(std::string_view(buf).substr(0, 12), 4);
  // An exponent beyond the range of a real (1.0e999) is no number either:
  // the infinity would be written as a cell no reader takes back.
  if (!v || !std::isfinite(*v * scale)) {
    status = 1;
    return 0.0;
  }
  return *v * scale;
}

void readdistline(std::string_view line, int& atom1, int& atom2) {
  atom1 = -1;
  atom2 = -1;
  Array<Str<20>> w;
  const int n = words(line, w);
  if (n < 6) return;
  int atoms[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    const int r = iresid(w(2 + 3 * k).str(), w(3 + 3 * k).str(), 1);
    if (haverr() || r <= 0) return;
    if (4 + 3 * k > n) return;
    const int a = iatom(w(4 + 3 * k).str(), r, 1);
    if (haverr() || a <= 0) return;
    atoms[k] = a;
  }
  atom1 = std::min(atoms[0], atoms[1]);
  atom2 = std::max(atoms[0], atoms[1]);
}

void readdistpot_fromiunit(std::istream& in, int& ndist, int& npoints, bool append, bool maketf,
                           bool inverse) {
  ndist = 0;
  npoints = 0;
  if (!append) {
    qd::ndpotpairs = 0;
    nvaluecol = 0;
  }
  const int p = qd::ndpotpairs;
  const int c = nvaluecol;
  std::vector<FilePair> fp;
  bool perpair = false;
  bool anypoint = false;
  int required = 0;
  std::string line;
  int count = 0;
  Array<Str<20>> w;
  std::vector<double> cx, cy;
  while (next_line(in, line, count)) {
    if (starts(line, "#DIST")) {
      if (anypoint) {
        wrnmsg("Distance pairs in line " + intp(count) +
               " ignored. Distance pairs have to be declared above the data section.");
        continue;
      }
      FilePair f;
      f.line = count;
      readdistline(line, f.a1, f.a2);
      if (f.a1 == -1 || f.a2 == -1) {
        errmsg("Cannot read atom pair for distance in line " + intp(count) + ".");
        continue;
      }
      fp.push_back(std::move(f));
      continue;
    }
    if (starts(line, "#COLXY")) {
      perpair = true;
      continue;
    }
    if (starts(line, "#")) continue;
    const std::string_view data = data_part(line);
    if (no_data(data)) continue;
    const int ncol = words(data, w);
    const int n = static_cast<int>(fp.size());
    if (!anypoint) {
      for (int j = 1; j <= n; ++j) {
        FilePair& f = fp[static_cast<std::size_t>(j - 1)];
        f.active = true;
        f.ended = 0;
        f.xcol = perpair ? 2 * j - 1 : 1;
        f.ycol = perpair ? 2 * j : j + 1;
      }
      required = perpair ? 2 * n : n + 1;
    }
    if (ncol < required) {
      wrnmsg("Not enough columns in line " + intp(count) + ". Expected " + intp(required) + " got " +
             intp(ncol) + ".");
      continue;
    }
    for (FilePair& f : fp) {
      const bool gap = missing(w(f.xcol).str()) || missing(w(f.ycol).str());
      if (f.active && gap) {
        f.active = false;
        f.ended = count;
      } else if (!f.active && !gap && !f.warned) {
        // A missing value ends the curve: values after it are not read,
        // which the user who meant a gap should learn.
        wrnmsg("Values of the distance pair declared in line " + intp(f.line) + " from line " + intp(count) +
               " on ignored, since the missing value in line " + intp(f.ended) + " ended its curve.");
        f.warned = true;
      }
    }
    cx.assign(fp.size(), 0.0);
    cy.assign(fp.size(), 0.0);
    bool ok = true;
    for (std::size_t j = 0; j < fp.size() && ok; ++j) {
      const FilePair& f = fp[j];
      if (!f.active) continue;
      for (const int col : {f.xcol, f.ycol}) {
        int status = 0;
        const double v = atof(w(col).str(), status);
        // Distances far beyond any molecule (and numbers that are not
        // finite) are refused like unreadable ones.
        if (status == 0 && !(std::fabs(v) <= (col == f.xcol ? kMaxDistance : std::numeric_limits<double>::max())))
          status = 1;
        if (status != 0) {
          wrnmsg("Could not read data in line " + intp(count) + " column " + intp(col) + ".");
          ok = false;
          break;
        }
        (col == f.xcol ? cx : cy)[j] = v;
      }
    }
    if (!ok) continue;
    for (std::size_t j = 0; j < fp.size(); ++j) {
      FilePair& f = fp[j];
      if (!f.active) continue;
      f.x.push_back(cx[j]);
      f.y.push_back(cy[j]);
      anypoint = true;
    }
  }

  // A file without pairs (a file of another kind read by mistake) must not
  // empty the curves in memory.
  if (fp.empty() && !haverr()) {
    errmsg("The distance potential file holds no distance pairs (#DIST lines).");
    return;
  }
  const int n = static_cast<int>(fp.size());
  // Each curve in ascending x, y values following their x.
  for (FilePair& f : fp) {
    const int m = static_cast<int>(f.x.size());
    if (m < 2) continue;
    std::vector<int> perm(static_cast<std::size_t>(m));
    rsort(f.x.data(), perm.data(), m, 0);
    std::vector<double> y(static_cast<std::size_t>(m));
    for (int r = 0; r < m; ++r) y[static_cast<std::size_t>(r)] = f.y[static_cast<std::size_t>(perm[static_cast<std::size_t>(r)] - 1)];
    f.y = std::move(y);
    // The spline through a curve divides by the differences of its x
    // values: one distance given twice would make the whole curve, its
    // energy and every resampling of it NaN. Such a file is refused.
    const auto twice = std::adjacent_find(f.x.begin(), f.x.end());
    if (twice != f.x.end()) {
      errmsg("Distance " + realp(*twice, 10) + " given twice for the pair declared in line " + intp(f.line) +
             ".");
      return;
    }
  }
  for (const FilePair& f : fp) npoints = std::max(npoints, static_cast<int>(f.x.size()));

  // Stored columns: in the shared layout the x column holds the grid of the
  // longest curve; a pair whose x values are not the first rows of that
  // grid gets an x column of its own after the file's columns.
  int ncols = perpair ? 2 * n : (n > 0 ? n + 1 : 0);
  std::vector<int> xstore(static_cast<std::size_t>(n)), ystore(static_cast<std::size_t>(n));
  const FilePair* longest = nullptr;
  for (const FilePair& f : fp)
    if (longest == nullptr || f.x.size() > longest->x.size()) longest = &f;
  for (int j = 0; j < n; ++j) {
    const FilePair& f = fp[static_cast<std::size_t>(j)];
    ystore[static_cast<std::size_t>(j)] = c + (perpair ? 2 * (j + 1) : j + 2);
    int xc = c + (perpair ? 2 * (j + 1) - 1 : 1);
    if (!perpair && !std::equal(f.x.begin(), f.x.end(), longest->x.begin())) xc = c + ++ncols;
    xstore[static_cast<std::size_t>(j)] = xc;
  }

  // Curves made energy curves at once must give a spline (values too large
  // for the spacing of the distances would make it NaN).
  if (maketf)
    for (const FilePair& f : fp) {
      if (!curve_spline_finite(f.x, f.y, inverse, true)) {
        errmsg("The curve of the pair declared in line " + intp(f.line) +
               " is too steep for a spline (values too large for the spacing of its distances).");
        return;
      }
    }

  // Distance sets hold one distance per pair: they go with the old pairs.
  if (n > 0 || !append) {
    if (npairdist > 0) wrnmsg("Distance sets removed, since the distance pairs changed.");
    npairdist = 0;
  }
  if (n == 0) return;

  grow_pairs(p + n);
  int rows = 0;
  for (int i = 1; i <= p; ++i) rows = std::max(rows, nvalues(i));
  rows = std::max(rows, npoints);
  const int srows = static_cast<int>(splines.extent(2));
  if (srows < rows) ralo2(splines, p + n, rows, 0, 0);
  grow_values(c + ncols, rows);
  for (int col = c + 1; col <= c + ncols; ++col)
    for (int r = 1; r <= static_cast<int>(values.extent(2)); ++r) values(col, r) = 0.0;
  for (int j = 1; j <= n; ++j) {
    const FilePair& f = fp[static_cast<std::size_t>(j - 1)];
    const int i = p + j;
    pairlist(1, i) = f.a1;
    pairlist(2, i) = f.a2;
    paircol(1, i) = xstore[static_cast<std::size_t>(j - 1)];
    paircol(2, i) = ystore[static_cast<std::size_t>(j - 1)];
    nvalues(i) = static_cast<int>(f.x.size());
    hasspline(i) = false;
    potdist(i) = 0.0;
    for (int r = 1; r <= nvalues(i); ++r) {
      values(paircol(1, i), r) = f.x[static_cast<std::size_t>(r - 1)];
      values(paircol(2, i), r) = f.y[static_cast<std::size_t>(r - 1)];
    }
  }
  qd::ndpotpairs = p + n;
  nvaluecol = c + ncols;
  if (maketf)
    for (int j = 1; j <= n; ++j) makesplines(p + j, inverse);
  ndist = n;
}

void writedistpot_toiunit(std::ostream& out, int& ndist, int& nrows, double step) {
  ndist = 0;
  nrows = 0;
  const int n = qd::ndpotpairs;
  if (n == 0) return;
  const bool sampled = step > 0.0;
  // The sampled grid runs over the x values of all pairs. A step so small
  // that the grid would have more rows than any curve may hold is refused
  // before anything is written (a step below the precision of the x values
  // never reached the end and wrote without end).
  double xmin = 0.0, xmax = 0.0;
  bool first = true;
  if (sampled) {
    int sampledpairs = 0;
    for (int i = 1; i <= n; ++i) {
      if (takes_part(i)) ++sampledpairs;
      for (int r = 1; r <= nvalues(i); ++r) {
        const double x = values(paircol(1, i), r);
        xmin = first ? x : std::min(xmin, x);
        xmax = first ? x : std::max(xmax, x);
        first = false;
      }
    }
    if (sampledpairs > 0 && !first && !grid_fits(xmin, xmax, step, sampledpairs + 1)) return;
  }
  for (int i = 1; i <= n; ++i) {
    if (sampled && !takes_part(i)) continue;
    out << dist_line(i) << '\n';
    ++ndist;
  }
  if (!sampled) {
    bool perpair = false;
    int rows = 0;
    for (int i = 1; i <= n; ++i) {
      if (paircol(1, i) != paircol(1, 1) || nvalues(i) != nvalues(1)) perpair = n >= 2;
      rows = std::max(rows, nvalues(i));
    }
    if (perpair) out << "#COLXY\n";
    for (int r = 1; r <= rows; ++r) {
      std::string s;
      for (int i = 1; i <= n; ++i) {
        const bool has = r <= nvalues(i);
        if (perpair || i == 1) s += has ? cell(values(paircol(1, i), r)) : missing_cell();
        s += has ? cell(values(paircol(2, i), r)) : missing_cell();
      }
      out << s << '\n';
      ++nrows;
    }
    return;
  }
  if (ndist == 0) return;
  if (first) return;
  for (double x = xmin; x <= xmax; x += step) {
    std::string s = cell(x);
    for (int i = 1; i <= n; ++i)
      if (takes_part(i)) s += cell(splintfrompair(i, x));
    out << s << '\n';
    ++nrows;
    if (!(x + step > x)) break;  // one x value only, and a step below its precision
  }
}

void readdistlist_fromiunit(std::istream& in, int& ndist, int& nsets, bool append) {
  ndist = 0;
  nsets = 0;
  const int n = qd::ndpotpairs;
  if (n < 1) {
    errmsg("Distance curves have to be defined before reading distances.");
    return;
  }
  if (!append) npairdist = 0;
  const int m = npairdist;
  int j = 0;
  int s = 0;
  int r = 0;
  std::vector<double> sets;  // set s, pair k at (s-1)*n + k-1
  std::string line;
  int count = 0;
  Array<Str<20>> w;
  while (next_line(in, line, count)) {
    if (starts(line, "#DIST")) {
      int a1 = -1, a2 = -1;
      readdistline(line, a1, a2);
      if (a1 == -1 || a2 == -1) {
        errmsg("Cannot read atom pair for distance in line " + intp(count));
        break;
      }
      ++j;
      if (j > n || a1 != pairlist(1, j) || a2 != pairlist(2, j)) {
        errmsg("Atom pair specified in line" + intp(count) +
               " differ from the distance previously defined for distance curves");
        return;
      }
      continue;
    }
    if (starts(line, "#")) continue;
    const std::string_view data = data_part(line);
    if (no_data(data)) continue;
    if (j != n) {
      errmsg("Unexpected number of distances specified. Expected " + intp(n) + " got " + intp(j) + ".");
      return;
    }
    const int nw = words(data, w);
    std::vector<double> v(static_cast<std::size_t>(nw));
    bool ok = true;
    for (int k = 1; k <= nw && ok; ++k) {
      int status = 0;
      v[static_cast<std::size_t>(k - 1)] = atof(w(k).str(), status);
      ok = status == 0;
    }
    if (!ok) {
      errmsg("Cannot read distance set in line " + intp(count) + ".");
      break;
    }
    for (const double d : v) {
      if (r == 0) {
        ++s;
        sets.resize(static_cast<std::size_t>(s) * static_cast<std::size_t>(n), 0.0);
      }
      ++r;
      sets[static_cast<std::size_t>(s - 1) * static_cast<std::size_t>(n) + static_cast<std::size_t>(r - 1)] = d;
      if (r == n) r = 0;
    }
  }
  if (s > 0 && j > 0) {
    ralo2(pairdist, n, m + s, 0, 0);
    for (int k = 1; k <= s; ++k)
      for (int i = 1; i <= n; ++i)
        pairdist(i, m + k) = sets[static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i - 1)];
    npairdist = m + s;
    ndist = j;
    nsets = s;
  }
}

void writedistlist_toiunit(std::ostream& out, int& ndist, int& nsets) {
  const int n = qd::ndpotpairs;
  ndist = n;
  nsets = npairdist;
  for (int i = 1; i <= n; ++i) out << trimr(dist_line(i)) << '\n';
  for (int k = 1; k <= npairdist; ++k) {
    std::string s;
    for (int i = 1; i <= n; ++i) {
      s += cell(pairdist(i, k));
      if (i % 8 == 0 || i == n) {
        out << s << '\n';
        s.clear();
      }
    }
  }
}

}  // namespace quarn::distpotential_module
