// Reader of residue library files.
//
// The file is read twice: the first pass counts atom types, entries with
// their atoms and angles, shift-table lines and spectrum types with their
// paths, so that the library arrays are sized once; the second pass fills
// them. Any error restores the library (and the setting corr14 of its
// ATOMTYPES line) as it was before the call.
#include "io/library_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calc/geometry.h"
#include "data/library_store.h"
#include "data/quarndata.h"
#include "interpreter/impexp.h"
#include "interpreter/messages.h"
#include "data/spectradata.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn {

namespace qd = quarndata;
namespace sd = spectradata;

namespace {

// Turns library text into the central arrays of quarndata and spectradata. run() drives count(),
// size(), fill() and finish() in that order, and fill() hands each known section to its own
// method. These share the current words (words_, nw_), the line number and the first-pass counts,
// which tell how many lines a section takes. Names are resolved as lines are met, so an atom type
// not yet in the library must stand before the residues using it, and a residue before its shift
// table. A false result travels up to run(), which puts the old counts back; finish() runs in
// either case.
constexpr int kLineLength = 200;
// Columns kept of an angle or atom line of a residue entry; residue() cuts the rest off before
// splitting.
constexpr int kEntryLineLength = 100;

// none marks a data line, other a keyword without a method here: it ends the section before it,
// and its lines are passed over.
enum class Section { none, atomtypes, residue, cstable, spectrum, other };

// Section of a keyword line, or none when the first word is no keyword.
Section keyword(std::string_view word) {
  if (word.empty()) return Section::none;
  // Capitals and underscores alone make a keyword, so a data line must not begin with such a word.
  // The running number that starts a line ("12") gives none, while "ANGLES" would give other and
  // close the current section.
  for (char c : word) {
    if (!((c >= 'A' && c <= 'Z') || c == '_')) return Section::none;
  }
  if (word == "ATOMTYPES") return Section::atomtypes;
  if (word == "RESIDUE") return Section::residue;
  if (word == "CSTABLE") return Section::cstable;
  if (word == "SPECTRUM") return Section::spectrum;
  return Section::other;
}

std::optional<int> to_int(std::string_view w) {
  auto v = list_read_i(w);
  // The range is tested on the wider value, since the cast would silently change a number that
  // does not fit an int.
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return static_cast<int>(*v);
}

std::optional<double> to_real(std::string_view w) { return list_read_r(w); }

// One reading of a library file.
class LibraryReader {
 public:
  LibraryReader(std::istream& in, int mode) : in_(in), mode_(mode), words_(1, 20) {}

  void run() {
    // Saved before count(), which already raises qd::maxdih and qd::maxat while it counts.
    naa0_ = qd::naa;
    nattyp0_ = qd::nattyp;
    maxdih0_ = qd::maxdih;
    maxat0_ = qd::maxat;
    nspec0_ = sd::nspec;
    corr140_ = qd::corr14;
    bool ok = count();
    if (ok) {
      size();
      ok = fill();
    }
    if (!ok) {
      qd::maxdih = maxdih0_;
      qd::nattyp = nattyp0_;
      qd::maxat = maxat0_;
      sd::nspec = nspec0_;
      qd::naa = naa0_;
      // spectrum() put the two characters "X!" in front, so the old name starts at character 3:
      // "X!ABC" becomes "ABC" again.
      for (int i : renamed_) sd::spec(i).name = sub(sd::spec(i).name.str(), 3, 200);
      // The setting read from the failed file goes too.
      if (qd::corr14 != corr140_) {
        qd::corr14 = corr140_;
        impr("corr14", qd::corr14);
      }
    }
    // Comes after the restoring, because it sizes the arrays and makes the copies from whatever
    // counts now stand.
    finish();
  }

 private:
  // ---- Lines and words ------------------------------------------------------

  // Next line of the file (200 characters, control characters blanked,
  // comment removed); false at the end of the file or on a read error.
  bool next_line(std::string& line) {
    std::string raw;
    if (!text_line(in_, raw)) return false;
    line = raw.substr(0, std::min<std::size_t>(raw.size(), kLineLength));
    notabs(line);
    const std::size_t h = line.find('#');
    if (h != std::string::npos) line.resize(h);
    // Trimming leaves a blank or comment-only line empty, which is what next_nonblank() and
    // residue() test for.
    line = std::string(trimr(line));
    return true;
  }

  // Next line that is not entirely blank; counts every line read.
  bool next_nonblank(std::string& line) {
    while (next_line(line)) {
      ++lineno_;
      if (!line.empty()) return true;
    }
    return false;
  }

  // Looks at the first eight columns only: a line whose text starts in column 9 is passed over by
  // the main loops of both passes.
  static bool blank8(const std::string& line) { return lenstr(sub(line, 1, 8)) == 0; }

  void split(std::string_view line, int maxn) {
    // Clearing lets w(i) beyond nw_ read as empty. count() looks at w(3) without testing nw_ and
    // would otherwise see a word of the line before.
    for (int i = 1; i <= 20; ++i) words_(i) = "";
    ssplit(line, words_, nw_, maxn);
  }
  std::string_view w(int i) const { return words_(i).str(); }

  // ---- Error path -------------------------------------------------------------

  enum class Hint { none, parentheses, tilde, dimension };

  // Reports the line and returns false, so that a caller can end with "return fail(...)". A hint
  // is set just before the call and used up by it, so it cannot appear in a later message.
  bool fail(int lineno, std::string_view line) {
    std::string msg = "Cannot read line " + intp(lineno);
    switch (hint_) {
      case Hint::none: break;
      case Hint::parentheses: msg += " (Check parentheses)"; break;
      case Hint::tilde: msg += " (~ must not be in parentheses)"; break;
      case Hint::dimension: msg += " (" + strp(hint_text_) + " not specified)"; break;
    }
    msg += ":@/" + strp(line);
    errmsg(msg);
    hint_ = Hint::none;
    return false;
  }

  // ---- First pass -------------------------------------------------------------

  bool count() {
    Section sec = Section::none;
    int ntyp = 0;
    std::string line;
    while (next_line(line)) {
      if (blank8(line)) continue;
      split(line, 4);
      if (nw_ < 1) continue;
      const Section k = keyword(w(1));
      if (k != Section::none) {
        sec = k;
        if (k == Section::atomtypes) {
          ntyp = 0;
        } else if (k == Section::residue) {
          cnat_.push_back(0);
          cndih_.push_back(0);
        } else if (k == Section::cstable) {
          ncs_ = 0;
        } else if (k == Section::spectrum) {
          cpath_.push_back(0);
        }
        continue;
      }
      switch (sec) {
        case Section::atomtypes: ++ntyp; break;
        case Section::residue: {
          // Word 3 of an angle line is a number, that of an atom line a type name: "1 PHI 0 ..."
          // counts as an angle, "1 N N_AM ..." as an atom. Angle lines are counted only until the
          // first atom line, as residue() expects them in front.
          const char c = chr(w(3), 1);
          if (std::string_view("-+0123456789").find(c) != std::string_view::npos && c != ' ') {
            if (cnat_.back() == 0) ++cndih_.back();
          } else {
            ++cnat_.back();
          }
          // The maxima start from those of the library already present, so they can only grow and
          // older entries still fit.
          qd::maxdih = std::max(qd::maxdih, cndih_.back());
          qd::maxat = std::max(qd::maxat, cnat_.back());
          break;
        }
        case Section::cstable: ++ncs_; break;
        case Section::spectrum: ++cpath_.back(); break;
        default: break;
      }
    }
    ntyp_ = ntyp;
    return true;
  }

  // ---- Sizing -----------------------------------------------------------------

  void size() {
    const int nnew = static_cast<int>(cnat_.size());
    const int snew = static_cast<int>(cpath_.size());
    // These are upper limits: a type or entry that is already present takes no place, and finish()
    // sizes the arrays again with the final counts.
    alolib(nattyp0_ + ntyp_, naa0_ + nnew, qd::maxdih, qd::maxat, nspec0_ + snew);
    for (int j = 0; j < nnew; ++j) {
      qd::nat(naa0_ + j + 1) = cnat_[j];
      qd::ndih(naa0_ + j + 1) = cndih_[j];
    }
    // Spectrum types can be given their path counts here because spectrum() either takes the next
    // place or fails, so place nspec0_ + j + 1 belongs to the file's type j.
    for (int j = 0; j < snew; ++j) sd::spec(nspec0_ + j + 1).npath = cpath_[j];
    // Reading to the end leaves the stream in a failed state, in which seekg would do nothing, so
    // the flags are cleared first. The stream must allow seeking.
    in_.clear();
    in_.seekg(0);
    lineno_ = 0;
  }

  // ---- Second pass ------------------------------------------------------------

  bool fill() {
    std::string line;
    int entry = 0;  // entries of this file met so far
    while (next_line(line)) {
      // In this pass each line read raises lineno_ once, wherever it is read; a reading loop that
      // forgot it would shift the line numbers of all later messages.
      ++lineno_;
      if (blank8(line)) continue;
      split(line, 6);
      if (nw_ < 1) continue;
      const Section k = keyword(w(1));
      bool ok = true;
      if (k == Section::atomtypes) {
        ok = atomtypes(line);
      } else if (k == Section::residue) {
        // The index goes up for entries that turn out to be present already, too, since count()
        // gave those an element as well.
        ok = residue(line, entry++);
      } else if (k == Section::cstable) {
        ok = cstable();
      } else if (k == Section::spectrum) {
        ok = spectrum(line);
      }
      if (!ok) return false;
    }
    return true;
  }

  bool atomtypes(const std::string& header) {
    // Word 3 of the header is the optional setting; word 2 is not used, as the number of lines
    // comes from count().
    if (nw_ >= 3) {
      auto c = to_real(w(3));
      if (!c) return fail(lineno_, header);
      qd::corr14 = *c;
      impr("corr14", qd::corr14);
    }
    std::string line;
    for (int n = 1; n <= ntyp_; ++n) {
      if (!next_nonblank(line)) return true;
      split(line, 6);
      if (nw_ < 5) return fail(lineno_, line);
      auto rad = to_real(w(3));
      auto hb = to_int(w(4));
      auto el = to_int(w(5));
      // Stands when the line has no sixth word.
      std::optional<double> mass = 1.0;
      if (nw_ >= 6) mass = to_real(w(6));
      // The field that is not a number is named (an element symbol such
      // as Zn in place of its code 30 is the common slip).
      int bad = 0;  // word number of the field
      // The first bad field wins, and its word number also picks the name below: "Zn" as word 5
      // gives bad = 5 and field[2], "element code".
      if (!rad) bad = 3;
      else if (!hb) bad = 4;
      else if (!el) bad = 5;
      // A negative mass gave bodies of negative mass and inertia: the
      // kinetic energy went negative and the dynamics stopped on a failed
      // Cholesky decomposition.
      else if (!mass || *mass < 0.0) bad = 6;
      if (bad != 0) {
        static const char* const field[] = {"radius", "hydrogen-bond class", "element code", "mass"};
        errmsg("Illegal " + std::string(field[bad - 3]) + " " + strq(std::string(w(bad))) + " of atom type " +
               strq(std::string(w(2))) + ".");
        return fail(lineno_, line);
      }
      if (!library_name_fits("Atom type", w(2))) return fail(lineno_, line);
      // In a residue entry such a type name makes its atom line an angle
      // line (the counting pass tells them apart by that character), and
      // the entry then failed with messages about atom numbers.
      if (std::string_view("+-0123456789").find(w(2)[0]) != std::string_view::npos) {
        errmsg("Atom type name " + strq(std::string(w(2))) + " begins with \"" + std::string(1, w(2)[0]) +
               "\", which marks an angle line of a residue entry.");
        return fail(lineno_, line);
      }
      // Element codes: 0 pseudo atoms, 1 to 110 the elements, 200 and
      // above dummy atoms. Any other code made an atom that the coordinate
      // files left out (as a pseudo atom) or wrote without element.
      if (*el < 0 || (*el > 110 && *el < 200)) {
        errmsg("Illegal element code " + intp(*el) + " of atom type " + strq(std::string(w(2))) + ".");
        return fail(lineno_, line);
      }
      const Str<5> name(w(2));
      bool present = false;
      // A type already known, from the old library or from an earlier line of this file, keeps its
      // values, and the new line is dropped.
      for (int t = 1; t <= qd::nattyp && !present; ++t) present = txteq(qd::attyp(t), name);
      if (present) continue;
      const int t = ++qd::nattyp;
      qd::attyp(t) = name;
      qd::atrad(t) = *rad;
      qd::iathb(t) = *hb;
      qd::iatel(t) = *el;
      qd::atmass(t) = *mass;
    }
    return true;
  }

  bool residue(const std::string& header, int j) {
    if (nw_ < 6) return fail(lineno_, header);
    const int cnat = cnat_[j];
    const int cndih = cndih_[j];
    // The entry is built one place beyond the counted ones; qd::naa is raised only when it is
    // complete.
    const int k = qd::naa + 1;
    auto first = to_int(w(5));
    auto last = to_int(w(6));
    if (!first || !last) return fail(lineno_, header);
    if (!library_name_fits("Residue", w(2))) return fail(lineno_, header);
    // The first five letters of the keyword, "RESID", are stored; putlib() writes only entries
    // that carry them.
    qd::aatyp(k) = sub(w(1), 1, 5);
    qd::aanam(k) = w(2);
    // Must be set before the angle and atom lines are read, since libat() takes its search ranges
    // from these two.
    qd::ifirat(k) = *first;
    qd::lasat(k) = *last;
    // Set again although size() did so, because an entry already present takes no place. With 20
    // old entries and the file's first one among them, its second goes to place 21, where size()
    // had put the count of the first.
    qd::nat(k) = cnat;
    qd::ndih(k) = cndih;
    if (!(1 <= *first && *first <= *last && *last <= cnat)) {
      errmsg("Illegal first and last atom " + intp(*first) + " and " + intp(*last) + " of residue " +
             strq(std::string(w(2))) + ": they must lie in order within its " + plural(cnat, "atom line") + ".");
      return fail(lineno_, header);
    }

    // The entry's lines, taken without looking at their content.
    std::vector<std::string> lines;
    std::vector<int> numbers;
    std::string line;
    for (int n = 1; n <= cndih + cnat; ++n) {
      std::string raw;
      bool got = false;
      const int last = lineno_;  // the entry's last line read
      while (next_line(raw)) {
        ++lineno_;  // blank and comment lines count too
        if (raw.empty()) continue;
        got = true;
        break;
      }
      if (!got) {
        // Back to the last line that had content, so that the message does not point at blank
        // lines at the end of the file.
        lineno_ = last;
        return fail(lineno_, line);
      }
      line = std::string(trimr(sub(raw, 1, kEntryLineLength)));
      lines.push_back(line);
      numbers.push_back(lineno_);
    }
    // Only entries from before the call are compared. Their lines have been read by now, so an
    // entry cut short is an error even when it would not be stored.
    for (int i = 1; i <= naa0_; ++i) {
      if (txteq(qd::aanam(i), qd::aanam(k))) return true;  // kept as it is
    }

    // Angle lines come first but refer to atoms by name, so the names of all atom lines are
    // gathered before any reference is resolved.
    Array<Str<5>> names(1, std::max(cnat, 1));
    for (int i = 1; i <= cnat; ++i) {
      split(lines[static_cast<std::size_t>(cndih + i - 1)], 2);
      names(i) = nw_ >= 2 ? std::string(w(2)) : std::string();
    }
    for (int a = 1; a <= cndih; ++a) {
      const std::string& l = lines[static_cast<std::size_t>(a - 1)];
      const int ln = numbers[static_cast<std::size_t>(a - 1)];
      split(l, 10);
      if (nw_ < 9) return fail(ln, l);
      if (!library_name_fits("Angle", w(2))) return fail(ln, l);
      qd::dihnam(a, k) = w(2);
      // Words 6 to 9 are the four atoms of the angle; word 10, if there is one, is a further atom,
      // with 0 stored when it is missing.
      for (int m = 1; m <= 4; ++m) {
        const int at = libat(w(5 + m), names, k);
        if (at < 0) return fail(ln, l);
        qd::idihat(m, a, k) = at;
      }
      qd::ldihat(a, k) = 0;
      if (nw_ >= 10) {
        const int at = libat(w(10), names, k);
        if (at < 0) return fail(ln, l);
        qd::ldihat(a, k) = at;
      }
    }
    for (int i = 1; i <= cnat; ++i) {
      const std::string& l = lines[static_cast<std::size_t>(cndih + i - 1)];
      const int ln = numbers[static_cast<std::size_t>(cndih + i - 1)];
      split(l, 13);
      if (nw_ < 8) return fail(ln, l);
      if (!library_name_fits("Atom", w(2)) || !library_name_fits("Atom type", w(3))) return fail(ln, l);
      qd::atnam(i, k) = w(2);
      int type = 0;
      for (int t = 1; t <= qd::nattyp && type == 0; ++t) {
        if (txteq(qd::attyp(t), Str<5>(w(3)))) type = t;
      }
      if (type == 0) {
        errmsg("Illegal atom type " + strq(Str<5>(w(3)).str()) + ".");
        return fail(ln, l);
      }
      qd::iattyp(i, k) = type;
      auto charge = to_real(w(5));
      if (!charge) return fail(ln, l);
      qd::atchrg(i, k) = *charge;
      for (int m = 1; m <= 3; ++m) {
        auto x = to_real(w(5 + m));
        if (!x) return fail(ln, l);
        qd::coord(m, i, k) = *x;
      }
      // Words 9 to 12 are the bonded atoms. "-" holds an empty place, gives 0 and keeps the
      // pointer below at word 13.
      int bound[4] = {0, 0, 0, 0};
      for (int m = 1; m <= 4; ++m) {
        if (nw_ < 8 + m) break;
        bound[m - 1] = libat(w(8 + m), names, k);
        if (bound[m - 1] < 0) return fail(ln, l);
      }
      qd::ipatom(i, k) = 0;
      if (nw_ >= 13) {
        const int p = libat(w(13), names, k);
        if (p < 0) return fail(ln, l);
        qd::ipatom(i, k) = p;
      }
      // No statistics yet; cstable() may set the number later, and putlib() leaves out atoms that
      // still have 0.
      qd::ncstab(i, k) = 0;
      // Bonds are packed to the front and the rest is set to 0: {0, 5, 0, 7} is stored as 5, 7, 0,
      // 0.
      int m = 0;
      for (int b : bound) {
        if (b > 0) qd::icon(++m, i, k) = b;
      }
      while (m < 4) qd::icon(++m, i, k) = 0;
    }
    qd::naa = k;
    return true;
  }

  bool cstable() {
    std::string line;
    for (int n = 1; n <= ncs_; ++n) {
      if (!next_nonblank(line)) return true;
      split(line, 10);
      // Words 2 to 4 are residue, atom and a count, 5 to 8 four values; the longer form adds two
      // more words.
      if (nw_ != 8 && nw_ != 10) return fail(lineno_, line);
      const Str<5> res(w(2));
      const Str<5> atom(w(3));
      int k = 0;
      for (int i = 1; i <= qd::naa && k == 0; ++i) {
        if (txteq(qd::aanam(i), res)) k = i;
      }
      if (k == 0) {
        if (mode_ == 2) continue;
        const std::string msg = "Illegal residue name " + strq(res.str()) + " in chemical shift table.";
        if (mode_ == 1) {
          wrnmsg(msg);
          continue;
        }
        errmsg(msg);
        return fail(lineno_, line);
      }
      // An entry from before the call keeps its statistics; the line is dropped in every mode.
      if (k <= naa0_) continue;
      int a = 0;
      // Only atoms of the residue itself are searched, not the overlap atoms before ifirat or
      // after lasat.
      for (int i = qd::ifirat(k); i <= qd::lasat(k) && a == 0; ++i) {
        if (txteq(qd::atnam(i, k), atom)) a = i;
      }
      if (a == 0) {
        if (mode_ == 2) continue;
        const std::string msg = "Illegal atom name " + strq(atom.str()) + " for " + strp(res.str()) +
                                " in chemical shift table.";
        if (mode_ == 1) {
          wrnmsg(msg);
          continue;
        }
        errmsg(msg);
        return fail(lineno_, line);
      }
      auto count = to_int(w(4));
      if (!count) return fail(lineno_, line);
      double v[4];
      for (int m = 0; m < 4; ++m) {
        auto x = to_real(w(5 + m));
        if (!x) return fail(lineno_, line);
        v[m] = *x;
      }
      if (nw_ == 10) {
        auto x9 = to_real(w(9));
        auto x10 = to_real(w(10));
        if (!x9 || !x10) return fail(lineno_, line);
        // The tenth word replaces the fourth value only when column 66 holds the decimal point, so
        // this depends on the line's columns and not on its words alone.
        if (chr(line, 66) == '.') v[3] = *x10;
      }
      // Keeps the third value no larger than the fourth, whichever way round the file has them.
      if (v[2] > v[3]) std::swap(v[2], v[3]);
      qd::ncstab(a, k) = *count;
      for (int m = 0; m < 4; ++m) qd::cstab(m + 1, a, k) = v[m];
    }
    return true;
  }

  bool spectrum(const std::string& header) {
    hint_ = Hint::none;
    // Split anew, because fill() used a limit of 6 words, too few for a name with more than four
    // dimensions.
    split(header, 20);
    const Str<200> name(nw_ >= 2 ? w(2) : std::string_view());
    for (int i = 1; i <= sd::nspec; ++i) {
      if (!txteq(sd::spec(i).name, name)) continue;
      if (i <= nspec0_) {
        // The new type takes over the name and the old one stays under "X!...", which putlib()
        // passes over. Its index is noted so that run() can undo the renaming after an error.
        sd::spec(i).name = "X!" + name.str();
        renamed_.push_back(i);
      } else {
        errmsg("Duplicate spectrum name " + strq(name.str()) + ".");
        return fail(lineno_, header);
      }
    }
    const int s = ++sd::nspec;
    sd::spectrum_type& t = sd::spec(s);
    t.name = name;
    // Words after the keyword and the name are dimensions: "SPECTRUM S A B" has nw_ = 4 and so
    // two. No two may share a name, as path() finds them by it.
    const int d = nw_ - 2;
    const int ndim = (d >= 1 && d <= 8) ? d : 0;  // one-dimensional types: proton spectra
    t.ndim = ndim;
    for (int v = 1; v <= ndim; ++v) {
      t.dimnam(v) = w(v + 2);
      for (int u = 1; u < v; ++u) {
        if (txteq(t.dimnam(u), t.dimnam(v))) return fail(lineno_, header);
      }
    }
    const int npath = t.npath;
    if (npath <= 0) return true;
    t.paths.allocate(1, npath);
    std::string line;
    for (int p = 1; p <= npath; ++p) {
      if (!next_nonblank(line)) return true;
      if (!path(t, t.paths(p), line)) return false;
    }
    return true;
  }

  // Reads the atoms of a path as a tree. k numbers the atoms, level is the atom the next one hangs
  // on, and the stack holds the levels to return to at closing brackets. In "1.0 C (H) N", H hangs
  // on atom 1, the bracket sets level back to 1, and N hangs on atom 1 too.
  bool path(sd::spectrum_type& t, sd::transfer_path& p, const std::string& line) {
    split(line, 20);
    auto prob = nw_ >= 1 ? to_real(w(1)) : std::nullopt;
    if (!prob) return fail(lineno_, line);
    p.prob = *prob;
    // All words but the probability and one "~" word are atoms: "1.0 H ~4.0 H" has four words and
    // two atoms.
    const int natoms = std::max(nw_ - 1 - (line.find('~') != std::string::npos ? 1 : 0), 0);
    sd::new_path(p, natoms, t.ndim);
    std::vector<int> stack;
    int level = 0;
    int k = 0;
    bool through_space = false;
    for (int i = 2; i <= nw_; ++i) {
      std::string word(w(i));
      if (chr(word, 1) == '~' || chr(word, 2) == '~') {
        if (!stack.empty() || chr(word, 2) == '~') {
          hint_ = Hint::tilde;
          return fail(lineno_, line);
        }
        // One through-space step, after an atom of the path.
        if (through_space || level == 0) return fail(lineno_, line);
        through_space = true;
        // The step starts at the current level, which after a closed bracket is the branching atom
        // and not the last one read. level stays as it is, so the next atom is also linked as its
        // successor.
        p.noefrom = level;
        p.noeto = k + 1;
        t.hasnoe = true;
        if (word.size() > 1) {
          auto dist = to_real(sub(word, 2, 20));
          if (!dist) return fail(lineno_, line);
          p.noedist = *dist;
        }
        continue;
      }
      ++k;
      // A "~" further inside a word lowers natoms although the word is an atom: "1.0 HA~ H" gives
      // one place for two atoms. Without this test the arrays of the path would be overrun.
      if (k > p.npos) return fail(lineno_, line);
      if (chr(word, 1) == '(') {
        word.erase(0, 1);
        stack.push_back(level);
        p.brack(1, k) = 1;
      }
      if (i != 2) {
        // Level 0 after the first atom means a bracket closed around the start of the path, as in
        // "(A) B", so B has nothing to hang on.
        if (level == 0) {
          hint_ = Hint::parentheses;
          return fail(lineno_, line);
        }
        p.succ(level).push_back(k);
      }
      level = k;
      // Brackets come off before the dimension names are split off; otherwise they would end up in
      // the atom type. One word may close several levels, and brack(2, k) counts them.
      while (!word.empty() && word.back() == ')') {
        word.pop_back();
        if (stack.empty()) {
          hint_ = Hint::parentheses;
          return fail(lineno_, line);
        }
        level = stack.back();
        stack.pop_back();
        ++p.brack(2, k);
      }
      std::size_t colon;
      // A word may carry several dimensions: "A:B:H" puts both A and B on this atom and leaves H
      // as its type.
      while ((colon = word.find(':')) != std::string::npos) {
        const std::string dim = word.substr(0, colon);
        int v = 0;
        for (int u = 1; u <= t.ndim && v == 0; ++u) {
          if (txteq(t.dimnam(u), Str<6>(dim)) && dim.size() <= 6) v = u;
        }
        if (v == 0) {
          hint_ = Hint::dimension;
          hint_text_ = dim;
          return fail(lineno_, line);
        }
        if (p.dimpos(v) != 0) {
          errmsg(strp(t.dimnam(v).str()) + " has been spcified twice in line " + intp(lineno_) + ":@/" +
                 strp(line));
        }
        p.dimpos(v) = k;
        word.erase(0, colon + 1);
      }
      p.atyp(k) = word;
    }
    if (!stack.empty()) {
      hint_ = Hint::parentheses;
      return fail(lineno_, line);
    }
    // noeto was set to the atom expected after "~"; when "~" is the last word, that atom does not
    // exist.
    if (through_space && p.noeto > p.npos) return fail(lineno_, line);
    // Dimensions without an atom of their own.
    const int d = t.ndim;
    for (int v = 1; v <= d; ++v) {
      if (p.dimpos(v) != 0) continue;
      // With three dimensions, five atoms and none named, they go to atoms 1, 2 and 5. The limit
      // npos covers paths with fewer atoms than dimensions.
      p.dimpos(v) = v == d ? p.npos : std::min(v, p.npos);
    }
    return true;
  }

  // ---- End of reading ---------------------------------------------------------

  void finish() {
    alolib(qd::nattyp, qd::naa, qd::maxdih, qd::maxat, sd::nspec);
    for (int k = 1; k <= qd::naa; ++k) {
      qd::aanaml(k) = qd::aanam(k);
      for (int a = 1; a <= qd::ndih(k); ++a) qd::dinaml(a, k) = qd::dihnam(a, k);
      for (int i = 1; i <= qd::nat(k); ++i) qd::atnaml(i, k) = qd::atnam(i, k);
      librot(k);
    }
  }

  std::istream& in_;
  int mode_;
  // Words hold 20 characters, more than the 5 of a library name, so that library_name_fits() can
  // still see that a name is too long.
  Array<Str<20>> words_;
  int nw_ = 0;
  int lineno_ = 0;
  Hint hint_ = Hint::none;
  std::string hint_text_;

  int naa0_ = 0, nattyp0_ = 0, maxdih0_ = 0, maxat0_ = 0, nspec0_ = 0;
  double corr140_ = 0.0;
  int ntyp_ = 0;                    // atom-type lines of the last ATOMTYPES section
  int ncs_ = 0;                     // table lines of the last CSTABLE section
  std::vector<int> cnat_, cndih_;   // atoms and angles per entry of the file
  std::vector<int> cpath_;          // paths per spectrum type of the file
  std::vector<int> renamed_;        // older spectrum types renamed "X!..."
};

}  // namespace

bool library_name_fits(std::string_view kind, std::string_view name) {
  if (name.size() <= 5) return true;
  errmsg(std::string(kind) + " name " + strq(std::string(name)) + " is longer than 5 characters.");
  return false;
}

void getlib(std::istream& in, int mode) {
  // A reader serves one call only: its count vectors grow and are never cleared.
  LibraryReader reader(in, mode);
  reader.run();
}

// An empty reference or a lone "-" gives 0, no atom, and digits alone are taken as the number
// itself. Other text is looked up by name, "-" and "+" choosing the atoms before and after the
// residue. With ifirat 4, lasat 12 and 15 atoms, "N" searches 4 to 12, "-C" 1 to 3 and "+N" 13 to
// 15; the first match counts.
int libat(const Str<5>& ref, const Array<Str<5>>& names, int k) {
  const std::string r = ref.str();
  if (r == "-") return 0;
  if (r.find_first_not_of("0123456789") == std::string::npos) {
    return r.empty() ? 0 : static_cast<int>(*list_read_i(r));
  }
  int lo = qd::ifirat(k);
  int hi = qd::lasat(k);
  std::string name = r;
  if (r[0] == '-') {
    lo = 1;
    hi = qd::ifirat(k) - 1;
    name = r.substr(1);
  } else if (r[0] == '+') {
    lo = qd::lasat(k) + 1;
    hi = qd::nat(k);
    name = r.substr(1);
  }
  for (int i = std::max(lo, 1); i <= hi && i <= names.ubound(); ++i) {
    if (txteq(names(i), name)) return i;
  }
  errmsg("Illegal atom pointer " + strq(r) + ".");
  return -1;
}

void librot(int k) {
  const int n = qd::nat(k);
  if (n < 1) return;
  // Copied before the loop, whose first step turns atom 1 itself into zero.
  const Vec3 r1{qd::coord(1, 1, k), qd::coord(2, 1, k), qd::coord(3, 1, k)};
  for (int i = 1; i <= n; ++i) {
    for (int m = 1; m <= 3; ++m) qd::coord(m, i, k) -= r1[static_cast<std::size_t>(m - 1)];
  }
  // Entries of fewer than three atoms, or with atoms 1 to 3 on one line,
  // have no frame of their own; they are only shifted.
  if (n < 3) return;
  const Vec3 r2{qd::coord(1, 2, k), qd::coord(2, 2, k), qd::coord(3, 2, k)};
  const Vec3 r3{qd::coord(1, 3, k), qd::coord(2, 3, k), qd::coord(3, 3, k)};
  auto norm = [](const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
  // Atoms 1 and 3 in one place give no x axis; leaving here keeps unit() from dividing by zero.
  if (norm(r3) == 0.0) return;
  const Vec3 u = unit(r3);
  // Perpendicular to the plane of atoms 1 to 3, and zero when they lie on one line. As the y axis
  // it gives atom 2 y = 0.
  const Vec3 c = cross(u, r2);
  if (norm(c) == 0.0) return;
  const Vec3 wv = unit(c);
  // This order of factors makes z of atom 2 negative. With atom 3 at (2, 0, 0) and atom 2 at (0,
  // 1, 0), u is (1, 0, 0), wv (0, 0, 1) and v (0, -1, 0), so atom 2 goes to (0, 0, -1).
  const Vec3 v = cross(u, wv);
  auto dot = [](const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  for (int i = 1; i <= n; ++i) {
    // All three old coordinates are taken first, as each new one needs them.
    const Vec3 r{qd::coord(1, i, k), qd::coord(2, i, k), qd::coord(3, i, k)};
    qd::coord(1, i, k) = dot(u, r);
    qd::coord(2, i, k) = dot(wv, r);
    qd::coord(3, i, k) = dot(v, r);
  }
}

}  // namespace quarn
