// Peak-list reader: the frame shared by the four forms and the XEASY form.
//
// XEASY form, as the system writes it:
//   # Number of dimensions 3
//   #SPECTRUM N15NOESY H1 H2 N2
//   #TOLERANCE 0.02 0.02 0.3
//      1  4.512  8.231 120.100 1 U   1.234E+05  0.000E+00 e 0  HA.12  H.13  N.13 #QU 0.80
//                                                             HB2.12 H.13  N.13
// A peak line holds the peak number, the positions, colour, a spectrum
// mark, the volume, its error, the integration mode, a fixed field, one
// assignment per dimension ("-" or 0 none, a shift-list number, or atom
// name "." residue number) and optional tags. A line whose second word has
// no "." adds a further assignment of the peak before it. A comment line
// ("#") right after a peak is matched against the filter patterns.
//
// Without a format (option, "#SPECTRUM" or the 2-dimensional default) the
// spectrum type is guessed from the first peak whose atoms are all
// assigned and pair each hydrogen with its heavy atom; the file is then
// read again in the order found.
//
// Deliberate deviations from the plain line-by-line rules:
//   - a line whose first word holds a "." (atom name and residue) is a
//     further assignment line, like one whose second word has none unless
//     it has the words of a peak line with a number and positions that
//     read as numbers (a first position written 120), or one with the words
//     of a peak line and no peak before it to belong to, whose positions
//     must then read;
//   - a comment line that filters a peak drops every entry of the peak,
//     not only its last assignment;
//   - an assignment word with a residue group ("HA_2") leaves its column
//     unassigned;
//   - the first data line is handled as read, not left-adjusted (fixed
//     ANSIG columns);
//   - a spectrum type found by guessing becomes the list's type;
//   - a format given for an ANSIG list is resolved at its first data line;
//   - a shift-list number of 10000000 or more is a line error.
#include "io/peak_list_reader.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "io/peak_list_reader_impl.h"
#include "data/spectrum_type.h"
#include "interpreter/messages.h"
#include "molecule/lookup.h"
#include "peaks/colassign.h"
#include "data/pointers.h"
#include "data/spectradata.h"
#include "support/conversion.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;
namespace sd = spectradata;

namespace peak_reader {

namespace {

constexpr std::size_t kLineLength = 3000;
constexpr int kMaxPatterns = 100;
constexpr int kReserve = 5000;
constexpr int kXeasyWords = 35;

std::string left_adjusted(std::string_view s) { return std::string(trim(s)); }

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// An integer from the first 10 characters of a word.
std::optional<long long> word_int(std::string_view w) { return list_read_i(sub(w, 1, 10)); }
// A real from the first 20 characters of a word.
std::optional<double> word_real(std::string_view w) { return list_read_r(sub(w, 1, 20)); }

// A word that spells a value that is not a finite number (nan, inf,
// infinity, with a sign, in any case): never a shift number or an atom
// name, so a line with one in a position is a peak line that is refused.
bool non_finite_word(std::string_view w) {
  if (!w.empty() && (w[0] == '+' || w[0] == '-')) w.remove_prefix(1);
  if (w.size() > 8) return false;
  std::string lower;
  for (const char c : w) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "nan" || lower == "inf" || lower == "infinity";
}

}  // namespace

Reader::Reader(std::istream& in, int mode, std::string_view filter, Str<200>& format, double weight,
               bool integrated, bool assigned, bool intensity, bool killed)
    : in_(in),
      mode_(mode),
      format_(format),
      weight_(weight),
      integrated_(integrated),
      assigned_(assigned),
      intensity_(intensity),
      killed_(killed) {
  const std::string f(trimr(filter));
  std::size_t p = 0;
  while (!f.empty() && p <= f.size() && static_cast<int>(patterns_.size()) < kMaxPatterns) {
    std::size_t c = f.find(',', p);
    if (c == std::string::npos) c = f.size();
    patterns_.push_back(fit(f.substr(p, c - p), 100));
    p = c + 1;
  }
}

void Reader::run() {
  list_ = q::npkl;
  start_ = q::npeaks;
  q::ipspec(list_) = 0;
  for (int k = 1; k <= kMaxDims; ++k) {
    q::iperm(k, list_) = k;
    q::ipel(k, list_) = 1;
  }
  shift_atom_.clear();
  for (int a = q::na; a >= 1; --a) {
    if (q::iprot(a, list_) >= 1) shift_atom_[q::iprot(a, list_)] = a;
  }
  for (;;) {
    begin_pass();
    const Outcome o = read_pass();
    if (o == Outcome::error) return fail();
    if (o == Outcome::restart) continue;
    if (haverr()) return fail();
    if (!guessing_) return finish();
    if (ndim_ == 2 && guessed_.blank()) guessed_ = "NOESY H1 H2";
    if (guessed_.blank()) {
      errmsg("Cannot guess peak list format.");
      return fail();
    }
    format_ = guessed_.str();
  }
}

void Reader::begin_pass() {
  in_.clear();
  in_.seekg(0);
  count_ = start_;
  tol_.fill(0.0);
  q::specnam(list_) = "";
  for (int k = 1; k <= kMaxDims; ++k) {
    q::tolpkl(k, list_) = 0.0;
    q::sw(k, list_) = "";
    q::sf(k, list_) = "";
    q::lab(k, list_) = "";
  }
  squeze(format_, 1);
  guessed_ = "";
  ndim_ = 0;
  line_no_ = 0;
  named_line_ = 0;
  filtered_ = 0;
  notfound_ = 0;
  form_ = Form::xeasy;
  guessing_ = false;
  colorder_ = false;
  defaulted_ = false;
  resolved_ = false;
  header_ = true;
  nheader_ = 0;
  last_gave_entry_ = false;
  peak_alive_ = false;
  peak_first_ = 0;
  col_l_.clear();
  col_p_.clear();
  col_w_.clear();
  col_b_.clear();
  col_vol_ = col_int_ = col_stat_ = col_comment_ = col_flag0_ = 0;
  sparky_lines_ = 0;
  sparky_vol_ = 1;
}

Outcome Reader::read_pass() {
  std::string raw;
  while (text_line(in_, raw)) {
    if (raw.size() > kLineLength) raw.resize(cut_length(raw, kLineLength));
    notabs(raw);
    ++line_no_;
    if (lenstr(raw) == 0) continue;
    line_ = std::string(trimr(raw));
    const Outcome o = header_ ? header_line(line_) : data_line(line_);
    if (o != Outcome::next) return o;
  }
  return Outcome::next;
}

Outcome Reader::line_error() {
  errmsg("Cannot read line " + intp(line_no_) + ":@/" + strp(line_));
  return Outcome::error;
}

void Reader::name_line() {
  if (named_line_ == line_no_) return;
  named_line_ = line_no_;
  line_error();
}

Outcome Reader::header_line(const std::string& line) {
  const std::string adj = left_adjusted(line);
  if (adj[0] == '#') return xeasy_tag(adj);
  if (starts_with(adj, "ANSIG")) {
    form_ = Form::ansig;
    return Outcome::next;
  }
  if (starts_with(adj, "label")) {
    form_ = Form::nmrview;
    return Outcome::next;
  }
  if (starts_with(adj, "Assignment")) {
    form_ = Form::sparky;
    return sparky_header(adj);
  }
  if (form_ == Form::ansig && line_no_ == 2) return ansig_header(adj);
  if (form_ == Form::nmrview && line_no_ >= 2 && line_no_ <= 6) return nmrview_header(adj);
  const Outcome o = first_data_line();
  if (o != Outcome::next) return o;
  return data_line(line);
}

bool Reader::resolve_format() {
  bool status = false;
  int ispec = -1;
  pikspc(format_, ispec, list_column(q::ipel, list_), list_column(q::iperm, list_), &status);
  // A type of another number of dimensions than the file's columns would
  // give a list that is written with a format no reader takes (a type
  // without names is checked with its column order, colassign).
  if (ispec >= 1 && !status && ndim_ >= 1 && sd::spec(ispec).ndim != ndim_) {
    errmsg("Illegal peak list format " + strq(trimr(format_.str())) + " for a list of " + plural(ndim_, "dimension") +
           ".");
    ispec = -1;
  }
  q::ipspec(list_) = ispec;
  colorder_ = status;
  resolved_ = true;
  return ispec >= 1;
}

Outcome Reader::xeasy_tag(const std::string& line) {
  const std::size_t nd = line.find("Number of dimensions");
  if (nd != std::string::npos) {
    Array<Str<20>> w(1, 1);
    int n = 0;
    ssplit(sub(line, static_cast<long>(nd) + 21, static_cast<long>(nd) + 40), w, n, 1);
    const auto v = n == 1 ? word_int(w(1)) : std::nullopt;
    if (!v || *v < -99999999 || *v > 99999999) return line_error();
    ndim_ = static_cast<int>(*v);
    if (ndim_ == 2 && format_.blank()) {
      format_ = "NOESY H1 H2";
      defaulted_ = true;
    }
    if (!format_.blank() && !resolve_format()) return line_error();
    return Outcome::next;
  }
  if (starts_with(line, "#SPECTRUM")) {
    std::string text = pad(left_adjusted(line.substr(9)), 100);
    squeze(text, 1);
    text = std::string(trimr(text));
    if (format_.blank() || defaulted_) {
      format_ = text;
      defaulted_ = false;
    }
    if (!txteq(format_, text))
      wrnmsg("Inconsistent format specification: " + strq(format_.str()) + " format used.");
    if (!resolve_format()) return line_error();
    return Outcome::next;
  }
  const std::string head = sub(line, 1, 12);
  if (head == "#QUARNFORMAT" || head == "#PELTOFORMAT") {
    wrnmsg(head + " is no longer supported. Use #SPECTRUM instead.");
    return Outcome::next;
  }
  if (line.find("TOLERANCE") != std::string::npos) {
    // The tolerances of more dimensions than a list can have would not fit:
    // the list is refused here as at its first data line.
    if (ndim_ > kMaxDims && !dimensions_usable()) return Outcome::error;
    Array<Str<200>> w(1, kMaxDims + 1);
    int n = 0;
    ssplit(line, w, n, ndim_ + 1);
    if (n != ndim_ + 1) return line_error();
    for (int k = 2; k <= n; ++k) {
      const auto v = word_real(w(k));
      if (!v) return line_error();
      tol_[static_cast<std::size_t>(k - 2)] = *v;
    }
  }
  return Outcome::next;
}

bool Reader::dimensions_usable() {
  if (ndim_ >= 1 && ndim_ <= kMaxDims) return true;
  errmsg("Illegal number of dimensions: " + intp(ndim_) + ".");
  return false;
}

Outcome Reader::first_data_line() {
  if (!dimensions_usable()) return Outcome::error;
  nheader_ = line_no_ - 1;
  header_ = false;
  if (format_.blank()) {
    guessing_ = true;
    colorder_ = true;
  } else if (form_ == Form::ansig && !resolved_ && !resolve_format()) {
    return line_error();
  }
  return Outcome::next;
}

Outcome Reader::data_line(const std::string& line) {
  if (form_ != Form::ansig && left_adjusted(line)[0] == '#') {
    comment_line(line);
    return Outcome::next;
  }
  last_gave_entry_ = false;
  switch (form_) {
    case Form::ansig:
      return ansig_line(line);
    case Form::nmrview:
      return nmrview_line(line);
    case Form::sparky:
      return sparky_line(line);
    case Form::xeasy:
      break;
  }
  return xeasy_line(line);
}

void Reader::comment_line(const std::string& line) {
  const bool after_entry = last_gave_entry_;
  last_gave_entry_ = false;
  if (!after_entry || patterns_.empty()) return;
  std::string text = line;
  text[text.find('#')] = ' ';
  text = left_adjusted(text);
  if (text.empty()) return;
  for (const std::string& p : patterns_) {
    if (!match(text, p)) continue;
    // The whole peak goes, with all its assignments read so far.
    count_ = std::min(count_, peak_first_ - 1);
    ++filtered_;
    peak_alive_ = false;
    return;
  }
}

int Reader::open_slot() {
  const int s = count_ + 1;
  alopik(s, kReserve);
  inipik(s);
  return s;
}

int Reader::perm(int k) const {
  const int v = q::iperm(k, list_);
  return v >= 1 && v <= kMaxDims ? v : k;
}

void Reader::store_positions(int slot, const std::array<double, kMaxDims>& pos) {
  for (int k = 1; k <= ndim_; ++k) q::ppm(perm(k), slot) = pos[static_cast<std::size_t>(k - 1)];
}

void Reader::store_atoms(int slot, const std::array<int, kMaxDims>& atoms) {
  for (int k = 1; k <= ndim_; ++k) q::ipa(perm(k), slot) = atoms[static_cast<std::size_t>(k - 1)];
}

// The rule of assigned_entry; the list's ndim is set only at the end of the
// file, so the file's own count of dimensions stands in for it.
bool Reader::passes_assigned(int slot) const {
  return q::ipa(1, slot) >= 1 && (ndim_ == 1 || q::ipa(2, slot) >= 1);
}

void Reader::accept(int slot, bool weigh) {
  count_ = slot;
  last_gave_entry_ = true;
  if (weigh) q::vol(slot) *= weight_;
}

Outcome Reader::xeasy_assignment(std::string_view word, int k, int slot, long& code) {
  const char c = chr(word, 1);
  if (word == "-") {
    code = 0;
  } else if (std::string_view("-0123456789").find(c) != std::string_view::npos) {
    // A shift-list number; larger numbers would be read as atom indices.
    const auto v = word_int(word);
    if (!v || *v < -99999999 || *v >= kUnassignedCode) return line_error();
    code = static_cast<long>(*v);
  } else if (const std::size_t u = word.find('_');
             u != std::string_view::npos && !(word.find('.') > 0 && word.find('.') < u)) {
    // A residue group (HA_2). After an atom name and its "." the "_" is
    // part of the residue id (H.B2_3, HA.12_2: chain codes that end in a
    // digit, as write peaks names gives them).
    const auto v = word_int(word.substr(u + 1));
    if (!v || *v < -99999999 || *v > 99999999) return line_error();
    sd::resgroup(k, slot) = static_cast<int>(*v);
    code = 0;
  } else if (word.size() == 1) {
    code = kUnassignedCode;
  } else {
    const std::size_t dot = word.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 >= word.size()) return line_error();
    const int r = iresid(word.substr(dot + 1), "*", lookup_mode());
    const int a = r > 0 ? iatom(word.substr(0, dot), r, lookup_mode()) : 0;
    if (a == 0 && lookup_mode() == 0) name_line();
    code = kUnassignedCode + a;
  }
  return Outcome::next;
}

void Reader::codes_to_atoms(int slot, const std::array<long, kMaxDims>& codes, std::array<int, kMaxDims>& atoms) {
  bool missing = false;
  for (int k = 0; k < ndim_; ++k) {
    const long c = codes[static_cast<std::size_t>(k)];
    int a = 0;
    if (c >= kUnassignedCode) {
      a = static_cast<int>(c - kUnassignedCode);
    } else if (c >= 1) {
      const auto it = shift_atom_.find(static_cast<int>(c));
      if (it != shift_atom_.end()) {
        a = it->second;
      } else {
        missing = true;
      }
    }
    atoms[static_cast<std::size_t>(k)] = a;
  }
  if (!missing) return;
  ++notfound_;
  if (inflev() >= 4) wrnmsg("Assignment of peak " + intp(q::npk(slot)) + " not found in chemical shift list.");
}

Outcome Reader::xeasy_line(const std::string& line) {
  Array<Str<200>> w(1, kXeasyWords);
  int nw = 0;
  ssplit(line, w, nw, kXeasyWords);
  const int s = open_slot();
  // A peak number never holds a ".": a line of atom names is a further
  // assignment line as well. A line with the words of a peak line whose
  // number and positions read as numbers is a peak line, also when its
  // first position is written without a "." (120): read as a further
  // assignment line, it gave the peak before an assignment of the shift
  // numbers its number and positions happen to be, and was lost. So is
  // one with a nan or an infinity for a position, which is then refused.
  const auto peak_words = [&] {
    if (nw < 2 * ndim_ + 7 || !word_int(w(1))) return false;
    bool numbers = true, non_finite = false;
    for (int k = 2; k <= ndim_ + 1; ++k) {
      if (!word_real(w(k))) numbers = false;
      if (non_finite_word(w(k).str())) non_finite = true;
    }
    return numbers || non_finite;
  };
  // A line with the words of a peak line where no peak comes before it to
  // take a further assignment (the first data line, or one after a peak
  // left out) is a peak line too: a first position that does not read
  // (abc, 1e400) is then refused instead of the peak being skipped unseen.
  const bool orphan = !peak_alive_ || count_ <= start_;
  const bool peak_shape = nw >= 2 * ndim_ + 7 && word_int(w(1)).has_value();
  const bool further = nw < 2 || w(1).str().find('.') != std::string::npos ||
                       (w(2).str().find('.') == std::string::npos && !peak_words() && !(orphan && peak_shape));
  int first_assignment = 1;
  int first_tag = ndim_ + 1;
  std::array<double, kMaxDims> pos{};
  if (further) {
    // A further assignment of the last peak stored from this file.
    if (!peak_alive_ || count_ <= start_) return Outcome::next;
    coppik(count_, s);
    q::volcon(s) = 1.0;
    q::qf(s) = 1.0;
  } else {
    peak_alive_ = false;
    const auto number = word_int(w(1));
    if (!number || *number < 0 || *number > 2147483647LL || nw < 2 * ndim_ + 7) return line_error();
    q::npk(s) = static_cast<int>(*number);
    for (int k = 1; k <= ndim_; ++k) {
      const auto v = word_real(w(k + 1));
      if (!v) return line_error();
      pos[static_cast<std::size_t>(k - 1)] = *v;
    }
    const auto colour = list_read_i(w(ndim_ + 2).str());
    const auto volume = word_real(w(ndim_ + 4));
    if (!colour || *colour < -2147483647LL || *colour > 2147483647LL || !volume) return line_error();
    q::icolor(s) = static_cast<int>(*colour);
    q::vol(s) = *volume;
    q::intmod(s) = sub(w(ndim_ + 6), 1, 1);
    first_assignment = ndim_ + 8;
    first_tag = 2 * ndim_ + 8;
  }
  std::array<long, kMaxDims> codes{};
  for (int k = 1; k <= ndim_; ++k) {
    if (xeasy_assignment(w(first_assignment + k - 1), k, s, codes[static_cast<std::size_t>(k - 1)]) !=
        Outcome::next)
      return Outcome::error;
  }
  for (int i = first_tag; i < nw; ++i) {
    const std::string& tag = w(i).str();
    if (tag != "#QU" && tag != "#VC" && tag != "#SUP" && tag != "#MAP") continue;
    if (tag == "#MAP") {
      const auto v = word_int(w(i + 1));
      if (!v || *v < -2147483647LL || *v > 2147483647LL) return line_error();
      q::ipmap(s) = static_cast<int>(*v);
      continue;
    }
    const auto v = word_real(w(i + 1));
    if (!v) return line_error();
    (tag == "#QU" ? q::qf : tag == "#VC" ? q::volcon : q::suppik)(s) = *v;
  }

  // Acceptance.
  if (assigned_ && std::all_of(codes.begin(), codes.begin() + ndim_, [](long c) { return c < 1; }))
    return Outcome::next;
  if (integrated_ && q::intmod(s) == "-") return Outcome::next;
  q::ipkl(s) = list_;
  std::array<int, kMaxDims> atoms{};
  codes_to_atoms(s, codes, atoms);
  if (guessing_) {
    if (guess(atoms)) rewind_to_data();
    return Outcome::next;
  }
  if (!further) store_positions(s, pos);
  store_atoms(s, atoms);
  if (assigned_ && !passes_assigned(s)) return Outcome::next;
  accept(s, !further);
  if (!further) {
    peak_alive_ = true;
    peak_first_ = s;
  }
  return Outcome::next;
}

bool Reader::guess(const std::array<int, kMaxDims>& atoms) {
  const int n = ndim_;
  const auto at = [&](int k) { return atoms[static_cast<std::size_t>(k - 1)]; };
  for (int k = 1; k <= n; ++k) {
    if (at(k) < 1) return false;
    for (int j = 1; j < k; ++j)
      if (at(j) == at(k)) return false;
  }
  if (n < 2 || n > 4) return false;
  const auto light = [](int a) { return q::iael(a) < 2; };
  std::vector<std::pair<int, int>> pairs;
  for (int c = 1; c <= n; ++c) {
    if (!light(at(c))) continue;
    for (int k = 1; k <= n; ++k)
      if (at(k) == q::iah(at(c))) pairs.emplace_back(c, k);
  }
  std::array<int, kMaxDims> order{};
  if (n == 2) {
    order[0] = light(at(1)) ? 1 : 2;
    order[1] = light(at(1)) ? 2 : 1;
  } else {
    if (static_cast<int>(pairs.size()) != n / 2) return false;
    if (n == 3) {
      const auto [h, x] = pairs[0];
      const int rest = 6 - h - x;
      order[static_cast<std::size_t>(rest - 1)] = 1;
      order[static_cast<std::size_t>(h - 1)] = 2;
      order[static_cast<std::size_t>(x - 1)] = 3;
    } else {
      const auto [h1, x1] = pairs[0];
      const auto [h2, x2] = pairs[1];
      if (x1 == x2) return false;
      order[static_cast<std::size_t>(h1 - 1)] = 1;
      order[static_cast<std::size_t>(h2 - 1)] = 2;
      order[static_cast<std::size_t>(x2 - 1)] = 3;
      order[static_cast<std::size_t>(x1 - 1)] = 4;
    }
  }
  int nh = 0, nc = 0, nn = 0;
  for (int k = 1; k <= n; ++k) {
    const int d = order[static_cast<std::size_t>(k - 1)];
    q::iperm(k, list_) = d;
    q::ipel(d, list_) = std::max(q::iael(at(k)), 1);
  }
  for (int d = 1; d <= n; ++d) {
    const int el = q::ipel(d, list_);
    nh += el == 1;
    nc += el == 6;
    nn += el == 7;
  }
  std::string name;
  if (n == 2) {
    name = "NOESY";
  } else if (n == 3 && nh == 2) {
    name = nc == 1 ? "C13NOESY" : nn == 1 ? "N15NOESY" : "";
  } else if (n == 4 && nh == 2) {
    name = nc == 2 ? "CCNOESY" : nn == 2 ? "NNNOESY" : (nc == 1 && nn == 1) ? "CNNOESY" : "";
  }
  if (name.empty()) return false;
  const int t = spectrum_type_number(name);
  if (t < 1) return false;
  guessing_ = false;
  // The peak's atoms have fixed the column order: a search by mean shifts
  // at the end could only undo it (two protons are told apart by their
  // bonds, not by their shifts).
  colorder_ = false;
  q::ipspec(list_) = t;
  return true;
}

void Reader::rewind_to_data() {
  // A file with an error is refused at its end in any case: its lines are
  // read on without going back, so that each error is reported once.
  if (haverr()) return;
  in_.clear();
  in_.seekg(0);
  std::string skip;
  for (int i = 0; i < nheader_ && text_line(in_, skip); ++i) {
  }
  line_no_ = nheader_;
  // The data lines are read again: what they filtered or missed counts once,
  // and a Sparky line without a peak number takes its ordinal among the
  // data lines, not counting those read while the type was guessed.
  sparky_lines_ = 0;
  filtered_ = 0;
  notfound_ = 0;
  last_gave_entry_ = false;
  peak_alive_ = false;
}

void Reader::finish() {
  // A file without data lines is not checked at a first data line: a
  // dimension count it gives outside 1..8, or none at all (a cut-off
  // NMRView header), would make a list that no peak fits in.
  if (!dimensions_usable()) return fail();
  if (filtered_ > 0) putlin(3, intp(filtered_) + " peaks filtered out.");
  if (notfound_ > 0) wrnmsg("Assignment of " + plural(notfound_, "peak") + " not found in chemical shift list.");
  q::npeaks = count_;
  for (int k = 1; k <= ndim_; ++k) q::tolpkl(perm(k), list_) = tol_[static_cast<std::size_t>(k - 1)];
  q::ndim(list_) = ndim_;
  pikpoi();
  if (form_ == Form::nmrview) {
    Str<20> sw[kMaxDims], sf[kMaxDims], lab[kMaxDims];
    for (int k = 1; k <= kMaxDims; ++k) {
      sw[k - 1] = q::sw(k, list_);
      sf[k - 1] = q::sf(k, list_);
      lab[k - 1] = q::lab(k, list_);
      q::sw(k, list_) = "";
      q::sf(k, list_) = "";
      q::lab(k, list_) = "";
    }
    for (int k = 1; k <= ndim_; ++k) {
      q::sw(perm(k), list_) = sw[k - 1];
      q::sf(perm(k), list_) = sf[k - 1];
      q::lab(perm(k), list_) = lab[k - 1];
    }
  }
  for (int e = start_ + 1; e <= q::npeaks; ++e) {
    if (q::intmod(e) == "-") continue;
    for (int k = 1; k <= kMaxDims; ++k) q::iparef(k, e) = q::ipa(k, e);
  }
  if (colorder_) sd::colassign("", list_);
  alopik(q::npeaks, 0);
}

void Reader::fail() { alopik(q::npeaks, 0); }

}  // namespace peak_reader

void getpik(std::istream& in, int mode, std::string_view filter, Str<200>& format, double weight,
            bool integrated, bool assigned, bool intensity, bool killed) {
  peak_reader::Reader reader(in, mode, filter, format, weight, integrated, assigned, intensity, killed);
  reader.run();
}

}  // namespace quarn
