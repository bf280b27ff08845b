// Peak-list reader: the ANSIG, NMRView and Sparky forms.
//
// ANSIG cross-peak export: line 1 begins with "ANSIG", line 2 holds the
// number of dimensions in its columns 7-26; every further line is one peak
// in fixed columns, for n = 2, 3 or 4 dimensions the layout
// (<n+1>E13.6, <12n+30>X, <3n>A4): positions, volume, a gap, then the
// residue numbers, an unused group and the atom names, 4 characters each.
// The peak number is the line number minus 2.
//
// NMRView peak list (.xpk):
//   label dataset sw sf
//   H1 H2                                  dimension labels
//   noesy.nv                               data-set name
//   {6000.0} {6000.0}                      sweep widths
//   {600.0} {600.0}                        spectrometer frequencies
//   H1.L H1.P H1.W H1.B H2.L ... vol int stat comment flag0
//   1 {12.HA} 4.512 0.020 0.040 {13.H} 8.231 ... 1.2e5 1.1e5 0 {} 0
// The column line names the fields of the peak lines after the leading
// peak number: column c of that line is field c + 1 of a peak line, brace
// groups counting as one field. A label field may name several atoms
// ("{12.HA 13.HA}"), one assignment possibility each.
//
// Sparky peak list (as write sparky writes it):
//   Assignment                w1         w2         w3     Volume Fit Note
//   G12HA-HB2-A13H         4.512      8.231    120.100  1.234E+05 ga NP1
// The line of column names begins with "Assignment"; its columns w1, w2,
// ... are the dimensions. A label has one part per dimension joined by
// "-": "?" unassigned, else the residue's one-letter code and number
// (left out when the residue is that of the part before) and the atom
// name. The number after the positions is the volume; the note "NP" gives
// the peak number (else the line's ordinal), and lines of one number are
// the assignments of one peak. A negative residue number keeps its "-"
// (M-5HA): a part after a "-" that begins with a digit continues the part
// before it.
#include <algorithm>
#include <cmath>
#include <limits>
#include <cctype>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "io/peak_list_reader.h"
#include "io/peak_list_reader_impl.h"
#include "io/peak_list_writer.h"
#include "molecule/lookup.h"
#include "data/spectradata.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;
namespace sd = spectradata;

void naked(std::string& text, std::string_view chars) {
  for (char& c : text)
    if (chars.find(c) != std::string_view::npos) c = ' ';
}

namespace peak_reader {

namespace {

constexpr int kMaxFields = 36;

// The words of a text, however many (a peak line of the NMRView form
// holds every assignment of its peak in its labels).
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    if (j > i) w.emplace_back(text.substr(i, j - i));
    i = j;
  }
  return w;
}

// The first integer word of a text.
std::optional<long long> first_int(std::string_view text) {
  Array<Str<20>> w(1, 1);
  int n = 0;
  ssplit(text, w, n, 1);
  if (n < 1) return std::nullopt;
  return list_read_i(w(1));
}

}  // namespace

// A peak of one assignment in slot s (ANSIG, Sparky): the type guessed
// from it while the format is to be found, else stored and accepted.
Outcome Reader::single_entry(int s, const std::array<double, kMaxDims>& pos, const std::array<int, kMaxDims>& atoms) {
  q::ipkl(s) = list_;
  if (guessing_) {
    if (guess(atoms)) rewind_to_data();
    return Outcome::next;
  }
  store_positions(s, pos);
  store_atoms(s, atoms);
  if (assigned_ && !passes_assigned(s)) return Outcome::next;
  accept(s, true);
  peak_first_ = s;
  return Outcome::next;
}

// ---- ANSIG ------------------------------------------------------------------

Outcome Reader::ansig_header(const std::string& line) {
  const auto v = first_int(sub(line, 7, 26));
  if (!v || *v < -99999999 || *v > 99999999) return line_error();
  ndim_ = static_cast<int>(*v);
  return Outcome::next;
}

Outcome Reader::ansig_line(const std::string& line) {
  if (ndim_ < 2 || ndim_ > 4) {
    errmsg("Illegal number of dimensions for ANSIG peak list.");
    return Outcome::error;
  }
  const int n = ndim_;
  const int s = open_slot();
  std::array<double, kMaxDims> pos{};
  for (int k = 1; k <= n + 1; ++k) {
    const auto v = read_f(sub(line, 13 * (k - 1) + 1, 13 * k), 6);
    if (!v) return line_error();
    if (k <= n) {
      pos[static_cast<std::size_t>(k - 1)] = *v;
    } else {
      q::vol(s) = *v;
    }
  }
  const int residues = 13 * (n + 1) + 12 * n + 30;  // columns before the residue numbers
  const int names = residues + 8 * n;
  std::array<int, kMaxDims> atoms{};
  for (int k = 1; k <= n; ++k) {
    const std::string residue = sub(line, residues + 4 * (k - 1) + 1, residues + 4 * k);
    const std::string name = sub(line, names + 4 * (k - 1) + 1, names + 4 * k);
    if (lenstr(residue) == 0 || lenstr(name) == 0) continue;
    const int a = iaxp(pad("residue " + residue + " and name " + name, 100), lookup_mode());
    if (haverr()) return line_error();
    if (a == 0) return Outcome::next;
    atoms[static_cast<std::size_t>(k - 1)] = a;
  }
  q::npk(s) = line_no_ - 2;
  return single_entry(s, pos, atoms);
}

// ---- NMRView ----------------------------------------------------------------

Outcome Reader::nmrview_header(const std::string& line) {
  if (line_no_ == 2) {
    Array<Str<20>> w(1, 4);
    int n = 0;
    ssplit(line, w, n, 4);
    for (int k = 1; k <= n; ++k) q::lab(k, list_) = w(k);
    ndim_ = n;
    if (!format_.blank()) {
      if (!resolve_format()) return line_error();
      return Outcome::next;
    }
    for (int i = 1; i <= sd::nspec; ++i) {
      const sd::spectrum_type& t = sd::spec(i);
      if (t.ndim != n) continue;
      bool all = true;
      for (int j = 1; j <= t.ndim && all; ++j) {
        bool found = false;
        for (int k = 1; k <= n && !found; ++k) found = txteq(t.dimnam(j), w(k));
        all = found;
      }
      if (!all) continue;
      guessed_ = std::string(trimr(t.name.str())) + " " + line;
      break;
    }
    return Outcome::next;
  }
  if (line_no_ == 3) {
    q::specnam(list_) = line;
    return Outcome::next;
  }
  if (line_no_ == 4 || line_no_ == 5) {
    // One value per dimension: a brace group is one value, also when it
    // is empty ("{} {6000.0}" leaves dimension 1 blank, as the writer
    // means it); words outside braces count one each.
    Array2<Str<20>>& field = line_no_ == 4 ? q::sw : q::sf;
    int k = 0;
    for (std::size_t i = 0; i < line.size() && k < 4;) {
      if (line[i] == ' ') {
        ++i;
        continue;
      }
      std::size_t end;
      std::string value;
      if (line[i] == '{') {
        end = line.find('}', i + 1);
        if (end == std::string::npos) end = line.size();
        value = line.substr(i + 1, end - i - 1);
        ++end;
      } else {
        end = line.find_first_of(" {", i);
        if (end == std::string::npos) end = line.size();
        value = line.substr(i, end - i);
      }
      std::string text(trim(value));
      naked(text, "{}");
      field(++k, list_) = trim(text);
      i = end;
    }
    return Outcome::next;
  }
  Array<Str<200>> w(1, kMaxFields);
  int n = 0;
  ssplit(line, w, n, kMaxFields);
  for (int c = 1; c <= n; ++c) {
    const std::string& word = w(c).str();
    const std::size_t dot = word.find('.');
    const std::string kind = dot == std::string::npos ? word : word.substr(dot + 1);
    const int field = c + 1;
    if (kind == "L") col_l_.push_back(field);
    if (kind == "P") col_p_.push_back(field);
    if (kind == "W") col_w_.push_back(field);
    if (kind == "B") col_b_.push_back(field);
    if (kind == "vol") col_vol_ = field;
    if (kind == "int") col_int_ = field;
    if (kind == "stat") col_stat_ = field;
    if (kind == "comment") col_comment_ = field;
    if (kind == "flag0") col_flag0_ = field;
  }
  // A list without the column that the volumes come from (a list of
  // intensities alone, read without the option intensity) gets volumes 0:
  // said once, not again on a further pass.
  if ((intensity_ ? col_int_ : col_vol_) == 0 && !volume_told_) {
    volume_told_ = true;
    std::string text = "NMRView peak list without column " + strq(intensity_ ? "int" : "vol") + ": volumes 0";
    if (!intensity_ && col_int_ > 0) text += " (the option intensity takes the column \"int\")";
    wrnmsg(text + ".");
  }
  return Outcome::next;
}

Outcome Reader::nmrview_line(const std::string& line) {
  // Fields: the words, brace groups merged into one.
  const std::vector<std::string> w = words_of(line);
  const std::size_t nw = w.size();
  std::vector<std::string> fields;
  for (std::size_t i = 0; i < nw;) {
    std::string f = w[i++];
    if (f.find('{') != std::string::npos && f.find('}') == std::string::npos) {
      while (i < nw) {
        f += " " + w[i++];
        if (f.find('}') != std::string::npos) break;
      }
    }
    if (lenstr(f) > 0) fields.push_back(f);
  }
  const auto field = [&](int c) -> std::string {
    return c >= 1 && c <= static_cast<int>(fields.size()) ? fields[static_cast<std::size_t>(c - 1)] : std::string();
  };
  const auto column = [](const std::vector<int>& cols, int k) {
    return k <= static_cast<int>(cols.size()) ? cols[static_cast<std::size_t>(k - 1)] : 0;
  };
  // A number of a column; a column the header does not name reads as 0.
  const auto real_of = [&](int c, double& v) {
    if (c == 0) {
      v = 0.0;
      return true;
    }
    const auto r = list_read_r(sub(field(c), 1, 20));
    if (r) v = *r;
    return r.has_value();
  };
  const auto int_of = [&](int c, int& v) {
    if (c == 0) {
      v = 0;
      return true;
    }
    const auto r = list_read_i(sub(field(c), 1, 10));
    if (!r || *r < -2147483647LL || *r > 2147483647LL) return false;
    v = static_cast<int>(*r);
    return true;
  };

  const int s = open_slot();
  const int n = ndim_;

  // Labels: per dimension the atoms of the words of its label field.
  std::vector<std::vector<int>> labels(static_cast<std::size_t>(n));
  for (int k = 1; k <= n; ++k) {
    const std::vector<std::string> lw = words_of(field(column(col_l_, k)));
    std::vector<int>& atoms = labels[static_cast<std::size_t>(k - 1)];
    for (const std::string& word : lw) {
      std::string t = word;
      naked(t, "{}");
      t = std::string(trim(t));
      const std::size_t dot = t.find('.');
      if (t == "?" || dot == std::string::npos) {
        atoms.push_back(0);
        continue;
      }
      // The residue-number text as the writer gives it (with its chain
      // letter, "A12"); it must hold the number.
      const std::string residue = t.substr(0, dot);
      if (residue.find_first_of("0123456789") == std::string::npos) return line_error();
      const int r = iresid(residue, "*", lookup_mode());
      if (haverr()) return line_error();
      const int a = r > 0 ? iatom(t.substr(dot + 1), r, lookup_mode()) : 0;
      if (haverr()) return line_error();
      atoms.push_back(a);
    }
    if (atoms.empty()) atoms.push_back(0);
  }

  int status = 0;
  if (!int_of(col_stat_, status)) return line_error();
  q::istat(s) = status;
  if (killed_ && status == -1) {
    ++filtered_;
    return Outcome::next;
  }
  int number = 0;
  if (!int_of(1, number) || number < 0) return line_error();
  q::npk(s) = number;
  std::array<double, kMaxDims> pos{};
  for (int k = 1; k <= n; ++k) {
    const int c = column(col_p_, k);
    const auto v = list_read_r(sub(field(c), 1, 20));
    if (c == 0 || !v) return line_error();
    pos[static_cast<std::size_t>(k - 1)] = *v;
  }
  double volval = 0.0, intval = 0.0;
  int flag0 = 0;
  if (!real_of(col_vol_, volval) || !real_of(col_int_, intval) || !int_of(col_flag0_, flag0))
    return line_error();
  q::NvPeak& nv = q::nvpeak(s);
  nv.volval = volval;
  nv.intval = intval;
  nv.flag0 = flag0;
  nv.volcol = !intensity_;
  for (int k = 1; k <= n; ++k) {
    double width = 0.0, bound = 0.0;
    // Line widths and bounds are kept in single precision: a value beyond
    // its range is refused rather than kept as an infinity.
    constexpr double largest = std::numeric_limits<float>::max();
    if (!real_of(column(col_w_, k), width) || !real_of(column(col_b_, k), bound) || std::fabs(width) > largest ||
        std::fabs(bound) > largest)
      return line_error();
    nv.width(k) = static_cast<float>(width);
    nv.bound(k) = static_cast<float>(bound);
  }
  const double volume = intensity_ ? intval : volval;

  if (col_comment_ > 0) {
    std::string comment = field(col_comment_);
    naked(comment, "{}");
    // "QUARNFORMAT type names", "TOLERANCE t1 t2 ...", or the first
    // followed by the second.
    const std::size_t tolerance = comment.find("TOLERANCE");
    const std::string format_part = comment.substr(0, tolerance);
    std::size_t key = std::string::npos;
    if (guessing_) {
      key = format_part.find("QUARNFORMAT");
      if (key == std::string::npos) key = format_part.find("PELTOFORMAT");
    }
    const std::string after =
        key == std::string::npos ? std::string() : std::string(trim(format_part.substr(key + 11)));
    if (!after.empty()) {
      format_ = after;
      return Outcome::restart;
    }
    if (tolerance != std::string::npos) {
      Array<Str<200>> cw(1, kMaxDims + 1);
      int nc = 0;
      ssplit(comment.substr(tolerance), cw, nc, n + 1);
      if (nc != n + 1) return line_error();
      for (int k = 2; k <= nc; ++k) {
        const auto v = list_read_r(sub(cw(k), 1, 20));
        if (!v) return line_error();
        tol_[static_cast<std::size_t>(k - 2)] = *v;
      }
    }
  }

  q::ipkl(s) = list_;
  std::size_t possibilities = labels.empty() ? 1 : labels[0].size();
  bool single = true;
  for (const auto& l : labels) {
    possibilities = std::min(possibilities, l.size());
    single = single && l.size() == 1;
  }
  const auto atoms_of = [&](std::size_t i) {
    std::array<int, kMaxDims> atoms{};
    for (int k = 0; k < n; ++k) atoms[static_cast<std::size_t>(k)] = labels[static_cast<std::size_t>(k)][i];
    return atoms;
  };
  if (guessing_) {
    if (guess(atoms_of(0))) rewind_to_data();
    return Outcome::next;
  }
  q::vol(s) = volume * weight_;
  store_positions(s, pos);
  if (single) {
    store_atoms(s, atoms_of(0));
    if (assigned_ && !passes_assigned(s)) return Outcome::next;
    accept(s, false);
    peak_first_ = s;
    return Outcome::next;
  }
  int first = 0;
  for (std::size_t i = 0; i < possibilities; ++i) {
    const int slot = count_ + 1;
    if (slot != s) {
      alopik(slot, 5000);
      coppik(s, slot);
    }
    store_atoms(slot, atoms_of(i));
    for (int d = 3; d <= std::min(n, 4); ++d) {
      const int h = q::ipa(d == 3 ? 2 : 1, slot);
      if (h >= 1 && iaob(h, q::ipel(d, list_)) != q::ipa(d, slot))
        wrnmsg("Inconsistency for assignment possibility " + intp(static_cast<int>(i + 1)) + " of peak " +
               intp(number) + ".");
    }
    if (assigned_ && !passes_assigned(slot)) continue;
    accept(slot, false);
    if (first == 0) first = slot;
  }
  if (first > 0) peak_first_ = first;
  return Outcome::next;
}

// ---- Sparky -----------------------------------------------------------------

Outcome Reader::sparky_header(const std::string& line) {
  // The dimensions are the columns w1, w2, ...
  Array<Str<200>> w(1, kMaxFields);
  int n = 0;
  ssplit(line, w, n, kMaxFields);
  ndim_ = 0;
  for (int c = 1; c <= n; ++c) {
    const std::string& word = w(c).str();
    if (word.size() >= 2 && word[0] == 'w' && list_read_i(word.substr(1))) ++ndim_;
  }
  // The volume's place among the data words after the positions: the
  // headings after w1, w2, ... stand one over each data word, except that
  // "Data Height" and "lw1 (hz)" are headings of two words. Without a
  // heading "Volume" the first number after the positions is the volume.
  sparky_vol_ = 1;
  for (int c = 1, column = 0; c <= n; ++c) {
    const std::string& word = w(c).str();
    if (word == "Assignment" || (word == "Height" && c > 1 && w(c - 1).str() == "Data") || word[0] == '(' ||
        (word.size() >= 2 && word[0] == 'w' && list_read_i(word.substr(1))))
      continue;
    ++column;
    if (word == "Volume") {
      sparky_vol_ = column;
      break;
    }
  }
  if (sparky_residues_.empty()) {
    for (int r = 1; r <= q::nr; ++r) sparky_residues_.emplace_back(sparky_residue(r), r);
  }
  // A format given (option format) fixes type and column order.
  if (!format_.blank() && !resolve_format()) return line_error();
  return Outcome::next;
}

bool Reader::unplaced(const std::function<std::string()>& text) {
  if (lookup_mode() >= 2) return true;
  if (mode_ == 0) {
    errmsg(text());
    return false;
  }
  wrnmsg(text());
  return true;
}

Outcome Reader::sparky_atom(const std::string& part, int& residue, int& atom) {
  atom = 0;
  if (part == "?") {
    residue = 0;
    return Outcome::next;
  }
  // The residue of the longest label that the part begins with (with
  // atoms, whose residue has the atom named by the rest); 0 for none.
  auto longest_label = [&](bool with_atom) {
    std::size_t best = 0;
    int found = 0;
    for (const auto& [label, r] : sparky_residues_) {
      if (label.size() <= best || part.size() <= label.size() || part.compare(0, label.size(), label) != 0) continue;
      const int a = with_atom ? iatom(part.substr(label.size()), r, 2) : 0;
      if (with_atom && a < 1) continue;
      best = label.size();
      found = r;
      atom = a;
    }
    return found;
  };
  // Else an atom of the residue before.
  if (const int r = longest_label(true); r > 0)
    residue = r;
  else if (residue > 0)
    atom = iatom(part, residue, 2);
  if (atom > 0) return Outcome::next;
  if (!unplaced([&] { return "Atom " + strq(part) + " of a Sparky assignment is not in the molecule."; }))
    return Outcome::error;
  // The parts after it that leave out their residue belong to the residue
  // of this part: the one its label names, else still the residue before.
  if (const int r = longest_label(false); r > 0) residue = r;
  return Outcome::next;
}

Outcome Reader::sparky_line(const std::string& line) {
  Array<Str<200>> w(1, kMaxFields);
  int nw = 0;
  ssplit(line, w, nw, kMaxFields);
  const int n = ndim_;
  if (nw < n + 1) return line_error();
  ++sparky_lines_;
  const int s = open_slot();
  std::array<double, kMaxDims> pos{};
  for (int k = 1; k <= n; ++k) {
    const auto v = list_read_r(sub(w(k + 1), 1, 20));
    if (!v) return line_error();
    pos[static_cast<std::size_t>(k - 1)] = *v;
  }
  // After the positions: the volume (or height), then words such as the
  // fit method and the note "NP" with the peak number.
  int number = sparky_lines_;
  if (nw >= n + 1 + sparky_vol_) {
    if (const auto v = list_read_r(sub(w(n + 1 + sparky_vol_), 1, 20))) q::vol(s) = *v;
  }
  for (int c = n + 2; c <= nw; ++c) {
    const std::string& word = w(c).str();
    if (word.size() < 3 || word.compare(0, 2, "NP") != 0) continue;
    const auto v = list_read_i(word.substr(2));
    if (!v || *v < 0 || *v > 2147483647LL) return line_error();
    number = static_cast<int>(*v);
  }
  q::npk(s) = number;
  // The label: one part per dimension, joined by "-"; a part without a
  // residue label names an atom of the residue before.
  std::array<int, kMaxDims> atoms{};
  std::vector<std::string> parts;
  const std::string& label = w(1).str();
  for (std::size_t b = 0;;) {
    const std::size_t d = label.find('-', b);
    std::string part = label.substr(b, d == std::string::npos ? std::string::npos : d - b);
    // A part that begins with a digit is the rest of a negative residue
    // number (M-5HA): no residue label or atom name begins with one.
    if (!parts.empty() && !part.empty() && std::isdigit(static_cast<unsigned char>(part[0]))) {
      parts.back() += "-" + part;
    } else {
      parts.push_back(part);
    }
    if (d == std::string::npos) break;
    b = d + 1;
  }
  // A label of another number of parts than the list has dimensions
  // cannot say which atom goes with which dimension: the peak stays
  // unassigned, and unknown= tells as for a name not in the molecule.
  if (static_cast<int>(parts.size()) != n &&
      !unplaced([&] {
        return "Sparky assignment " + strq(label) + " has " + plural(static_cast<int>(parts.size()), "part") +
               " for a list of " + plural(n, "dimension") + ".";
      }))
    return Outcome::error;
  if (static_cast<int>(parts.size()) == n) {
    int residue = 0;
    for (int k = 0; k < n; ++k) {
      if (sparky_atom(parts[static_cast<std::size_t>(k)], residue, atoms[static_cast<std::size_t>(k)]) !=
          Outcome::next)
        return Outcome::error;
    }
  }
  return single_entry(s, pos, atoms);
}

}  // namespace peak_reader

}  // namespace quarn
