// The fragment angle file (read and write action fra, fragment read and
// write).
//
// A header line "# ... QUARN ... group=g name=text" opens a fragment; other
// "#" lines are comments. Data lines are "rnum rnam angle value angle
// value ..." (a residue line) or "angle value ..." (a continuation line of
// the same residue), values in degrees, at most 10 words a line.
// Deviations from the older layout: lines are read whole (a written line
// of four angles with wide residue numbers passes 100 characters); a line
// with an odd number of words still ends the reading, but with a warning;
// data lines of which no angle is read are a file of another kind, refused
// without the warnings of its lines; the writer puts at most four angles
// on a line and continues a residue with more on continuation lines, so
// that every written angle reads back, as do residue numbers of up to ten
// characters.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <istream>
#include <numeric>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "data/quarndata.h"
#include "data/quarndata_library.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_fragments.h"
#include "data/quarndata_restraints.h"
#include "interpreter/messages.h"
#include "io/read_transaction.h"
#include "interpreter/whole_file.h"
#include "molecule/lookup.h"
#include "restraints/fragment.h"
#include "support/allocation.h"
#include "support/constants.h"
#include "support/fortran_format.h"
#include "interpreter/ranges.h"
#include "support/text_utils.h"

namespace quarn::fragment_module {

namespace qd = quarndata;

namespace {

bool value_start(char c) { return std::string_view("0123456789+-.").find(c) != std::string_view::npos; }

// The room added when a growing array is full: at least 100 elements and
// as many as it holds, so that a large library is read in linear time (a
// fixed step copied the arrays once per 100 angles read, and reading time
// grew with the square of the file's length).
int growth(int n) { return std::max(100, n); }

// Grows the per-fragment arrays to hold fragment f.
void room_for_fragment(int f) {
  ialo2(ifra, 2, f, 0, growth(f));
  ralo(frasca, f, growth(f));
  ialo(anggroup, f, growth(f));
  salo(franame, f, growth(f));
}

void room_for_entry(int a) {
  ralo(afra, a, growth(a));
  ialo(ifrares, a, growth(a));
  ialo(ifraang, a, growth(a));
  salo(ifrarnum, a, growth(a));
  ialo(ifrarid, a, growth(a));
  ialo(ifradih, a, growth(a));
}

void open_fragment(double scale, int key, std::string_view name) {
  room_for_fragment(qd::nfra);
  ifra(1, qd::nfra) = nafra + 1;
  ifra(2, qd::nfra) = nafra;
  frasca(qd::nfra) = scale;
  anggroup(qd::nfra) = key;
  franame(qd::nfra) = name;
}

// Reads an angle value in degrees: with a "." as a real field, else as an
// integer field of 8 characters.
bool read_value(std::string_view text, double& v) {
  if (text.find('.') != std::string_view::npos) {
    const auto r = read_f(text.substr(0, 20), 5);
    if (!r) return false;
    v = *r;
    return true;
  }
  const auto i = read_i(text.substr(0, 8));
  if (!i) return false;
  v = static_cast<double>(*i);
  return true;
}

// The residue-number digits of an entry for offset mapping.
bool entry_number(std::string_view text, int& number) {
  std::size_t p = 0;
  while (p < text.size() && p < 5 && !(std::isdigit(static_cast<unsigned char>(text[p])) || text[p] == '-')) ++p;
  const std::string_view rest = p < text.size() && (std::isdigit(static_cast<unsigned char>(text[p])) || text[p] == '-')
                                    ? text.substr(p)
                                    : std::string_view();
  const auto v = read_i(rest.substr(0, std::min<std::size_t>(rest.size(), 6)));
  if (!v) return false;
  number = static_cast<int>(*v);
  return true;
}

// The fragment set as it was before a read, put back when the read fails.
struct FragmentSet {
  int nfra = qd::nfra, nafra = fragment_module::nafra, nfragroup = qd::nfragroup;
  Array2<int> ifra = fragment_module::ifra, ifragroup = fragment_module::ifragroup;
  Array<double> afra = fragment_module::afra, frasca = fragment_module::frasca;
  Array<int> ifrares = fragment_module::ifrares, ifraang = fragment_module::ifraang,
             ifrarid = fragment_module::ifrarid, ifradih = fragment_module::ifradih,
             anggroup = fragment_module::anggroup, ifraindx = fragment_module::ifraindx;
  Array<Str<10>> ifrarnum = fragment_module::ifrarnum;
  Array<Str<20>> franame = fragment_module::franame;
  Array<bool> frasel = qd::frasel;

  void restore() const {
    qd::nfra = nfra, fragment_module::nafra = nafra, qd::nfragroup = nfragroup;
    fragment_module::ifra = ifra, fragment_module::ifragroup = ifragroup, fragment_module::afra = afra;
    fragment_module::frasca = frasca, fragment_module::ifrares = ifrares, fragment_module::ifraang = ifraang;
    fragment_module::ifrarid = ifrarid, fragment_module::ifradih = ifradih, fragment_module::anggroup = anggroup;
    fragment_module::ifraindx = ifraindx, fragment_module::ifrarnum = ifrarnum, fragment_module::franame = franame;
    qd::frasel = frasel;
  }
};

// Drops the fragments from first on that kept no angle of the molecule
// (nothing of them is restrained, written or read back), with their
// entries; returns how many went.
int drop_unmapped(int first) {
  int kept = first - 1;
  int entries = first > 1 ? ifra(2, first - 1) : 0;
  int dropped = 0;
  for (int f = first; f <= qd::nfra; ++f) {
    bool mapped = false;
    for (int e = ifra(1, f); e <= ifra(2, f); ++e) mapped = mapped || ifradih(e) >= 1;
    if (!mapped) {
      ++dropped;
      continue;
    }
    ++kept;
    const int start = entries + 1;
    for (int e = ifra(1, f); e <= ifra(2, f); ++e) {
      ++entries;
      afra(entries) = afra(e), ifrares(entries) = ifrares(e), ifraang(entries) = ifraang(e);
      ifrarnum(entries) = ifrarnum(e), ifrarid(entries) = ifrarid(e), ifradih(entries) = ifradih(e);
    }
    ifra(1, kept) = start;
    ifra(2, kept) = entries;
    frasca(kept) = frasca(f), anggroup(kept) = anggroup(f), franame(kept) = franame(f);
    qd::frasel(kept) = qd::frasel(f);
  }
  qd::nfra = kept;
  nafra = entries;
  return dropped;
}

}  // namespace

void readang_fromiunit(std::istream& in, double scale, bool append, std::string_view name) {
  if (!append) {
    nafra = 0;
    qd::nfragroup = 0;
    qd::nfra = 0;
  }
  const int groups = qd::nfragroup;
  const std::string caller(trimr(fit(name, 20)));
  ++qd::nfra;
  open_fragment(scale, -1, caller);
  int type = 0;
  std::string rnum;
  std::string raw;
  int count = 0;
  const int entries = nafra;
  int first_data = 0;  // the first data line, for a file of which no angle is read
  std::string first_raw;
  // The warnings of the lines before the first angle, given with it: a file
  // of which no angle is read is refused, and a warning for each of its
  // lines would only hide why.
  std::vector<std::function<void()>> held;
  const auto warn = [&](std::function<void()> say) {
    if (nafra == entries) {
      held.push_back(std::move(say));
    } else {
      say();
    }
  };
  Array<Str<20>> w(1, 10);
  while (text_line(in, raw)) {
    ++count;
    const std::string line(trimr(raw));
    if (!line.empty() && line[0] == '#') {
      if (line.find("QUARN") == std::string::npos) continue;
      int key = -1;
      std::string hname = caller;
      // The words are taken whole: "name=" and a name of 20 characters, as
      // the writer puts them, are longer than a data word, and cutting them
      // lost the end of the name on reading back.
      for (const std::string_view whole : whole_words(line, 10)) {
        const std::string word(whole);
        const std::size_t g = word.find("group=");
        if (g != std::string::npos) {
          // A group that is not an integer leaves the fragment without one.
          const auto v = read_i(std::string_view(word).substr(g + 6, 8));
          if (v) key = static_cast<int>(*v) + groups;
        }
        const std::size_t m = word.find("name=");
        if (trim(hname).empty() && m != std::string::npos) hname = word.substr(m + 5, 20);
      }
      ifra(2, qd::nfra) = nafra;
      if (ifra(1, qd::nfra) <= nafra) ++qd::nfra;
      open_fragment(scale, key, hname);
      continue;
    }
    const std::string_view data = std::string_view(line).substr(0, line.find('#'));
    if (no_data(data)) continue;
    if (first_data == 0) {
      first_data = count;
      first_raw = line;
    }
    int nw = 0;
    ssplit(data, w, nw, 10);
    if (nw % 2 != 0) {
      // Before any angle the line is the error below, not a warning.
      if (nafra == entries) break;
      wrnmsg("Odd number of words in line " + intp(count) + ", reading of the fragment file ended:@/" +
             strp(line));
      break;
    }
    int first = 1;
    if (!value_start(w(2).str().empty() ? ' ' : w(2).str()[0])) {
      rnum = fit(w(1).str(), 10);
      type = 0;
      for (int t = 1; t <= qd::naa && type == 0; ++t)
        if (qd::aanam(t) == w(2).str() && qd::aatyp(t) == "RESID") type = t;
      first = 3;
    }
    if (type == 0) {
      warn([count, line] { wrnmsg("cannot read line" + intp(count) + ":@/" + strp(line)); });
      continue;
    }
    const int last = std::min(nw, first + 7);
    // Four angles a line are read; say so when the line holds more, which
    // were otherwise lost without a word.
    if (static_cast<int>(whole_words(data, 1 << 30).size()) > first + 7)
      warn([count, line] {
        wrnmsg("More than four angles in line " + intp(count) + ", the angles after the fourth are not read:@/" +
               strp(line));
      });
    for (int k = first; k + 1 <= last; k += 2) {
      const std::string angle = w(k).str();
      int pos = 0;
      for (int j = 1; j <= qd::ndih(type); ++j)
        if (qd::dihnam(j, type) == angle) pos = j;
      if (pos == 0) {
        warn([angle, residue = w(2).str(), count, line] {
          wrnmsg("Angle \"" + strp(angle) + "\" in residue \"" + strp(residue) + "\" unknown in line" +
                 intp(count) + ":@/" + strp(line));
        });
        continue;
      }
      double v = 0.0;
      if (!read_value(w(k + 1).str(), v)) {
        warn([text = w(k + 1).str(), count, line] {
          wrnmsg("Cannot read angle value from string \"" + strp(text) + " in line " + intp(count) + ":@/" +
                 strp(line));
        });
        continue;
      }
      for (const auto& say : held) say();
      held.clear();
      ++nafra;
      room_for_entry(nafra);
      afra(nafra) = v / kDegree;
      ifraang(nafra) = pos;
      ifrares(nafra) = type;
      ifrarnum(nafra) = rnum;
      ifrarid(nafra) = 0;
      ifradih(nafra) = -1;
    }
  }
  // Data lines of which not one angle was read are a file of another kind
  // (restraints, a sequence, peaks ...), not an empty fragment list: it must
  // not replace the fragments present. A file of only comments and headers
  // is an empty list.
  if (nafra == entries && first_data > 0) {
    errmsg("No fragment angle read from the file (a file of another kind?).");
    errmsg("Cannot read line " + intp(first_data) + ":@/" + strp(first_raw));
    return;
  }
  ifra(2, qd::nfra) = nafra;
  if (ifra(1, qd::nfra) > nafra) --qd::nfra;
  lalo(qd::frasel, qd::nfra, 0);
  for (int f = 1; f <= qd::nfra; ++f) qd::frasel(f) = true;
  salo(franame, qd::nfra, 0);
  ialo2(ifra, 2, qd::nfra, 0, 0);
  ralo(frasca, std::max(qd::nfra, nafra), 0);
  ialo(anggroup, qd::nfra, 0);
  ralo(afra, nafra, 0);
  ialo(ifrares, nafra, 0);
  ialo(ifraang, nafra, 0);
  salo(ifrarnum, nafra, 0);
  ialo(ifrarid, nafra, 0);
  ialo(ifradih, nafra, 0);
  ralo(vafra, nafra, 0);
}

int getresid(std::string_view text) {
  if (trim(text).empty()) return -1;
  const int r = iresid(trimr(text), "*", 2);
  return r > 0 ? r : qd::nr + 1;
}

bool matchangfrag(int f, int start, int group) {
  if (start > 0) {
    int base = 0;
    for (int i = ifra(1, f); i <= ifra(2, f); ++i) {
      int number = 0;
      if (!entry_number(ifrarnum(i).str(), number)) {
        errmsg("could not find resiudue number \"" + strp(ifrarnum(i).str()) + " " +
               strp(qd::aanam(ifrares(i)).str()) + "\"\" specified in fragment" + intp(f));
        return false;
      }
      if (i == ifra(1, f)) base = number;
      const int r = start + number - base;
      if (r > qd::nr) {
        ifra(2, f) = i - 1;
        break;
      }
      ifrarid(i) = r >= 1 ? r : 0;
    }
  } else {
    for (int i = ifra(1, f); i <= ifra(2, f); ++i) {
      const std::string type(trimr(qd::aanam(ifrares(i)).str()));
      const int r = iresid(ifrarnum(i).str(), type, 0);
      ifrarid(i) = r > 0 ? r : 0;
      if (r > 0 && !(qd::rnam(r) == type)) {
        wrnmsg("residue name mismatch between residue \"" + strp(ifrarnum(i).str()) + " " + strp(type) +
               "\" in fragment" + intp(f) + " and \"" + strp(qd::rnum(r).str()) + " " + strp(qd::rnam(r).str()) +
               "\" in the sequence");
      }
    }
  }
  for (int i = ifra(1, f); i <= ifra(2, f); ++i) {
    const int r = ifrarid(i);
    ifradih(i) = -1;
    if (r <= 0) continue;
    const std::string angle(trimr(qd::dihnam(ifraang(i), ifrares(i)).str()));
    const int k = iangle(angle, r, 1);
    if (k <= 0) {
      wrnmsg("angle \"" + strp(angle) + " " + strp(ifrarnum(i).str()) + " " +
             strp(qd::aanam(ifrares(i)).str()) + "\" in fragment " + intp(f) + " could not be mapped to \"" +
             strp(qd::rnam(r).str()) + " " + strp(qd::rnum(r).str()) + "\".");
      continue;
    }
    ifradih(i) = k;
  }
  if (group > 0) {
    anggroup(f) = group;
  } else if (anggroup(f) < 0) {
    // A fragment that kept no entry forms a group of its own at key 0.
    anggroup(f) = ifra(1, f) <= ifra(2, f) ? ifrarid(ifra(1, f)) : 0;
  }
  return true;
}

void sortfrag() {
  const int n = qd::nfra;
  if (n < 1) {
    qd::nfragroup = 0;
    return;
  }
  // By group, the fragments of one group in the order they were read, so
  // that a file written and read again keeps their numbers (the unstable
  // sort used before turned a group's fragments round at each write).
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [](int a, int b) { return anggroup(a) < anggroup(b); });
  Array<int> keys(1, n);
  ialo(ifraindx, n, 0);
  for (int p = 1; p <= n; ++p) {
    ifraindx(p) = order[static_cast<std::size_t>(p - 1)];
    keys(p) = anggroup(ifraindx(p));
  }
  int groups = 1;
  for (int p = 2; p <= n; ++p)
    if (keys(p) != keys(p - 1)) ++groups;
  ialo2(ifragroup, 2, groups, 0, 0);
  int g = 1;
  ifragroup(1, 1) = 1;
  for (int p = 2; p <= n; ++p) {
    if (keys(p) == keys(p - 1)) continue;
    ifragroup(2, g) = p - 1;
    ifragroup(1, ++g) = p;
  }
  ifragroup(2, g) = n;
  qd::nfragroup = groups;
}

void readang_fromiunitandmatchstr(std::istream& in, std::string_view mapping, int group, double scale,
                                  bool append, std::string_view name) {
  // The scale multiplies each fragment's mean squared deviation: a negative
  // one makes the soft minimum of its group NaN (or, for an even power, an
  // energy whose gradient is left out), so it is refused before anything
  // is read.
  if (!(scale >= 0.0)) {
    errmsg("Illegal value \"" + realp(scale, 8) + "\" for parameter " + strq("scale") + ".");
    return;
  }
  // The name is written into each fragment's header line as one word
  // ("name=..."), which the reader splits at blanks: a name with a blank
  // inside would not read back, and leading blanks are dropped.
  const std::string given(trim(name));
  if (given.find_first_of(" \t") != std::string::npos) {
    errmsg("Illegal fragment name " + strq(given) + ".");
    return;
  }
  int start = -1;
  const std::string text(trimr(fit(mapping, 1000)));
  if (!trim(text).empty()) {
    const std::size_t comma = text.find(',');
    const std::string parts[2] = {fit(text.substr(0, comma), 10),
                                  comma == std::string::npos ? std::string() : fit(text.substr(comma + 1), 10)};
    for (int k = 0; k < 2; ++k) {
      if (trim(parts[k]).empty()) continue;
      const int r = getresid(parts[k]);
      if (r > qd::nr) {
        errmsg("Cannot applay fragment on residue \"" + strp(trim(parts[k])) +
               "\". Cannot not find residue in sequence");
        return;
      }
      if (k == 0) start = r;
    }
  }
  // A read that fails (an error in the file or in the mapping) leaves the
  // fragments as they were.
  const FragmentSet previous;
  const int before = append ? qd::nfra : 0;
  readang_fromiunit(in, scale, append, given);
  for (int f = before + 1; f <= qd::nfra && !haverr(); ++f)
    if (!matchangfrag(f, start, group)) break;
  if (haverr()) {
    previous.restore();
    return;
  }
  const int dropped = drop_unmapped(before + 1);
  if (dropped > 0)
    wrnmsg(plural(dropped, "fragment") + " without an angle of the molecule left out.");
  sortfrag();
}

void readang_frompathandmatchstr(const std::string& path, std::string_view mapping, int group, double scale,
                                 bool append, std::string_view name) {
  chknam(path);
  std::ifstream in;
  if (!open_input_file(path, in)) return;
  ReadTransaction transaction(path, read_store::fragments);
  readang_fromiunitandmatchstr(in, mapping, group, scale, append, name);
}

void writeang_toiunit(std::ostream& out, int& count) {
  count = 0;
  if (qd::nfra < 1) return;
  std::size_t w = 1;
  for (int r = 1; r <= qd::nr; ++r) w = std::max(w, trim(qd::rnum(r).str()).size());
  w = std::min<std::size_t>(w, 10);
  const std::string indent(w + 6, ' ');
  for (int g = 1; g <= qd::nfragroup; ++g) {
    for (int pos = ifragroup(1, g); pos <= ifragroup(2, g); ++pos) {
      const int f = ifraindx(pos);
      if (!qd::frasel(f)) continue;
      ++count;
      std::string head = "# Fragment from QUARN group=" + itoa(g);
      if (!trim(franame(f).str()).empty()) head += " name=" + std::string(trimr(franame(f).str()));
      out << head;
      int previous = 0;
      int pairs = 0;
      for (int a = ifra(1, f); a <= ifra(2, f); ++a) {
        const int k = ifradih(a);
        if (k < 0 || k > qd::nd) continue;
        const int r = qd::idr(k);
        // A reference too large for the field is written as the same angle
        // within one turn (the term folds it so): asterisks would not read back.
        std::string value = fmt_f(afra(a) * kDegree, 9, 3);
        if (value.find('*') != std::string::npos) value = fmt_f(fold(afra(a)) * kDegree, 9, 3);
        if (previous == 0 || !(qd::rnum(r) == qd::rnum(previous).str())) {
          out << '\n'
              << fmt_a(trim(qd::rnum(r).str()), static_cast<int>(w)) << ' ' << pad(qd::rnam(r).str(), 5) << ' '
              << pad(qd::dnam(k).str(), 5) << value;
          pairs = 1;
        } else {
          // At most four angles a line: more go onto a continuation line.
          if (pairs == 4) {
            out << '\n' << indent;
            pairs = 0;
          } else {
            out << indent;
          }
          out << ' ' << pad(qd::dnam(k).str(), 5) << value;
          ++pairs;
        }
        previous = r;
      }
      out << '\n';
    }
  }
}

void writeang_topath(const std::string& path) {
  chknam(path);
  int count = 0;
  // The messages of "write fra".
  // Without fragments the file holds the comment line that write fra
  // writes, not nothing, which the readers refuse as a failed write.
  const auto write = [&](std::ofstream& out) {
    writeang_toiunit(out, count);
    if (out.tellp() == 0) out << "# No fragments.\n";
  };
  if (!write_whole_file(path, write)) return;
  putlin(2, "Fragment restraint file " + strq(path) + " written, " + plural(count, "angle fragment") + ".");
}

}  // namespace quarn::fragment_module
