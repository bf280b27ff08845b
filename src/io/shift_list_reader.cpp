// Chemical-shift lists (read actions prot, bmrb and nmrview).
//
// XEASY: one shift per line, "entry shift spread atom residue-number".
// NMRView: "residue.atom shift" per line; the entry number of a line is the
// atom's own index (negated for an unassigned shift), so that repeated atoms
// and additions follow the rules of the other kinds.
// NMR-STAR: read through the STAR syntax layer (io/star_syntax; NMR-STAR's
// options, rows by line, so that a row that lost a value spoils no other);
// the tags of a loop fix the columns of the values; only complete shift
// loops (entry, shift, spread, atom and a residue column) and, for version
// 2.1, residue loops (sequence code, label and author code, which map
// sequence codes to author numbers) are read; everything else, quoted
// values and text fields included, is passed over. Damage to the syntax
// within such a loop is a bad line.
//
// A shift above 900 ppm in magnitude marks an unassigned entry: it is stored
// with a negative entry number and its names are looked up silently.
// Repeated shifts of one atom are compared and summarised per element; a
// pseudo atom whose members all carry one entry number takes over their
// shift.
//
// Deliberate choices:
// - Repeated shifts of hydrogens, like those of pseudo atoms, are compared
//   with the proton tolerances (values 1 and 2 of "tolerance"); other
//   nuclei with the heteronuclear ones (3 and 4).
// - An unassigned NMRView shift is stored with the negated atom index, so
//   that it never counts as a shift.
// - Members of a pseudo atom that all have no entry leave the pseudo atom
//   as it is.
// - NMR-STAR values in quotes ("HB2", 'H5'') are unquoted before an atom
//   name is cut to 8 characters; a row's first 25 values are read.
// - NMR-STAR ambiguity code 1 on both members of a diastereotopic pair
//   of protons or proton groups assigns the pair stereospecifically (the code's meaning, and what the
//   writer writes for such a pair); other codes assign nothing and remove
//   no assignment.
// - NMR-STAR 3.1 rows whose author atom name is the library name of the
//   pseudo atom of their atom (the rows HB1, HB2, HB3 with QB) and that
//   all give one shift and spread are one shift of the pseudo atom, as the
//   writer writes such a shift out.
#include "io/shift_list_reader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calc/descriptors.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "io/residue_ids.h"
#include "io/star_syntax.h"
#include "molecule/atoms_actions.h"
#include "molecule/linkers.h"
#include "molecule/lookup.h"
#include "molecule/resnum.h"
#include "restraints/shift_check.h"
#include "support/allocation.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/offset_array.h"
#include "support/sorting.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;

namespace {

constexpr int kCleared = -999999;   // entry number of an atom without entry
constexpr double kNoDifference = 1.0e10;
constexpr int kMaxWords = 25;
constexpr int kEntryChunk = 5000;   // growth of the individual-entry arrays
constexpr int kElements = 110;

using Word = Str<80>;

// A line as the reader holds it for messages: at most 200 characters,
// control characters as blanks.
void hold(std::string& raw) {
  if (raw.size() > 200) raw.resize(cut_length(raw, 200));
  blank_controls(raw);
}

// The next line as the reader holds it, and as line with "#" and what
// follows as blanks. raw keeps the line before the comment is removed.
// cut tells that the line's data went on past column 200, where it is cut:
// read as it stands, a residue A10 cut to A1 would give its shift to
// another atom, so the caller reports the line as one it cannot read.
bool next_line(std::istream& in, std::string& raw, std::string& line, int& count, bool& cut) {
  if (!text_line(in, raw)) return false;
  ++count;
  cut = data_beyond(raw, 200);
  hold(raw);
  line = raw;
  const std::size_t hash = line.find('#');
  if (hash != std::string::npos) line.replace(hash, std::string::npos, line.size() - hash, ' ');
  return true;
}

// Reports a line that breaks the rules by the mode; true when the reading
// must stop.
bool bad_line(int count, std::string_view raw, int unknown) {
  // Values are registered only for a message that is printed.
  if (unknown >= 2) return false;
  const std::string text = "Cannot read line " + intp(count) + ":@/" + strp(trimr(raw));
  if (unknown <= 0) {
    errmsg(text);
    return true;
  }
  if (unknown == 1) wrnmsg(text);
  return false;
}

// Residue and atom of a line; 0 when the line is to be skipped. stop is
// set when a lookup reported an error, which ends the reading.
int find_atom(std::string_view residue, std::string_view name, int mode, bool& stop) {
  stop = false;
  const int r = iresid(residue, "*", mode);
  if (r == 0) {
    stop = mode == 0;
    return 0;
  }
  const int a = iatom(name, r, mode);
  if (a == 0) stop = mode == 0;
  return a;
}

// ---------------------------------------------------------------------------
// Individual entries: every line "entry shift spread atom residue" adds one
// entry, whatever the kind of file.
void read_entries(std::istream& in, int unknown, int& count) {
  q::ncu = 0;
  Array<Word> w(1, 8);
  std::string raw, line;
  int nline = 0;
  bool cut = false;
  while (next_line(in, raw, line, nline, cut)) {
    if (cut) {
      if (bad_line(nline, raw, unknown)) break;
      continue;
    }
    if (lenstr(line) == 0) continue;
    int nw = 0;
    ssplit(line, w, nw, 8);
    const auto value = nw >= 5 ? list_read_r(w(2).str()) : std::nullopt;
    const auto spread = nw >= 5 ? list_read_r(w(3).str()) : std::nullopt;
    if (!value || !spread) {
      if (bad_line(nline, raw, unknown)) break;
      continue;
    }
    // A row without a shift (999.0) is no entry: kept, it would make the
    // atom's shift look uncertain and match positions that are not known.
    const bool unassigned = !q::shift_given(*value);
    bool stop = false;
    const int a = find_atom(w(5).str(), fit(w(4).str(), 5), unassigned ? 2 : unknown, stop);
    if (stop) break;
    if (a == 0 || unassigned) continue;
    ++q::ncu;
    ralo(q::cu, q::ncu, kEntryChunk);
    ralo(q::dcu, q::ncu, kEntryChunk);
    ialo(q::iacu, q::ncu, kEntryChunk);
    q::cu(q::ncu) = *value;
    q::dcu(q::ncu) = *spread;
    q::iacu(q::ncu) = a;
  }
  ralo(q::cu, q::ncu, 0);
  ralo(q::dcu, q::ncu, 0);
  ialo(q::iacu, q::ncu, 0);
  count = q::ncu;
}

// ---------------------------------------------------------------------------
// Columns of the values of a data line (0: not given).
struct Columns {
  int entry = 0;
  int value = 0;
  int spread = 0;
  int atom = 0;
  int author = 0;    // author residue number
  int sequence = 0;  // sequence index
  int chain = 0;
  int label = 0;     // residue label of a residue loop
  int auth_atom = 0; // author atom name (NMR-STAR 3.1)
  int assembly = 0;  // entity assembly (NMR-STAR 3.1): the chain
  int ambiguity = 0; // ambiguity code (NMR-STAR)
};

// NMR-STAR tags and the column each one fixes.
struct Tag {
  std::string_view text;
  int Columns::*column;
};
constexpr Tag kTags[] = {
    {"_Atom_shift_assign_ID", &Columns::entry},
    {"_Chem_shift_value", &Columns::value},
    {"_Chem_shift_value_error", &Columns::spread},
    {"_Atom_name", &Columns::atom},
    {"_Residue_author_seq_code", &Columns::author},
    {"_Residue_seq_code", &Columns::sequence},
    {"_Residue_label", &Columns::label},
    {"_Chem_shift_ambiguity_code", &Columns::ambiguity},
    {"_Chem_shift_ambiguity_type", &Columns::ambiguity},
    {"_Atom_chem_shift.ID", &Columns::entry},
    {"_Atom_chem_shift.Val", &Columns::value},
    {"_Atom_chem_shift.Chem_shift_val", &Columns::value},
    {"_Atom_chem_shift.Val_err", &Columns::spread},
    {"_Atom_chem_shift.Chem_shift_val_err", &Columns::spread},
    {"_Atom_chem_shift.Atom_ID", &Columns::atom},
    {"_Atom_chem_shift.Auth_seq_ID", &Columns::author},
    {"_Atom_chem_shift.Seq_ID", &Columns::sequence},
    {"_Atom_chem_shift.Comp_index_ID", &Columns::sequence},
    {"_Atom_chem_shift.Auth_asym_ID", &Columns::chain},
    {"_Atom_chem_shift.Auth_atom_ID", &Columns::auth_atom},
    {"_Atom_chem_shift.Entity_assembly_ID", &Columns::assembly},
    {"_Atom_chem_shift.Ambiguity_code", &Columns::ambiguity},
};

class ShiftListReader {
 public:
  ShiftListReader(int kind, bool add, double deviation, int unknown, int list, bool index)
      : kind_(kind), add_(add), deviation_(deviation), unknown_(unknown), l_(list), index_(index),
        diff_(1, std::max<int>(q::na, 1)), tol_(1, std::max<int>(q::na, 1)) {
    diff_.fill(kNoDifference);
    tol_.fill(0.0);
    if (kind_ != kShiftNmrStar) cols_ = Columns{1, 2, 3, 4, 5, 5, 0, 0};
  }

  void read(std::istream& in, int& count) {
    count = 0;
    start();
    if (kind_ == kShiftNmrStar) {
      if (!read_star(in, count)) return;
    } else {
      Array<Word> w(1, kMaxWords);
      std::string raw, line;
      int nline = 0;
      bool cut = false;
      while (next_line(in, raw, line, nline, cut)) {
        if (cut) {
          if (bad_line(nline, raw, unknown_)) return;
          continue;
        }
        if (lenstr(line) == 0) continue;
        int nw = 0;
        ssplit(line, w, nw, kMaxWords);
        const Outcome o = shift_line(w, nw, count);
        if (o == Outcome::stop) return;
        if (o == Outcome::bad && bad_line(nline, raw, unknown_)) return;
      }
    }
    // A file without a shift loop (a file of another kind read by mistake)
    // must not empty the list.
    if (kind_ == kShiftNmrStar && !shift_loop_) {
      if (!lacking_.empty())
        errmsg("The chemical shift loop of the NMR-STAR file has no column for the " + lacking_ + ".");
      else
        errmsg("The NMR-STAR file holds no chemical shift loop.");
      return;
    }
    statistics();
    count -= author_groups();
    count -= pseudo_atoms();
    if (kind_ == kShiftNmrStar && !haverr()) stereo_codes();
    chkcsl(l_, [](std::string_view t) { wrnmsg(t); });
  }

 private:
  enum class Outcome { done, bad, stop };

  void start() {
    // The chain parts of the molecule's residue numbers, in order, linker
    // residues aside (none when the numbers have no chain parts).
    Str<5> part, insertion;
    int number = 0;
    for (int r = 1; r <= q::nr; ++r) {
      if (linker_residue(r)) continue;
      rsplit(q::rnum(r).str(), part, number, insertion, 0);
      if (part.blank()) continue;
      const std::string text = resid_text(trimr(part.str()), "");
      if (std::find(chains_.begin(), chains_.end(), text) == chains_.end()) chains_.push_back(text);
    }
    if (add_) {
      for (int a = 1; a <= q::na; ++a) {
        const int e = q::iprot(a, l_);
        if (e == kCleared || e == 0) continue;
        largest_ = std::max(largest_, e);
        owner_[std::abs(e)] = a;
      }
      return;
    }
    for (int a = 1; a <= q::na; ++a) {
      q::iprot(a, l_) = kCleared;
      q::shift(a, l_) = q::no_shift;
      q::dshift(a, l_) = 0.0;
    }
  }

  // NMR-STAR: the rows of the shift and residue loops. False when the
  // reading stops.
  bool read_star(std::istream& in, int& count) {
    star::Parser p(in, star::Options::by_line(star::Options::nmr_star()));
    Array<Word> w(1, kMaxWords);
    bool used = false;     // the loop being read is a shift or residue loop
    bool columns = false;  // its columns are taken
    int last_bad = 0;      // the line of the last bad line reported
    std::string raw;
    // A bad line, reported once; true when the reading must stop.
    const auto bad = [&](const star::Item& e) {
      if (e.line == last_bad) return false;
      last_bad = e.line;
      raw = e.text;
      hold(raw);
      return bad_line(e.line, raw, unknown_);
    };
    for (;;) {
      star::Item& e = p.next();
      switch (e.kind) {
        case star::Event::loop_start:
          cols_ = Columns{};
          columns = false;
          used = false;
          break;
        case star::Event::loop_row: {
          if (!columns) {
            used = take_columns(p.tags());
            columns = true;
          }
          if (!used) break;
          const int nw = std::min(static_cast<int>(e.values.size()), kMaxWords);
          for (int k = 1; k <= nw; ++k) w(k) = e.values[static_cast<std::size_t>(k - 1)].given();
          const Outcome o = cols_.value == 0 ? residue_pair(w, nw) : shift_line(w, nw, count);
          if (o == Outcome::stop) return false;
          if (o == Outcome::bad && bad(e)) return false;
          break;
        }
        case star::Event::loop_end:
          if (!columns) take_columns(p.tags());
          if (shift_columns()) shift_loop_ = true;
          else if (lacking_.empty() && cols_.value > 0 && cols_.atom > 0) lacking_ = lacking_column();
          used = false;
          break;
        case star::Event::damage:
          if (used && bad(e)) return false;
          break;
        case star::Event::end:
          // Every loop of an NMR-STAR file ends with "stop_": a file that
          // ends inside a loop has lost its end.
          if (p.in_loop()) {
            errmsg("Unexpected end of file inside a loop.");
            return false;
          }
          return true;
        default:
          break;
      }
    }
  }

  // The columns of the loop whose tags are given; true when it is a shift
  // loop or a residue loop (version 2.1).
  bool take_columns(const std::vector<std::string>& tags) {
    for (const Tag& t : kTags) {
      if (const int c = star::column(tags, t.text); c > 0) cols_.*t.column = c;
    }
    const bool residues = cols_.sequence > 0 && cols_.label > 0 && cols_.author > 0;
    return (residues && cols_.value == 0) || shift_columns();
  }

  // The tags of the open loop name the columns of a shift loop.
  bool shift_columns() const {
    return cols_.entry > 0 && cols_.value > 0 && cols_.spread > 0 && cols_.atom > 0 &&
           (cols_.author > 0 || cols_.sequence > 0);
  }

  // What a loop with shifts and atom names lacks to be a shift loop.
  std::string lacking_column() const {
    if (cols_.entry == 0) return "entry number";
    if (cols_.spread == 0) return "shift error";
    return "residue number";
  }

  // A row of an NMR-STAR 2.1 residue loop.
  Outcome residue_pair(const Array<Word>& w, int nw) {
    if (nw < std::max(cols_.sequence, cols_.author)) return Outcome::bad;
    resmap_.emplace_back(fit(w(cols_.sequence).str(), 6), fit(w(cols_.author).str(), 6));
    return Outcome::done;
  }

  // Residue-number text of a shift row; empty when the row gives none.
  std::string residue_text(const Array<Word>& w, int nw) const {
    const int col = index_ ? cols_.sequence : cols_.author;
    std::string res;
    if (col > 0 && w(col).str() != ".") {
      res = w(col).str();
    } else {
      if (cols_.sequence == 0) return {};
      res = w(cols_.sequence).str();
      for (const auto& [code, author] : resmap_) {
        if (txteq(code.str(), fit(res, 6))) {
          res = author.str();
          break;
        }
      }
      return res;
    }
    if (cols_.chain > 0 && w(cols_.chain).str() != ".") {
      // A chain code that ends in a digit (B2, 12) stands before a "_",
      // as in the molecule's residue numbers (B2_1).
      res = resid_text(trimr(w(cols_.chain).str()), res);
    } else if (cols_.assembly > 0 && cols_.assembly <= nw) {
      // Without a chain code, the entity assembly names the chain: the
      // k-th chain of a molecule whose residue numbers have chain parts.
      const auto k = list_read_i(w(cols_.assembly).str());
      if (k && *k >= 1 && *k <= static_cast<long long>(chains_.size()))
        res = chains_[static_cast<std::size_t>(*k - 1)] + res;
    }
    return res;
  }

  Outcome shift_line(const Array<Word>& w, int nw, int& count) {
    int entry = 0;
    double value = 0.0;
    double spread = 0.0;
    std::string name;
    std::string residue;
    if (kind_ == kShiftNmrView) {
      if (nw < 2) return Outcome::bad;
      const std::string_view w1 = w(1).str();
      const std::size_t dot = w1.find('.');
      if (dot == std::string_view::npos) return Outcome::bad;
      residue = w1.substr(0, dot);
      name = fit(w1.substr(dot + 1), 8);
      const auto v = list_read_r(w(2).str());
      if (!v) return Outcome::bad;
      value = *v;
    } else {
      const int col = index_ ? cols_.sequence : cols_.author;
      const int last = std::max({cols_.entry, cols_.value, cols_.spread, cols_.atom, col, cols_.chain,
                                 col > 0 ? 0 : cols_.sequence});
      if (nw < last) return Outcome::bad;
      const auto e = list_read_i(fit(w(cols_.entry).str(), 10));
      const auto v = list_read_r(w(cols_.value).str());
      const bool dot = w(cols_.spread).str() == ".";
      const auto d = dot ? std::optional<double>(0.0) : list_read_r(w(cols_.spread).str());
      if (!e || !v || !d || std::llabs(*e) > 2147483647LL) return Outcome::bad;
      entry = static_cast<int>(*e);
      value = *v;
      spread = *d;
      name = fit(w(cols_.atom).str(), 8);
      residue = residue_text(w, nw);
      if (residue.empty()) return Outcome::bad;
    }

    // An unassigned shift: negative entry number, names looked up silently.
    const bool unassigned = !q::shift_given(value);
    if (unassigned) entry = -std::abs(entry);
    bool stop = false;
    const int a = find_atom(residue, name, unassigned ? 2 : unknown_, stop);
    if (stop) return Outcome::stop;
    if (a == 0) return Outcome::done;
    if (kind_ == kShiftNmrView) entry = unassigned ? -a : a;
    // Entry number 0 would hold the shift as no entry at all.
    if (entry <= q::no_shift_entry || (entry == 0 && !unassigned)) {
      if (unknown_ >= 2) return Outcome::done;
      const std::string text = "Entry number " + intp(unassigned ? std::abs(entry) : entry) + " of " +
                               strq(adesc(a)) +
                               (entry == 0  ? " cannot hold a shift (0 marks no entry)."
                                : unassigned ? " is too large for an unassigned shift (at most 999998)."
                                             : " is too small (at least -999998).");
      if (unknown_ == 1) {
        wrnmsg(text);
        return Outcome::done;
      }
      errmsg(text);
      return Outcome::bad;
    }

    const int old = q::iprot(a, l_);
    if (old > 0 && !add_) {
      if (entry < 0) return Outcome::done;
      const int r = q::iar(a);
      const std::string text = "Atom " + strp(q::anam(a).str()) + " of " + strp(q::rnam(r).str()) + " " +
                               strp(q::rnum(r).str()) + " occurs twice in the proton list.";
      if (unknown_ >= 1) {
        wrnmsg(text);
        return Outcome::done;
      }
      errmsg(text);
    }
    if (old > 0 && entry > 0) compare(a, value, spread);
    if (add_) {
      if (old > 0) return Outcome::done;
      const auto it = owner_.find(std::abs(entry));
      if (it != owner_.end() && it->second != a) entry = entry < 0 ? -(largest_ + 1) : largest_ + 1;
      largest_ = std::max(largest_, std::abs(entry));
      owner_[std::abs(entry)] = a;
    }
    q::iprot(a, l_) = entry;
    q::shift(a, l_) = value;
    q::dshift(a, l_) = spread;
    if (entry > 0) ++count;
    if (kind_ == kShiftNmrStar && cols_.ambiguity > 0 && cols_.ambiguity <= nw && entry > 0) {
      const auto c = list_read_i(w(cols_.ambiguity).str());
      codes_[a] = c ? static_cast<int>(*c) : 0;
    }
    // An author name that is the library name of the row's pseudo atom
    // (QB for HB1, HB2, HB3): a shift of the pseudo atom written out for
    // each of its atoms. Other author names (HB, MB of deposited lists)
    // keep their rows apart.
    if (kind_ == kShiftNmrStar && cols_.auth_atom > 0 && entry > 0 && cols_.auth_atom <= nw) {
      const std::string author = fit(w(cols_.auth_atom).str(), 8);
      for (int p = q::iaq(a); p > 0 && !txteq(author, name); p = q::iaq(p)) {
        if (q::iael(p) == 0 && txteq(q::anam(p).str(), author)) {
          groups_[p].push_back(a);
          break;
        }
        if (q::iaq(p) == p) break;
      }
    }
    return Outcome::done;
  }

  // Atoms whose rows name one pseudo atom as their author name, all with
  // one shift and spread, hand it to the pseudo atom (when it has none of
  // its own): one shift again, as written. Returns the shifts folded away.
  int author_groups() {
    int folded = 0;
    for (const auto& [p, atoms] : groups_) {
      if (atoms.size() < 2 || q::iprot(p, l_) > 0) continue;
      const int first = atoms.front();
      bool same = true;
      for (const int a : atoms)
        same = same && q::iprot(a, l_) > 0 && q::shift(a, l_) == q::shift(first, l_) &&
               q::dshift(a, l_) == q::dshift(first, l_);
      if (!same) continue;
      q::iprot(p, l_) = q::iprot(first, l_);
      q::shift(p, l_) = q::shift(first, l_);
      q::dshift(p, l_) = q::dshift(first, l_);
      for (const int a : atoms) {
        q::iprot(a, l_) = kCleared;
        q::shift(a, l_) = q::no_shift;
        q::dshift(a, l_) = 0.0;
      }
      folded += static_cast<int>(atoms.size()) - 1;
    }
    return folded;
  }

  // Ambiguity code 1 ("unique") on both members of a diastereotopic pair
  // of protons or proton groups (geminal protons, the methyl groups of
  // valine and leucine) assigns the pair stereospecifically, as the
  // NMR-STAR writer writes such a pair. A pair of which some row gives
  // another code (2: geminal ambiguity) stays as it is, as do the pairs
  // the file gives no codes for. The carbons of the methyl groups, which
  // the writer gives code 1 either way, say nothing.
  void stereo_codes() {
    if (codes_.empty() || !q::iapg.allocated() || !q::iap1.allocated()) return;
    std::map<int, bool> other;  // pair id -> some row of the pair has a code other than 1
    for (const auto& [a, c] : codes_) {
      if (q::iap1(a) > 0 && c != 1) other[q::iap1(a)] = true;
    }
    Array<bool> sel(1, std::max<int>(q::na, 1));
    sel.fill(false);
    bool any = false;
    for (const auto& [a, c] : codes_) {
      const int b = std::abs(q::iapg(a));
      if (c != 1 || b < 1 || b > q::na || q::iap1(a) < 1 || other.count(q::iap1(a)) > 0) continue;
      const auto partner = codes_.find(b);
      if (partner == codes_.end() || partner->second != 1) continue;
      sel(a) = true;
      sel(b) = true;
      any = true;
    }
    if (any) stereo_mark(sel, true);
  }

  // Difference of a repeated shift against the atom's stored one.
  void compare(int a, double value, double spread) {
    const double d = q::shift(a, l_) - value;
    double t = deviation_;
    if (deviation_ >= 1.0e9) {
      // Protons and proton groups take the proton tolerances, every other
      // nucleus the heteronuclear ones.
      const bool proton = q::iael(a) <= 1;
      const double byelement =
          proton ? std::max(q::tolppm(1), q::tolppm(2)) : std::max(q::tolppm(3), q::tolppm(4));
      t = std::max({q::dshift(a, l_), spread, byelement});
    }
    diff_(a) = d;
    tol_(a) = t;
    ++ncomp_;
    sum_ += std::fabs(d);
    if (std::fabs(d) > t) {
      ++nsig_;
      putlin(3, "Deviation of " + realf(d, 8, 3) + " ppm in atom " + strp(adescr(a)));
    }
  }

  void statistics() {
    if (ncomp_ == 0) return;
    putlin(3, intp(nsig_) + " significant deviations, average deviation " + realf(sum_ / ncomp_, 0, 3) +
                  " ppm.");
    for (int el = 1; el <= kElements; ++el) {
      std::vector<int> atoms;
      for (int a = 1; a <= q::na; ++a) {
        const int code = q::iael(a) == 0 ? 1 : q::iael(a);
        if (code == el && diff_(a) < 0.5 * kNoDifference) atoms.push_back(a);
      }
      const int n = static_cast<int>(atoms.size());
      if (n == 0) continue;
      Array<double> d(1, n);
      Array<int> perm(1, n);
      for (int k = 1; k <= n; ++k) d(k) = diff_(atoms[static_cast<std::size_t>(k - 1)]);
      rsort(d, perm, n, 0);
      const double median = n % 2 == 1 ? d(n / 2 + 1) : 0.5 * (d(n / 2) + d(n / 2 + 1));
      int outside = 0;
      for (const int a : atoms)
        if (std::fabs(diff_(a) - median) > tol_(a)) ++outside;
      // The percent sign goes in as an argument: in a message text it would
      // start a placeholder.
      putlin(3, "Median deviation for " + intp(n) + " " + strp(q::elnam(el).str()) + " shifts: " +
                    realf(median, 0, 3) + " ppm (" + realf(100.0 * outside / n, 0, 1) + strp("%") +
                    " outside)");
    }
  }

  // Members of a pseudo atom listed under one entry number hand their shift
  // to the pseudo atom. Returns the shifts folded away (one shift counted
  // once, as written).
  int pseudo_atoms() {
    int folded = 0;
    for (int p = 1; p <= q::na; ++p) {
      if (q::nqa(p) <= 1 || q::iprot(p, l_) > 0) continue;
      const int first = q::iqa(1, p);
      const int e = q::iprot(first, l_);
      if (e == kCleared) continue;
      bool same = true;
      for (int k = 2; k <= q::nqa(p) && same; ++k) same = q::iprot(q::iqa(k, p), l_) == e;
      if (!same) continue;
      // Members listed under one entry number with shifts of their own: the
      // pseudo atom takes the first one's, which is said.
      double low = q::shift(first, l_), high = low;
      for (int k = 2; k <= q::nqa(p); ++k) {
        low = std::min(low, q::shift(q::iqa(k, p), l_));
        high = std::max(high, q::shift(q::iqa(k, p), l_));
      }
      if (e > 0 && low != high)
        wrnmsg("The atoms of " + strq(adesc(p)) + " share entry number " + intp(e) + " with different shifts (" +
               realf(low, 0, 3) + " to " + realf(high, 0, 3) + " ppm): the pseudo atom takes that of " +
               strp(q::anam(first).str()) + ", " + realf(q::shift(first, l_), 0, 3) + " ppm.");
      q::iprot(p, l_) = e;
      q::shift(p, l_) = q::shift(first, l_);
      q::dshift(p, l_) = q::dshift(first, l_);
      for (int k = 1; k <= q::nqa(p); ++k) {
        const int m = q::iqa(k, p);
        q::iprot(m, l_) = kCleared;
        q::shift(m, l_) = q::no_shift;
        q::dshift(m, l_) = 0.0;
      }
      if (e > 0) folded += q::nqa(p) - 1;
    }
    return folded;
  }

  int kind_;
  bool add_;
  double deviation_;
  int unknown_;
  int l_;
  bool index_;
  Columns cols_;
  bool shift_loop_ = false;  // a loop with the shift columns was read (NMR-STAR)
  std::string lacking_;      // the column a loop of shifts and atoms lacked
  std::vector<std::pair<Str<6>, Str<6>>> resmap_;
  std::vector<std::string> chains_;  // chain parts of the molecule, in order
  Array<double> diff_;
  Array<double> tol_;
  int ncomp_ = 0;
  int nsig_ = 0;
  double sum_ = 0.0;
  int largest_ = 0;
  std::unordered_map<int, int> owner_;  // atom holding each entry number (with add)
  std::map<int, std::vector<int>> groups_;  // pseudo atom named by the author names of atoms
  std::map<int, int> codes_;  // ambiguity code of each atom given an assigned shift (NMR-STAR)
};

}  // namespace

void getpro(std::istream& in, int kind, bool add, double deviation, int unknown, int list, bool multiple,
            bool index, int& count) {
  count = 0;
  if (multiple) {
    read_entries(in, unknown, count);
    return;
  }
  if (!q::iprot.allocated() || list < 1 || list > q::iprot.ubound(2) || q::iprot.ubound(1) < q::na ||
      q::shift.ubound(2) < list || q::dshift.ubound(2) < list) {
    errmsg("Chemical shift list " + intp(list) + " does not exist.");
    return;
  }
  ShiftListReader reader(kind, add, deviation, unknown, list, index);
  reader.read(in, count);
}

}  // namespace quarn
